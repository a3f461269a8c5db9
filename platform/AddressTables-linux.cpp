/*
 * Builds command-style text from Qt's interface list and the kernel's ARP table. The adapter
 * reader formats its lines directly, while the neighbour reader only loads the text and leaves
 * parsing to RenderNeighbourTable. Both turn colon MACs into hyphen form through HyphenMac, and no
 * state is kept between calls.
 */
#include "AddressTables.h"

#include <QFile>
#include <QNetworkInterface>

namespace {

QString HyphenMac(const QString &colonMac)
{
    QString mac = colonMac;
    return mac.replace(QLatin1Char(':'), QLatin1Char('-'));
}

// ATF_COM from <net/if_arp.h>: the entry holds a resolved hardware address.
const unsigned kArpComplete = 0x2;

} // namespace

int ReadAdapterListLines(QStringList &lines)
{
    lines.clear();
    lines << QStringLiteral("\r") << QStringLiteral("Linux IP Configuration\r") << QStringLiteral("\r");
    for (const QNetworkInterface &nif : QNetworkInterface::allInterfaces()) {
        const QString mac = nif.hardwareAddress();
        // Six two-digit octets and five colons make 17 characters, so an interface with no
        // hardware address or one of another length is left out.
        if (mac.size() != 17 || nif.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        lines << QStringLiteral("Ethernet adapter %1:\r").arg(nif.name()) << QStringLiteral("\r");
        lines << QStringLiteral("   Physical Address. . . . . . . . . : %1\r").arg(HyphenMac(mac).toUpper());
        for (const QNetworkAddressEntry &entry : nif.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            lines << QStringLiteral("   IPv4 Address. . . . . . . . . . . : %1(Preferred) \r").arg(entry.ip().toString());
            lines << QStringLiteral("   Subnet Mask . . . . . . . . . . . : %1\r").arg(entry.netmask().toString());
        }
        lines << QStringLiteral("\r");
    }
    return 0;
}

QStringList RenderNeighbourTable(const QString &procNetArp)
{
    QStringList lines;
    lines << QStringLiteral("\r") << QStringLiteral("  Internet Address      Physical Address      Type\r");
    const QStringList rows = procNetArp.split(QLatin1Char('\n'));
    // The first row is the column header.
    for (int i = 1; i < rows.size(); ++i) {
        const QStringList cols = rows.at(i).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A row needs all six columns; this also drops the empty piece after the final newline.
        if (cols.size() < 6)
            continue;
        bool ok = false;
        // Base 16 accepts the 0x prefix, so "0x2" reads as 2.
        const unsigned flags = cols.at(2).toUInt(&ok, 16);
        if (!ok || !(flags & kArpComplete) || cols.at(3).size() != 17)
            continue;
        // The complete bit is already set here: 0x6 gives static, 0x2 dynamic.
        const QString type = (flags & 0x4) ? QStringLiteral("static") : QStringLiteral("dynamic");
        lines << QStringLiteral("  %1%2%3\r").arg(cols.at(0), -22).arg(HyphenMac(cols.at(3)), -22).arg(type);
    }
    return lines;
}

int ReadNeighbourTableLines(QStringList &lines)
{
    QFile file(QStringLiteral("/proc/net/arp"));
    // On failure the caller's list keeps its old contents, as it is assigned only after a
    // successful read.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    lines = RenderNeighbourTable(QString::fromLatin1(file.readAll()));
    return 0;
}
