// The Dante device peer against the library's message layer: requests built
// with the library's encoder, the peer's answers read with its decoders, over
// UDP on the loopback.
#include "DanteDevicePeer.h"

#include "dr_bodies.h"
#include "dr_error.h"
#include "dr_message.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using Fault = DanteDeviceModel::Fault;

namespace {

// Kept in host byte order: the peer gets it as it is, while the client converts it with htonl for
// its socket addresses.
const uint32_t kLoopback = 0x7F000001u;

// received tells a timeout apart from an answer, which bytes alone could not, since a datagram may
// be empty.
struct Answer
{
    bool received = false;
    uint16_t fromPort = 0;
    std::vector<uint8_t> bytes;
};

// A UDP socket on the loopback that numbers its requests and handles one at a time. It is bound to
// port 0, so the system picks a free port and test programs can run side by side.
class Client
{
public:
    Client()
    {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(kLoopback);
        bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    }
    ~Client() { close(m_fd); }

    // Sends a request and waits for one answer (waitMs without one: none).
    Answer Exchange(dr_packet &packet, uint16_t port, int waitMs = 2000)
    {
        // The number is written into the caller's packet just before sending, which is why the
        // packet is not const. Sequence() then returns the number the answer should carry.
        dr_packet_set_sequence(&packet, ++m_sequence);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(kLoopback);
        to.sin_port = htons(port);
        sendto(m_fd, packet.message, dr_packet_length(&packet), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
        // The wait is split into seconds and microseconds: 2000 becomes 2 s and 0, 300 becomes 0 s
        // and 300000.
        timeval tv{waitMs / 1000, (waitMs % 1000) * 1000};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        Answer answer;
        // The buffer is larger than the 1400 bytes a message may have, so an answer that is too
        // long arrives with its real size instead of being cut to fit.
        uint8_t buf[2048];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        // The socket is not connected, so a datagram from any port gets through. The wrong-port
        // test relies on this and compares fromPort itself.
        ssize_t n = recvfrom(m_fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
        if (n >= 0)
        {
            answer.received = true;
            answer.fromPort = ntohs(from.sin_port);
            answer.bytes.assign(buf, buf + n);
        }
        return answer;
    }
    uint16_t Sequence() const { return m_sequence; }

private:
    int m_fd = -1;
    // Starts near the top of the 16-bit range and is raised before use: the first request has
    // 0xFFF1 and the sixteenth wraps to 0.
    uint16_t m_sequence = 0xFFF0;
};

dr_packet request(uint16_t opcode, uint16_t version = 0x2701)
{
    dr_packet p{};
    dr_packet_init(&p, version, opcode);
    return p;
}

// The range starts at first and has 0 as its last id, which leaves it open: the peer answers with
// as many entries as fit on a page. To continue, the caller asks again from the last id received
// plus one.
dr_packet pagedRequest(uint16_t opcode, uint16_t first)
{
    dr_packet p = request(opcode);
    dr_packet_begin_body(&p, 0);
    dr_packet_add_range(&p, first, 0);
    return p;
}

// Keeps the bytes together with the message that points into them, so what is decoded from msg
// stays valid only as long as this object and until it is parsed into again.
struct Parsed
{
    std::vector<uint8_t> bytes;
    dr_message msg{};
    dr_header header{};
    uint16_t count = 0;
    uint16_t lower = 0;
};

// Parses an answer; the item list when itemSize is given.
bool parse(const Answer &a, Parsed *p, size_t itemSize = 0)
{
    // The bytes are copied first because msg will refer to the copy. A temporary Answer can
    // therefore be passed in, as the paging test does.
    p->bytes = a.bytes;
    if (dr_message_parse(p->bytes.data(), p->bytes.size(), &p->msg, &p->header) != AUD_SUCCESS)
        return false;
    return !itemSize || dr_message_items(&p->msg, itemSize, &p->count, &p->lower) == AUD_SUCCESS;
}

// An answer that cannot be parsed gives limits of zero, so a test that compares a count afterwards
// fails there.
dr_limits limitsOf(const Answer &capabilities)
{
    Parsed p;
    dr_capabilities_body caps{};
    if (parse(capabilities, &p))
        dr_capabilities_body_decode(&p.msg, p.header.version, &caps);
    return caps.limits;
}

} // namespace

// Each test starts its own peer and client, so the request log, the faults and the sequence
// numbers begin anew every time.
class tst_ArcPeer : public QObject
{
    Q_OBJECT

private slots:
    void startupSequence();
    void noCapabilitiesData();
    void latencyProperties();
    void pagingAcrossThreePages();
    void receiveChannelsAndLabels();
    void flowRecords();
    void fullPagesStayWithinOneDatagram();
    void faults_data();
    void faults();
};

void tst_ArcPeer::startupSequence()
{
    DanteDevicePeer peer(DanteDeviceModel::StageBox());
    // With port 0 the peer chooses its port when it starts, so Port() is read only after that.
    QVERIFY(peer.Start(kLoopback, 0, nullptr));
    Client client;

    dr_packet caps = request(DR_OP_CAPABILITIES, 0x2800);
    Answer a = client.Exchange(caps, peer.Port());
    QVERIFY(a.received);
    QCOMPARE(a.fromPort, peer.Port());
    Parsed p;
    QVERIFY(parse(a, &p));
    // The answer has to repeat the sequence number of the request, which is how a reply is matched
    // to its question.
    QCOMPARE(p.header.sequence, client.Sequence());
    QCOMPARE(p.header.opcode, uint16_t(DR_OP_CAPABILITIES));
    QCOMPARE(p.header.result, uint16_t(DR_RESULT_SUCCESS));
    dr_capabilities_body body;
    QCOMPARE(dr_capabilities_body_decode(&p.msg, p.header.version, &body), AUD_SUCCESS);
    QCOMPARE(body.limits.num_txchannels, uint16_t(4));
    QCOMPARE(body.limits.num_rxchannels, uint16_t(4));
    QCOMPARE(body.limits.num_txlabels, uint16_t(4));
    QCOMPARE(body.limits.num_interfaces, uint16_t(2));
    QCOMPARE(body.limits.max_rxflows, uint16_t(8));

    dr_packet avail = request(DR_OP_PROPERTY_AVAIL);
    a = client.Exchange(avail, peer.Port());
    QVERIFY(parse(a, &p, 4));
    QCOMPARE(p.count, uint16_t(16));
    // Entry 4 of the list is the fifth; its first word is the property id and the second, two
    // bytes on, is 1 for this property.
    QCOMPARE(dr_get_u16(dr_message_item(&p.msg, 4, 4)), uint16_t(0x8301));
    QCOMPARE(dr_get_u16(dr_message_item(&p.msg, 4, 4) + 2), uint16_t(1));

    dr_packet names = request(DR_OP_NAMES);
    a = client.Exchange(names, peer.Port());
    // The name follows the header directly at byte 10, without an item count, so the answer is
    // parsed without an item size.
    QVERIFY(parse(a, &p));
    QCOMPARE(QString(dr_message_string(&p.msg, 10, 10)), QString("stagebox"));

    // The peer saw the capabilities request as the library wrote it: ten
    // bytes at the capped version, with the sequence counter wrapped later.
    std::vector<DanteDevicePeer::Request> seen = peer.Requests();
    QCOMPARE(seen.size(), size_t(3));
    QCOMPARE(seen[0].opcode, uint16_t(0x1000));
    QCOMPARE(seen[0].length, uint16_t(10));
    QCOMPARE(seen[0].version, uint16_t(0x271D));
    QCOMPARE(seen[1].opcode, uint16_t(0x1102));
    QCOMPARE(seen[2].opcode, uint16_t(0x1002));
}

void tst_ArcPeer::noCapabilitiesData()
{
    DanteDeviceModel m = DanteDeviceModel::StageBox();
    // Set in the model before the peer is built, so even the first request meets the fault.
    m.faults[0x1000] = Fault::NoCapabilities;
    DanteDevicePeer peer(m);
    QVERIFY(peer.Start(kLoopback, 0, nullptr));
    Client client;
    dr_packet caps = request(DR_OP_CAPABILITIES);
    Answer a = client.Exchange(caps, peer.Port());
    Parsed p;
    QVERIFY(parse(a, &p));
    // The answer is a bare header, yet it parses: the missing data shows in the result code and
    // not as a malformed message.
    QCOMPARE(p.msg.length, uint16_t(10));
    QCOMPARE(p.header.result, uint16_t(DR_RESULT_NO_CAPABILITIES2));
}

void tst_ArcPeer::latencyProperties()
{
    DanteDevicePeer peer(DanteDeviceModel::StageBox());
    QVERIFY(peer.Start(kLoopback, 0, nullptr));
    Client client;
    dr_packet props = request(DR_OP_PROPERTIES);
    QCOMPARE(dr_packet_begin_body(&props, 0), AUD_SUCCESS);
    for (uint16_t id : {0x0201, 0x8204, 0x8205, 0x0210, 0x0211, 0x8301, 0x8302, 0x8306, 0x0310, 0x0311, 0x0303,
                        0x8021, 0x00F0, 0x8060, 0x0022})
    {
        // Ids go out with the high byte first, so 0x8301 is sent as 0x83, 0x01. Fifteen of them
        // bring the request to 10 + 2 + 30 = 42 bytes.
        uint8_t item[2] = {uint8_t(id >> 8), uint8_t(id)};
        QCOMPARE(dr_packet_add_item(&props, item, 2), AUD_SUCCESS);
    }
    Answer a = client.Exchange(props, peer.Port());
    Parsed p;
    QVERIFY(parse(a, &p, 4));
    uint32_t rx = 0, tx = 0, rxMax = 0;
    uint16_t fpp = 0;
    QCOMPARE(dr_property_body_u32(&p.msg, 0x8301, &rx), AUD_SUCCESS);
    QCOMPARE(rx, 1000000u);
    QCOMPARE(dr_property_body_u32(&p.msg, 0x8204, &tx), AUD_SUCCESS);
    QCOMPARE(tx, 250000u);
    QCOMPARE(dr_property_body_u32(&p.msg, 0x8302, &rxMax), AUD_SUCCESS);
    QCOMPARE(rxMax, 5000000u);
    // This property has its value in the item itself and needs the 16-bit reader, while the
    // latencies above are 32-bit values behind an offset.
    QCOMPARE(dr_property_body_u16(&p.msg, 0x0310, &fpp), AUD_SUCCESS);
    QCOMPARE(fpp, uint16_t(16));
}

void tst_ArcPeer::pagingAcrossThreePages()
{
    DanteDeviceModel m = DanteDeviceModel::StageBox();
    m.tx.clear();
    for (int i = 1; i <= 10; i++)
        m.tx.push_back({"tx" + std::to_string(i)});
    // Ten channels at four a page arrive as 1 to 4, 5 to 8 and 9 to 10.
    m.itemsPerPage = 4;
    DanteDevicePeer peer(m);
    QVERIFY(peer.Start(kLoopback, 0, nullptr));
    Client client;
    dr_packet caps = request(DR_OP_CAPABILITIES);
    // The limits have to come from this peer: with the four channels of the unchanged model, ids
    // from 5 on would be refused with 320.
    dr_limits limits = limitsOf(client.Exchange(caps, peer.Port()));
    QCOMPARE(limits.num_txchannels, uint16_t(10));

    QStringList names;
    QList<uint> results;
    uint16_t next = 1;
    // Three pages are expected; the bound of five ends the test should the peer report more
    // without end.
    for (int page = 0; page < 5; page++)
    {
        dr_packet q = pagedRequest(DR_OP_TXCHANNELS, next);
        Parsed p;
        QVERIFY(parse(client.Exchange(q, peer.Port()), &p, DR_TXCHANNEL_ITEM_SIZE));
        results << p.header.result;
        for (uint16_t i = 0; i < p.count; i++)
        {
            dr_txchannel_body ch;
            QCOMPARE(dr_txchannel_body_decode(&p.msg, i, p.lower, &limits, &ch), AUD_SUCCESS);
            // The number of names so far plus one is the only id allowed next, so a gap, a repeat
            // or a wrong order fails at once.
            QCOMPARE(uint(ch.id), uint(names.size() + 1));
            names << ch.name;
            next = uint16_t(ch.id + 1);
        }
        if (!dr_result_is_more(p.header.result))
            break;
    }
    QCOMPARE(results, (QList<uint>{0x0112, 0x0112, 0x0001}));
    QCOMPARE(names.size(), 10);
    QCOMPARE(names.last(), QString("tx10"));
}

void tst_ArcPeer::receiveChannelsAndLabels()
{
    DanteDevicePeer peer(DanteDeviceModel::StageBox());
    QVERIFY(peer.Start(kLoopback, 0, nullptr));
    Client client;
    dr_packet caps = request(DR_OP_CAPABILITIES);
    dr_limits limits = limitsOf(client.Exchange(caps, peer.Port()));

    dr_packet q = pagedRequest(DR_OP_RXCHANNELS, 1);
    Parsed p;
    QVERIFY(parse(client.Exchange(q, peer.Port()), &p, DR_RXCHANNEL_ITEM_SIZE));
    QCOMPARE(p.count, uint16_t(4));
    dr_rxchannel_body rx;
    QCOMPARE(dr_rxchannel_body_decode(&p.msg, 0, p.lower, &limits, &rx), AUD_SUCCESS);
    QCOMPARE(QString(rx.name), QString("in1"));
    QVERIFY(rx.subscribed);
    QCOMPARE(QString("%1@%2").arg(rx.sub_channel, rx.sub_device), QString("output1@console"));
    QCOMPARE(rx.interface_mask, uint8_t(3));
    // Decodes into the same rx, so the result also shows that the subscription of the first
    // channel does not linger.
    QCOMPARE(dr_rxchannel_body_decode(&p.msg, 1, p.lower, &limits, &rx), AUD_SUCCESS);
    QVERIFY(!rx.subscribed);

    q = pagedRequest(DR_OP_TXLABELS, 1);
    QVERIFY(parse(client.Exchange(q, peer.Port()), &p, DR_TXLABEL_ITEM_SIZE));
    QCOMPARE(p.count, uint16_t(1));
    dr_txlabel_body label;
    QCOMPARE(dr_txlabel_body_decode(&p.msg, 0, p.lower, &limits, &label), AUD_SUCCESS);
    QCOMPARE(label.slot, uint16_t(1));
    QCOMPARE(label.channel, uint16_t(1));
    QCOMPARE(QString(label.text), QString("Vocal"));
}

void tst_ArcPeer::flowRecords()
{
    DanteDeviceModel m = DanteDeviceModel::StageBox();
    // Adds a unicast flow next to the multicast flow 1 of the model, so the answer holds both
    // kinds. Its slots carry channels 3 and 4 and the other two are empty.
    m.txFlows.push_back({2, 0x0001, "to-console", {{0xC0A80109u, 4400}}, {3, 4, 0, 0}});
    DanteDevicePeer peer(m);
    QVERIFY(peer.Start(kLoopback, 0, nullptr));
    Client client;
    dr_packet caps = request(DR_OP_CAPABILITIES);
    dr_limits limits = limitsOf(client.Exchange(caps, peer.Port()));

    dr_packet q = pagedRequest(DR_OP_TXFLOWS, 1);
    Parsed p;
    QVERIFY(parse(client.Exchange(q, peer.Port()), &p, DR_FLOW_ITEM_SIZE));
    QCOMPARE(p.count, uint16_t(2));
    dr_txflow_body tx;
    QCOMPARE(dr_txflow_body_decode(&p.msg, 0, p.lower, &limits, &tx), AUD_SUCCESS);
    QCOMPARE(tx.id, uint16_t(1));
    QCOMPARE(tx.flags & 1, 0);  // multicast
    QCOMPARE(QString(tx.name), QString("mic-feed"));
    QCOMPARE(tx.addresses[0].ipv4, 0xEFFF0A01u);
    QCOMPARE(tx.addresses[0].port, uint16_t(4321));
    QCOMPARE(dr_txflow_body_slot(&tx, 0, &limits), uint16_t(1));
    QCOMPARE(dr_txflow_body_slot(&tx, 1, &limits), uint16_t(2));
    // The third slot has no channel and reads as 0.
    QCOMPARE(dr_txflow_body_slot(&tx, 2, &limits), uint16_t(0));
    QCOMPARE(dr_txflow_body_decode(&p.msg, 1, p.lower, &limits, &tx), AUD_SUCCESS);
    QCOMPARE(tx.flags & 1, 1);  // unicast
    QCOMPARE(tx.addresses[0].ipv4, 0xC0A80109u);

    q = pagedRequest(DR_OP_RXFLOWS, 1);
    QVERIFY(parse(client.Exchange(q, peer.Port()), &p, DR_FLOW_ITEM_SIZE));
    QCOMPARE(p.count, uint16_t(1));
    dr_rxflow_body rx;
    QCOMPARE(dr_rxflow_body_decode(&p.msg, 0, p.lower, &limits, &rx), AUD_SUCCESS);
    QCOMPARE(rx.id, uint16_t(3));
    QCOMPARE(rx.num_interfaces, uint16_t(2));
    QCOMPARE(rx.addresses[1].ipv4, 0xC0A80205u);
    QCOMPARE(rx.addresses[1].port, uint16_t(14336));
    QCOMPARE(rx.num_slots, uint16_t(2));
    QVERIFY(dr_rxflow_body_slot_has(&rx, 0, 1, &limits));
    QVERIFY(!dr_rxflow_body_slot_has(&rx, 0, 2, &limits));
    // One slot of this flow feeds two receive channels, so two bits of the same mask are set.
    QVERIFY(dr_rxflow_body_slot_has(&rx, 1, 2, &limits));
    QVERIFY(dr_rxflow_body_slot_has(&rx, 1, 3, &limits));
}

void tst_ArcPeer::fullPagesStayWithinOneDatagram()
{
    DanteDeviceModel m = DanteDeviceModel::StageBox();
    m.tx.clear();
    // An item of eight bytes and a name of at least 21 characters with its NUL take 30 bytes or
    // more. For 120 channels that is over 3600 bytes, so at least three pages are needed.
    for (int i = 1; i <= 120; i++)
        m.tx.push_back({"a-long-channel-name-" + std::to_string(i)});
    // Higher than the number of channels, so it is the 1400-byte limit that ends a page and not
    // the item count.
    m.itemsPerPage = 255;
    DanteDevicePeer peer(m);
    QVERIFY(peer.Start(kLoopback, 0, nullptr));
    Client client;
    dr_packet caps = request(DR_OP_CAPABILITIES);
    dr_limits limits = limitsOf(client.Exchange(caps, peer.Port()));
    uint16_t next = 1, total = 0;
    for (int page = 0; page < 20 && next <= 120; page++)
    {
        dr_packet q = pagedRequest(DR_OP_TXCHANNELS, next);
        Answer a = client.Exchange(q, peer.Port());
        QVERIFY(a.bytes.size() <= 1400);
        Parsed p;
        QVERIFY(parse(a, &p, DR_TXCHANNEL_ITEM_SIZE));
        // A page without items would leave next where it was, and the same request would be
        // repeated.
        QVERIFY(p.count > 0);
        for (uint16_t i = 0; i < p.count; i++)
        {
            dr_txchannel_body ch;
            QCOMPARE(dr_txchannel_body_decode(&p.msg, i, p.lower, &limits, &ch), AUD_SUCCESS);
            next = uint16_t(ch.id + 1);
            total++;
        }
        // After the last channel next is 121, so "more" must be reported exactly as long as
        // channels remain.
        QCOMPARE(bool(dr_result_is_more(p.header.result)), next <= 120);
    }
    QCOMPARE(total, uint16_t(120));
}

// Each fault of the peer, and what the library's message layer makes of it.
void tst_ArcPeer::faults_data()
{
    // The outcome text selects the check in faults(). For the "decode" rows the number after the
    // space is the error expected from the item decoder. The fault travels as an int and is cast
    // back there.
    QTest::addColumn<uint>("opcode");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("silence") << 0x1000u << int(Fault::Silence) << "none";
    QTest::newRow("wrong port") << 0x1000u << int(Fault::WrongPort) << "foreign port";
    QTest::newRow("tx channel id beyond count") << 0x2000u << int(Fault::IdBeyondCount) << "decode 320";
    QTest::newRow("rx channel id beyond count") << 0x3000u << int(Fault::IdBeyondCount) << "decode 320";
    QTest::newRow("label slot beyond count") << 0x2010u << int(Fault::IdBeyondCount) << "decode 320";
    QTest::newRow("tx flow id beyond maximum") << 0x2200u << int(Fault::IdBeyondCount) << "decode 320";
    QTest::newRow("rx flow id beyond maximum") << 0x3200u << int(Fault::IdBeyondCount) << "decode 320";
    QTest::newRow("tx channel name outside") << 0x2000u << int(Fault::OffsetOutside) << "decode 3";
    QTest::newRow("rx channel name outside") << 0x3000u << int(Fault::OffsetOutside) << "decode 3";
    QTest::newRow("tx flow record outside") << 0x2200u << int(Fault::OffsetOutside) << "decode 4";
    QTest::newRow("rx flow record outside") << 0x3200u << int(Fault::OffsetOutside) << "decode 4";
    QTest::newRow("property outside") << 0x1100u << int(Fault::OffsetOutside) << "property missing";
    QTest::newRow("cut capabilities") << 0x1000u << int(Fault::CutReply) << "parse 4";
    QTest::newRow("cut tx flows") << 0x2200u << int(Fault::CutReply) << "parse 4";
    QTest::newRow("counts change") << 0x1000u << int(Fault::CountsChange) << "counts change";
}

void tst_ArcPeer::faults()
{
    QFETCH(uint, opcode);
    QFETCH(int, fault);
    QFETCH(QString, outcome);
    DanteDeviceModel m = DanteDeviceModel::StageBox();
    DanteDevicePeer peer(m);
    QVERIFY(peer.Start(kLoopback, 0, nullptr));
    Client client;
    dr_packet caps = request(DR_OP_CAPABILITIES);
    // The limits are fetched while the peer still answers properly, as several rows spoil the
    // capabilities reply itself. The fault is switched on only after that.
    const dr_limits limits = limitsOf(client.Exchange(caps, peer.Port()));
    QCOMPARE(limits.num_txchannels, uint16_t(4));
    peer.SetFault(uint16_t(opcode), Fault(fault));

    // The bare header is the whole request for capabilities. Properties need a list of ids and the
    // other opcodes an open range, so those replace or extend it.
    dr_packet q = request(uint16_t(opcode));
    if (opcode == DR_OP_PROPERTIES)
    {
        dr_packet_begin_body(&q, 0);
        dr_packet_add_item(&q, "\x83\x01", 2);
    }
    else if (opcode != DR_OP_CAPABILITIES)
        q = pagedRequest(uint16_t(opcode), 1);
    // Silence can be seen only by letting the wait run out, so it is kept to 300 ms; an expected
    // answer gets the full two seconds.
    Answer a = client.Exchange(q, peer.Port(), outcome == "none" ? 300 : 2000);
    if (outcome == "none")
    {
        QVERIFY(!a.received);
        // The capabilities request and this one.
        QCOMPARE(peer.Requests().size(), size_t(2));  // it was heard, not answered
        return;
    }
    QVERIFY(a.received);
    if (outcome == "foreign port")
    {
        QCOMPARE(a.fromPort, peer.WrongPort());
        QVERIFY(a.fromPort != peer.Port());
        return;
    }
    Parsed p;
    if (outcome == "parse 4")
    {
        // Calls the library directly, because parse() would reduce the error number to false.
        QCOMPARE(uint(dr_message_parse(a.bytes.data(), a.bytes.size(), &p.msg, &p.header)), 4u);
        return;
    }
    if (outcome == "counts change")
    {
        // One channel more than the four reported before the fault.
        QCOMPARE(limitsOf(a).num_txchannels, uint16_t(5));
        return;
    }
    if (outcome == "property missing")
    {
        // The item list itself is intact and parses; only the offset of the value is refused, so
        // the property counts as not found.
        QVERIFY(parse(a, &p, 4));
        uint32_t v = 0;
        QCOMPARE(dr_property_body_u32(&p.msg, 0x8301, &v), AUD_ERR_NOTFOUND);
        return;
    }
    // Takes what follows the space, so "decode 320" gives 320.
    const uint expected = outcome.section(' ', 1).toUInt();
    size_t size = opcode == DR_OP_TXCHANNELS ? DR_TXCHANNEL_ITEM_SIZE
                  : opcode == DR_OP_RXCHANNELS ? DR_RXCHANNEL_ITEM_SIZE
                  : opcode == DR_OP_TXLABELS   ? DR_TXLABEL_ITEM_SIZE
                                               : DR_FLOW_ITEM_SIZE;
    QVERIFY(parse(a, &p, size));
    // The decoders below read item 0, so there must be at least one. An empty list would otherwise
    // hide that the fault never reached a decoder.
    QVERIFY(p.count > 0);
    aud_error e = AUD_SUCCESS;
    switch (opcode)
    {
    case DR_OP_TXCHANNELS: {
        dr_txchannel_body b;
        e = dr_txchannel_body_decode(&p.msg, 0, p.lower, &limits, &b);
        break;
    }
    case DR_OP_RXCHANNELS: {
        dr_rxchannel_body b;
        e = dr_rxchannel_body_decode(&p.msg, 0, p.lower, &limits, &b);
        break;
    }
    case DR_OP_TXLABELS: {
        dr_txlabel_body b;
        e = dr_txlabel_body_decode(&p.msg, 0, p.lower, &limits, &b);
        break;
    }
    case DR_OP_TXFLOWS: {
        dr_txflow_body b;
        e = dr_txflow_body_decode(&p.msg, 0, p.lower, &limits, &b);
        break;
    }
    // Receive flows are the only opcode left here, as the rows for capabilities and properties
    // have returned above.
    default: {
        dr_rxflow_body b;
        e = dr_rxflow_body_decode(&p.msg, 0, p.lower, &limits, &b);
        break;
    }
    }
    QCOMPARE(uint(e), expected);
}

QTEST_APPLESS_MAIN(tst_ArcPeer)
#include "tst_ArcPeer.moc"
