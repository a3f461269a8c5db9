/*
 * Converts a MAC between raw bytes, a byte array, plain hex and separated text, and checks and
 * compares these forms. The text functions share one hex test and one joining helper. Input of the
 * wrong length raises no error: depending on the function it comes back unchanged, or the result
 * is empty, false or -1.
 */
#include "MacAddress.h"

#include "IMainWindow.h"

#include <algorithm>

namespace {

bool IsHexDigit(QChar c)
{
    // Compares ASCII ranges because QChar::isDigit would also accept digits of other scripts.
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// A group "reads as a base-16 number" only when both characters are hex
// digits: QString::toInt would also take a sign or blanks ("-1", "+f", " f").
bool IsHexGroup(const QString &text, int pos)
{
    // Reads two characters without a bounds check, so the length must be checked first, as
    // IsMacText does.
    return IsHexDigit(text.at(pos)) && IsHexDigit(text.at(pos + 1));
}

QString JoinGroups(const QString &text, QChar separator)
{
    // Only the length is tested, not the characters; anything but 12 characters is returned as it
    // came.
    if (text.size() != 12)
        return text;
    QString out;
    out.reserve(17);
    for (int i = 0; i < 12; i += 2) {
        if (i)
            out += separator;
        out += text.midRef(i, 2);
    }
    return out;
}

} // namespace

// Reads six bytes whatever lies there, so raw must point to at least that many.
int MacRawToBytes(const unsigned char *raw, QByteArray &bytes)
{
    bytes.clear();
    bytes.append(reinterpret_cast<const char *>(raw), 6);
    return 0;
}

int MacBytesToRaw(QByteArray bytes, unsigned char *raw)
{
    // Checked before the first write, so raw keeps its contents when -1 is returned.
    if (bytes.size() != 6)
        return -1;
    for (int i = 0; i < 6; ++i)
        raw[i] = static_cast<unsigned char>(bytes.at(i));
    return 0;
}

QString MacBytesToText(const QByteArray &bytes)
{
    return FormatMacColon(QString::fromLatin1(bytes.toHex()));
}

MacChars::MacChars(const QByteArray &bytes)
    : MacChars(reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size())
{
}

MacChars::MacChars(const unsigned char *raw, int size)
{
    static const char kDigits[] = "0123456789abcdef";
    // 32 bytes make 64 digits, which with the closing zero fill the 65 characters of m_text
    // exactly; six bytes with colons need 18.
    const int n = std::min(size, 32);
    char *out = m_text;
    for (int i = 0; i < n; ++i) {
        // Six bytes read as colon groups, any other length as plain digits.
        if (i && size == 6)
            *out++ = ':';
        *out++ = kDigits[raw[i] >> 4];
        *out++ = kDigits[raw[i] & 15];
    }
    *out = '\0';
}

QString MacBytesToHex(const QByteArray &bytes)
{
    const QString hex = QString::fromLatin1(bytes.toHex());
    // toHex yields two digits per byte, so in effect this lets six bytes through and turns other
    // lengths into an empty text.
    return IsMacText(hex, false) ? hex : QString();
}

QByteArray MacTextToBytes(const QString &text)
{
    // Must come before the conversion: toUInt gives 0 for text it cannot read, which would slip in
    // as a zero byte.
    if (!IsMacText(text, false))
        return QByteArray();
    QByteArray bytes;
    bytes.reserve(6);
    for (int i = 0; i < 12; i += 2)
        bytes.append(static_cast<char>(text.midRef(i, 2).toUInt(nullptr, 16)));
    return bytes;
}

QString FormatMacColon(const QString &text)
{
    return JoinGroups(text, QLatin1Char(':'));
}

QString FormatMacHyphen(const QString &text)
{
    return JoinGroups(text, QLatin1Char('-'));
}

QString StripMacSeparators(const QString &text)
{
    if (text.size() != 17)
        return text;
    QString out;
    out.reserve(12);
    // Copies two of every three characters; those at 2, 5, 8, 11 and 14 are dropped without being
    // looked at.
    for (int i = 0; i < 17; i += 3)
        out += text.midRef(i, 2);
    return out;
}

bool IsMacText(const QString &text, bool withSeparators)
{
    const int step = withSeparators ? 3 : 2;
    if (text.size() != (withSeparators ? 17 : 12))
        return false;
    // With separators the step of 3 passes over them unchecked, so colon and hyphen texts are both
    // accepted.
    for (int pos = 0; pos < text.size(); pos += step) {
        if (!IsHexGroup(text, pos))
            return false;
    }
    return true;
}

bool IsMacValid(QByteArray bytes)
{
    return bytes.size() == 6;
}

bool IsMacNull(const unsigned char *mac, int length)
{
    // A null pointer or another length also counts as null, so false means six bytes with at least
    // one that is not zero.
    if (length != 6 || !mac)
        return true;
    for (int i = 0; i < 6; ++i) {
        if (mac[i])
            return false;
    }
    return true;
}

bool MacLess(const QByteArray &a, const QByteArray &b)
{
    // The casts matter where char is signed: 0x80 would otherwise sort before 0x7f.
    return std::lexicographical_compare(
        reinterpret_cast<const unsigned char *>(a.constData()),
        reinterpret_cast<const unsigned char *>(a.constData()) + a.size(),
        reinterpret_cast<const unsigned char *>(b.constData()),
        reinterpret_cast<const unsigned char *>(b.constData()) + b.size());
}

QByteArray GetNetworkIFMacAddress()
{
    QByteArray mac;
    // With no main window the result stays empty, the same as when no adapter is chosen.
    if (const auto window = IMainWindow::GetMainWindow())
        window->GetNetworkIFMacAddress(mac);
    return mac;
}
