/*
 * Checks the search for an IPv4 address by MAC in captured ipconfig and arp text. Both searches
 * take the MAC as 12 lower-case digits without separators, match it against hyphenated text in
 * either case, and return an empty string when nothing fits. In ipconfig text the address comes
 * after the MAC, inside the same adapter's block; in arp text it stands before the MAC on the same
 * line.
 */
#include "IpAddrLookup.h"

#include <QtTest>

// Output of the two Windows commands as the program receives it: split at
// "\n", so every line keeps its "\r".
static QStringList Lines(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char('\n'));
}

// The last two adapter headings have no blank line before them, so the unindented heading itself
// has to end the previous block.
static const char kIpconfig[] =
    "\r\n"
    "Windows IP Configuration\r\n"
    "\r\n"
    "   Host Name . . . . . . . . . . . . : MIXPC\r\n"
    "\r\n"
    "Ethernet adapter Ethernet:\r\n"
    "\r\n"
    "   Description . . . . . . . . . . . : Intel(R) Ethernet\r\n"
    "   Physical Address. . . . . . . . . : 00-1D-C1-0A-0B-0C\r\n"
    "   Link-local IPv6 Address . . . . . : fe80::1%3(Preferred) \r\n"
    "   IPv4 Address. . . . . . . . . . . : 192.168.0.10(Preferred) \r\n"
    "   IPv4 Address. . . . . . . . . . . : 192.168.0.11(Preferred) \r\n"
    "\r\n"
    "Wireless LAN adapter Wi-Fi:\r\n"
    "\r\n"
    "   Physical Address. . . . . . . . . : 00-1D-C1-0A-0B-0D\r\n"
    "   IPv4 Address. . . . . . . . . . . : \r\n"
    "\tIPv4 Address. . . . . . . . . . . : 10.0.0.7\r\n"
    "Ethernet adapter No address:\r\n"
    "   Physical Address. . . . . . . . . : 00-1D-C1-0A-0B-0E\r\n"
    "Ethernet adapter Later:\r\n"
    "   IPv4 Address. . . . . . . . . . . : 172.16.0.1\r\n";

static const char kArp[] =
    "\r\n"
    "Interface: 192.168.0.10 --- 0x3\r\n"
    "  Internet Address      Physical Address      Type\r\n"
    "  192.168.0.20          00-1d-c1-0a-0b-0c     dynamic\r\n"
    "  192.168.0.21          00-1D-C1-0A-0B-0E     dynamic\r\n"
    "00-1d-c1-0a-0b-0f at the start\r\n"
    "  192.168.0.255         ff-ff-ff-ff-ff-ff     static\r\n";

class tst_IpAddrLookup : public QObject
{
    Q_OBJECT

private slots:
    void ipconfig_data();
    void ipconfig();
    void arp_data();
    void arp();
};

void tst_IpAddrLookup::ipconfig_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("ip");
    QTest::newRow("first IPv4, remark dropped") << "001dc10a0b0c" << "192.168.0.10";
    QTest::newRow("empty value passed over, tab line") << "001dc10a0b0d" << "10.0.0.7";
    QTest::newRow("block ends before any IPv4") << "001dc10a0b0e" << "";
    QTest::newRow("unknown MAC") << "001dc10a0b99" << "";
}

void tst_IpAddrLookup::ipconfig()
{
    QFETCH(QString, mac);
    QFETCH(QString, ip);
    QCOMPARE(FindIpInIpconfigLines(mac, Lines(kIpconfig)), ip);
}

void tst_IpAddrLookup::arp_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("ip");
    QTest::newRow("dynamic entry") << "001dc10a0b0c" << "192.168.0.20";
    QTest::newRow("upper-case digits") << "001dc10a0b0e" << "192.168.0.21";
    // The MAC is on the line, but no address stands before it.
    QTest::newRow("MAC at line start") << "001dc10a0b0f" << "";
    QTest::newRow("absent") << "001dc10a0b99" << "";
    // A broadcast entry is matched like the others; the search does not filter it out.
    QTest::newRow("broadcast") << "ffffffffffff" << "192.168.0.255";
}

void tst_IpAddrLookup::arp()
{
    QFETCH(QString, mac);
    QFETCH(QString, ip);
    QCOMPARE(FindIpInArpLines(mac, Lines(kArp)), ip);
}

QTEST_APPLESS_MAIN(tst_IpAddrLookup)
#include "tst_IpAddrLookup.moc"
