/*
 * Checks the helper functions for bounded string copying, UTF-8 and UTF-16 conversion, IPv4 and
 * socket addresses, time values, the linked list and the system version. Many tests are tables: a
 * _data slot fills the rows and the slot of the same name runs once for each. Buffers and outputs
 * are often preset with a marker, so the tests also notice bytes written too far or outputs
 * touched on failure. Result code 0 is success and 3 is expected for bad arguments.
 */
#include "aud_ipv4.h"
#include "aud_list.h"
#include "aud_os.h"
#include "aud_socket_address.h"
#include "aud_string.h"
#include "aud_time.h"

#include <QtTest>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <ctime>

namespace {

// Gives network byte order, the form in which the aud_ functions take and store IPv4 addresses.
uint32_t Ipv4(const char *text)
{
    in_addr a;
    inet_pton(AF_INET, text, &a);
    return a.s_addr;
}

// Copies the UTF-16 units one for one, so a surrogate pair stays two entries, and adds the
// terminating 0 that the functions under test look for.
QVector<aud_wchar> Wide(const QString &s)
{
    QVector<aud_wchar> out;
    for (QChar c : s)
        out << c.unicode();
    out << 0;
    return out;
}

// Reads up to the terminating 0, so s must be terminated. The cast relies on aud_wchar being 16
// bits wide.
QString FromWide(const aud_wchar *s)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(s));
}

// Walks the next links from first and returns the numbers that intrusiveList stored in context.
// The prev links are not followed, so a fault in them would not show here.
QList<int> Order(const aud_list &list)
{
    QList<int> ids;
    for (aud_list_node *n = list.first; n; n = n->next)
        ids << int(reinterpret_cast<intptr_t>(n->context));
    return ids;
}

} // namespace

// Qt Test pairs a slot with the slot of the same name plus _data. The names and types in QFETCH
// must match the columns added there, or the fetch aborts the test.
class tst_DanteUtilities : public QObject
{
    Q_OBJECT

private slots:
    void strlcpy_data();
    void strlcpy();
    void strlcat_data();
    void strlcat();
    void caseCompare();
    void wideCopy();
    void textConversion_data();
    void textConversion();
    void ipv4FromString_data();
    void ipv4FromString();
    void ipv4ToString();
    void socketAddresses();
    void multicastRange_data();
    void multicastRange();
    void resolveNumeric();
    void timevalArithmetic_data();
    void timevalArithmetic();
    void timeText();
    void intrusiveList();
    void osVersion();
};

// The result is the full source length, whatever was stored, so a result of at least size means
// the text was cut. "abcdefghij" into 8 stores 7 characters and a NUL and returns 10; "abc" into 4
// returns 3 and fits, while "abcd" into 4 returns 4 and is cut.
void tst_DanteUtilities::strlcpy_data()
{
    QTest::addColumn<QByteArray>("src");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("dst");
    QTest::addColumn<int>("result");
    QTest::newRow("10 into 8") << QByteArray("abcdefghij") << 8 << QByteArray("abcdefg") << 10;
    QTest::newRow("fits") << QByteArray("abc") << 8 << QByteArray("abc") << 3;
    QTest::newRow("exactly") << QByteArray("abc") << 4 << QByteArray("abc") << 3;
    QTest::newRow("one short") << QByteArray("abcd") << 4 << QByteArray("abc") << 4;
    QTest::newRow("size 1") << QByteArray("abc") << 1 << QByteArray("") << 3;
    QTest::newRow("empty") << QByteArray("") << 4 << QByteArray("") << 0;
}

void tst_DanteUtilities::strlcpy()
{
    QFETCH(QByteArray, src);
    QFETCH(int, size);
    QFETCH(QByteArray, dst);
    QFETCH(int, result);
    char buf[32];
    // Marks the whole buffer, so that buf[size], the first byte past the allowed range, shows any
    // overrun. Sizes in the table must stay below 32.
    std::memset(buf, '#', sizeof buf);
    QCOMPARE(int(aud_strlcpy(buf, src.constData(), size_t(size))), result);
    QCOMPARE(QByteArray(buf), dst);
    QCOMPARE(buf[size], '#'); // nothing beyond size written
}

// One piece goes through aud_strlcat, more through aud_strlcat_many. Rows
// whose initial text fills size have no NUL within size ("already full").
void tst_DanteUtilities::strlcat_data()
{
    QTest::addColumn<QByteArray>("initial");
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("dst");
    QTest::addColumn<int>("result");
    // Together 8 characters, so the rows using it expect the initial length plus 8: 9 for "x", 10
    // for "xy", 11 for "xyz".
    const QByteArrayList three = {"abc", "def", "gh"};
    QTest::newRow("fits") << QByteArray("ab") << QByteArrayList{"cd"} << 8 << QByteArray("abcd") << 4;
    // Size 6 leaves room for 5 characters, but the result is the length wanted, 3 + 5 = 8.
    QTest::newRow("cut") << QByteArray("abc") << QByteArrayList{"defgh"} << 6 << QByteArray("abcde") << 8;
    QTest::newRow("no room left") << QByteArray("abc") << QByteArrayList{"d"} << 4 << QByteArray("abc") << 4;
    // With no NUL in the first 4 bytes aud_strlcat returns size itself, 4, without adding the
    // piece. aud_strlcat_many does add the pieces in the same situation, 4 + 3 + 1 = 8 in the last
    // row. Both results are at least size and so read as cut.
    QTest::newRow("already full") << QByteArray("wxyz") << QByteArrayList{"abc"} << 4 << QByteArray("wxyz") << 4;
    QTest::newRow("many: all fit") << QByteArray("") << three << 16 << QByteArray("abcdefgh") << 8;
    QTest::newRow("many: exact fit") << QByteArray("x") << three << 10 << QByteArray("xabcdefgh") << 9;
    // "x", "abc" and "d" use up the 5 characters available. The rest of "def" and all of "gh" are
    // dropped but still counted.
    QTest::newRow("many: second cut, third counted") << QByteArray("x") << three << 6 << QByteArray("xabcd") << 9;
    QTest::newRow("many: first cut") << QByteArray("xy") << three << 4 << QByteArray("xya") << 10;
    QTest::newRow("many: no room left") << QByteArray("xyz") << three << 4 << QByteArray("xyz") << 11;
    // Must not read as a fit: the result is at least size.
    QTest::newRow("many: already full") << QByteArray("wxyz") << QByteArrayList{"abc", "d"} << 4
                                        << QByteArray("wxyz") << 8;
}

void tst_DanteUtilities::strlcat()
{
    QFETCH(QByteArray, initial);
    QFETCH(QByteArrayList, pieces);
    QFETCH(int, size);
    QFETCH(QByteArray, dst);
    QFETCH(int, result);
    char buf[32];
    std::memset(buf, '#', sizeof buf);
    // Copies the NUL too. In the rows that are already full it lands at buf[size], outside the
    // range the function may look at.
    std::memcpy(buf, initial.constData(), size_t(initial.size()) + 1);
    // Entries without a piece stay null, and a null ends the argument list of aud_strlcat_many. A
    // row with two pieces therefore stops at piece[2].
    const char *piece[3] = {};
    for (int i = 0; i < pieces.size(); ++i)
        piece[i] = pieces[i].constData();
    // The final null is cast because a variadic call does not convert it: a plain 0 would be
    // passed as an int, not as a pointer.
    const size_t got = pieces.size() == 1 ? aud_strlcat(buf, piece[0], size_t(size))
                                          : aud_strlcat_many(buf, size_t(size), piece[0], piece[1], piece[2],
                                                             static_cast<const char *>(nullptr));
    QCOMPARE(int(got), result);
    QCOMPARE(QByteArray(buf), dst);
    // When the initial text fills size, its own NUL occupies buf[size], so the first untouched
    // byte is one further on: for "wxyz" and size 4 that is max(4, 5) = 5.
    QCOMPARE(buf[std::max(size, initial.size() + 1)], '#'); // nothing beyond size written
    // Ties the result to what was stored: it reaches size exactly when some of the text is
    // missing.
    if (pieces.size() > 1)
        QCOMPARE(got >= size_t(size), dst.size() < initial.size() + pieces.join().size());
}

void tst_DanteUtilities::caseCompare()
{
    QCOMPARE(aud_strcasecmp("Dante-Device", "dante-DEVICE"), 0);
    QVERIFY(aud_strcasecmp("abc", "ABD") < 0);
    // The result is the difference of the characters after case folding, here 1. Comparing 'd'
    // with the unfolded 'C' would give 33.
    QCOMPARE(aud_strcasecmp("abd", "ABC"), 'd' - 'c');
    // A string that is a prefix of the other sorts before it.
    QVERIFY(aud_strcasecmp("ab", "abc") < 0);
    QVERIFY(aud_strcasecmp("abc", "AB") > 0);

    const char *same = "X";
    // Unlike the comparisons above, equality is also tested with null: two nulls are equal, and
    // null never equals a text, on either side.
    QVERIFY(aud_strcaseequal(same, same));
    QVERIFY(aud_strcaseequal(nullptr, nullptr));
    QVERIFY(aud_strcaseequal("Stage-Box", "stage-box"));
    QVERIFY(!aud_strcaseequal("Stage-Box", nullptr));
    QVERIFY(!aud_strcaseequal(nullptr, "a"));
    QVERIFY(!aud_strcaseequal("a", "b"));
}

// Size counts 16-bit units including the terminator, so 5 holds "eth0". The result is the full
// source length, 9, as with aud_strlcpy.
void tst_DanteUtilities::wideCopy()
{
    const QVector<aud_wchar> src = Wide(QStringLiteral("eth0-long"));
    aud_wchar dst[5];
    QCOMPARE(aud_wstrlcpy(dst, src.constData(), 5), size_t(9));
    QCOMPARE(FromWide(dst), QStringLiteral("eth0"));
    QCOMPARE(aud_wstrlen(src.constData()), size_t(9));
}

// The one size is applied in both directions, as 16-bit units for the wide side and as bytes for
// the UTF-8 side. In the "pair cut" row the text is 3 units or 5 bytes long; size 3 leaves two
// units, enough for 'a' and the first half of the pair, and yet only 'a' may be stored.
void tst_DanteUtilities::textConversion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("wideStored");
    QTest::addColumn<int>("wideNeeded");
    QTest::addColumn<QByteArray>("narrowStored");
    QTest::newRow("ascii") << QStringLiteral("eth0") << 64 << QStringLiteral("eth0") << 4 << QByteArray("eth0");
    // Five units but seven bytes in UTF-8. The literal is split before the "e" because that letter
    // would otherwise be read as another hex digit of \x9f.
    QTest::newRow("umlaut") << QStringLiteral("Gr\u00f6\u00dfe") << 64 << QStringLiteral("Gr\u00f6\u00dfe") << 5
                            << QByteArray("Gr\xc3\xb6\xc3\x9f" "e");
    // Cut at size 4: three units; the UTF-8 side never stores half of the
    // two-byte character (G r 0xC3 would be).
    QTest::newRow("cut") << QStringLiteral("Gr\u00f6\u00dfe") << 4 << QStringLiteral("Gr\u00f6") << 5
                         << QByteArray("Gr");
    // A character outside the 16-bit plane is a surrogate pair; cut between
    // its halves, neither half is stored.
    QTest::newRow("pair cut") << QString::fromUtf8("a\xf0\x9f\x8e\xb5") << 3 << QStringLiteral("a") << 3
                              << QByteArray("a");
}

// Converts the same text both ways. Each call must return the full length needed even when the
// stored text is cut: wideNeeded in units, and the whole UTF-8 length in bytes.
void tst_DanteUtilities::textConversion()
{
    QFETCH(QString, text);
    QFETCH(int, size);
    QFETCH(QString, wideStored);
    QFETCH(int, wideNeeded);
    QFETCH(QByteArray, narrowStored);
    const QByteArray utf8 = text.toUtf8();
    aud_wchar wide[64];
    QCOMPARE(int(aud_mbs_to_wcs(wide, utf8.constData(), size_t(size))), wideNeeded);
    QCOMPARE(FromWide(wide), wideStored);

    const QVector<aud_wchar> full = Wide(text);
    char narrow[64];
    QCOMPARE(int(aud_wcs_to_mbs(narrow, full.constData(), size_t(size))), utf8.size());
    QCOMPARE(QByteArray(narrow), narrowStored);
}

// Four complete decimal parts and nothing after them are required. "10.1.2", which inet_aton would
// take, is refused. The broadcast address has all bits set, the value inet_addr returns for an
// error, so it has its own row to show that it parses as a success. Failing rows leave the address
// empty, as it is not read.
void tst_DanteUtilities::ipv4FromString_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<uint>("result");
    QTest::addColumn<QByteArray>("address");
    QTest::newRow("broadcast") << QByteArray("255.255.255.255") << 0u << QByteArray("255.255.255.255");
    QTest::newRow("plain") << QByteArray("192.168.1.2") << 0u << QByteArray("192.168.1.2");
    QTest::newRow("zero") << QByteArray("0.0.0.0") << 0u << QByteArray("0.0.0.0");
    QTest::newRow("above 255") << QByteArray("192.168.1.256") << 3u << QByteArray();
    QTest::newRow("three parts") << QByteArray("10.1.2") << 3u << QByteArray();
    QTest::newRow("letters") << QByteArray("a.b.c.d") << 3u << QByteArray();
    QTest::newRow("empty") << QByteArray("") << 3u << QByteArray();
    QTest::newRow("trailing") << QByteArray("1.2.3.4x") << 3u << QByteArray();
}

void tst_DanteUtilities::ipv4FromString()
{
    QFETCH(QByteArray, text);
    QFETCH(uint, result);
    QFETCH(QByteArray, address);
    // A marker: after a failed parse the output must still hold it.
    uint32_t parsed = 0x5A5A5A5A;
    QCOMPARE(uint(aud_ipv4_from_string(text.constData(), &parsed)), result);
    if (result == 0)
        QCOMPARE(parsed, Ipv4(address.constData()));
    else
        QCOMPARE(parsed, 0x5A5A5A5Au);
    QCOMPARE(uint(aud_ipv4_from_string(nullptr, &parsed)), 3u);
}

void tst_DanteUtilities::ipv4ToString()
{
    char buf[16];
    QCOMPARE(aud_ipv4_to_string(Ipv4("255.255.255.255"), buf, 16), static_cast<char *>(buf));
    QCOMPARE(QByteArray(buf), QByteArray("255.255.255.255"));
    QCOMPARE(aud_ipv4_to_string(Ipv4("255.255.255.255"), buf, 15), nullptr);
    QCOMPARE(aud_ipv4_to_string(Ipv4("10.0.0.1"), buf, 9), static_cast<char *>(buf));
    QCOMPARE(QByteArray(buf), QByteArray("10.0.0.1"));
}

void tst_DanteUtilities::socketAddresses()
{
    aud_socket_address a;
    QCOMPARE(uint(aud_socket_address_from_string(&a, AUD_AF_INET, "192.168.1.2", 8700)), 0u);
    QCOMPARE(a.len, 16u);
    // Pins the size of the structure, so a change of its layout that alters the size fails here.
    QCOMPARE(sizeof a, size_t(20));
    QCOMPARE(a.inet.addr, Ipv4("192.168.1.2"));
    // Stored in network byte order; the getter on the next line converts it back to host order.
    QCOMPARE(a.inet.port, htons(8700));
    QCOMPARE(aud_socket_address_get_port(&a), uint16_t(8700));
    char text[64];
    QCOMPARE(QByteArray(aud_socket_address_to_string(&a, text, sizeof text)),
             QByteArray("192.168.1.2:8700 (len=16)"));
    // The whole text has 25 characters. With too little room nothing usable comes back; the
    // comparison takes a null and an empty result alike.
    QCOMPARE(QByteArray(aud_socket_address_to_string(&a, text, 10)), QByteArray());

    aud_socket_address b;
    // Built from the number instead of the text, the address must equal a. The address goes in as
    // network order, the port as host order.
    QCOMPARE(uint(aud_socket_address_init(&b, Ipv4("192.168.1.2"), 8700)), 0u);
    QVERIFY(aud_socket_address_equal(&a, &b));
    QCOMPARE(uint(aud_socket_address_set_port(&b, 8701)), 0u);
    QVERIFY(!aud_socket_address_equal(&a, &b));

    aud_socket_address unset;
    std::memset(&unset, 0, sizeof unset);
    // An address without a family equals nothing, not even itself, so equality cannot be used to
    // test for an unset address.
    QVERIFY(!aud_socket_address_equal(&unset, &unset));
    QCOMPARE(aud_socket_address_get_port(&unset), uint16_t(0));
    QCOMPARE(uint(aud_socket_address_set_port(&unset, 1)), uint(AUD_ERR_AFNOSUPPORT));
    QCOMPARE(QByteArray(aud_socket_address_to_string(&unset, text, sizeof text)), QByteArray());

    // An unspecified family is a bad argument, while a definite but unhandled one is reported as
    // not supported, as with aud_socket_open_udp.
    QCOMPARE(uint(aud_socket_address_init_any(&b, AUD_AF_UNSPEC, 1)), 3u);
    QCOMPARE(uint(aud_socket_address_init_any(&b, 10, 1)), uint(AUD_ERR_NOTSUPPORTED));
    QCOMPARE(uint(aud_socket_address_init_any(&b, AUD_AF_INET, 9875)), 0u);
    QCOMPARE(b.inet.addr, 0u);
    QCOMPARE(aud_socket_address_get_port(&b), uint16_t(9875));
    QCOMPARE(uint(aud_socket_address_from_string(&b, AUD_AF_INET, "1.2.3.400", 1)), 3u);
}

void tst_DanteUtilities::multicastRange_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("multicast");
    QTest::newRow("224.0.0.0") << QByteArray("224.0.0.0") << true;
    QTest::newRow("224.0.0.232") << QByteArray("224.0.0.232") << true;
    QTest::newRow("239.255.255.255") << QByteArray("239.255.255.255") << true;
    QTest::newRow("223.255.255.255") << QByteArray("223.255.255.255") << false;
    QTest::newRow("240.0.0.1") << QByteArray("240.0.0.1") << false;
    QTest::newRow("127.0.0.1") << QByteArray("127.0.0.1") << false;
}

void tst_DanteUtilities::multicastRange()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, multicast);
    aud_socket_address a;
    QCOMPARE(uint(aud_socket_address_from_string(&a, AUD_AF_INET, text.constData(), 9875)), 0u);
    QCOMPARE(bool(aud_socket_address_is_multicast(&a)), multicast);
}

void tst_DanteUtilities::resolveNumeric()
{
    // Numeric hosts and the hosts file only: no lookup leaves the machine.
    aud_socket_address a;
    QCOMPARE(uint(aud_socket_address_resolve(&a, AUD_AF_INET, "127.0.0.1", "8900")), 0u);
    QCOMPARE(a.inet.addr, Ipv4("127.0.0.1"));
    QCOMPARE(aud_socket_address_get_port(&a), uint16_t(8900));
    // Without a service only the host is looked up. The result relies on the machine mapping
    // localhost to 127.0.0.1.
    QCOMPARE(uint(aud_socket_address_resolve(&a, AUD_AF_INET, "localhost", nullptr)), 0u);
    QCOMPARE(a.inet.addr, Ipv4("127.0.0.1"));
    // The host is valid, so the failure comes from the service name, which must be unknown on the
    // machine running the test.
    QCOMPARE(uint(aud_socket_address_resolve(&a, AUD_AF_INET, "127.0.0.1", "no-such-service-here")),
             uint(AUD_ERR_NOTFOUND));
    QCOMPARE(uint(aud_socket_address_resolve(&a, AUD_AF_INET, nullptr, nullptr)), 3u);
    QCOMPARE(uint(aud_socket_address_resolve(&a, 10, "127.0.0.1", "1")), uint(AUD_ERR_NOTSUPPORTED));
}

// "carry part": 500000 + 700000 = 1200000 microseconds, which leaves 200000 and carries one
// second, 1 + 2 + 1 = 4. The last row has an interval of 2500000 microseconds, so the addition
// must carry two seconds and not just one.
void tst_DanteUtilities::timevalArithmetic_data()
{
    QTest::addColumn<uint>("sec");
    QTest::addColumn<uint>("usec");
    QTest::addColumn<uint>("addSec");
    QTest::addColumn<uint>("addUsec");
    QTest::addColumn<uint>("wantSec");
    QTest::addColumn<uint>("wantUsec");
    QTest::newRow("carry one") << 1u << 999999u << 0u << 1u << 2u << 0u;
    QTest::newRow("carry part") << 1u << 500000u << 2u << 700000u << 4u << 200000u;
    QTest::newRow("no carry") << 10u << 1u << 0u << 100000u << 10u << 100001u;
    QTest::newRow("unnormalised interval") << 0u << 0u << 0u << 2500000u << 2u << 500000u;
}

void tst_DanteUtilities::timevalArithmetic()
{
    QFETCH(uint, sec);
    QFETCH(uint, usec);
    QFETCH(uint, addSec);
    QFETCH(uint, addUsec);
    QFETCH(uint, wantSec);
    QFETCH(uint, wantUsec);
    aud_timeval t = {sec, usec};
    const aud_timeval interval = {addSec, addUsec};
    TimevalAdd(&t, &interval);
    QCOMPARE(t.tv_sec, wantSec);
    QCOMPARE(t.tv_usec, wantUsec);

    // Puts the raw sum of microseconds into one value and lets the normalising call carry it.
    // addSec plays no part here; what is checked is that the total time stays the same.
    aud_timeval n = {sec, usec + addUsec};
    aud_timeval_normalise(&n);
    QVERIFY(n.tv_usec < 1000000u);
    // Widened to 64 bits before multiplying, since seconds in microseconds overflow 32 bits from
    // 4295 seconds on.
    QCOMPARE(uint64_t(n.tv_sec) * 1000000 + n.tv_usec, uint64_t(sec) * 1000000 + usec + addUsec);
}

void tst_DanteUtilities::timeText()
{
    // The expected texts are in UTC. tzset makes the C library read the changed variable, which
    // then stays set for the rest of the process.
    qputenv("TZ", "UTC");
    tzset();
    char buf[AUD_TIME_STRING_SIZE];
    const time_t epoch = 0;
    // The ctime form without its newline, 24 characters, with the day padded by a space.
    QCOMPARE(QByteArray(aud_time_to_string(&epoch, buf)), QByteArray("Thu Jan  1 00:00:00 1970"));
    const time_t march7 = 1709820309; // 2024-03-07 14:05:09 UTC
    QCOMPARE(QByteArray(aud_time_to_string(&march7, buf)), QByteArray("Thu Mar  7 14:05:09 2024"));
    // The columns are fixed: month, day and time are the 15 characters from offset 4, so they can
    // be cut out by position.
    QCOMPARE(QByteArray(buf + 4, 15), QByteArray("Mar  7 14:05:09"));
    // Beyond what the ctime form can show: a placeholder of the same shape.
    const time_t far = time_t(1) << 48;
    // 2^48 seconds is almost nine million years, more than a four-digit year can show. The
    // placeholder keeps the 24 characters, so cutting by position still stays within the text.
    QCOMPARE(QByteArray(aud_time_to_string(&far, buf)).size(), 24);
    QVERIFY(QByteArray(buf).startsWith("???"));

    QCOMPARE(QByteArray(aud_time_to_string(nullptr, buf)).size(), 24);
    aud_timeval now = {0, 0};
    QCOMPARE(uint(aud_gettimeofday(&now)), 0u);
    QVERIFY(now.tv_usec < 1000000u);
    // The two clocks are read one after the other, so they may differ slightly. Signed 64-bit
    // values keep a small negative difference from wrapping round.
    QVERIFY(qAbs(qint64(now.tv_sec) - qint64(std::time(nullptr))) <= 2);
    QCOMPARE(uint(aud_gettimeofday(nullptr)), 3u);
    // The monotonic clock unhooked is the system's, not the wall clock.
    aud_timeval since = {0, 0};
    QCOMPARE(uint(aud_get_monotonic_time(&since)), 0u);
    // Read after the call under test and compared in whole seconds with the same tolerance of two.
    struct timespec boot;
    QCOMPARE(clock_gettime(CLOCK_MONOTONIC, &boot), 0);
    QVERIFY(since.tv_usec < 1000000u);
    QVERIFY2(qAbs(qint64(since.tv_sec) - qint64(boot.tv_sec)) <= 2, qPrintable(QString::number(since.tv_sec)));
    QCOMPARE(uint(aud_get_monotonic_time(nullptr)), 3u);
}

// The nodes carry their own links and a pointer to the list they are in, so the lists store no
// copies and the nodes must outlive their membership. Follows four nodes through insertion, moves
// within and between two lists, refused calls and removal down to empty.
void tst_DanteUtilities::intrusiveList()
{
    aud_list a, b;
    std::memset(&a, 0, sizeof a);
    // All zero is a valid empty list, and a zeroed node is one that is in no list.
    std::memset(&b, 0, sizeof b);
    aud_list_node n[4];
    std::memset(n, 0, sizeof n);
    // Each node carries its index, which Order() reads back.
    for (int i = 0; i < 4; ++i)
        n[i].context = reinterpret_cast<void *>(intptr_t(i));

    QCOMPARE(uint(aud_list_push_back(&a, &n[1])), 0u);
    QCOMPARE(uint(aud_list_push_front(&a, &n[0])), 0u);
    QCOMPARE(uint(aud_list_push_back(&a, &n[3])), 0u);
    // No list is passed: it is found through n[1]. The order grows from 1 to 0 1, then 0 1 3, and
    // this call closes the gap.
    QCOMPARE(uint(aud_list_insert_after(&n[1], &n[2])), 0u);
    QCOMPARE(Order(a), QList<int>({0, 1, 2, 3}));
    QCOMPARE(a.count, 4u);
    QCOMPARE(a.last, &n[3]);

    // Pushing a node that is in a list moves it.
    QCOMPARE(uint(aud_list_push_back(&b, &n[2])), 0u);
    QCOMPARE(Order(a), QList<int>({0, 1, 3}));
    QCOMPARE(a.count, 3u);
    QCOMPARE(Order(b), QList<int>({2}));
    QCOMPARE(n[2].list, &b);
    // A move within the same list, from the end to the front. last must step back to n[1] and the
    // count must not grow.
    QCOMPARE(uint(aud_list_push_front(&a, &n[3])), 0u);
    QCOMPARE(Order(a), QList<int>({3, 0, 1}));
    QCOMPARE(a.last, &n[1]);

    QCOMPARE(uint(aud_list_remove(&n[0])), 0u);
    QCOMPARE(Order(a), QList<int>({3, 1}));
    // Removal clears the node's links and owner, which is how the second removal can tell that
    // there is nothing to do.
    QVERIFY(!n[0].list && !n[0].next && !n[0].prev);
    QCOMPARE(uint(aud_list_remove(&n[0])), 0u); // in no list: unchanged
    QCOMPARE(a.count, 2u);

    // A node cannot be inserted after itself, and the node to insert after must be in a list. In
    // both cases the lists stay as they were: n[2] is not taken out of b before the refusal.
    QCOMPARE(uint(aud_list_insert_after(&n[1], &n[1])), 3u);
    QCOMPARE(uint(aud_list_insert_after(&n[0], &n[2])), 3u); // at in no list
    QCOMPARE(Order(a), QList<int>({3, 1}));
    QCOMPARE(Order(b), QList<int>({2}));
    QCOMPARE(uint(aud_list_remove(&n[1])), 0u);
    QCOMPARE(uint(aud_list_remove(&n[3])), 0u);
    QCOMPARE(a.count, 0u);
    // Removing the last node must reset both ends, or a later push would link to a node that has
    // left.
    QVERIFY(!a.first && !a.last);
}

void tst_DanteUtilities::osVersion()
{
    // Start at 0, so the check of major below also shows that the call wrote it.
    uint32_t major = 0, minor = 0;
    QCOMPARE(uint(aud_get_os_version(&major, &minor)), 0u);
    QVERIFY(major >= 3);
    QCOMPARE(uint(aud_get_os_version(nullptr, &minor)), 3u);
    // Passes if the call simply returns; there is no result to compare.
    aud_free(nullptr);
}

// Runs under QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(tst_DanteUtilities)
#include "tst_DanteUtilities.moc"
