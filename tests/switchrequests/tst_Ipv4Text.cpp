// The address texts of the IP address set and of the facade's read-back.

#include "Ipv4Text.h"

#include <QtTest>

// Table tests for three conversions that return success as a bool and write their text through a
// pointer. Nothing here needs the emulator or root.
class tst_Ipv4Text : public QObject
{
    Q_OBJECT

private slots:
    void normalizesAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("leading zeros") << "192.168.000.010" << true << "192.168.0.10";
        QTest::newRow("plain") << "10.0.0.1" << true << "10.0.0.1";
        QTest::newRow("edges") << "0.0.0.255" << true << "0.0.0.255";
        // The value of a part counts, not its length: 0000 becomes 0 and 0000000255 becomes 255.
        QTest::newRow("many zeros") << "0000.01.1.0000000255" << true << "0.1.1.255";
        QTest::newRow("three parts") << "10.0.0" << false << "";
        QTest::newRow("five parts") << "1.2.3.4.5" << false << "";
        QTest::newRow("empty part") << "1..3.4" << false << "";
        QTest::newRow("trailing dot") << "1.2.3.4." << false << "";
        QTest::newRow("above 255") << "1.2.3.256" << false << "";
        QTest::newRow("letter") << "1.2.3.a" << false << "";
        // Number parsers often accept a leading sign or blank; here a part must consist of digits
        // alone.
        QTest::newRow("sign") << "1.2.3.+4" << false << "";
        QTest::newRow("blank") << "1.2.3. 4" << false << "";
        QTest::newRow("empty") << "" << false << "";
    }
    void normalizesAddresses()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, normalized);
        // The preset text shows that a refused address leaves the output as it was.
        std::string out = "unchanged";
        QCOMPARE(NormalizeIpv4Address(text.toStdString(), &out), valid);
        QCOMPARE(QString::fromStdString(out), valid ? normalized : QStringLiteral("unchanged"));
    }

    void masksToPrefix_data()
    {
        QTest::addColumn<QString>("mask");
        // An empty text can mark refusal because /0 has the prefix text "0", which is not empty.
        QTest::addColumn<QString>("prefix");   // empty: refused
        QTest::newRow("/24") << "255.255.255.0" << "24";
        QTest::newRow("/0") << "0.0.0.0" << "0";
        QTest::newRow("/32") << "255.255.255.255" << "32";
        // 240 is 11110000 in binary, so the prefix is 8 + 8 + 4 = 20.
        QTest::newRow("/20") << "255.255.240.0" << "20";
        QTest::newRow("/1") << "128.0.0.0" << "1";
        QTest::newRow("/31 with zeros") << "255.255.255.254" << "31";
        QTest::newRow("one after zero") << "255.0.255.0" << "";
        QTest::newRow("last bit") << "0.0.0.1" << "";
        // 253 is 11111101 in binary: a one follows a zero inside a single part, so no prefix
        // length fits.
        QTest::newRow("gap") << "255.255.253.0" << "";
        QTest::newRow("not a mask text") << "255.255.255" << "";
    }
    void masksToPrefix()
    {
        QFETCH(QString, mask);
        QFETCH(QString, prefix);
        std::string out;
        // A refused mask is checked by the return value alone; the output is not looked at.
        QCOMPARE(SubnetMaskToPrefixLength(mask.toStdString(), &out), !prefix.isEmpty());
        if (!prefix.isEmpty())
            QCOMPARE(QString::fromStdString(out), prefix);
    }

    void prefixToMask_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("mask");   // empty: refused
        QTest::newRow("24") << "24" << "255.255.255.0";
        QTest::newRow("20") << "20" << "255.255.240.0";
        QTest::newRow("1") << "1" << "128.0.0.0";
        QTest::newRow("0") << "0" << "0.0.0.0";
        QTest::newRow("32") << "32" << "255.255.255.255";
        // Numbers out of range are not refused but moved to the nearest end: 40 becomes 32 and -3
        // becomes 0.
        QTest::newRow("40") << "40" << "255.255.255.255";
        QTest::newRow("-3") << "-3" << "0.0.0.0";
        // Too large for a 64-bit integer, yet it must end at 32 like other large numbers and not
        // wrap round.
        QTest::newRow("huge") << "99999999999999999999" << "255.255.255.255";
        QTest::newRow("letters") << "2x" << "";
        QTest::newRow("empty") << "" << "";
        // A sign without digits is no number and is refused, unlike -3.
        QTest::newRow("sign only") << "-" << "";
    }
    void prefixToMask()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, mask);
        std::string out;
        QCOMPARE(PrefixLengthToSubnetMask(prefix.toStdString(), &out), !mask.isEmpty());
        if (!mask.isEmpty())
            QCOMPARE(QString::fromStdString(out), mask);
    }

    // Every valid mask gives a prefix that turns back into the same mask.
    void prefixRoundTrips()
    {
        for (int n = 0; n <= 32; ++n) {
            std::string mask, prefix;
            QVERIFY(PrefixLengthToSubnetMask(std::to_string(n), &mask));
            QVERIFY(SubnetMaskToPrefixLength(mask, &prefix));
            QCOMPARE(prefix, std::to_string(n));
        }
    }
};

// No event loop is used, so no application object is created.
QTEST_APPLESS_MAIN(tst_Ipv4Text)
#include "tst_Ipv4Text.moc"
