/*
 * Runs conmon_client against a scripted service peer and checks both ends: the results its
 * callbacks gather and the lines the peer logs. For each test, init starts the peer with one known
 * device, and the test then sets faults by text command and creates its clients. Callbacks reach
 * their Results through the client's context, so that must be set before the first request. Pump
 * drives the clients by polling and processing until a condition holds. Connecting also adds a
 * result, so a test that connects and sends one request waits for two.
 */
#include "ConmonServicePeer.h"
#include "ConmonTestBytes.h"

#include "aud_env.h"
#include "aud_socket.h"
#include "conmon_client.h"
#include "conmon_message.h"
#include "conmon_platform.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// The ConMon client against the ConMon service peer over loopback: each of
// the three clients of the Dante bridge in its own order, and the faults
// the client must survive.
namespace {

// The literals join into one word without spaces, which init appends to the status command as a
// single argument.
const char kSrateStatus[] = "050100800000000000000000" "0000bb80" "00000000" "00010000";
const uint8_t kQueryDeviceId[8] = { 0x02, 0, 0, 0, 0, 0, 0, 0 };

// What the callbacks of one client have recorded. Tests wait on the sizes of these lists, so a
// second client needs a Results of its own, which has to live as long as that client can call
// back.
struct Results
{
    // One entry per completed request in order of completion, the connect included.
    QVector<aud_error> results;
    QVector<QPair<uint16_t, uint16_t>> messages; // (channel type, index)
    int reconnects = 0;
    int networksChanged = 0;
};

// The cast relies on the context being a Results; a client without one would give the callbacks a
// null pointer to write through.
Results *ResultsOf(conmon_client *c) { return static_cast<Results *>(conmon_client_get_context(c)); }

// Serves connects and requests alike, so results is one common sequence and last() is the newest
// completion.
void Done(conmon_client *c, conmon_request_id, aud_error e) { ResultsOf(c)->results << e; }

void Handler(conmon_client *c, conmon_channel_type type, uint16_t index, const uint8_t *, const uint8_t *)
{
    ResultsOf(c)->messages << qMakePair(uint16_t(type), index);
}

// Reconnects from inside its own connect callback, as the status listener
// does after a refused connect.
void ReconnectOnce(conmon_client *c, conmon_request_id, aud_error e)
{
    Results *r = ResultsOf(c);
    r->results << e;
    // Only the first call reconnects; the second just records its result, so a peer that keeps
    // refusing does not cause an endless loop.
    if (r->reconnects++ == 0) {
        // A refused connect leaves the client in the CONNECTING state, so it is disconnected
        // before it connects anew.
        conmon_client_disconnect(c);
        QCOMPARE(conmon_client_connect(c, &ReconnectOnce, nullptr), AUD_SUCCESS);
    }
}

void NetworksChanged(conmon_client *c) { ResultsOf(c)->networksChanged++; }

// A conmon message from the device whose id ends in idLast.
Bytes ConmonMessage(uint16_t seq, uint8_t idLast)
{
    // A 24-byte header and an 8-byte body; the length word at offset 2 has to equal the datagram's
    // 32 bytes or the channel drops it.
    Bytes b(32);
    b.Be16(0, 0x0001).Be16(2, 32).Be16(4, seq).Be16(6, 1).U8(15, idLast).Text(16, "Platform");
    return b;
}

// Opens a socket per datagram, so two copies of a message need not come from the same source port.
void SendTo(const Bytes &b, uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QVERIFY(sendto(fd, b.Data(), size_t(b.Size()), 0, reinterpret_cast<sockaddr *>(&to), sizeof to) == b.Size());
    close(fd);
}

// Binding to port 0 lets the kernel choose a port, and getsockname tells which. Once the socket is
// closed nothing listens there, so a datagram sent to it is refused.
uint16_t FreeUdpPort()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

} // namespace

// QtTest runs init and cleanup around each test and each data row. The environment is shared by
// the whole run, while the peer, the main client and its results are new every time.
class tst_ConmonClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(aud_env_setup(&m_env), AUD_SUCCESS); }
    void cleanupTestCase() { aud_env_release(m_env); }

    void init()
    {
        // Count looks only at lines logged after the last mark, so lines of an earlier test do not
        // add to this one's.
        m_peer.MarkLog();
        std::string error;
        QVERIFY2(m_peer.Start(0, &error), error.c_str());
        QCOMPARE(m_peer.Command("device dev1 0011223344556677 3"), std::string("ok"));
        QCOMPARE(m_peer.Command(std::string("status dev1 ") + kSrateStatus), std::string("ok"));
        // ConnectAndWait takes the first entry for the connect's result, so the list must start
        // out empty.
        m_results = Results();
    }
    void cleanup()
    {
        // The client goes while the peer still runs, so its goodbye has a receiver. A test that
        // made no client passes null here, which conmon_client_delete answers with an error.
        conmon_client_delete(m_client);
        m_client = nullptr;
        m_peer.Stop();
    }

    void listenerScript()
    {
        NewClient("VRD_DanteListener", m_peer.Port());
        QVERIFY(ConnectAndWait());
        // Nothing may reach the service ahead of the Connect.
        QCOMPARE(m_peer.Log().at(0).find("rx Connect"), size_t(0));
        QVERIFY(m_peer.Count("rx Connect .*version=0x1500 name=VRD_DanteListener .*size=44 ") == 1);
        QCOMPARE(conmon_client_get_state(m_client), CONMON_CLIENT_CONNECTED);
        QCOMPARE(QString(conmon_client_get_dante_device_name(m_client)), QString("tess-pc"));

        // Pairs of channel type and handler index: index 0 is for messages from the PC's own
        // device, index 1 for those from other devices.
        const QVector<QPair<uint16_t, uint16_t>> regs = { { 2, 0 }, { 3, 0 }, { 4, 0 }, { 2, 1 }, { 3, 1 } };
        for (const auto &r : regs)
            QCOMPARE(conmon_client_register_monitoring_messages(m_client, &Done, nullptr, r.first, r.second, &Handler),
                     AUD_SUCCESS);
        // Six results: the connect and five registrations, which were all sent before the first
        // answer was read.
        QVERIFY(Pump([&] { return m_results.results.size() == 6; }));
        QCOMPARE(m_results.results, QVector<aud_error>(6, AUD_SUCCESS));
        // A completed request has to give its slot back, or the ten slots would run out over time.
        QCOMPARE(conmon_client_get_requests_in_use(m_client), 0u);

        QCOMPARE(m_peer.Command("notify dev1 0x80"), std::string("ok"));
        QVERIFY(Pump([&] { return !m_results.messages.isEmpty(); }));
        // The notification comes from dev1, which is not the PC's own device, so it arrives under
        // index 1.
        QCOMPARE(m_results.messages.first(), qMakePair(uint16_t(2), uint16_t(1)));
    }

    void queryAndNameClientScripts()
    {
        // The listener that receives the device's answer.
        NewClient("VRD_DanteListener", m_peer.Port());
        QVERIFY(ConnectAndWait());
        QCOMPARE(conmon_client_register_monitoring_messages(m_client, &Done, nullptr, 2, 1, &Handler), AUD_SUCCESS);
        conmon_client *query = nullptr;
        // Separate from m_results, so the query client's completions and the listener's messages
        // can be waited for independently.
        Results queryResults;
        QVERIFY(MakeClient("VRD_DanteController", m_peer.Port(), &queryResults, &query));
        QCOMPARE(conmon_client_connect(query, &Done, nullptr), AUD_SUCCESS);
        // Pump serves the listener as well, so its registration completes while the query client
        // connects.
        QVERIFY(Pump([&] { return queryResults.results.size() == 1; }, query));

        uint8_t body[CONMON_PLATFORM_MAX_QUERY_SIZE];
        QCOMPARE(conmon_platform_init_srate_query(body, sizeof body), AUD_SUCCESS);
        QCOMPARE(conmon_client_send_control_message(query, &Done, nullptr, "dev1", 0xFFFF, "Platform", body,
                                                    conmon_platform_query_size(body), kQueryDeviceId),
                 AUD_SUCCESS);
        // The request's result and the device's answer reach different clients on different
        // sockets, in either order, so both are awaited together.
        QVERIFY(Pump([&] { return queryResults.results.size() == 2 && !m_results.messages.isEmpty(); }, query));
        QCOMPARE(queryResults.results.last(), AUD_SUCCESS);
        QCOMPARE(m_results.messages.first(), qMakePair(uint16_t(2), uint16_t(1)));
        QVERIFY(m_peer.Count("rx SendMessage .*device=dev1 .*vendor=Platform") == 1);

        // Platform bodies under 8 bytes are refused before anything is sent.
        QCOMPARE(conmon_client_send_control_message(query, &Done, nullptr, "dev1", 0xFFFF, "Platform", body, 4,
                                                    kQueryDeviceId),
                 aud_error(AUD_ERR_MSGSIZE));

        // The name client subscribes to keepalive of the device.
        conmon_client *names = nullptr;
        Results nameResults;
        QVERIFY(MakeClient("DanteClient", m_peer.Port(), &nameResults, &names));
        QCOMPARE(conmon_client_connect(names, &Done, nullptr), AUD_SUCCESS);
        QVERIFY(Pump([&] { return nameResults.results.size() == 1; }, names));
        QCOMPARE(conmon_client_subscribe(names, &Done, nullptr, CONMON_CHANNEL_TYPE_KEEPALIVE, "dev1"), AUD_SUCCESS);
        QVERIFY(Pump([&] { return nameResults.results.size() == 2; }, names));
        QCOMPARE(nameResults.results.last(), AUD_SUCCESS);
        QVERIFY(m_peer.Count("rx Subscribe .*type=6 .*name=dev1") == 1);

        // Deleting a client says goodbye.
        m_peer.MarkLog();
        conmon_client_delete(query);
        conmon_client_delete(names);
        // The goodbyes arrive some time after the deletes return, hence the wait. Two are expected
        // because the listener stays until cleanup.
        QVERIFY(m_peer.WaitFor("rx Disconnect", 2, 2000));
    }

    // The client first offers version 0x1500 in a 44-byte Connect; after the peer's answer it
    // tries again by itself with 0x1300 and 28 bytes.
    void downgradeTo1300()
    {
        QCOMPARE(m_peer.Command("fault downgrade 0x1300"), std::string("ok"));
        NewClient("VRD_DanteListener", m_peer.Port());
        QVERIFY(ConnectAndWait());
        // Two Connects went out, but the callback ran once, with the final outcome.
        QCOMPARE(m_results.results, QVector<aud_error>({ AUD_SUCCESS }));
        QVERIFY(m_peer.Count("rx Connect .*version=0x1500 .*size=44 ") == 1);
        QVERIFY(m_peer.Count("rx Connect .*version=0x1300 .*size=28 ") == 1);
        QCOMPARE(conmon_client_get_state(m_client), CONMON_CLIENT_CONNECTED);
    }

    void noServiceListening()
    {
        NewClient("VRD_DanteListener", FreeUdpPort());
        // The call itself succeeds because it only starts the connect; the refusal shows up later,
        // while Pump processes the socket.
        QCOMPARE(conmon_client_connect(m_client, &Done, nullptr), AUD_SUCCESS);
        QVERIFY(Pump([&] { return !m_results.results.isEmpty(); }));
        QCOMPARE(m_results.results, QVector<aud_error>({ AUD_ERR_CONNREFUSED }));
        QCOMPARE(conmon_client_get_state(m_client), CONMON_CLIENT_NO_CONNECTION);
        // The failed connect also closes the socket, so there is nothing left to poll.
        QCOMPARE(conmon_client_get_socket(m_client), AUD_SOCKET_INVALID);
    }

    // A refused connect whose callback reconnects keeps the new connect: its
    // answer reaches the callback again (a slot freed after the callback
    // would have lost it).
    void callbackMayReconnect()
    {
        QCOMPARE(m_peer.Command("fault refuse-connect 8"), std::string("ok"));
        NewClient("VRD_DanteListener", m_peer.Port());
        QCOMPARE(conmon_client_connect(m_client, &ReconnectOnce, nullptr), AUD_SUCCESS);
        // One result from the first connect and one from the connect made inside its callback.
        QVERIFY(Pump([&] { return m_results.results.size() == 2; }));
        QCOMPARE(m_results.results, QVector<aud_error>({ AUD_ERR_SYSTEM, AUD_ERR_SYSTEM }));
        QCOMPARE(m_peer.Count("rx Connect "), 2);
        // A refused connect leaves the state to the owner.
        QCOMPARE(conmon_client_get_state(m_client), CONMON_CLIENT_CONNECTING);
    }

    void tenSlotsThenNobufsAndCancel()
    {
        NewClient("VRD_DanteListener", m_peer.Port());
        QVERIFY(ConnectAndWait());
        // With this fault the peer's answers complete no request, so each registration keeps its
        // slot.
        QCOMPARE(m_peer.Command("fault unknown-seq"), std::string("ok"));
        m_peer.MarkLog();
        conmon_request_id ids[10] = {};
        for (auto &id : ids)
            QCOMPARE(conmon_client_register_monitoring_messages(m_client, &Done, &id, 2, 0, &Handler), AUD_SUCCESS);
        conmon_request_id eleventh = nullptr;
        // Refused by the call itself, so Done does not run for it and the peer must not see it.
        QCOMPARE(conmon_client_register_monitoring_messages(m_client, &Done, &eleventh, 2, 0, &Handler),
                 aud_error(AUD_ERR_NOBUFS));
        QVERIFY(m_peer.WaitFor("rx Register", 10, 2000));
        // Only the connect's result may be there. Proving that nothing comes means waiting out the
        // whole time, so it is cut to 300 ms.
        QVERIFY(!Pump([&] { return m_results.results.size() > 1; }, nullptr, 300));
        // Counted after the quiet period, so a late eleventh Register would show.
        QCOMPARE(m_peer.Count("rx Register"), 10);

        // An abandoned request can be given up, and its slot serves again.
        QCOMPARE(conmon_client_cancel_request(m_client, ids[3]), AUD_SUCCESS);
        // An id is good for one cancel; afterwards it no longer names a request.
        QCOMPARE(conmon_client_cancel_request(m_client, ids[3]), aud_error(AUD_ERR_NOTFOUND));
        QCOMPARE(conmon_client_get_requests_in_use(m_client), 9u);
        QCOMPARE(m_peer.Command("fault clear"), std::string("ok"));
        QCOMPARE(conmon_client_register_monitoring_messages(m_client, &Done, nullptr, 2, 0, &Handler), AUD_SUCCESS);
        // The second result belongs to the new registration: the cancelled request leaves no
        // entry, and the other nine are still open.
        QVERIFY(Pump([&] { return m_results.results.size() == 2; }));
        QCOMPARE(m_results.results.last(), AUD_SUCCESS);
    }

    void badRepliesCompleteNothing_data()
    {
        // The column holds the complete peer command, which the test passes on unchanged.
        QTest::addColumn<QString>("fault");
        QTest::newRow("length field off by two") << "fault wrong-length";
        QTest::newRow("version 0x2500") << "fault wrong-version 0x2500";
    }
    void badRepliesCompleteNothing()
    {
        QFETCH(QString, fault);
        NewClient("VRD_DanteListener", m_peer.Port());
        QVERIFY(ConnectAndWait());
        QCOMPARE(m_peer.Command(fault.toStdString()), std::string("ok"));
        m_peer.MarkLog();
        QCOMPARE(conmon_client_register_monitoring_messages(m_client, &Done, nullptr, 2, 0, &Handler), AUD_SUCCESS);
        // Waits until the peer has really answered, so the quiet period below shows a rejected
        // reply and not a slow one.
        QVERIFY(m_peer.WaitFor("tx .*size=", 1, 2000));
        QVERIFY(!Pump([&] { return m_results.results.size() > 1; }, nullptr, 300));
        // The rejected reply does not end the request, which keeps its slot and goes on waiting.
        QCOMPARE(conmon_client_get_requests_in_use(m_client), 1u);
    }

    void sequenceWrapsTo1()
    {
        NewClient("VRD_DanteListener", m_peer.Port());
        QVERIFY(ConnectAndWait());
        // The first registration takes 0xFFFF and the second must take 1, because the sequence
        // skips 0 when it wraps.
        conmon_client_set_next_seqnum(m_client, 0xFFFF);
        m_peer.MarkLog();
        QCOMPARE(conmon_client_register_monitoring_messages(m_client, &Done, nullptr, 2, 0, &Handler), AUD_SUCCESS);
        QCOMPARE(conmon_client_register_monitoring_messages(m_client, &Done, nullptr, 3, 0, &Handler), AUD_SUCCESS);
        QVERIFY(Pump([&] { return m_results.results.size() == 3; }));
        QCOMPARE(m_peer.Count("rx Register seq=65535 "), 1);
        // The space after the number keeps seq=1 from matching seq=10 or the like.
        QCOMPARE(m_peer.Count("rx Register seq=1 "), 1);
        QCOMPARE(m_peer.Count("rx Register seq=0 "), 0);
    }

    // The interface records follow the networks block: built from the
    // Connect response, rebuilt on every changed "Networks Changed", left
    // alone (and no callback) when the block is the same.
    void interfacesFollowTheNetworks()
    {
        NewClient("VRD_DanteListener", m_peer.Port());
        conmon_client_set_networks_changed_callback(m_client, &NetworksChanged);
        // There are no records before the Connect response has brought the networks.
        QVERIFY(conmon_client_get_interface(m_client, 0) == nullptr);
        QVERIFY(ConnectAndWait());
        const uint32_t lo = ConmonService::LoopbackIndex();
        const aud_interface *iface = conmon_client_get_interface(m_client, 0);
        QVERIFY(iface != nullptr);
        QCOMPARE(iface->index, lo);
        QVERIFY(iface->loopback);
        QVERIFY(conmon_client_get_interface(m_client, 1) == nullptr);

        // An index chosen to belong to no interface on this host; with a loopback index of 1 it is
        // 7778.
        const std::string unknown = std::to_string(lo + 7777);
        QCOMPARE(m_peer.Command("networks " + unknown + " 00:11:22:33:44:55 " + std::to_string(lo)
                                + " 00:11:22:33:44:66"),
                 std::string("ok"));
        QVERIFY(Pump([&] { return m_results.networksChanged == 1; }));
        QCOMPARE(conmon_client_get_networks(m_client)->count, uint16_t(2));
        QVERIFY(conmon_client_get_interface(m_client, 0) == nullptr);   // no such interface here
        // Records keep the position of their network: the one that could not be resolved leaves a
        // gap at 0 and does not move this one up.
        QVERIFY(conmon_client_get_interface(m_client, 1) != nullptr);
        QCOMPARE(conmon_client_get_interface(m_client, 1)->index, lo);

        QCOMPARE(m_peer.Command("networks " + std::to_string(lo) + " 00:11:22:33:44:55"), std::string("ok"));
        QVERIFY(Pump([&] { return m_results.networksChanged == 2; }));
        QCOMPARE(conmon_client_get_interface(m_client, 0)->index, lo);
        // The block shrank from two networks to one, so the second record has to go.
        QVERIFY(conmon_client_get_interface(m_client, 1) == nullptr);

        // The same block again changes nothing.
        QCOMPARE(m_peer.Command("networks " + std::to_string(lo) + " 00:11:22:33:44:55"), std::string("ok"));
        // The count stays at 2, so this waits out its 300 ms.
        QVERIFY(!Pump([&] { return m_results.networksChanged == 3; }, nullptr, 300));

        conmon_client_disconnect(m_client);
        QVERIFY(conmon_client_get_interface(m_client, 0) == nullptr);
    }

    // A client configured for metering serves that channel itself: its
    // socket joins the select set, and a message sent straight to it reaches
    // the handler registered for (1, index), index 1 for another device's.
    void ownMeteringChannel()
    {
        conmon_client_config *config = nullptr;
        QCOMPARE(conmon_client_config_new("VRD_DanteListener", &config), AUD_SUCCESS);
        conmon_client_config_set_server_port(config, m_peer.Port());
        // Added to the default mask, so the channels already in it stay as they are.
        config->channel_mask |= 1u << CONMON_CHANNEL_TYPE_METERING;
        QCOMPARE(conmon_client_new_config(m_env, config, &m_client), AUD_SUCCESS);
        // The client does not need the config once it is created; MakeClient frees it at the same
        // point.
        conmon_client_config_delete(config);
        // MakeClient offers no way to change the mask, so this test builds its client by hand and
        // has to set the context itself.
        conmon_client_set_context(m_client, &m_results);
        // The channel has its port as soon as the client exists, before any connect.
        const uint16_t port = conmon_client_get_channel_port(m_client, CONMON_CHANNEL_TYPE_METERING);
        QVERIFY(port != 0);
        QCOMPARE(conmon_client_get_channel_port(m_client, CONMON_CHANNEL_TYPE_SERIAL), uint16_t(0));

        aud_socket_set sockets = {};
        QCOMPARE(conmon_client_get_sockets(m_client, &sockets), aud_error(AUD_ERR_INVALIDSTATE));
        QVERIFY(ConnectAndWait());
        QCOMPARE(conmon_client_get_sockets(m_client, &sockets), AUD_SUCCESS);
        // One socket to the service and one for the metering channel.
        QCOMPARE(sockets.num_added, 2u);
        QCOMPARE(conmon_client_register_monitoring_messages(m_client, &Done, nullptr, CONMON_CHANNEL_TYPE_METERING,
                                                            1, &Handler),
                 AUD_SUCCESS);
        QVERIFY(Pump([&] { return m_results.results.size() == 2; }));

        SendTo(ConmonMessage(5, 0x42), port);
        SendTo(ConmonMessage(5, 0x42), port);   // a duplicate
        SendTo(ConmonMessage(6, 0x42), port);
        // Three datagrams make two messages, as the second copy of sequence 5 is dropped. The next
        // Pump makes sure that no third one follows.
        QVERIFY(Pump([&] { return m_results.messages.size() == 2; }, nullptr, 2000));
        QVERIFY(!Pump([&] { return m_results.messages.size() > 2; }, nullptr, 200));
        QCOMPARE(m_results.messages.first(), qMakePair(uint16_t(CONMON_CHANNEL_TYPE_METERING), uint16_t(1)));

        // A client with the default mask has no channel.
        conmon_client *plain = nullptr;
        Results plainResults;
        QVERIFY(MakeClient("DanteClient", m_peer.Port(), &plainResults, &plain));
        QCOMPARE(conmon_client_get_channel_port(plain, CONMON_CHANNEL_TYPE_METERING), uint16_t(0));
        conmon_client_delete(plain);
    }

    // A Subscribe response longer than the receive buffer arrives cut
    // short: the request completes with MSGSIZE and the connection stays.
    void oversizedResponseKeepsTheConnection()
    {
        NewClient("DanteClient", m_peer.Port());
        QVERIFY(ConnectAndWait());
        QCOMPARE(m_peer.Command("fault pad-subscriptions 97"), std::string("ok"));
        QCOMPARE(conmon_client_subscribe(m_client, &Done, nullptr, CONMON_CHANNEL_TYPE_KEEPALIVE, "dev1"), AUD_SUCCESS);
        // The 97 padding records and the one asked for make 98, and 16 + 72 * 98 = 7072 bytes.
        QVERIFY(m_peer.WaitFor("tx Response op=Subscribe .*records=98 size=7072 ", 1, 2000));
        QVERIFY(Pump([&] { return m_results.results.size() == 2; }));
        QCOMPARE(m_results.results.last(), aud_error(AUD_ERR_MSGSIZE));
        QCOMPARE(conmon_client_get_state(m_client), CONMON_CLIENT_CONNECTED);
        QCOMPARE(conmon_client_get_requests_in_use(m_client), 0u);

        QCOMPARE(m_peer.Command("fault clear"), std::string("ok"));
        // The same subscription works on the same connection once the answer fits again, so the
        // cut answer left no lasting damage.
        QCOMPARE(conmon_client_subscribe(m_client, &Done, nullptr, CONMON_CHANNEL_TYPE_KEEPALIVE, "dev1"), AUD_SUCCESS);
        QVERIFY(Pump([&] { return m_results.results.size() == 3; }));
        QCOMPARE(m_results.results.last(), AUD_SUCCESS);
        QVERIFY(conmon_client_get_subscription(m_client, CONMON_CHANNEL_TYPE_KEEPALIVE, "dev1") != nullptr);
    }

    // Against a service that answers with every subscription the client
    // holds, the client takes as many as that answer can carry in its
    // buffer and its table, refuses the next without sending it, and an
    // Unsubscribe makes room.
    void subscriptionsStopWhereTheirListFits()
    {
        NewClient("DanteClient", m_peer.Port());
        QVERIFY(ConnectAndWait());
        QCOMPARE(m_peer.Command("subscriptions all"), std::string("ok"));
        const unsigned limit = conmon_client_get_subscription_limit(m_client);
        QCOMPARE(limit, 96u);
        // An answer takes 16 bytes plus 72 per subscription: 96 make 6928 bytes and fit, 97 would
        // make 7000 and do not.
        QVERIFY(16 + 72 * limit <= CONMON_CLIENT_BUFFER_SIZE && 16 + 72 * (limit + 1) > CONMON_CLIENT_BUFFER_SIZE);
        // The loop uses n0 to n95, so name(limit), n96, is the first one too many.
        auto name = [](unsigned i) { return "n" + std::to_string(i); };
        for (unsigned i = 0; i < limit; ++i) {
            QCOMPARE(conmon_client_subscribe(m_client, &Done, nullptr, CONMON_CHANNEL_TYPE_KEEPALIVE,
                                             name(i).c_str()),
                     AUD_SUCCESS);
            // After subscription i there are i + 1 subscribe results plus the connect's. Waiting
            // each time keeps one request open at once, so the ten slots are no limit here.
            QVERIFY(Pump([&] { return m_results.results.size() == int(i) + 2; }));
            QCOMPARE(m_results.results.last(), AUD_SUCCESS);
        }
        // Awaited before the mark, so this full list is not among those counted at the end.
        QVERIFY(m_peer.WaitFor("tx Response op=Subscribe .*held=96 records=96 size=6928 ", 1, 2000));
        m_peer.MarkLog();
        QCOMPARE(conmon_client_subscribe(m_client, &Done, nullptr, CONMON_CHANNEL_TYPE_KEEPALIVE,
                                         name(limit).c_str()),
                 aud_error(AUD_ERR_NOBUFS));
        // One held already may be asked again.
        QCOMPARE(conmon_client_subscribe(m_client, &Done, nullptr, CONMON_CHANNEL_TYPE_KEEPALIVE, "n5"), AUD_SUCCESS);
        // 98 results: the connect, 96 subscriptions and the repeated n5. The refused n96 added
        // none.
        QVERIFY(Pump([&] { return m_results.results.size() == int(limit) + 2; }));
        QCOMPARE(m_results.results.last(), AUD_SUCCESS);

        QCOMPARE(conmon_client_unsubscribe(m_client, &Done, nullptr, CONMON_CHANNEL_TYPE_KEEPALIVE, "n7"), AUD_SUCCESS);
        // The record is gone when the call returns, before the peer's answer has been read.
        QVERIFY(conmon_client_get_subscription(m_client, CONMON_CHANNEL_TYPE_KEEPALIVE, "n7") == nullptr);
        QVERIFY(Pump([&] { return m_results.results.size() == int(limit) + 3; }));
        QCOMPARE(m_results.results.last(), AUD_SUCCESS);
        QCOMPARE(conmon_client_subscribe(m_client, &Done, nullptr, CONMON_CHANNEL_TYPE_KEEPALIVE,
                                         name(limit).c_str()),
                 AUD_SUCCESS);
        QVERIFY(Pump([&] { return m_results.results.size() == int(limit) + 4; }));
        QCOMPARE(m_results.results.last(), AUD_SUCCESS);
        // One Subscribe for n96 proves that the refused attempt was not sent. The closing $ in
        // these patterns also keeps n7 from matching n70.
        QCOMPARE(m_peer.Count("^rx Subscribe .*name=n96$"), 1);
        QCOMPARE(m_peer.Count("^rx Unsubscribe .*type=6 .*name=n7$"), 1);
        // The list was full twice since the mark: after n5 was repeated and after n96 took the
        // place of n7.
        QCOMPARE(m_peer.Count("held=96 records=96 size=6928 "), 2);
    }

    void notConnected()
    {
        NewClient("VRD_DanteListener", m_peer.Port());
        QCOMPARE(conmon_client_register_monitoring_messages(m_client, &Done, nullptr, 2, 0, &Handler),
                 aud_error(AUD_ERR_NOTCONN));
        // Type 1 is metering, which this client was not configured to serve. That error comes
        // first, although the client is not connected either.
        QCOMPARE(conmon_client_register_monitoring_messages(m_client, &Done, nullptr, 1, 0, &Handler),
                 aud_error(AUD_ERR_NOTINITIALISED));
        QCOMPARE(conmon_client_delete(nullptr), aud_error(AUD_ERR_INVALIDPARAMETER));
    }

private:
    // The test's peer listens on a port of its own, not 8900.
    bool MakeClient(const char *name, uint16_t port, Results *results, conmon_client **out)
    {
        // The caller owns the client put into *out; for the main client cleanup deletes it, any
        // other is deleted by its test.
        conmon_client_config *config = nullptr;
        if (conmon_client_config_new(name, &config) != AUD_SUCCESS)
            return false;
        conmon_client_config_set_server_port(config, port);
        const aud_error e = conmon_client_new_config(m_env, config, out);
        // Freed whether or not the client could be created.
        conmon_client_config_delete(config);
        if (e == AUD_SUCCESS)
            conmon_client_set_context(*out, results);
        return e == AUD_SUCCESS;
    }
    void NewClient(const char *name, uint16_t port) { QVERIFY(MakeClient(name, port, &m_results, &m_client)); }
    // True means that the connect has completed, not that it succeeded, so callers check the state
    // or the result. It has to be the first request of a test, since any earlier result would end
    // the wait at once.
    bool ConnectAndWait()
    {
        if (conmon_client_connect(m_client, &Done, nullptr) != AUD_SUCCESS)
            return false;
        return Pump([&] { return !m_results.results.isEmpty(); });
    }
    // Polls the main client (and another) until done() or the time is up.
    template <typename F>
    bool Pump(F done, conmon_client *other = nullptr, int timeoutMs = 3000)
    {
        QElapsedTimer t;
        t.start();
        // The condition is tested before the sockets are touched, so one that already holds
        // returns true without processing anything.
        while (!done()) {
            if (t.elapsed() > timeoutMs)
                return false;
            // poll ignores an entry whose descriptor is -1, so the second place can stay empty.
            pollfd p[2] = { { conmon_client_get_socket(m_client), POLLIN, 0 },
                            { other ? conmon_client_get_socket(other) : -1, POLLIN, 0 } };
            // Only the service sockets are polled. Messages on a client's own channel are picked
            // up when the 20 ms run out and the client is processed anyway.
            poll(p, 2, 20);
            if (m_client)
                conmon_client_process(m_client);
            if (other)
                conmon_client_process(other);
        }
        return true;
    }

    aud_env *m_env = nullptr;
    // One peer object serves the whole run; init starts it and cleanup stops it around each test.
    ConmonServicePeer m_peer;
    conmon_client *m_client = nullptr;
    Results m_results;
};


// Sets up a QCoreApplication without a GUI, so the tests need no display.
QTEST_GUILESS_MAIN(tst_ConmonClient)
#include "tst_ConmonClient.moc"
