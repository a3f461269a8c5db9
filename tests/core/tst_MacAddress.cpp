/*
 * Checks the conversions between the forms of a MAC address: text with separators (17 characters),
 * plain text (12 digits), a byte array and a raw six-byte buffer. Input of the wrong length is
 * either passed through unchanged or answered with an empty result or -1, depending on the
 * function, and the tests pin down which. The last test reads the adapter's MAC through the main
 * window, which the lookup finds by itself without being handed it.
 */
#include "FakeMainWindow.h"
#include "MacAddress.h"

#include <QtTest>

class tst_MacAddress : public QObject
{
    Q_OBJECT

private slots:
    void isMacText_data();
    void isMacText();
    void textForms_data();
    void textForms();
    void bytesConversions();
    void nullAndValid();
    void adapterMacThroughWindow();
};

void tst_MacAddress::isMacText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withSeparators");
    QTest::addColumn<bool>("expected");

    QTest::newRow("colon") << "00:1d:c1:0a:0b:0c" << true << true;
    // Only the position of a separator counts, not the character: x is accepted at every third
    // place.
    QTest::newRow("any separator") << "00x1dxc1x0ax0bx0c" << true << true;
    QTest::newRow("hyphen") << "00-1D-C1-0A-0B-0C" << true << true;
    QTest::newRow("12 digits with separators") << "001dc10a0b0c" << true << false;
    QTest::newRow("12 digits") << "001dc10a0b0c" << false << true;
    QTest::newRow("upper case") << "001DC10A0B0C" << false << true;
    QTest::newRow("11 digits") << "001dc10a0b0" << false << false;
    QTest::newRow("13 digits") << "001dc10a0b0c0" << false << false;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("bad digit") << "001dc10a0b0g" << false << false;
    // This row and the next two are 12 characters long, so the length check lets them through. A
    // number parser would accept a sign or leading blank in a pair such as "-1", so each character
    // has to be tested as a hex digit.
    QTest::newRow("minus sign") << "-1001dc10a0b" << false << false;
    QTest::newRow("plus sign") << "+f001dc10a0b" << false << false;
    QTest::newRow("blank in group") << " f001dc10a0b" << false << false;
    QTest::newRow("sign with separators") << "-1:1d:c1:0a:0b:0c" << true << false;
    QTest::newRow("16 chars") << "00:1d:c1:0a:0b:0" << true << false;
}

void tst_MacAddress::isMacText()
{
    QFETCH(QString, text);
    QFETCH(bool, withSeparators);
    QFETCH(bool, expected);
    QCOMPARE(IsMacText(text, withSeparators), expected);
}

void tst_MacAddress::textForms_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("colon");
    QTest::addColumn<QString>("hyphen");
    QTest::addColumn<QString>("stripped");

    QTest::newRow("12 digits") << "001dc10a0b0c" << "00:1d:c1:0a:0b:0c" << "00-1d-c1-0a-0b-0c" << "001dc10a0b0c";
    // Only 12-character input gets separators, so text that already has colons keeps them in the
    // hyphen form too.
    QTest::newRow("colon text") << "00:1d:c1:0a:0b:0c" << "00:1d:c1:0a:0b:0c" << "00:1d:c1:0a:0b:0c" << "001dc10a0b0c";
    // Separators are stripped only at a length of exactly 17; at 16 or 18 the text comes back
    // whole.
    QTest::newRow("16 chars unchanged") << "00:1d:c1:0a:0b:0" << "00:1d:c1:0a:0b:0" << "00:1d:c1:0a:0b:0" << "00:1d:c1:0a:0b:0";
    QTest::newRow("18 chars unchanged") << "00:1d:c1:0a:0b:0c:" << "00:1d:c1:0a:0b:0c:" << "00:1d:c1:0a:0b:0c:" << "00:1d:c1:0a:0b:0c:";
}

void tst_MacAddress::textForms()
{
    QFETCH(QString, input);
    QFETCH(QString, colon);
    QFETCH(QString, hyphen);
    QFETCH(QString, stripped);
    QCOMPARE(FormatMacColon(input), colon);
    QCOMPARE(FormatMacHyphen(input), hyphen);
    QCOMPARE(StripMacSeparators(input), stripped);
}

void tst_MacAddress::bytesConversions()
{
    const QByteArray mac = QByteArray::fromHex("001dc10a0b0c");
    QCOMPARE(MacBytesToText(mac), QStringLiteral("00:1d:c1:0a:0b:0c"));
    QCOMPARE(MacBytesToText(QByteArray()), QString());
    // Three bytes are not a full address, so the digits are written without colons.
    QCOMPARE(MacBytesToText(QByteArray::fromHex("001dc1")), QStringLiteral("001dc1"));
    // The buffer form of the debug lines writes the same text.
    for (const QByteArray &bytes : {mac, QByteArray(), QByteArray::fromHex("001dc1"), QByteArray::fromHex("ffeedd00aa99"),
                                    QByteArray::fromHex("0102030405060708")})
        QCOMPARE(QString::fromLatin1(MacChars(bytes).c_str()), MacBytesToText(bytes));
    // The buffer form stops at 32 bytes, which is 64 digits; the other 8 of the 40 bytes are
    // dropped.
    QCOMPARE(QByteArray(MacChars(QByteArray(40, '\x01')).c_str()), QByteArray(32, '\x01').toHex());
    QCOMPARE(MacBytesToHex(mac), QStringLiteral("001dc10a0b0c"));
    QCOMPARE(MacBytesToHex(QByteArray::fromHex("001dc10a0b")), QString());
    QCOMPARE(MacBytesToHex(QByteArray::fromHex("ABCDEF012345")), QStringLiteral("abcdef012345"));

    QCOMPARE(MacTextToBytes(QStringLiteral("001DC10A0B0C")), mac);
    // Only the plain 12-digit form converts, so text with colons must be stripped first.
    QCOMPARE(MacTextToBytes(QStringLiteral("00:1d:c1:0a:0b:0c")), QByteArray());
    QCOMPARE(MacTextToBytes(QStringLiteral("-1001dc10a0b")), QByteArray());

    // The nines show whether a refused conversion has written to the buffer.
    unsigned char raw[6] = {9, 9, 9, 9, 9, 9};
    QCOMPARE(MacBytesToRaw(QByteArray::fromHex("0011"), raw), -1);
    QCOMPARE(raw[0], static_cast<unsigned char>(9));
    QCOMPARE(MacBytesToRaw(mac, raw), 0);
    QByteArray back("junk");
    QCOMPARE(MacRawToBytes(raw, back), 0);
    QCOMPARE(back, mac);
}

void tst_MacAddress::nullAndValid()
{
    const unsigned char zero[6] = {0, 0, 0, 0, 0, 0};
    const unsigned char one[6] = {0, 0, 0, 0, 0, 1};
    QVERIFY(IsMacNull(zero, 6));
    QVERIFY(!IsMacNull(one, 6));
    // The length limits what is looked at: the 1 is in the sixth byte, outside the first five.
    QVERIFY(IsMacNull(one, 5));
    // The result is true although the sixth byte is 1, so a length of 7 is not answered from the
    // bytes.
    QVERIFY(IsMacNull(one, 7));
    // Validity is a matter of size alone; six zero bytes pass.
    QVERIFY(IsMacValid(QByteArray(6, '\0')));
    QVERIFY(!IsMacValid(QByteArray(5, '\1')));
}

void tst_MacAddress::adapterMacThroughWindow()
{
    FakeMainWindow window;
    QCOMPARE(GetNetworkIFMacAddress(), QByteArray());
    const QByteArray mac = QByteArray::fromHex("02aabbccddee");
    window.SetNetworkIF("veth0", mac);
    QCOMPARE(GetNetworkIFMacAddress(), mac);
}

QTEST_APPLESS_MAIN(tst_MacAddress)
#include "tst_MacAddress.moc"
