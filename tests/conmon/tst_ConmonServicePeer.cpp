// The ConMon service peer against the library's own builders and parsers,
// over UDP on the loopback: the requests of the three clients, the events
// the service sends, and every fault the peer can be switched to.
#include "ConmonServicePeer.h"
#include "ConmonServiceProcess.h"
#include "ConmonTestBytes.h"
#include "NetnsVethPair.h"

#include "conmon_control.h"
#include "conmon_message.h"
#include "conmon_platform.h"
#include "conmon_subscription.h"

#include <QtTest>

#include <arpa/inet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

namespace {

// A sample-rate status: version 0x0501, 48000 Hz at 12, one rate.
const char kSrateStatus[] = "050100800000000000000000" "0000bb80" "00000000" "00010000";
// This differs from the id that init() gives dev1. The queries are still expected to reach that
// device, so it is the name that selects it, and the id only shows up in the peer's log.
const uint8_t kQueryDeviceId[8] = {0x02, 0, 0, 0, 0, 0, 0, 0};

// One ConMon client's socket, connected to the service.
class Client
{
public:
    // Connecting a UDP socket sends nothing. It fixes the destination, so send() needs no address,
    // and it limits recv() to datagrams coming from the service's port.
    explicit Client(uint16_t port) : m_fd(socket(AF_INET, SOCK_DGRAM, 0))
    {
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(m_fd, reinterpret_cast<sockaddr *>(&to), sizeof to);
    }
    ~Client() { close(m_fd); }

    // The size is passed separately so that a test can send a datagram whose length field
    // disagrees with it. The overload below takes the size from the message's own length field and
    // suits well-formed requests.
    void Send(const uint8_t *m, size_t n) { QCOMPARE(::send(m_fd, m, n, 0), ssize_t(n)); }
    void Send(const uint8_t *m) { Send(m, conmon_control_get_length(m)); }

    // The next datagram within the time, or nothing.
    std::optional<Bytes> Receive(int timeoutMs = 2000)
    {
        // The wait is bounded, so a missing answer ends as an empty result and not as a hang. With
        // a timeout of 0 only a datagram that has already arrived is returned.
        pollfd p = {m_fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1)
            return std::nullopt;
        // No UDP datagram exceeds 65536 bytes, so none is cut off here; the buffer is then trimmed
        // to the size received.
        Bytes b(65536);
        const ssize_t n = recv(m_fd, b.Data(), 65536, 0);
        if (n < 0)
            return std::nullopt;
        return b.Resize(int(n));
    }

    // Returns the answer unchecked, because the tests also expect refusals and downgrades. After a
    // timeout the result is empty; ExpectResponse() then sees a filled optional of size 0, and its
    // validation step has to catch that.
    Bytes Connect(uint16_t version, const char *name, uint16_t seq = 1)
    {
        uint8_t m[64];
        conmon_control_init_connect(m, sizeof m, version, seq, name, false);
        Send(m);
        std::optional<Bytes> r = Receive();
        return r ? *r : Bytes();
    }
    // Waits for the answer, so the registration is in force when the call returns. It takes the
    // next datagram as that answer, so an event still queued on this socket has to be received
    // first.
    void Register(uint16_t type, uint16_t index, uint16_t seq)
    {
        uint8_t m[16];
        QCOMPARE(conmon_control_init_register(m, sizeof m, 0x1500, seq, true, type, index, 0), 0u);
        Send(m);
        std::optional<Bytes> r = Receive();
        QVERIFY(r);
        QCOMPARE(int(conmon_control_validate(r->Data(), size_t(r->Size()))), 0);
        QCOMPARE(int(conmon_control_get_status(r->Data())), 1);
        QCOMPARE(int(conmon_control_get_seqnum(r->Data())), int(seq));
    }
    // Wraps a sample-rate query in a Send Message request. It does not wait for the
    // acknowledgement, since several faults suppress or alter it; the test must receive it, or it
    // would be taken for the next answer.
    void SendQuery(const char *device, uint16_t seq)
    {
        uint8_t body[CONMON_PLATFORM_MAX_QUERY_SIZE];
        conmon_platform_init_srate_query(body, sizeof body);
        uint8_t m[128];
        QCOMPARE(conmon_control_init_send_message(m, sizeof m, 0x1500, seq, 0, kQueryDeviceId, device, 0xFFFF,
                                                  "Platform", body, conmon_platform_query_size(body)),
                 0u);
        Send(m);
    }

private:
    // The socket descriptor, held from construction to destruction.
    int m_fd;
};

// Checks a datagram as the client would: validation, then the head.
void ExpectResponse(const std::optional<Bytes> &r, uint16_t opcode, uint16_t seq, uint16_t status)
{
    // A failed check returns from this helper only. The test is marked as failed, but the calling
    // function carries on with its next line.
    QVERIFY(r);
    QCOMPARE(int(conmon_control_validate(r->Data(), size_t(r->Size()))), 0);
    QCOMPARE(int(conmon_control_get_opcode(r->Data())), int(opcode));
    QCOMPARE(int(conmon_control_get_seqnum(r->Data())), int(seq));
    QCOMPARE(int(conmon_control_get_status(r->Data())), int(status));
}

// Checks a status event and returns the sample rate it carries.
uint32_t ExpectSrateStatus(const std::optional<Bytes> &r)
{
    // Any failure gives 0, so the caller's comparison with 48000 fails too. QVERIFY does not fit
    // here, because it expands to a return without a value.
    if (!r)
        return 0;
    conmon_channel_event e;
    // Type 2 and handler index 1 are the values the tests pass to Register(), so the event must
    // come back addressed to that registration.
    if (conmon_control_parse_channel_message(r->Data(), size_t(r->Size()), &e) != 0 || e.channel_type != 2
        || e.handler_index != 1 || !conmon_message_vendor_is(e.message, "Platform"))
        return 0;
    const uint8_t *body = conmon_message_get_body(e.message);
    const size_t size = conmon_message_get_body_size(e.message);
    // The type is checked first because the reader below returns whatever stands at offset 12, for
    // any kind of status.
    if (conmon_platform_message_get_type(body, size) != CONMON_PLATFORM_SRATE_STATUS)
        return 0;
    return conmon_platform_status_get_u32_12(body, size);
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function, so each starts with a new
// peer run, a single device and no fault set by another test.
class tst_ConmonServicePeer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_peer.Stop(); }
    void answersTheClientsRequests();
    void sendsTheServiceEvents();
    void faultsOnCommand();
    void rejectsMalformedRequests();
    void runsAsAProgram();
    void runsOnPort8900InANamespace();

private:
    ConmonServicePeer m_peer;
};

void tst_ConmonServicePeer::init()
{
    std::string error;
    // Port 0 lets the system choose a free port, which the tests then ask for with Port(). A fixed
    // port could collide with a service already running.
    QVERIFY2(m_peer.Start(0, &error), error.c_str());
    // The id and the instance 3 return in the subscribe answer, where the first test checks the
    // instance and the id's last byte, 0x77. The stored status is what a query for dev1 is
    // answered with.
    QCOMPARE(m_peer.Command("device dev1 0011223344556677 3"), std::string("ok"));
    QCOMPARE(m_peer.Command(std::string("status dev1 ") + kSrateStatus), std::string("ok"));
}

void tst_ConmonServicePeer::answersTheClientsRequests()
{
    // The two sockets show who receives what: acknowledgements go to the sender of a request,
    // status events to whoever registered for them.
    Client listener(m_peer.Port());
    Client controller(m_peer.Port());

    // Connect: the local device name, identity and the loopback network.
    const Bytes connect = listener.Connect(0x1500, "VRD_DanteListener");
    ExpectResponse(connect, 0x0100, 1, 1);
    conmon_connect_response info;
    QCOMPARE(conmon_control_parse_connect_response(connect.Data(), size_t(connect.Size()), &info), 0u);
    QCOMPARE(QString(info.dante_device_name), QStringLiteral("tess-pc"));
    QCOMPARE(int(info.networks.count), 1);
    // The index of the loopback interface is looked up, as it is assigned by the system and not a
    // constant of the protocol.
    QCOMPARE(info.networks.networks[0].interface_index, if_nametoindex("lo"));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(info.networks.networks[0].mac), 6).toHex(),
             QByteArray("025400008001"));
    ExpectResponse(controller.Connect(0x1500, "VRD_DanteController"), 0x0100, 1, 1);

    // The listener registers for status messages from other devices.
    listener.Register(2, 1, 2);

    // Subscribe: a known device resolves, an unknown one does not.
    uint8_t m[128];
    // The name is sent in capitals while the device was added as dev1, so this also checks that
    // the lookup ignores case.
    conmon_control_init_subscribe(m, sizeof m, 0x1500, 3, 6, 0, "DEV1");
    controller.Send(m);
    std::optional<Bytes> r = controller.Receive();
    ExpectResponse(r, 0x0310, 3, 1);
    conmon_subscription_table *table = conmon_subscription_table_new(96);
    conmon_subscription *changed[96];
    uint16_t n = 0;
    // The answer goes through the library's own table, which shows that a real client would record
    // the change. Status 17 comes with the device's connection data; 16, for the unknown name
    // below, comes without.
    QCOMPARE(conmon_subscription_apply_message(table, nullptr, false, r->Data(), size_t(r->Size()), changed, 96, &n),
             0u);
    QCOMPARE(int(n), 1);
    QCOMPARE(int(changed[0]->status), 17);
    QCOMPARE(int(conmon_subscription_get_connection_info(changed[0])->instance), 3);
    QCOMPARE(int(conmon_subscription_get_connection_info(changed[0])->device_id[7]), 0x77);
    conmon_control_init_subscribe(m, sizeof m, 0x1500, 4, 6, 0, "abcde");
    controller.Send(m);
    r = controller.Receive();
    ExpectResponse(r, 0x0310, 4, 1);
    QCOMPARE(conmon_subscription_apply_message(table, nullptr, false, r->Data(), size_t(r->Size()), changed, 96, &n),
             0u);
    QCOMPARE(int(changed[0]->status), 16);
    QVERIFY(!conmon_subscription_get_connection_info(changed[0]));
    conmon_subscription_table_delete(table);

    // A sample-rate query: the acknowledgement to the sender, the device's
    // status to the listener, which registered for it.
    controller.SendQuery("dev1", 5);
    ExpectResponse(controller.Receive(), 0x0400, 5, 1);
    QCOMPARE(ExpectSrateStatus(listener.Receive()), 48000u);
    // The controller never registered, so after its acknowledgement nothing more may arrive.
    // Proving silence costs the full wait, hence the short time.
    QVERIFY(!controller.Receive(100));
    // The log shows what the peer decoded from the request. The body is 16 bytes, the size of a
    // sample-rate query.
    QVERIFY(m_peer.WaitFor("^rx SendMessage seq=5 type=0 device=dev1 id=0200000000000000 first=0xffff "
                           "vendor=Platform query=0x0081 body=16$",
                           1, 1000));
    QCOMPARE(m_peer.Count("^rx Connect seq=1 version=0x1500 name=VRD_DanteListener auto=0 size=44 "), 1);
    QCOMPARE(m_peer.Count("^rx Register seq=2 type=2 index=1 port=0$"), 1);
    QCOMPARE(m_peer.Count("^rx Subscribe seq=4 type=6 port=0 name=abcde$"), 1);

    // An unknown device: "Not Found", which the client takes as 11.
    controller.SendQuery("nobody", 6);
    r = controller.Receive();
    ExpectResponse(r, 0x0400, 6, 13);
    QCOMPARE(conmon_control_status_to_error(conmon_control_get_status(r->Data())), 11u);

    // After Disconnect the listener gets nothing more.
    conmon_control_init_head(m, sizeof m, 0x1500, 7, 0x0101);
    listener.Send(m);
    // The listener and the controller use separate sockets, so the log is awaited to be sure the
    // Disconnect was handled before the next query is sent.
    QVERIFY(m_peer.WaitFor("^rx Disconnect seq=7", 1, 1000));
    controller.SendQuery("dev1", 8);
    ExpectResponse(controller.Receive(), 0x0400, 8, 1);
    QVERIFY(!listener.Receive(200));
}

void tst_ConmonServicePeer::sendsTheServiceEvents()
{
    Client client(m_peer.Port());
    ExpectResponse(client.Connect(0x1500, "DanteClient"), 0x0100, 1, 1);

    // Three networks are given, but the event is expected to carry two. The second one is checked,
    // index 6 and last address byte 6, to show that the entries are read at the right distance.
    QCOMPARE(m_peer.Command("networks 5 02:00:00:00:00:05 6 02:00:00:00:00:06 7 02:00:00:00:00:07"),
             std::string("ok"));
    std::optional<Bytes> r = client.Receive();
    QVERIFY(r);
    conmon_networks networks;
    QCOMPARE(conmon_control_parse_networks(r->Data(), size_t(r->Size()), &networks), 0u);
    QCOMPARE(int(networks.count), 2);
    QCOMPARE(networks.networks[1].interface_index, 6u);
    QCOMPARE(int(networks.networks[1].mac[5]), 6);

    char name[CONMON_NAME_SIZE];
    QCOMPARE(m_peer.Command("name studio-pc"), std::string("ok"));
    // Each command is followed by receiving its event, so the next Receive() cannot return an
    // earlier one.
    r = client.Receive();
    QVERIFY(r);
    QCOMPARE(conmon_control_parse_device_name(r->Data(), size_t(r->Size()), name), 0u);
    QCOMPARE(QString(name), QStringLiteral("studio-pc"));
    char domain[CONMON_DOMAIN_SIZE];
    QCOMPARE(m_peer.Command("domain studio.example."), std::string("ok"));
    r = client.Receive();
    QVERIFY(r);
    QCOMPARE(conmon_control_parse_dns_domain_name(r->Data(), size_t(r->Size()), domain), 0u);
    QCOMPARE(QString(domain), QStringLiteral("studio.example."));

    // Subscriptions Changed goes to the clients subscribed to that device.
    uint8_t m[64];
    conmon_control_init_subscribe(m, sizeof m, 0x1500, 2, 6, 0, "dev1");
    client.Send(m);
    // Takes the answer to the Subscribe off the socket. Without this the next Receive() would
    // return it in place of the event.
    QVERIFY(client.Receive());
    QCOMPARE(m_peer.Command("subscription 6 dev1 18"), std::string("ok"));
    r = client.Receive();
    QVERIFY(r);
    // Opcode 0x0521 marks the event, unlike the answer to a Subscribe, which has 0x0310. The
    // status 18 given in the command must reappear in the parsed record.
    QCOMPARE(int(conmon_control_get_opcode(r->Data())), 0x0521);
    conmon_subscription sub;
    QCOMPARE(conmon_control_parse_subscription(r->Data(), size_t(r->Size()), 0, &sub), 0u);
    QCOMPARE(int(sub.status), 18);
    QCOMPARE(QString(sub.name), QStringLiteral("dev1"));

    // An unsolicited status to the clients registered for it.
    client.Register(2, 1, 3);
    // The type names which stored status to send. 0x80 is the sample-rate status set in init();
    // the 0x11 below has none for dev1 and must be an error.
    QCOMPARE(m_peer.Command("notify dev1 0x80"), std::string("ok"));
    QCOMPARE(ExpectSrateStatus(client.Receive()), 48000u);

    QVERIFY(m_peer.Command("notify dev1 0x11").rfind("error:", 0) == 0);
    QVERIFY(m_peer.Command("bogus").rfind("error:", 0) == 0);
    // The device name has 33 characters and must be refused. Comparing rfind() at position 0 with
    // 0 tests whether the answer begins with the text.
    QVERIFY(m_peer.Command("device abcdefghijklmnopqrstuvwxyz0123456 0011223344556677 1").rfind("error:", 0) == 0);
}

// Goes through the faults one after another on one peer. Faults stay set until cleared, so most
// steps begin with "fault clear"; both sockets must also be emptied in each step, or a leftover
// datagram would be checked in the next.
void tst_ConmonServicePeer::faultsOnCommand()
{
    Client listener(m_peer.Port());
    Client client(m_peer.Port());
    ExpectResponse(listener.Connect(0x1500, "VRD_DanteListener"), 0x0100, 1, 1);
    listener.Register(2, 1, 2);

    // The downgrade: status 4 with an older version, then the Connect again
    // at that version is answered in that version's form.
    QCOMPARE(m_peer.Command("fault downgrade 0x1300"), std::string("ok"));
    Bytes r = client.Connect(0x1500, "VRD_DanteController");
    ExpectResponse(r, 0x0100, 1, 4);
    // The refusal names the version to fall back to, and the client's second Connect uses exactly
    // that one.
    QCOMPARE(int(conmon_control_get_version(r.Data())), 0x1300);
    r = client.Connect(0x1300, "VRD_DanteController", 2);
    ExpectResponse(r, 0x0100, 2, 1);
    conmon_connect_response info;
    QCOMPARE(conmon_control_parse_connect_response(r.Data(), size_t(r.Size()), &info), 0u);
    QCOMPARE(int(info.networks.count), 1);
    QCOMPARE(info.words[0], 0u);
    QCOMPARE(m_peer.Command("fault downgrade 0x1100"), std::string("ok"));
    r = client.Connect(0x1100, "VRD_DanteController", 3);
    QCOMPARE(conmon_control_parse_connect_response(r.Data(), size_t(r.Size()), &info), 0u);
    // At version 0x1100 the answer has a fixed size of 144 bytes, and the network must still be
    // found in it.
    QCOMPARE(int(r.Size()), 56 + 88);
    QCOMPARE(info.networks.networks[0].interface_index, if_nametoindex("lo"));

    QCOMPARE(m_peer.Command("fault clear"), std::string("ok"));
    QCOMPARE(m_peer.Command("fault refuse-connect"), std::string("ok"));
    r = client.Connect(0x1500, "VRD_DanteController", 4);
    ExpectResponse(r, 0x0100, 4, 8);
    // The wire status 8 and the client's error 2 are different number ranges, so the mapping is
    // checked separately.
    QCOMPARE(conmon_control_status_to_error(8), 2u);
    QCOMPARE(m_peer.Command("fault clear"), std::string("ok"));
    ExpectResponse(client.Connect(0x1500, "VRD_DanteController", 5), 0x0100, 5, 1);

    // Send Message faults: nothing at all; the acknowledgement alone; the status late.
    QCOMPARE(m_peer.Command("fault no-ack"), std::string("ok"));
    client.SendQuery("dev1", 10);
    QVERIFY(!client.Receive(300));
    // No further wait is needed, as the 300 ms spent on the client have already given a status
    // time to arrive.
    QVERIFY(!listener.Receive(0));
    QCOMPARE(m_peer.Command("fault clear"), std::string("ok"));
    QCOMPARE(m_peer.Command("fault ack-only"), std::string("ok"));
    client.SendQuery("dev1", 11);
    ExpectResponse(client.Receive(), 0x0400, 11, 1);
    QVERIFY(!listener.Receive(300));
    QCOMPARE(m_peer.Command("fault clear"), std::string("ok"));
    QCOMPARE(m_peer.Command("fault late-status 400"), std::string("ok"));
    client.SendQuery("dev1", 12);
    ExpectResponse(client.Receive(), 0x0400, 12, 1);
    // The delay is 400 ms, so nothing may come within the first 150 ms. The following call then
    // allows enough time for the late status.
    QVERIFY(!listener.Receive(150));
    QCOMPARE(ExpectSrateStatus(listener.Receive(2000)), 48000u);

    // Faults the client's validation must catch.
    struct
    {
        const char *command;
        int status;
    } const broken[] = {{"fault wrong-length", 4}, {"fault wrong-version", 3}, {"fault wrong-version 0x0015", 3}};
    // Every query gets its own sequence number. The three rows here use 20 to 22, and the loop
    // over badEvents, which increments first, uses 24 to 29.
    uint16_t seq = 20;
    for (const auto &b : broken) {
        QCOMPARE(m_peer.Command("fault clear"), std::string("ok"));
        QCOMPARE(m_peer.Command(b.command), std::string("ok"));
        client.SendQuery("dev1", seq);
        std::optional<Bytes> ack = client.Receive();
        QVERIFY(ack);
        // These faults spoil both datagrams, the acknowledgement and the status event, and
        // validation must give the same result for each.
        QCOMPARE(int(conmon_control_validate(ack->Data(), size_t(ack->Size()))), b.status);
        std::optional<Bytes> status = listener.Receive();
        QVERIFY(status);
        QCOMPARE(int(conmon_control_validate(status->Data(), size_t(status->Size()))), b.status);
        ++seq;
    }
    QCOMPARE(m_peer.Command("fault clear"), std::string("ok"));
    QCOMPARE(m_peer.Command("fault unknown-seq"), std::string("ok"));
    client.SendQuery("dev1", 30);
    std::optional<Bytes> ack = client.Receive();
    QVERIFY(ack);
    QCOMPARE(int(conmon_control_validate(ack->Data(), size_t(ack->Size()))), 0);
    // The acknowledgement is well formed and fails only in its sequence number, so validation
    // passes and a client can notice the fault only by matching numbers. The status still arrives.
    QVERIFY(conmon_control_get_seqnum(ack->Data()) != 30);
    QCOMPARE(ExpectSrateStatus(listener.Receive()), 48000u);

    struct
    {
        const char *command;
        // These faults leave the acknowledgement intact and spoil only the event. The stored
        // status has 24 bytes, so its ConMon message is 24 + 24 = 48 long: 49 claims one byte too
        // many, while 1473 is over the 1472-byte maximum.
        int status;
    } const badEvents[] = {{"fault handler-index", 7},    {"fault handler-index 0xFFFF", 7},
                           {"fault conmon-length", 7},    {"fault conmon-length 0", 7},
                           {"fault conmon-length 1473", 7}, {"fault conmon-length 49", 4}};
    for (const auto &b : badEvents) {
        QCOMPARE(m_peer.Command("fault clear"), std::string("ok"));
        QCOMPARE(m_peer.Command(b.command), std::string("ok"));
        client.SendQuery("dev1", ++seq);
        ExpectResponse(client.Receive(), 0x0400, seq, 1);
        std::optional<Bytes> status = listener.Receive();
        QVERIFY(status);
        QCOMPARE(int(conmon_control_validate(status->Data(), size_t(status->Size()))), b.status);
        conmon_channel_event e;
        // Whatever validation reports, 7 or 4, the parser refuses all of these events with 4.
        QCOMPARE(conmon_control_parse_channel_message(status->Data(), size_t(status->Size()), &e), 4u);
    }

    QCOMPARE(m_peer.Command("fault clear"), std::string("ok"));
    // With the faults cleared, an ordinary query must work again, which shows that none of them
    // left lasting damage in the peer.
    client.SendQuery("dev1", 40);
    ExpectResponse(client.Receive(), 0x0400, 40, 1);
    QCOMPARE(ExpectSrateStatus(listener.Receive()), 48000u);
    QVERIFY(m_peer.Command("fault sideways").rfind("error:", 0) == 0);
}

void tst_ConmonServicePeer::rejectsMalformedRequests()
{
    Client client(m_peer.Port());
    ExpectResponse(client.Connect(0x1500, "VRD_DanteController"), 0x0100, 1, 1);
    // A Connect cut short, a wrong length field, a handler index of 2: the
    // peer answers with the status that names the fault and logs it.
    Bytes cut = Bytes::Control(0x1500, 2, 0x0100, 0, 30).Done();
    client.Send(cut.Data(), size_t(cut.Size()));
    ExpectResponse(client.Receive(), 0x0100, 2, 4);
    // The length field at offset 2 says 12, but the datagram has 10 bytes, as the log line checked
    // below confirms. The sequence number is still readable, so the peer can answer with status 4.
    Bytes lying = Bytes::Control(0x1500, 3, 0x0000, 0).Le16(2, 12);
    client.Send(lying.Data(), size_t(lying.Size()));
    ExpectResponse(client.Receive(), 0x0000, 3, 4);
    // Type 2 is the one the other tests register for; only the handler index 2 is out of range,
    // which gives status 7.
    Bytes index2 = Bytes::Control(0x1500, 4, 0x0300, 0, 16).Le16(10, 2).Le16(12, 2).Done();
    client.Send(index2.Data(), size_t(index2.Size()));
    ExpectResponse(client.Receive(), 0x0300, 4, 7);
    // Three bytes do not hold a complete head, so there is no sequence number to answer to and the
    // log is the place to look for it.
    Bytes tiny = Bytes::Hex("00 15 05");
    client.Send(tiny.Data(), size_t(tiny.Size()));
    QVERIFY(m_peer.WaitFor("^rx bad short size=3", 1, 1000));
    QCOMPARE(m_peer.Count("^rx bad length=12 size=10"), 1);
    // A keepalive that wants no answer gets none.
    Bytes quiet = Bytes::Control(0x1500, 5, 0x0000, 0xF000).Done();
    client.Send(quiet.Data(), size_t(quiet.Size()));
    QVERIFY(!client.Receive(200));
}

void tst_ConmonServicePeer::runsAsAProgram()
{
    // The same peer as a separate process, controlled through its commands. The device is called
    // dev2 here, so it cannot be confused with the dev1 of the peer that init() started.
    ConmonServiceProcess service;
    QString error;
    QVERIFY2(service.Start(0, &error), qPrintable(error));
    QVERIFY(service.Port() != 0);
    QVERIFY(service.Command(QStringLiteral("device dev2 0102030405060708 1")));
    QVERIFY(service.Command(QStringLiteral("status dev2 ") + QLatin1String(kSrateStatus)));
    QString answer;
    // A rejected command must return false and also pass the error text back.
    QVERIFY(!service.Command(QStringLiteral("fault nonsense"), &answer));
    QVERIFY(answer.startsWith(QLatin1String("error:")));

    Client client(service.Port());
    ExpectResponse(client.Connect(0x1500, "VRD_DanteListener"), 0x0100, 1, 1);
    // One client both registers and asks, so the two datagrams reach the same socket: first the
    // acknowledgement, then the status.
    client.Register(2, 1, 2);
    client.SendQuery("dev2", 3);
    ExpectResponse(client.Receive(), 0x0400, 3, 1);
    QCOMPARE(ExpectSrateStatus(client.Receive()), 48000u);
    QVERIFY(service.WaitFor(QRegularExpression(QStringLiteral("^rx SendMessage seq=3 type=0 device=dev2 ")), 1, 2000));
    service.Stop();
}

void tst_ConmonServicePeer::runsOnPort8900InANamespace()
{
    // Creating a network namespace needs root, so the test is skipped for other users and not
    // failed.
    if (geteuid() != 0)
        QSKIP("needs root: a network namespace of its own, where port 8900 is free");
    // After this the test and what it starts live in a namespace of their own.
    NetnsVethPair pair(QStringLiteral("cmsp"));
    QString error;
    QVERIFY2(pair.Create(&error), qPrintable(error));
    ConmonServiceProcess service;
    QVERIFY2(service.Start(8900, &error), qPrintable(error));
    QCOMPARE(int(service.Port()), 8900);
    Client client(8900);
    ExpectResponse(client.Connect(0x1500, "VRD_DanteController"), 0x0100, 1, 1);
    // The port must be free again before the peer on a thread can take the same number.
    service.Stop();

    ConmonServicePeer onThread;
    std::string threadError;
    QVERIFY2(onThread.Start(8900, &threadError), threadError.c_str());
    // The client's socket is still bound to the address and port, not to the process that answered
    // before, so it reaches the new peer without being opened again.
    ExpectResponse(client.Connect(0x1500, "VRD_DanteController", 2), 0x0100, 2, 1);
}

QTEST_GUILESS_MAIN(tst_ConmonServicePeer)
#include "tst_ConmonServicePeer.moc"
