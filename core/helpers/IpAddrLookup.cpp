/*
 * Finds the IPv4 text belonging to a MAC in printed command output, comparing in lower case. The
 * adapter search first finds the MAC and then reads on through the indented lines of the same
 * block; the neighbour search wants both on one line, the address in front.
 */
#include "IpAddrLookup.h"

#include "MacAddress.h"

QString FindIpInIpconfigLines(const QString &macHex, const QStringList &lines)
{
    // The physical-address line of an adapter block has the MAC after ": ".
    const QString key = QLatin1Char(' ') + FormatMacHyphen(macHex).toLower();
    int i = 0;
    while (i < lines.size() && !lines.at(i).toLower().contains(key))
        ++i;
    // Starts one line past the MAC; when no line had it, i is already at the end and the result is
    // empty.
    for (++i; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.isEmpty() || (line.at(0) != QLatin1Char(' ') && line.at(0) != QLatin1Char('\t')))
            return QString(); // the adapter's block ended
        if (!line.toLower().contains(QLatin1String("ipv4")))
            continue;
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        int start = colon + 1;
        while (start < line.size() && !line.at(start).isDigit())
            ++start;
        if (start >= line.size())
            continue;
        int end = start;
        while (end < line.size() && (line.at(end).isDigit() || line.at(end) == QLatin1Char('.')))
            ++end;
        return line.mid(start, end - start);
    }
    return QString();
}

QString FindIpInArpLines(const QString &macHex, const QStringList &lines)
{
    const QString key = FormatMacHyphen(macHex).toLower();
    for (const QString &line : lines) {
        const int pos = line.toLower().indexOf(key);
        // Position 0 leaves no room for an address before the MAC, so it is passed over like -1,
        // no match.
        if (pos <= 0)
            continue;
        const QString before = line.left(pos);
        int start = 0;
        while (start < before.size() && before.at(start) == QLatin1Char(' '))
            ++start;
        if (start >= before.size())
            continue;
        int end = start;
        while (end < before.size() && before.at(end) != QLatin1Char(' '))
            ++end;
        return before.mid(start, end - start);
    }
    return QString();
}
