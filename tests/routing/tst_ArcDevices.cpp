// The routing engine and its devices: address resolution through scripted
// DNS-SD answers, the exchange to ACTIVE against the device peer on the
// loopback, and datagrams that must leave a device as it was.
#include "DanteDevicePeer.h"
#include "RoutingRig.h"
#include "ScriptedDnsSd.h"

#include "ArcBytes.h"
#include "aud_interface.h"
#include "dr_devices_private.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

using Fault = DanteDeviceModel::Fault;
using Op = ScriptedDnsSd::Op;

// Makes byte vectors known to Qt's metatype system, which addColumn and QFETCH need to carry them
// through a test table.
Q_DECLARE_METATYPE(std::vector<uint8_t>)

namespace {

// In host order; each use converts it, with htonl for the sockets and Net32 for the engine's
// addresses.
const uint32_t kLoopback = 0x7F000001u;
const char kType[] = "_netaudio-arc._udp.";

// A resolve answer on this interface makes the engine take the loopback address without an A
// query, which is what the tests with a local peer rely on. Index 1 is the fallback when the
// lookup fails.
uint32_t LoopbackIndex()
{
    aud_interface lo;
    return aud_interface_get_loopback(&lo) == AUD_SUCCESS ? lo.index : 1;
}

// Makes the TXT record of a device that should resolve: Txt("2.7.1") holds arcp_vers=2.7.1 and
// router_vers=4.2.3.
std::vector<uint8_t> Txt(const char *arcp, const char *router = "4.2.3")
{
    return ScriptedDnsSd::Txt({std::string("arcp_vers=") + arcp, std::string("router_vers=") + router});
}

// A UDP socket on the loopback that plays the device by hand.
class HandDevice
{
public:
    // Binds with port 0, so the system picks a free one, and reads it back for the test to give to
    // the engine.
    HandDevice()
    {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(kLoopback);
        bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        // Makes a missing request end recvfrom with an error after 2 s, so that the test fails and
        // does not hang.
        timeval tv{2, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~HandDevice() { close(m_fd); }
    uint16_t Port() const { return m_port; }

    // The next request the engine sent; empty after 2 s without one.
    std::vector<uint8_t> Receive()
    {
        uint8_t buf[2048];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = recvfrom(m_fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
        if (n < 0)
            return {};
        // The sender's address is where Send will answer, so a request must have been received
        // before the first Send.
        m_engine = from;
        // A datagram of no bytes gives an empty vector too, just as the time-out does.
        return std::vector<uint8_t>(buf, buf + n);
    }
    void Send(const std::vector<uint8_t> &bytes)
    {
        sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr *>(&m_engine), sizeof m_engine);
    }
    // Sends from this object's socket to the engine address the other one learned, so the engine
    // sees the right bytes from the wrong port.
    void SendTo(const HandDevice &engineOf, const std::vector<uint8_t> &bytes)
    {
        sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr *>(&engineOf.m_engine),
               sizeof engineOf.m_engine);
    }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
    sockaddr_in m_engine{};
};

// Reads a big-endian field: 0x12, 0x34 gives 0x1234. The caller makes sure that at + 1 lies inside
// the vector.
uint16_t Get16(const std::vector<uint8_t> &b, size_t at)
{
    return uint16_t(b[at] << 8 | b[at + 1]);
}

} // namespace

// Each test that needs an engine builds its own rig and drives it by hand, against a model peer or
// a plain socket. Where DNS-SD is scripted, the script is declared before the rig: locals are
// destroyed in reverse order, so the devices are closed while the script can still take back their
// references.
class tst_ArcDevices : public QObject
{
    Q_OBJECT

    // A peer device resolved on the loopback, opened by name.
    dr_device *OpenOnPeer(RoutingRig &rig, ScriptedDnsSd &dns, const DanteDevicePeer &peer, const char *name,
                          const char *arcp = "2.7.1")
    {
        dr_device *device = nullptr;
        if (rig.Open(name, &device) != AUD_SUCCESS)
            return nullptr;
        // The answer can be given only now, since opening the device is what starts the resolve.
        // When a step fails the caller gets null, but a device that was opened stays with the rig,
        // which closes it.
        dns.ResolveReply(name, kType, LoopbackIndex(), DNSSD_OK, "dev.local.", peer.Port(), Txt(arcp));
        if (!rig.PumpUntil([&] { return rig.Reached(device, DR_DEVICE_STATE_RESOLVED); }, 3000))
            return nullptr;
        return device;
    }

private slots:
    void initTestCase() { qRegisterMetaType<std::vector<uint8_t>>(); }

    // Resolution cases: what the resolve and the A query say, and where the
    // slot ends up.
    void resolvesAddresses_data()
    {
        QTest::addColumn<bool>("loopback");
        QTest::addColumn<std::vector<uint8_t>>("txt");
        QTest::addColumn<std::vector<uint8_t>>("rdata");
        QTest::addColumn<bool>("resolved");
        // Checked for unresolved rows as well: 0x271D is what a device reports when no version was
        // taken from its TXT record.
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("safe");

        const std::vector<uint8_t> a = {10, 1, 2, 3};
        // The first number fills the top four bits, the second the next four and the third the low
        // byte, so 2.7.1 becomes 0x2701.
        QTest::newRow("loopback, no query") << true << Txt("2.7.1") << std::vector<uint8_t>() << true << 0x2701 << false;
        QTest::newRow("host, A query") << false << Txt("2.7.1") << a << true << 0x2701 << false;
        // Only the low four bits of the middle number count: 16 is 0x10, which leaves 0, so the
        // version is 0x2001.
        QTest::newRow("middle number low bits") << false << Txt("2.16.1") << a << true << 0x2001 << false;
        // The TXT record was accepted before the query, so the version is set although the address
        // answer of the wrong size is not taken.
        QTest::newRow("A answer of 16 bytes") << false << Txt("2.7.1") << std::vector<uint8_t>(16, 1) << false
                                              << 0x2701 << false;
        QTest::newRow("arcp_vers missing") << true << ScriptedDnsSd::Txt({"router_vers=4.2.3"})
                                           << std::vector<uint8_t>() << false << 0x271D << false;
        QTest::newRow("arcp_vers malformed") << true << Txt("2.x.1") << std::vector<uint8_t>() << false << 0x271D
                                             << false;
        // The arcp_vers is well formed here, yet it is not kept when the router version is
        // refused.
        QTest::newRow("router_vers major 0") << true << Txt("2.7.1", "0.1.1") << std::vector<uint8_t>() << false
                                             << 0x271D << false;
        // Safe mode resolves without a router_vers, and the arcp_vers beside it is not used: the
        // version stays 0x271D, not 0x2701.
        QTest::newRow("safe mode") << true << ScriptedDnsSd::Txt({"safe=1", "arcp_vers=2.7.1"})
                                   << std::vector<uint8_t>() << true << 0x271D << true;
    }
    void resolvesAddresses()
    {
        QFETCH(bool, loopback);
        QFETCH(std::vector<uint8_t>, txt);
        QFETCH(std::vector<uint8_t>, rdata);
        QFETCH(bool, resolved);
        QFETCH(int, version);
        QFETCH(bool, safe);

        ScriptedDnsSd dns;
        RoutingRig rig;
        QCOMPARE(rig.NewResult(), AUD_SUCCESS);
        dr_device *device = nullptr;
        QCOMPARE(rig.Open("Stagebox-1", &device), AUD_SUCCESS);
        QCOMPARE(dr_device_get_state(device), DR_DEVICE_STATE_RESOLVING);
        // Index 7 plays the network interface; the A answer below must carry the same one to be
        // accepted.
        const uint32_t iface = loopback ? LoopbackIndex() : 7;
        QVERIFY(dns.ResolveReply("Stagebox-1", kType, iface, DNSSD_OK, "dev1.local.", 4455, txt));
        rig.Drain(50);
        if (!loopback && !rdata.empty()) {
            QVERIFY(dns.QueryReply("dev1.local.", 7, DNSSD_OK, rdata));
            rig.Drain(50);
        }
        QCOMPARE(dr_device_get_state(device) == DR_DEVICE_STATE_RESOLVED, resolved);
        QCOMPARE(int(dr_device_get_arcp_version(device)), version);
        QCOMPARE(bool(dr_device_is_safe_mode(device)), safe);
        // The query is expected whenever the answer came from the network interface, also in the
        // row whose address is then refused.
        QCOMPARE(dns.Count(Op::QueryAddress), loopback ? 0 : 1);
        for (const ScriptedDnsSd::Call &call : dns.Calls())
            if (call.op == Op::QueryAddress) {
                QCOMPARE(call.flags, 0x500u);
                // The address is asked for the host named in the resolve answer, not for the
                // device's own name.
                QCOMPARE(call.name, std::string("dev1.local."));
            }

        // Goes in as the room in the array and comes back as the number of interfaces: 1 even for
        // an unresolved device, whose entry is all zero.
        unsigned count = 2;
        dr_device_address addresses[2] = {};
        QCOMPARE(dr_device_get_addresses(device, &count, addresses), AUD_SUCCESS);
        QCOMPARE(count, 1u);
        const uint32_t expected = !resolved ? 0 : loopback ? RoutingRig::Net32(kLoopback) : RoutingRig::Net32(0x0A010203);
        QCOMPARE(addresses[0].ipv4, expected);
        QCOMPARE(addresses[0].port, uint16_t(resolved ? 4455 : 0));
        if (resolved) {
            QVERIFY(rig.Changes(device) & DR_DEVICE_CHANGE_ADDRESSES);
            QVERIFY(rig.Changes(device) & DR_DEVICE_CHANGE_STATE);
            uint8_t router[3];
            dr_device_get_router_version(device, router);
            // The safe mode record carries no router_vers, so there is nothing to compare. In the
            // other resolved rows 4.2.3 has 2 in the middle.
            if (!safe)
                QCOMPARE(router[1], uint8_t(2));
        }
        // Closed here and not left to the rig, so that the references can be counted while the
        // script still exists.
        rig.Close(device);
        QCOMPARE(dns.OpenReferences(), 0);
    }

    // Answers the slot must not take: another interface once the first answer
    // fixed one, and a DNS-SD error.
    void ignoresForeignInterfaceAndErrors()
    {
        ScriptedDnsSd dns;
        RoutingRig rig;
        dr_device *device = nullptr;
        QCOMPARE(rig.Open("Amp-2", &device), AUD_SUCCESS);
        QVERIFY(dns.ResolveReply("Amp-2", kType, 7, DNSSD_OK, "amp.local.", 4440, Txt("2.7.1")));
        rig.Drain(50);
        // The resolve answer came on interface 7, so an address from interface 9 must not be used,
        // though the host name matches.
        QVERIFY(dns.QueryReply("amp.local.", 9, DNSSD_OK, {10, 9, 9, 9}));
        rig.Drain(50);
        QCOMPARE(dr_device_get_state(device), DR_DEVICE_STATE_RESOLVING);
        // Now the interface is right and only the error code stands against the answer.
        QVERIFY(dns.QueryReply("amp.local.", 7, DNSSD_ERR_TIMEOUT, {}));
        rig.Drain(50);
        QCOMPARE(dr_device_get_state(device), DR_DEVICE_STATE_RESOLVING);
        QCOMPARE(dns.OpenReferences(), 0); // the failed query was ended

        dr_device *other = nullptr;
        // A resolve that cannot be started makes the open call itself fail, and no device is
        // handed out.
        dns.FailNext(Op::Resolve, DNSSD_ERR_SERVICE_NOT_RUNNING);
        QCOMPARE(rig.Open("Amp-3", &other), AUD_ERR_DNSSDFAIL);
        QVERIFY(!other);
        // A name of 40 characters is refused as a bad parameter.
        QCOMPARE(rig.Open("A234567890123456789012345678901234567890", &other), AUD_ERR_INVALIDPARAMETER);
    }

    // The exchange to ACTIVE: a 10-byte capabilities request at the device's
    // version (never above 0x271D), then property availability, then names.
    void reachesActive_data()
    {
        QTest::addColumn<QString>("arcp");
        QTest::addColumn<int>("sentVersion");
        QTest::newRow("2.7.1") << "2.7.1" << 0x2701;
        // Read as above, 2.8.0 would be 0x2800. That is higher than 0x271D, so the requests go out
        // with 0x271D.
        QTest::newRow("2.8.0 capped") << "2.8.0" << 0x271D;
    }
    void reachesActive()
    {
        QFETCH(QString, arcp);
        QFETCH(int, sentVersion);
        ScriptedDnsSd dns;
        DanteDevicePeer peer(DanteDeviceModel::StageBox());
        QVERIFY(peer.Start(kLoopback, 0, nullptr));
        RoutingRig rig;
        dr_device *device = OpenOnPeer(rig, dns, peer, "Stagebox-1", qPrintable(arcp));
        QVERIFY(device);
        uint32_t word = 0;
        // Resolving alone tells nothing about the capabilities: until a query was answered, asking
        // for them is an error and not a zero word.
        QCOMPARE(dr_device_get_capabilities(device, &word), AUD_ERR_INVALIDSTATE);
        QCOMPARE(rig.Query(device), AUD_SUCCESS);
        // Query only starts the exchange; the state changes at once, while the answers need the
        // passes that follow.
        QCOMPARE(dr_device_get_state(device), DR_DEVICE_STATE_QUERYING);
        // The three requests of the exchange end in one completion, so this waits for the names
        // too.
        QVERIFY(rig.PumpUntil([&] { return rig.Completed(device) == 1; }, 3000));
        QCOMPARE(rig.completions[0].result, AUD_SUCCESS);
        QCOMPARE(dr_device_get_state(device), DR_DEVICE_STATE_ACTIVE);

        const auto requests = peer.Requests();
        QCOMPARE(requests.size(), size_t(3));
        QCOMPARE(requests[0].opcode, uint16_t(0x1000));
        QCOMPARE(requests[0].length, uint16_t(10));
        QCOMPARE(requests[0].bytes.size(), size_t(10));
        QCOMPARE(int(requests[0].version), sentVersion);
        QCOMPARE(requests[1].opcode, uint16_t(0x1102));
        QCOMPARE(requests[2].opcode, uint16_t(0x1002));
        // Each request in the row has a sequence number unlike the one before, so a late answer to
        // one cannot pass for an answer to the next.
        QVERIFY(requests[1].sequence != requests[0].sequence && requests[2].sequence != requests[1].sequence);

        QCOMPARE(dr_device_get_num_txchannels(device), uint16_t(4));
        QCOMPARE(dr_device_get_num_rxchannels(device), uint16_t(4));
        QCOMPARE(dr_device_get_max_txflow_slots(device), uint16_t(4));
        QCOMPARE(dr_device_get_num_interfaces(device), uint16_t(2));
        uint16_t flows = 0;
        QCOMPARE(dr_device_get_max_rxflows(device, &flows), AUD_SUCCESS);
        QCOMPARE(flows, uint16_t(8));
        QCOMPARE(QString(dr_device_get_default_name(device)), QStringLiteral("stagebox"));
        QCOMPARE(QString(dr_device_get_display_name(device)), QStringLiteral("stagebox"));
        QCOMPARE(dr_device_get_capabilities(device, &word), AUD_SUCCESS);
        QCOMPARE(word & DR_DEVICE_CAP_NO_ROUTING, 0u);
        QVERIFY(rig.Changes(device) & DR_DEVICE_CHANGE_NAMES);
        // Reaching ACTIVE fetches no component: each one starts out stale and has to be asked for
        // with Update.
        for (int c = 0; c < DR_DEVICE_NUM_COMPONENTS; ++c)
            QVERIFY(dr_device_component_is_stale(device, dr_device_component(c)));

        // The latencies, in nanoseconds on the wire, read back in microseconds;
        // from version 0x2600 the second properties block follows on the same request.
        peer.ClearRequests();
        // Without clearing the peer's log, the three requests of the exchange would be counted
        // again below.
        dr_request *request = nullptr;
        QCOMPARE(rig.Update(device, DR_DEVICE_COMPONENT_PROPERTIES, &request), AUD_SUCCESS);
        QVERIFY(request);
        // Completions add up over the test: the query was the first, this update is the second, at
        // index 1.
        QVERIFY(rig.PumpUntil([&] { return rig.Completed(device) == 2; }, 3000));
        QCOMPARE(rig.completions[1].result, AUD_SUCCESS);
        // A latency of 1000 us is 1000000 ns on the wire; the four values differ, so a mix-up of
        // two fields would show.
        QCOMPARE(dr_device_get_rx_latency1_us(device), 1000u);
        QCOMPARE(dr_device_get_rx_latency2_us(device), 5000u);
        QCOMPARE(dr_device_get_tx_latency1_us(device), 250u);
        QCOMPARE(dr_device_get_tx_latency2_us(device), 500u);
        QVERIFY(!dr_device_component_is_stale(device, DR_DEVICE_COMPONENT_PROPERTIES));
        // Two datagrams went out, but the caller saw one request and one completion.
        QCOMPARE(peer.Requests().size(), size_t(2));
        QCOMPARE(peer.Requests()[1].opcode, uint16_t(0x3300));
        // Fresh properties: nothing asked.
        QCOMPARE(rig.Update(device, DR_DEVICE_COMPONENT_PROPERTIES, &request), AUD_SUCCESS);
        // The pointer still held the earlier request, so null shows that the call cleared it.
        // Success alone does not tell whether anything was sent.
        QVERIFY(!request);
        // The value 6 names no component and is refused before staleness matters.
        QCOMPARE(rig.Update(device, dr_device_component(6), &request), AUD_ERR_INVALIDPARAMETER);
    }

    void versionBelow2600HasNoFlowMaxima()
    {
        ScriptedDnsSd dns;
        DanteDeviceModel model = DanteDeviceModel::StageBox();
        // The peer's version and the one in the TXT record are set apart from each other and have
        // to agree: 2.5.0 is 0x2500.
        model.arcVersion = 0x2500;
        model.interfaces = 1;
        DanteDevicePeer peer(model);
        QVERIFY(peer.Start(kLoopback, 0, nullptr));
        RoutingRig rig;
        dr_device *device = OpenOnPeer(rig, dns, peer, "Old-1", "2.5.0");
        QVERIFY(device);
        QCOMPARE(rig.Query(device), AUD_SUCCESS);
        QVERIFY(rig.PumpUntil([&] { return rig.Reached(device, DR_DEVICE_STATE_ACTIVE); }, 3000));
        uint16_t flows = 0;
        // Being ACTIVE is not enough for these two getters: with this version they return a
        // version error, so a caller must look at the result before using the number.
        QCOMPARE(dr_device_get_max_rxflows(device, &flows), AUD_ERR_VERSION);
        QCOMPARE(dr_device_get_max_txflows(device, &flows), AUD_ERR_VERSION);
        QCOMPARE(dr_device_get_num_interfaces(device), uint16_t(1));
    }

    // A device without capabilities data: ACTIVE with capability word 2, no
    // channels, and no further requests.
    void noCapabilitiesEndsTheExchange()
    {
        ScriptedDnsSd dns;
        DanteDeviceModel model = DanteDeviceModel::StageBox();
        // Faults are keyed by the opcode of the request they spoil; here it is the capabilities
        // request.
        model.faults[0x1000] = Fault::NoCapabilities;
        DanteDevicePeer peer(model);
        QVERIFY(peer.Start(kLoopback, 0, nullptr));
        RoutingRig rig;
        dr_device *device = OpenOnPeer(rig, dns, peer, "Mic-1");
        QVERIFY(device);
        QCOMPARE(rig.Query(device), AUD_SUCCESS);
        QVERIFY(rig.PumpUntil([&] { return rig.Completed(device) == 1; }, 3000));
        // Gives a follow-up request time to reach the peer, so that the count of 1 at the end
        // means something.
        rig.Drain(50);
        QCOMPARE(dr_device_get_state(device), DR_DEVICE_STATE_ACTIVE);
        uint32_t word = 0;
        QCOMPARE(dr_device_get_capabilities(device, &word), AUD_SUCCESS);
        QCOMPARE(word, 2u);
        QCOMPARE(dr_device_get_num_txchannels(device), uint16_t(0));
        QCOMPARE(dr_device_get_num_rxchannels(device), uint16_t(0));
        QCOMPARE(peer.Requests().size(), size_t(1));
    }

    // A repeated query whose transmit channel count differs is a contradiction.
    void changedCountsPutTheDeviceInError()
    {
        ScriptedDnsSd dns;
        DanteDeviceModel model = DanteDeviceModel::StageBox();
        model.faults[0x1000] = Fault::CountsChange;
        DanteDevicePeer peer(model);
        QVERIFY(peer.Start(kLoopback, 0, nullptr));
        RoutingRig rig;
        dr_device *device = OpenOnPeer(rig, dns, peer, "Desk-1");
        QVERIFY(device);
        QCOMPARE(rig.Query(device), AUD_SUCCESS);
        QVERIFY(rig.PumpUntil([&] { return rig.Completed(device) == 1; }, 3000));
        QCOMPARE(dr_device_get_state(device), DR_DEVICE_STATE_ACTIVE);
        // An ACTIVE device may be queried again; the counts of the first answer are what the
        // second is held against.
        QCOMPARE(rig.Query(device), AUD_SUCCESS);
        QVERIFY(rig.PumpUntil([&] { return rig.Completed(device) == 2; }, 3000));
        // The request is completed with the error, and the device keeps the same code along with
        // the name of the step that failed.
        QCOMPARE(rig.completions[1].result, aud_error(DR_ERR_CAPABILITIES_CHANGED));
        QCOMPARE(dr_device_get_state(device), DR_DEVICE_STATE_ERROR);
        QCOMPARE(dr_device_get_error(device), aud_error(DR_ERR_CAPABILITIES_CHANGED));
        QCOMPARE(QString(dr_device_get_error_message(device)), QStringLiteral("Querying capabilities"));
        // A device in ERROR takes no new query.
        QCOMPARE(rig.Query(device), AUD_ERR_INVALIDSTATE);
    }

    // Datagrams that must change nothing: each leaves the device QUERYING
    // with its request outstanding, which the real answer then completes.
    void malformedAndForeignDatagramsChangeNothing()
    {
        RoutingRig rig;
        HandDevice hand, stranger;
        dr_device *device = nullptr;
        // A fixed address needs no DNS-SD, so the device is RESOLVED as soon as it is open, and no
        // script is declared here.
        QCOMPARE(rig.OpenFixed(kLoopback, hand.Port(), &device), AUD_SUCCESS);
        QCOMPARE(dr_device_get_state(device), DR_DEVICE_STATE_RESOLVED);
        QCOMPARE(rig.Query(device), AUD_SUCCESS);
        const std::vector<uint8_t> request = hand.Receive();
        QCOMPARE(request.size(), size_t(10));
        // The sequence number sits at offset 4. An answer must repeat it, so it is taken from the
        // real request.
        const uint16_t seq = Get16(request, 4);
        // From here on, a change flag can only come from the datagrams sent below.
        rig.ClearChanges();

        // The shortest answer that completes the query: a bare 10-byte header with result 0x0601,
        // which leads to ACTIVE in one step. The cases start from it and spoil one thing each,
        // except the empty and the oversized one.
        auto noCaps = [&](uint16_t sequence, uint16_t result = 0x0601) {
            return ArcBytes(0x2701, 0x1000, result, sequence).done();
        };
        std::vector<uint8_t> wrongLength = noCaps(seq);
        // The low byte of the length field now says 12, while 10 bytes are sent.
        wrongLength[3] = 12;
        std::vector<uint8_t> longer = noCaps(seq);
        longer.resize(14); // length field still 10
        std::vector<uint8_t> shorter = noCaps(seq);
        shorter.resize(6);
        std::vector<uint8_t> oversized(1500, 0);
        // The length field holds the true size, 1500 or 0x05DC, and the sequence is the awaited
        // one, so neither of these gives a reason to drop it.
        oversized[2] = 1500 >> 8, oversized[3] = 1500 & 0xFF, oversized[4] = uint8_t(seq >> 8),
        oversized[5] = uint8_t(seq), oversized[6] = 0x10, oversized[9] = 1;
        const std::vector<std::pair<const char *, std::vector<uint8_t>>> cases = {
            {"shorter than the header", shorter},
            {"empty", {}},
            {"length field too long", wrongLength},
            {"trailing bytes", longer},
            {"over 1400 bytes", oversized},
            {"a request (result 0)", noCaps(seq, 0)},
            {"unknown sequence", noCaps(uint16_t(seq + 1))},
        };
        // The cases share one outstanding request, so each also shows that the ones before it did
        // no lasting harm.
        for (const auto &c : cases) {
            hand.Send(c.second);
            rig.Drain(30);
            QVERIFY2(dr_device_get_state(device) == DR_DEVICE_STATE_QUERYING, c.first);
            QVERIFY2(rig.completions.empty(), c.first);
            QVERIFY2(rig.Changes(device) == 0, c.first);
        }
        // A well-formed answer from a foreign port (and the same address).
        stranger.SendTo(hand, noCaps(seq));
        rig.Drain(30);
        QCOMPARE(dr_device_get_state(device), DR_DEVICE_STATE_QUERYING);
        QVERIFY(rig.completions.empty());

        // The very bytes the stranger sent, now from the device's own port: this time they count,
        // which shows that the port alone made the difference.
        hand.Send(noCaps(seq));
        QVERIFY(rig.PumpUntil([&] { return rig.Completed(device) == 1; }, 2000));
        QCOMPARE(dr_device_get_state(device), DR_DEVICE_STATE_ACTIVE);
        QCOMPARE(rig.completions[0].result, AUD_SUCCESS);
        // The changes made by one answer are reported in a single callback.
        QCOMPARE(rig.ChangeCalls(device), 1);
    }

    // The peer answering from another port than the one it advertised is
    // never taken for the device.
    void wrongPortAnswerIsDropped()
    {
        ScriptedDnsSd dns;
        DanteDeviceModel model = DanteDeviceModel::StageBox();
        model.faults[0x1000] = Fault::WrongPort;
        DanteDevicePeer peer(model);
        QVERIFY(peer.Start(kLoopback, 0, nullptr));
        RoutingRig rig;
        dr_device *device = OpenOnPeer(rig, dns, peer, "Stagebox-2");
        QVERIFY(device);
        QCOMPARE(rig.Query(device), AUD_SUCCESS);
        // Waits a fixed time, as there is no event to wait for. The peer's log then shows that the
        // request did arrive, so the silence is not due to a lost datagram.
        rig.Drain(200);
        QCOMPARE(peer.Requests().size(), size_t(1));
        QCOMPARE(dr_device_get_state(device), DR_DEVICE_STATE_QUERYING);
        QVERIFY(rig.completions.empty());
    }

    // Two answers read in one process call end with one callback each.
    void twoAnswersInOnePass()
    {
        RoutingRig rig;
        HandDevice a, b;
        dr_device *da = nullptr, *db = nullptr;
        QCOMPARE(rig.OpenFixed(kLoopback, a.Port(), &da), AUD_SUCCESS);
        QCOMPARE(rig.OpenFixed(kLoopback, b.Port(), &db), AUD_SUCCESS);
        QCOMPARE(rig.Query(da), AUD_SUCCESS);
        QCOMPARE(rig.Query(db), AUD_SUCCESS);
        // Receiving does two things: it gives each sequence number and lets each socket learn the
        // engine's address for its answer.
        const auto ra = a.Receive(), rb = b.Receive();
        QVERIFY(!ra.empty() && !rb.empty());
        rig.ClearChanges();
        a.Send(ArcBytes(0x2701, 0x1000, 0x0601, Get16(ra, 4)).done());
        b.Send(ArcBytes(0x2701, 0x1000, 0x0601, Get16(rb, 4)).done());
        // No pass runs during this sleep, so both answers are queued in the engine's socket before
        // the single pass that follows.
        usleep(50000);
        // Called once and not through PumpUntil, which would hide an engine that reads one
        // datagram per call.
        QCOMPARE(rig.Pass(100), AUD_SUCCESS);
        QCOMPARE(rig.Completed(da), 1);
        QCOMPARE(rig.Completed(db), 1);
        QCOMPARE(rig.ChangeCalls(da), 1);
        QCOMPARE(rig.ChangeCalls(db), 1);
    }

    // Closing cancels outstanding requests without their callbacks; the
    // engine is not deleted under open devices.
    void closeCancelsWithoutCallbacks()
    {
        RoutingRig rig;
        HandDevice hand;
        dr_device *device = nullptr;
        QCOMPARE(rig.OpenFixed(kLoopback, hand.Port(), &device), AUD_SUCCESS);
        // The refused delete leaves the engine usable: the rest of the test goes on with it, and
        // the rig deletes it at the end.
        QCOMPARE(dr_devices_delete(rig.Engine()), AUD_ERR_INVALIDSTATE);
        QCOMPARE(rig.Query(device), AUD_SUCCESS);
        const auto request = hand.Receive();
        QVERIFY(!request.empty());
        rig.Close(device);
        // This answer would have completed the request had the device stayed open. It reaches an
        // engine that no longer has the device and must be dropped.
        hand.Send(ArcBytes(0x2701, 0x1000, 0x0601, Get16(request, 4)).done());
        rig.Drain(50);
        // Covers both moments: neither the closing nor the late answer may call back.
        QVERIFY(rig.completions.empty());
    }

    // A peer that floods the engine's socket cannot hold one processing call:
    // the call reads a bounded share, leaves the rest readable for the next,
    // and the owner's loop gets back to its deadline.
    void floodLeavesTheProcessingCall()
    {
        RoutingRig rig;
        HandDevice hand;
        dr_device *device = nullptr;
        // The engine's socket has its port once it sent something.
        QCOMPARE(rig.OpenFixed(kLoopback, hand.Port(), &device), AUD_SUCCESS);
        QCOMPARE(rig.Query(device), AUD_SUCCESS);
        QVERIFY(!hand.Receive().empty());
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(kLoopback);
        to.sin_port = htons(dr_devices_get_local_port(rig.Engine()));
        // Connecting fixes the destination, so the sends below need no address.
        QCOMPARE(::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to), 0);
        // Answers to nothing that was asked: each is read and dropped.
        const std::vector<uint8_t> junk = ArcBytes(0x2701, 0x3200, 0x0001, 0x4242).items(0).done();

        // Room in the engine's socket for far more than one call reads.
        const int room = 8 << 20;
        // The forced size goes past the system's limit but needs a privilege. Without it the plain
        // option is used, which the system may cap below the 8 MiB asked for.
        QVERIFY(setsockopt(rig.Engine()->sock, SOL_SOCKET, SO_RCVBUFFORCE, &room, sizeof room) == 0 ||
                setsockopt(rig.Engine()->sock, SOL_SOCKET, SO_RCVBUF, &room, sizeof room) == 0);
        int queued = 0;
        for (int i = 0; i < 1000; ++i)
            queued += send(fd, junk.data(), junk.size(), 0) == ssize_t(junk.size()) ? 1 : 0;
        // Exactly one processing call, with no waiting: what it leaves behind is what the poll
        // below looks for.
        QCOMPARE(rig.Pass(0), AUD_SUCCESS);
        // A time-out of 0 makes poll only look: a result of 1 means the engine's socket still has
        // something to read.
        pollfd left{rig.Engine()->sock, POLLIN, 0};
        QVERIFY2(poll(&left, 1, 0) == 1, qPrintable(QStringLiteral("one call read all of %1").arg(queued)));

        std::atomic<bool> stop{false};
        // Sends without a pause. It uses locals by reference, so it has to be joined before they
        // go out of scope.
        std::thread flooder([&] {
            while (!stop.load())
                (void)send(fd, junk.data(), junk.size(), 0);
        });
        const auto start = std::chrono::steady_clock::now();
        const auto deadline = start + std::chrono::milliseconds(300);
        // The clock is looked at between passes only, so a call that kept reading while data came
        // in would hold this loop past its deadline.
        while (std::chrono::steady_clock::now() < deadline)
            rig.Pass(10);
        // Taken while the flood still runs, so that stopping and joining the thread are not part
        // of the time.
        const auto took = std::chrono::steady_clock::now() - start;
        stop = true;
        // Joined before the checks: a failing QCOMPARE or QVERIFY returns from the function, and
        // destroying a thread that was not joined ends the program. The descriptor is closed after
        // that, when nobody sends on it.
        flooder.join();
        close(fd);
        QCOMPARE(rig.LastResult(), AUD_SUCCESS);
        // Five times the 300 ms asked for, so that a slow machine does not fail the test.
        QVERIFY2(took < std::chrono::milliseconds(1500),
                 qPrintable(QStringLiteral("%1 ms").arg(
                     std::chrono::duration_cast<std::chrono::milliseconds>(took).count())));
    }

    // Two int variables serve as owners, for only their addresses matter here. The test follows
    // one handle through being taken twice, released twice and given to another owner.
    void flowHandles()
    {
        dr_flow_handles handles;
        dr_flow_handles_init(&handles);
        int a = 0, b = 0;
        dr_flow first = nullptr, again = nullptr, second = nullptr;
        QCOMPARE(dr_flow_handles_take(&handles, DR_FLOW_KIND_TX, &a, &first), AUD_SUCCESS);
        // Taking for the same owner again gives the same handle, and each take has to be matched
        // by a release.
        QCOMPARE(dr_flow_handles_take(&handles, DR_FLOW_KIND_TX, &a, &again), AUD_SUCCESS);
        QCOMPARE(again, first);
        // While the first handle is held, the table has none for a second owner.
        QCOMPARE(dr_flow_handles_take(&handles, DR_FLOW_KIND_RX, &b, &second), aud_error(DR_ERR_NO_MORE_HANDLES));
        QCOMPARE(dr_flow_release(first), AUD_SUCCESS);
        // The second release matches the second take and frees the handle, so one more finds it
        // invalid.
        QCOMPARE(dr_flow_release(first), AUD_SUCCESS);
        QCOMPARE(dr_flow_release(first), aud_error(DR_ERR_INVALID_HANDLE));
        // The freed place can be taken again, also for the other kind of flow.
        QCOMPARE(dr_flow_handles_take(&handles, DR_FLOW_KIND_RX, &b, &second), AUD_SUCCESS);
        QCOMPARE(dr_flow_release(second), AUD_SUCCESS);
    }
};

QTEST_GUILESS_MAIN(tst_ArcDevices)
#include "tst_ArcDevices.moc"
