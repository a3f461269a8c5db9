// The ConMon control messages: byte-exact builders, the validator against a
// table of malformed inputs and every truncation, the parsers.
#include "ConmonTestBytes.h"
#include "ConmonTestMessages.h"

#include "conmon_control.h"
#include "conmon_platform.h"
#include "conmon_subscription.h"

#include <QtTest>

using namespace ConmonTestMessages;

// Puts Bytes into Qt's metatype system so QTest::addColumn and QFETCH can carry it inside a
// QVariant. The macro has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(Bytes)

namespace {

// Copies out as many bytes as the message's own length field names, so the buffer must already
// hold a successfully built head. The copy is what lets one scratch buffer serve row after row.
Bytes Built(const uint8_t *buffer)
{
    Bytes b(conmon_control_get_length(buffer));
    std::memcpy(b.Data(), buffer, size_t(b.Size()));
    return b;
}

// Every decoder of this layer over one input; under AddressSanitizer any
// read past the input shows up here.
void RunAllDecoders(uint8_t *data, size_t size)
{
    // The returned statuses are dropped on purpose: most inputs are malformed or of another
    // opcode, and the expected status is checked by the calling test. What counts here is that
    // each decoder stays inside data..data + size.
    conmon_control_validate(data, size);
    conmon_connect_response connect;
    conmon_control_parse_connect_response(data, size, &connect);
    conmon_networks networks;
    conmon_control_parse_networks(data, size, &networks);
    char name[CONMON_NAME_SIZE];
    conmon_control_parse_device_name(data, size, name);
    char domain[CONMON_DOMAIN_SIZE];
    conmon_control_parse_dns_domain_name(data, size, domain);
    conmon_channel_event event;
    // On success event.message points into data and is no copy, so pointer and size must describe
    // a range inside the input. 24 is the conmon header alone, 1472 the largest conmon message. A
    // failing QVERIFY returns from this helper only, not from the test that called it.
    if (conmon_control_parse_channel_message(data, size, &event) == 0) {
        QVERIFY(event.message >= data && event.message + event.message_size <= data + size);
        QVERIFY(event.message_size >= 24 && event.message_size <= 1472);
    }
    // The count comes from a message that may lie about it. Running to i <= count also asks for
    // one index past the last entry. The cap of 200 bounds the work and ends the loop for a count
    // of 65535, where a uint16_t i would wrap and never exceed it.
    const uint16_t count = conmon_control_get_subscription_count(data, size);
    for (uint16_t i = 0; i <= count && i < 200; ++i) {
        conmon_subscription sub;
        conmon_control_parse_subscription(data, size, i, &sub);
    }
}

} // namespace

// QtTest calls the private slots as test functions. A slot ending in _data fills a table first,
// then the slot of the same name runs once per row and fetches its columns by name, so names and
// types in addColumn and QFETCH must agree. The builders are checked first, then the validator,
// then the parsers; messages come from the shared ConmonTestMessages helpers, and no state is kept
// between slots.
class tst_ConmonControl : public QObject
{
    Q_OBJECT

private slots:
    void buildersAreByteExact_data();
    void buildersAreByteExact();
    void buildersRefuseWhatDoesNotFit();
    void validatorRejectsMalformed_data();
    void validatorRejectsMalformed();
    void everyTruncationIsRejected_data();
    void everyTruncationIsRejected();
    void statusNamesAndErrors();
    void parsesConnectResponses();
    void parsesNetworksChangedWithAnnouncedLayout();
    void parsesChannelMessagesAndNames();
};

// The builders run here, while the table is filled, and the test slot only compares. All rows
// share the buffer m, so each message must be captured with Built before the next builder
// overwrites it. QCOMPARE leaves the function when a builder fails, so Built is not reached with a
// stale head.
void tst_ConmonControl::buildersAreByteExact_data()
{
    QTest::addColumn<Bytes>("built");
    QTest::addColumn<Bytes>("expected");
    uint8_t m[2048];

    // The listener's first Connect: version 0x1500, 44 bytes, sequence 1.
    QCOMPARE(conmon_control_init_connect(m, sizeof m, 0x1500, 1, "VRD_DanteListener", false), 0u);
    // The 10-byte head is five little-endian words: version, length, sequence, opcode, status. A
    // 32-byte zero-padded name and a 2-byte word follow: 10 + 32 + 2 = 44, which is the 2C 00 at
    // offset 2.
    QTest::newRow("connect listener")
        << Built(m)
        << Bytes::Hex("00 15 2C 00 01 00 00 01 00 00"
                      "56 52 44 5F 44 61 6E 74 65 4C 69 73 74 65 6E 65 72 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                      "00 00");
    // With the last argument true, the word after the name field becomes 0x000A instead of 0. The
    // name field ends at 10 + 32 = 42, hence Fit(42) before the two bytes are appended.
    QCOMPARE(conmon_control_init_connect(m, sizeof m, 0x1500, 2, "x", true), 0u);
    QTest::newRow("connect auto")
        << Built(m)
        << Bytes::Hex("00 15 2C 00 02 00 00 01 00 00 78").Fit(42).Append(Bytes::Hex("0A 00"));
    // At 0x1300 the name is not padded and no word follows it: 10 + 3 characters + 1 terminator =
    // 14, or 0x0E.
    QCOMPARE(conmon_control_init_connect(m, sizeof m, 0x1300, 3, "abc", false), 0u);
    QTest::newRow("connect short form") << Built(m) << Bytes::Hex("00 13 0E 00 03 00 00 01 00 00 61 62 63 00");

    // A sample-rate query to a named device: 92 bytes.
    uint8_t body[CONMON_PLATFORM_MAX_QUERY_SIZE];
    QCOMPARE(conmon_platform_init_srate_query(body, sizeof body), 0u);
    const uint8_t deviceId[8] = {0x02, 0, 0, 0, 0, 0, 0, 0};
    // Channel type 0 together with a device name selects the named form, which carries the device
    // id and a 32-byte name ahead of the conmon message.
    QCOMPARE(conmon_control_init_send_message(m, sizeof m, 0x1500, 0, 0, deviceId, "dev1", 0xFFFF, "Platform", body,
                                              conmon_platform_query_size(body)),
             0u);
    // The conmon message starts at 12 + 8 + 32 = 52 and has a 24-byte header, so the body begins
    // at 76 and 76 + 16 gives 92 (5C 00). Its own length field is big-endian, unlike the head: 00
    // 28 is 24 + 16 = 40.
    QTest::newRow("send message srate")
        << Built(m)
        << Bytes::Hex("00 15 5C 00 00 00 00 04 00 00 00 00"
                      "02 00 00 00 00 00 00 00"
                      "64 65 76 31 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                      "FF FF 00 28 00 00 00 00 00 00 00 00 00 00 00 00"
                      "50 6C 61 74 66 6F 72 6D"
                      "07 1F 00 81 00 00 00 00 00 00 00 00 00 00 00 00");
    // A Send Message on a channel type: the conmon message at 12, 36 + body.
    QCOMPARE(conmon_control_init_send_message(m, sizeof m, 0x1500, 9, 3, nullptr, nullptr, 0x0001, "Platform", "\x01\x02",
                                              2),
             0u);
    // With a non-zero channel type no device id or name is written. The outer length is 12 + 24 +
    // 2 = 38, little-endian 26 00; the conmon length is 24 + 2 = 26, big-endian 00 1A.
    QTest::newRow("send message on channel")
        << Built(m)
        << Bytes::Hex("00 15 26 00 09 00 00 04 00 00 03 00"
                      "00 01 00 1A 00 00 00 00 00 00 00 00 00 00 00 00 50 6C 61 74 66 6F 72 6D 01 02");

    // Subscribe to "abcde" on the keepalive channel: 14 + 5 + 1 bytes.
    QCOMPARE(conmon_control_init_subscribe(m, sizeof m, 0x1500, 0, 6, 0, "abcde"), 0u);
    QTest::newRow("subscribe abcde") << Built(m) << Bytes::Hex("00 15 14 00 00 00 10 03 00 00 06 00 00 00 61 62 63 64 65 00");
    // Version 0x1000 has no word between channel type and name, so the name starts at 12. A null
    // name is written as an empty string: 10 + 2 + 1 = 13 bytes, 0x0D.
    QCOMPARE(conmon_control_init_subscribe(m, sizeof m, 0x1000, 0, 2, 0, nullptr), 0u);
    QTest::newRow("subscribe global old") << Built(m) << Bytes::Hex("00 10 0D 00 00 00 10 03 00 00 02 00 00");

    // The 0x1500 form is 16 bytes: channel type at 10, handler index at 12 and one more word at
    // 14. The boolean picks the opcode, 0x0300 to register and 0x0301 to deregister.
    QCOMPARE(conmon_control_init_register(m, sizeof m, 0x1500, 5, true, 2, 1, 0), 0u);
    QTest::newRow("register") << Built(m) << Bytes::Hex("00 15 10 00 05 00 00 03 00 00 02 00 01 00 00 00");
    // The 0x1000 form stops after 14 bytes. The last argument, 4321, leaves no trace in it: the
    // expected bytes after the channel type are zero.
    QCOMPARE(conmon_control_init_register(m, sizeof m, 0x1000, 5, false, 1, 0, 4321), 0u);
    QTest::newRow("deregister old") << Built(m) << Bytes::Hex("00 10 0E 00 05 00 01 03 00 00 01 00 00 00");
    // A message without a body is the bare head, so its length field is 10.
    QCOMPARE(conmon_control_init_head(m, sizeof m, 0x1500, 7, 0x0101), 0u);
    QTest::newRow("disconnect") << Built(m) << Bytes::Hex("00 15 0A 00 07 00 01 01 00 00");
}

// Comparing hex text makes a mismatch readable in the test log. The second check ties builder and
// validator together: whatever a builder emits, down to the short and old forms, must also pass
// validation.
void tst_ConmonControl::buildersAreByteExact()
{
    QFETCH(Bytes, built);
    QFETCH(Bytes, expected);
    QCOMPARE(built.HexText(), expected.HexText());
    QCOMPARE(int(conmon_control_validate(built.Data(), size_t(built.Size()))), 0);
}

// Walks each limit from both sides where it can: the largest value that fits must return 0 and the
// next one must return 3.
void tst_ConmonControl::buildersRefuseWhatDoesNotFit()
{
    uint8_t m[2048];
    // A name field of 32 bytes holds 31 characters and the terminator. These two strings are 26 +
    // 5 and 26 + 6 characters long, one on each side of that limit.
    const char *name31 = "abcdefghijklmnopqrstuvwxyz01234";
    const char *name32 = "abcdefghijklmnopqrstuvwxyz012345";
    // One byte more than the largest body, so the call that must be refused still names memory
    // that exists.
    uint8_t body[1449] = {};

    QCOMPARE(conmon_control_init_connect(m, sizeof m, 0x1500, 1, name31, false), 0u);
    QCOMPARE(conmon_control_init_connect(m, sizeof m, 0x1500, 1, name32, false), 3u);
    // The short form stores only the characters used, so 32 would fit in the buffer, yet the same
    // limit of 31 applies.
    QCOMPARE(conmon_control_init_connect(m, sizeof m, 0x1300, 1, name32, false), 3u);
    QCOMPARE(conmon_control_init_subscribe(m, sizeof m, 0x1500, 1, 6, 0, name32), 3u);
    QCOMPARE(conmon_control_init_send_message(m, sizeof m, 0x1500, 1, 0, nullptr, name32, 0xFFFF, "Platform", body, 8),
             3u);

    // 1448 bytes of body fit (a conmon message of 1472), 1449 do not.
    QCOMPARE(conmon_control_init_send_message(m, sizeof m, 0x1500, 1, 0, nullptr, "d", 0xFFFF, "Platform", body, 1448),
             0u);
    // Named form: the body starts at 76, so the longest message is 1524 bytes, and its conmon part
    // is 24 + 1448 = 1472.
    QCOMPARE(int(conmon_control_get_length(m)), 76 + 1448);
    QCOMPARE(int(conmon_control_validate(m, 76 + 1448)), 0);
    QCOMPARE(conmon_control_init_send_message(m, sizeof m, 0x1500, 1, 0, nullptr, "d", 0xFFFF, "Platform", body, 1449),
             3u);
    // 16 bytes of body to a named device: 92 bytes.
    QCOMPARE(conmon_control_init_send_message(m, sizeof m, 0x1500, 1, 0, nullptr, "d", 0xFFFF, "Platform", body, 16),
             0u);
    QCOMPARE(int(conmon_control_get_length(m)), 92);

    // A buffer too small, bad values and NULLs are refused without writing past.
    uint8_t *small = new uint8_t[43];
    // Needs 44 bytes and gets 43. The block is allocated at exactly that size so that
    // AddressSanitizer would report a write of the 44th byte.
    QCOMPARE(conmon_control_init_connect(small, 43, 0x1500, 1, "x", false), 3u);
    delete[] small;
    // "abcde" needs 14 + 5 + 1 = 20 bytes, one more than offered.
    QCOMPARE(conmon_control_init_subscribe(m, 19, 0x1500, 1, 6, 0, "abcde"), 3u);
    // Handler index 2 is refused here and channel type 9 on the next line. The index may be 0 or
    // 1, and channel types run from 0 to 8.
    QCOMPARE(conmon_control_init_register(m, sizeof m, 0x1500, 1, true, 2, 2, 0), 3u);
    QCOMPARE(conmon_control_init_register(m, sizeof m, 0x1500, 1, true, 9, 0, 0), 3u);
    // Channel type 0 cannot be subscribed to, although Send Message takes 0 as the mark of the
    // named form.
    QCOMPARE(conmon_control_init_subscribe(m, sizeof m, 0x1500, 1, 0, 0, "a"), 3u);
    // Connect insists on a name; a null name is accepted by the subscribe builder, which writes it
    // as empty.
    QCOMPARE(conmon_control_init_connect(m, sizeof m, 0x1500, 1, nullptr, false), 3u);
    QCOMPARE(conmon_control_init_send_message(m, sizeof m, 0x1500, 1, 9, nullptr, nullptr, 0, "Platform", body, 4), 3u);
}

// Each row pairs a message with the status the validator must return: 0 valid, 3 version, 4 size,
// 6 status, 7 data, 9 unsupported opcode. Most bad rows start from a valid message and spoil one
// thing, so the status shows which check caught it. When adding a row, keep the rest of the
// message consistent, or an earlier check may answer first.
void tst_ConmonControl::validatorRejectsMalformed_data()
{
    QTest::addColumn<Bytes>("message");
    QTest::addColumn<int>("status");

    auto row = [](const char *name, Bytes b, int status) { QTest::newRow(name) << b << status; };

    // The head
    row("empty", Bytes(0), 4);
    // The length field agrees with the nine bytes present, so only the minimum of 10 for the head
    // can refuse it.
    row("nine bytes", Bytes::Hex("00 15 09 00 01 00 00 00 01"), 4);
    row("version 0x2500", Bytes::Control(0x2500, 1, 0x0000, 1).Done(), 3);
    row("version 0x0500", Bytes::Control(0x0500, 1, 0x0000, 1).Done(), 3);
    row("length field too large", Bytes::Control(0x1500, 1, 0x0000, 1).Le16(2, 11), 4);
    row("length field too small", ConnectRequest(0x1500, "x").Le16(2, 43), 4);
    // Status 4 marks the request as refused, so the body is not examined. These 13 bytes pass
    // although a successful Connect response of this version needs at least 324.
    row("error status passes unread", Bytes::Control(0x1500, 1, 0x0100, 4, 13).Done(), 0);
    row("unknown opcode", Bytes::Control(0x1500, 1, 0x0999, 1).Done(), 9);
    row("keepalive response", Bytes::Control(0x1500, 1, 0x0000, 1).Done(), 0);
    // Opcode and status must suit each other: a register opcode cannot arrive as an event (2), and
    // on the next row a name change cannot arrive as a response (1).
    row("request opcode as event", Bytes::Control(0x1500, 1, 0x0300, 2).Done(), 6);
    row("event as response", NameChanged("a").Le16(8, 1), 6);
    row("no-answer request flag", Bytes::Control(0x1500, 1, 0x0000, 0xF000).Done(), 0);

    // Connect request and response
    row("connect ok", ConnectRequest(0x1500, "VRD_DanteListener"), 0);
    // Overwrites the whole 32-byte name field, leaving no terminator inside it. The other
    // unterminated rows with fixed fields work the same way.
    row("connect name unterminated", ConnectRequest(0x1500, "x").Fill(10, 32, 'a'), 7);
    // The short message is 14 bytes and offset 13 holds its terminator, so replacing that byte
    // leaves the name running to the end of the message.
    row("connect short form unterminated", ConnectRequest(0x1300, "abc").U8(13, 'd'), 7);
    row("connect response ok", ConnectResponse(0x1500, 2), 0);
    row("connect response no networks", ConnectResponse(0x1500, 0), 0);
    row("connect response below 324", ConnectResponse(0x1500, 0).Resize(323).Done(), 4);
    // Count is at 310, entry size at 312, entry offset at 314. Two 36-byte entries occupy 72
    // bytes, and count times size must match that exactly, so 3 and 1 both fail, as does an entry
    // size of 40 (80 bytes).
    row("connect response count too high", ConnectResponse(0x1500, 2).Le16(310, 3), 7);
    row("connect response count too low", ConnectResponse(0x1500, 2).Le16(310, 1), 7);
    row("connect response entry size wrong", ConnectResponse(0x1500, 2).Le16(312, 40), 7);
    // The message is 324 + 72 = 396 bytes. From offset 300 there are 96 bytes left, and entry size
    // 48 makes two entries fill them exactly, so only the offset lying inside the fixed 324 bytes
    // can be the reason for refusal.
    row("connect response offset inside head", ConnectResponse(0x1500, 2, 36, 324).Le16(314, 300).Le16(312, 48), 7);
    row("connect response offset past end", ConnectResponse(0x1500, 0).Le16(314, 400), 7);
    row("connect response larger entries", ConnectResponse(0x1500, 2, 44, 324), 0);
    // Entries too small to hold a network are still well formed for the validator; the parser then
    // reports no networks from them.
    row("connect response small entries", ConnectResponse(0x1500, 2, 20, 324), 0);
    row("connect response name unterminated", ConnectResponse(0x1500, 1).Fill(12, 32, 'n'), 7);
    row("connect response domain unterminated", ConnectResponse(0x1500, 1).Fill(44, 256, 'd'), 7);
    row("old connect response ok", OldConnectResponse(2), 0);
    // In the old form the count is at 54 and the fixed part is 56 bytes, so the 55-byte row below
    // is one short.
    row("old connect response count wrong", OldConnectResponse(2).Le16(54, 3), 7);
    row("old connect response short", Bytes::Control(0x1100, 1, 0x0100, 1, 55).Done(), 4);

    // Networks Changed
    row("networks ok", NetworksChanged(2), 0);
    row("networks three", NetworksChanged(3), 0);
    row("networks announced 40-byte entries", NetworksChanged(2, 40, 16), 0);
    row("networks announced offset", NetworksChanged(1, 36, 20), 0);
    row("networks count too high", NetworksChanged(2).Le16(10, 3), 7);
    // Same idea as the Connect row: the message is 16 + 36 = 52 bytes, and 12 + 40 is also 52, so
    // the sizes add up and only the offset is wrong.
    row("networks offset inside head", NetworksChanged(1, 36, 16).Le16(14, 12).Le16(12, 40), 7);
    row("networks short", Bytes::Control(0x1500, 0, 0x0500, 2, 15).Done(), 4);
    row("old networks ok", OldNetworksChanged(1), 0);
    row("old networks count wrong", OldNetworksChanged(1).Le16(10, 2), 7);

    // Register
    row("register ok", Register(0x1500, 2, 1), 0);
    row("register old ok", Register(0x1000, 2, 0), 0);
    row("register 15 bytes", Register(0x1500, 2, 1).Resize(15).Done(), 4);
    row("register handler index 2", Register(0x1500, 2, 2), 7);
    row("register channel type 9", Register(0x1500, 9, 0), 7);
    row("register response", Bytes::Control(0x1500, 3, 0x0300, 1).Done(), 0);

    // Subscribe and the subscription lists
    row("subscribe ok", SubscribeRequest(0x1500, 6, "abcde"), 0);
    row("subscribe global", SubscribeRequest(0x1500, 2, ""), 0);
    row("subscribe channel type 0", SubscribeRequest(0x1500, 0, "abcde"), 7);
    row("subscribe channel type 9", SubscribeRequest(0x1500, 9, "abcde"), 7);
    // Offset 19 is the terminator of the 20-byte message.
    row("subscribe name unterminated", SubscribeRequest(0x1500, 6, "abcde").U8(19, 'f'), 7);
    // A subscribe response may consist of the head alone. One byte more is neither that nor a
    // list, so 11 bytes are refused for their size.
    row("subscribe response head alone", Bytes::Control(0x1500, 4, 0x0310, 1).Done(), 0);
    row("subscribe response 11 bytes", Bytes::Control(0x1500, 4, 0x0310, 1, 11).Done(), 4);
    row("subscribe response ok", SubscriptionList(0x0310, 1, 2), 0);
    row("subscribe response count too high", SubscriptionList(0x0310, 1, 2).Le16(10, 3), 7);
    // The list starts at 16, entries are 72 bytes apart and the name lies 4 bytes into an entry.
    // Both the first and the second name are spoiled, to show that the check goes beyond the first
    // entry.
    row("subscribe response first name unterminated", SubscriptionList(0x0310, 1, 2).Fill(16 + 4, 32, 'x'), 7);
    row("subscribe response name unterminated", SubscriptionList(0x0310, 1, 2).Fill(16 + 72 + 4, 32, 'x'), 7);
    row("subscriptions changed ok", SubscriptionList(0x0521, 2, 1), 0);
    row("subscriptions changed short", Bytes::Control(0x1500, 0, 0x0521, 2, 15).Done(), 4);
    row("subscriptions changed as response", SubscriptionList(0x0521, 1, 1), 6);
    row("old subscriptions changed ok", OldSubscriptionList(2), 0);
    row("old subscriptions changed count", OldSubscriptionList(2).Le16(10, 3), 7);

    // Send Message
    row("send named ok", SendMessageNamed(16), 0);
    row("send channel ok", SendMessageChannel(3, 0), 0);
    row("send 35 bytes", SendMessageChannel(3, 0).Resize(35).Done(), 4);
    row("send channel type 9", SendMessageChannel(9, 4), 7);
    row("send named below 76", SendMessageNamed(16).Resize(75).Done(), 4);
    row("send named name unterminated", SendMessageNamed(16).Fill(20, 32, 'z'), 7);
    // The conmon message begins at 52, so its length is at 54. The true value is 24 + 16 = 40; 41
    // reaches one byte past the end and counts as a size error (4), while a length outside
    // 24..1472 counts as bad data (7).
    row("send conmon length past end", SendMessageNamed(16).Be16(54, 41), 4);
    row("send conmon length below 24", SendMessageNamed(16).Be16(54, 23), 7);
    // The body really has 1460 bytes, so 1484 does not run past the end and only the upper limit
    // of 1472 can refuse it.
    row("send conmon length above 1472", SendMessageChannel(3, 1460).Be16(14, 1484), 7);

    // Names
    row("name changed ok", NameChanged("new-name"), 0);
    // A name change is 10 + 32 = 42 bytes and a domain change 10 + 256 = 266; the short rows are
    // one byte below each.
    row("name changed 41 bytes", NameChanged("a").Resize(41).Done(), 4);
    row("name changed unterminated", NameChanged("a").Fill(10, 32, 'q'), 7);
    row("domain changed ok", DomainChanged("example.org."), 0);
    row("domain changed 265 bytes", DomainChanged("a").Resize(265).Done(), 4);
    row("domain changed unterminated", DomainChanged("a").Fill(10, 256, 'q'), 7);
    // A response with opcode 0x0200 has the same body as a name change, so the row is made by
    // patching opcode and status.
    row("set name response ok", NameChanged("x").Le16(6, 0x0200).Le16(8, 1), 0);
    row("set name response short", Bytes::Control(0x1500, 1, 0x0200, 1, 41).Done(), 4);

    // Channel messages
    row("channel message ok", ChannelMessage(2, 1, 16), 0);
    row("channel message empty body", ChannelMessage(2, 0, 0), 0);
    // The conmon message starts at 16, so the smallest channel message is 16 + 24 = 40 bytes.
    row("channel message 39 bytes", ChannelMessage(2, 1, 0).Resize(39).Done(), 4);
    row("channel message handler index 2", ChannelMessage(2, 2, 16), 7);
    row("channel message handler index 0xFFFF", ChannelMessage(2, 0xFFFF, 16), 7);
    row("channel message channel type 9", ChannelMessage(9, 1, 16), 7);
    row("channel message conmon length 20", ChannelMessage(2, 1, 16).Be16(18, 20), 7);
    row("channel message conmon length 0", ChannelMessage(2, 1, 16).Be16(18, 0), 7);
    row("channel message conmon length past end", ChannelMessage(2, 1, 16).Be16(18, 41), 4);
    row("channel message conmon length 1473", ChannelMessage(2, 1, 1460).Be16(18, 1473), 7);
    // The conmon message ends at 16 + 40 = 56 and the outer message at 64. Spare bytes after it
    // are allowed, unlike in the network lists, where the entries must fill the rest exactly.
    row("channel message room to spare", ChannelMessage(2, 1, 16).Fit(64).Done(), 0);
    row("named channel message ok", NamedChannelMessage(3, 1, "sender", 8), 0);
    // The sender name takes 32 bytes at 16, which moves the conmon message to 48 and the minimum
    // to 72.
    row("named channel message 71 bytes", NamedChannelMessage(3, 1, "sender", 0).Resize(71).Done(), 4);
    row("named channel message name unterminated", NamedChannelMessage(3, 1, "s", 8).Fill(16, 32, 's'), 7);
    row("named channel message handler index 5", NamedChannelMessage(3, 5, "s", 8), 7);

    // Legacy metering addresses
    row("legacy metering ok", LegacyMetering(1, 2), 0);
    // The count is at 16 and the fixed part ends at 18, which is why 17 bytes are too few.
    row("legacy metering count wrong", LegacyMetering(1, 2).Le16(16, 3), 7);
    row("legacy metering short", Bytes::Control(0x1500, 0, 0x0520, 2, 17).Done(), 4);
}

// Validates a copy made at the message's size, then runs every decoder over it whatever its
// opcode, since a parser may be handed a message meant for another one.
void tst_ConmonControl::validatorRejectsMalformed()
{
    QFETCH(Bytes, message);
    QFETCH(int, status);
    ExactCopy copy(message.Data(), size_t(message.Size()));
    QCOMPARE(int(conmon_control_validate(copy.Data(), copy.Size())), status);
    RunAllDecoders(copy.Data(), copy.Size());
}

// One valid message for each layout, old and short forms included. A new layout needs a row here
// as well as in the malformed table.
void tst_ConmonControl::everyTruncationIsRejected_data()
{
    QTest::addColumn<Bytes>("message");
    QTest::addColumn<int>("validPrefix");   // a prefix length that is itself a valid message, or -1

    QTest::newRow("connect") << ConnectRequest(0x1500, "VRD_DanteListener") << -1;
    QTest::newRow("connect short form") << ConnectRequest(0x1300, "VRD") << -1;
    QTest::newRow("connect response") << ConnectResponse(0x1500, 2) << -1;
    QTest::newRow("connect response 0x1300") << ConnectResponse(0x1300, 1) << -1;
    QTest::newRow("old connect response") << OldConnectResponse(2) << -1;
    QTest::newRow("networks changed") << NetworksChanged(3) << -1;
    QTest::newRow("old networks changed") << OldNetworksChanged(2) << -1;
    QTest::newRow("register") << Register(0x1500, 2, 1) << -1;
    QTest::newRow("subscribe") << SubscribeRequest(0x1500, 6, "abcde") << -1;
    // The first 10 bytes are a bare head, and that is a valid subscribe response by itself once
    // the length field says 10.
    QTest::newRow("subscribe response") << SubscriptionList(0x0310, 1, 2) << 10;
    QTest::newRow("subscriptions changed") << SubscriptionList(0x0521, 2, 2) << -1;
    QTest::newRow("old subscriptions changed") << OldSubscriptionList(2) << -1;
    QTest::newRow("send named") << SendMessageNamed(16) << -1;
    QTest::newRow("send channel") << SendMessageChannel(2, 8) << -1;
    QTest::newRow("name changed") << NameChanged("abc") << -1;
    QTest::newRow("domain changed") << DomainChanged("abc") << -1;
    QTest::newRow("channel message") << ChannelMessage(2, 1, 20) << -1;
    QTest::newRow("named channel message") << NamedChannelMessage(2, 1, "dev", 20) << -1;
    QTest::newRow("legacy metering") << LegacyMetering(1, 1) << -1;
}

// Cuts the message at each length from 0 to one byte below full and tries every cut twice, first
// with the length field untouched, then with it corrected. The uncut message must validate first,
// or the refusals would prove nothing about the cut.
void tst_ConmonControl::everyTruncationIsRejected()
{
    QFETCH(Bytes, message);
    QFETCH(int, validPrefix);
    QCOMPARE(int(conmon_control_validate(message.Data(), size_t(message.Size()))), 0);
    for (int n = 0; n < message.Size(); ++n) {
        // As received: the length field still names the whole message.
        ExactCopy cut(message.Data(), size_t(n));
        QVERIFY2(conmon_control_validate(cut.Data(), cut.Size()) != 0, qPrintable(QString::number(n)));
        RunAllDecoders(cut.Data(), cut.Size());
        // With the length field made to agree, the body checks must catch it.
        if (n >= 4) {
            cut.Data()[2] = uint8_t(n);
            cut.Data()[3] = uint8_t(n >> 8);
            const int status = conmon_control_validate(cut.Data(), cut.Size());
            // Cutting leaves version, opcode and status as they were, so once the length agrees
            // only a size (4) or data (7) refusal is right. For example, "subscribe" cut to 19
            // bytes loses just the terminator of its name.
            if (n == validPrefix)
                QCOMPARE(status, 0);
            else
                QVERIFY2(status == 4 || status == 7, qPrintable(QStringLiteral("%1: %2").arg(n).arg(status)));
            RunAllDecoders(cut.Data(), cut.Size());
        }
    }
}

// Statuses 0 to 2 are kinds of message rather than failures and map to error 0. Values outside the
// table, such as 14 and 0xFFF, have no name and map to 2, the same as Internal error.
void tst_ConmonControl::statusNamesAndErrors()
{
    const struct
    {
        uint16_t status;
        const char *name;
        aud_error error;
    } rows[] = {
        {0, "Request", 0},         {1, "Response", 0},        {2, "Event", 0},
        {3, "Invalid version", 15}, {4, "Invalid size", 4},   {5, "Invalid opcode", 4},
        {6, "Invalid status", 4},  {7, "Invalid data", 4},    {8, "Internal error", 2},
        {9, "Not Supported", 9},   {10, "Timeout", 10},       {11, "Invalid State", 5},
        {12, "No Buffers", 35},    {13, "Not Found", 11},     {14, nullptr, 2},
        {0xFFF, nullptr, 2},
    };
    for (const auto &r : rows) {
        // A null name becomes a null QString on both sides, so known and unknown statuses go
        // through one comparison.
        QCOMPARE(conmon_control_status_name(r.status) ? QString(conmon_control_status_name(r.status)) : QString(),
                 r.name ? QString(r.name) : QString());
        QCOMPARE(conmon_control_status_to_error(r.status), r.error);
    }
    // The position in the array is the channel type number: keepalive is 6, the value used in the
    // subscribe rows. Type 9 must give null, the same bound the validator applies.
    const char *types[] = {"control", "metering", "status", "broadcast", "local",
                           "serial", "keepalive", "vendor_broadcast", "monitoring"};
    for (uint16_t t = 0; t < 9; ++t)
        QCOMPARE(QString(conmon_channel_type_name(t)), QString(types[t]));
    QVERIFY(!conmon_channel_type_name(9));
}

// One output struct r is reused for message after message, so a field a later message lacks must
// be cleared by the parser and not keep its earlier value.
void tst_ConmonControl::parsesConnectResponses()
{
    conmon_connect_response r;
    Bytes current = ConnectResponse(0x1500, 3);
    QCOMPARE(conmon_control_parse_connect_response(current.Data(), size_t(current.Size()), &r), 0u);
    QCOMPARE(QString(r.dante_device_name), QStringLiteral("tess-pc"));
    QCOMPARE(QString(r.dns_domain_name), QStringLiteral("local."));
    QCOMPARE(int(r.server_flags), 1);
    QCOMPARE(r.words[0], 0xCAFEF00Du);
    QCOMPARE(r.words[1], 0x12345678u);
    QCOMPARE(int(r.local_identity.device_id[7]), 0x11);
    QCOMPARE(int(r.local_identity.instance), 7);
    QCOMPARE(int(r.networks.count), 2);   // three announced, two kept
    QCOMPARE(r.networks.networks[1].interface_index, 2u);
    QCOMPARE(r.networks.networks[1].word, 0x01020304u);
    QCOMPARE(int(r.networks.networks[1].half_word), 0x0506);
    QCOMPARE(int(r.networks.networks[1].mac[5]), 0x11);
    QCOMPARE(int(r.networks.networks[1].address_info[19]), 0xA0 + 19);

    // Before 0x1400 the two words are not there; before 0x1200 the old form.
    Bytes v1300 = ConnectResponse(0x1300, 1);
    QCOMPARE(conmon_control_parse_connect_response(v1300.Data(), size_t(v1300.Size()), &r), 0u);
    // r held 0xCAFEF00D here after the first parse, so zero shows that the word was reset.
    QCOMPARE(r.words[0], 0u);
    QCOMPARE(QString(r.dns_domain_name), QStringLiteral("local."));
    Bytes old = OldConnectResponse(2);
    QCOMPARE(conmon_control_parse_connect_response(old.Data(), size_t(old.Size()), &r), 0u);
    QCOMPARE(QString(r.dante_device_name), QStringLiteral("old-pc"));
    // The old form carries no domain, so the "local." left by the parse before must be gone.
    QCOMPARE(QString(r.dns_domain_name), QString());
    QCOMPARE(int(r.local_identity.instance), 9);
    QCOMPARE(int(r.networks.count), 2);
    QCOMPARE(r.networks.networks[0].interface_index, 1u);
    QCOMPARE(int(r.networks.networks[1].mac[5]), 0x21);
    QCOMPARE(r.networks.networks[1].word, 0u);
    QCOMPARE(int(r.networks.networks[0].address_info[11]), 0xB0 + 11);
    // Old entries fill only the first 12 address bytes, 0 to 11; the rest of the field reads as
    // zero.
    QCOMPARE(int(r.networks.networks[0].address_info[12]), 0);

    // Entries announced larger are read at their own stride; smaller ones hold no network.
    Bytes wide = ConnectResponse(0x1500, 2, 44, 330);
    // Entries begin at 330, not directly after the fixed 324 bytes, and are 44 apart, so the
    // second is at 374. A parser using fixed positions would read the wrong interface index.
    QCOMPARE(conmon_control_parse_connect_response(wide.Data(), size_t(wide.Size()), &r), 0u);
    QCOMPARE(int(r.networks.count), 2);
    QCOMPARE(r.networks.networks[1].interface_index, 2u);
    Bytes narrow = ConnectResponse(0x1500, 2, 20, 324);
    QCOMPARE(conmon_control_parse_connect_response(narrow.Data(), size_t(narrow.Size()), &r), 0u);
    QCOMPARE(int(r.networks.count), 0);

    // Not a successful Connect response: refused, output cleared.
    Bytes refused = Bytes::Control(0x1300, 1, 0x0100, 4).Done();
    QCOMPARE(conmon_control_parse_connect_response(refused.Data(), size_t(refused.Size()), &r), 4u);
    QCOMPARE(int(r.networks.count), 0);
    // A null output is refused with 3 even though the message itself is valid.
    QCOMPARE(conmon_control_parse_connect_response(current.Data(), size_t(current.Size()), nullptr), 3u);

    // Blocks compare whole.
    conmon_connect_response a, b;
    // Two parses of the same message must give equal blocks although a and b start uninitialised.
    // The flipped bit then sits in the second network, so the comparison has to reach past the
    // first one.
    conmon_control_parse_connect_response(current.Data(), size_t(current.Size()), &a);
    conmon_control_parse_connect_response(current.Data(), size_t(current.Size()), &b);
    QVERIFY(conmon_networks_equal(&a.networks, &b.networks));
    b.networks.networks[1].address_info[3] ^= 1;
    QVERIFY(!conmon_networks_equal(&a.networks, &b.networks));
}

void tst_ConmonControl::parsesNetworksChangedWithAnnouncedLayout()
{
    conmon_networks n;
    Bytes three = NetworksChanged(3);
    QCOMPARE(conmon_control_parse_networks(three.Data(), size_t(three.Size()), &n), 0u);
    // Three networks are announced but the struct keeps two; the last MAC bytes 0x30 and 0x31 show
    // that they are the first two, in order.
    QCOMPARE(int(n.count), 2);
    QCOMPARE(int(n.networks[0].mac[5]), 0x30);
    QCOMPARE(int(n.networks[1].mac[5]), 0x31);

    // 40-byte entries from offset 24: each read where the message puts it.
    Bytes wide = NetworksChanged(2, 40, 24);
    // The second entry is at 24 + 40 = 64. With the default layout it would be at 16 + 36 = 52.
    QCOMPARE(conmon_control_parse_networks(wide.Data(), size_t(wide.Size()), &n), 0u);
    QCOMPARE(int(n.count), 2);
    QCOMPARE(n.networks[1].interface_index, 2u);
    QCOMPARE(int(n.networks[1].mac[5]), 0x31);

    Bytes old = OldNetworksChanged(1);
    QCOMPARE(conmon_control_parse_networks(old.Data(), size_t(old.Size()), &n), 0u);
    QCOMPARE(int(n.count), 1);
    QCOMPARE(int(n.networks[0].mac[5]), 0x40);

    Bytes none = NetworksChanged(0);
    // An empty list is a valid message and succeeds with count 0, which callers must tell apart
    // from a refusal.
    QCOMPARE(conmon_control_parse_networks(none.Data(), size_t(none.Size()), &n), 0u);
    QCOMPARE(int(n.count), 0);
    // Two entries are present but the count says one. The validator calls this bad data (7), which
    // becomes error 4 in the parser's return value.
    Bytes wrong = NetworksChanged(2).Le16(10, 1);
    QCOMPARE(conmon_control_parse_networks(wrong.Data(), size_t(wrong.Size()), &n), 4u);
}

// The event refers to the message inside the caller's buffer, so that buffer must outlive the
// event.
void tst_ConmonControl::parsesChannelMessagesAndNames()
{
    conmon_channel_event e;
    Bytes plain = ChannelMessage(2, 1, 16);
    QCOMPARE(conmon_control_parse_channel_message(plain.Data(), size_t(plain.Size()), &e), 0u);
    QCOMPARE(int(e.channel_type), 2);
    QCOMPARE(int(e.handler_index), 1);
    QCOMPARE(QString(e.sender_name), QString());
    // The conmon message starts at 16 in the plain form and its size is 24 + 16 = 40. In the named
    // form below it starts at 16 + 32 = 48 with size 24 + 8 = 32.
    QCOMPARE(e.message, plain.Data() + 16);
    QCOMPARE(int(e.message_size), 40);

    Bytes named = NamedChannelMessage(3, 0, "sender-1", 8);
    QCOMPARE(conmon_control_parse_channel_message(named.Data(), size_t(named.Size()), &e), 0u);
    QCOMPARE(int(e.channel_type), 3);
    QCOMPARE(int(e.handler_index), 0);
    QCOMPARE(QString(e.sender_name), QStringLiteral("sender-1"));
    QCOMPARE(e.message, named.Data() + 48);
    QCOMPARE(int(e.message_size), 32);

    Bytes badIndex = ChannelMessage(2, 2, 16);
    // e still points into the previous message at this point, so the null check shows that a
    // refusal clears it.
    QCOMPARE(conmon_control_parse_channel_message(badIndex.Data(), size_t(badIndex.Size()), &e), 4u);
    QVERIFY(!e.message);

    char name[CONMON_NAME_SIZE];
    // 31 characters, the longest name the field can hold, must come back whole with its
    // terminator.
    Bytes changed = NameChanged("abcdefghijklmnopqrstuvwxyz01234");
    QCOMPARE(conmon_control_parse_device_name(changed.Data(), size_t(changed.Size()), name), 0u);
    QCOMPARE(QString(name), QStringLiteral("abcdefghijklmnopqrstuvwxyz01234"));
    // The same parser also reads the response with opcode 0x0200, whose name lies at the same
    // place.
    Bytes setName = NameChanged("renamed").Le16(6, 0x0200).Le16(8, 1);
    QCOMPARE(conmon_control_parse_device_name(setName.Data(), size_t(setName.Size()), name), 0u);
    QCOMPARE(QString(name), QStringLiteral("renamed"));
    char domain[CONMON_DOMAIN_SIZE];
    Bytes dns = DomainChanged("studio.example.");
    QCOMPARE(conmon_control_parse_dns_domain_name(dns.Data(), size_t(dns.Size()), domain), 0u);
    QCOMPARE(QString(domain), QStringLiteral("studio.example."));
    // A name change is valid but carries no domain, so the domain parser refuses it with 4 and
    // empties the output that held "studio.example.".
    QCOMPARE(conmon_control_parse_dns_domain_name(changed.Data(), size_t(changed.Size()), domain), 4u);
    QCOMPARE(QString(domain), QString());
}

// Supplies main() without creating an application object, as no test here needs an event loop. The
// moc file included after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(tst_ConmonControl)
#include "tst_ConmonControl.moc"
