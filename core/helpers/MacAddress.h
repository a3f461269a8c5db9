#pragma once

#include <QByteArray>
#include <QString>

// The forms a MAC address travels in: 6 raw bytes, a 6-byte QByteArray (the
// key of every record), 12 lower-case hex digits (data files), colon text (log
// lines, display) and hyphen text (the ARP table).

int MacRawToBytes(const unsigned char *raw, QByteArray &bytes);
int MacBytesToRaw(QByteArray bytes, unsigned char *raw);
QString MacBytesToText(const QByteArray &bytes);
// MacBytesToText's text in a buffer of its own, for the debug lines written
// for every port of every answer: nothing allocated. Hex digits past 32 bytes
// are cut.
class MacChars
{
public:
    explicit MacChars(const QByteArray &bytes);
    MacChars(const unsigned char *raw, int size);
    const char *c_str() const { return m_text; }

private:
    char m_text[65];
};
QString MacBytesToHex(const QByteArray &bytes);
QByteArray MacTextToBytes(const QString &text);
QString FormatMacColon(const QString &text);
QString FormatMacHyphen(const QString &text);
QString StripMacSeparators(const QString &text);

bool IsMacText(const QString &text, bool withSeparators);
bool IsMacValid(QByteArray bytes);
bool IsMacNull(const unsigned char *mac, int length);
// Byte-string order: the first differing byte, unsigned, decides; a prefix
// comes first. For 6-byte MACs this is the order of their hex texts.
bool MacLess(const QByteArray &a, const QByteArray &b);

// The MAC of the adapter chosen in the main window; empty until one is chosen.
QByteArray GetNetworkIFMacAddress();
