// The channels a ConMon client serves itself: the metering channel on the
// loopback, duplicate suppression, and (as root, in a namespace of its own)
// the serial channel's multicast on two networks.
#include "ConmonTestBytes.h"
#include "NetnsVethPair.h"
#include "SteppedClocks.h"
#include "TestSkip.h"

#include "aud_env.h"
#include "conmon_channel.h"
#include "conmon_message.h"

#include <QtTest>

#include <arpa/inet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

struct Received
{
    conmon_channel_type type;
    uint16_t index;
    uint16_t seq;
    uint16_t size;
};

void OnMessage(void *context, conmon_channel_type type, uint16_t index, const uint8_t *message, uint16_t size)
{
    static_cast<std::vector<Received> *>(context)->push_back({type, index, conmon_message_get_seqnum(message), size});
}

// A conmon message from the device whose id ends in idLast.
Bytes Message(uint16_t seq, uint8_t idLast, int bodySize = 8)
{
    Bytes b(24 + bodySize);
    b.Be16(0, 0x0001).Be16(2, uint16_t(24 + bodySize)).Be16(4, seq).Be16(6, 1).U8(15, idLast).Text(16, "Platform");
    return b;
}

const conmon_instance_id kLocal = {{0, 0, 0, 0, 0, 0, 0, 0x11}, 1};

class UdpSender
{
public:
    UdpSender() : m_fd(socket(AF_INET, SOCK_DGRAM, 0)) {}
    ~UdpSender() { close(m_fd); }
    bool Via(const char *interfaceAddress)
    {
        in_addr a = {};
        inet_pton(AF_INET, interfaceAddress, &a);
        const int one = 1;
        return setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_IF, &a, sizeof a) == 0
               && setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_LOOP, &one, sizeof one) == 0;
    }
    void Send(const Bytes &b, const char *address, uint16_t port)
    {
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        inet_pton(AF_INET, address, &to.sin_addr);
        QVERIFY(sendto(m_fd, b.Data(), size_t(b.Size()), 0, reinterpret_cast<sockaddr *>(&to), sizeof to)
                == b.Size());
    }

private:
    int m_fd;
};

// Waits until the set's sockets have something, then lets it read.
void Process(conmon_channel_set *set)
{
    aud_socket_set sockets = {};
    QCOMPARE(conmon_channel_set_get_sockets(set, &sockets), 0u);
    const aud_timeval wait = {0, 200000};
    uint32_t ready = 0;
    aud_socket_set_wait(&sockets, &wait, &ready);
    QCOMPARE(conmon_channel_set_process(set, nullptr), 0u);
}

} // namespace

class tst_ConmonChannels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(aud_env_setup(&m_env), 0u); }
    void cleanupTestCase() { aud_env_release(m_env); }
    void defaultMaskHasNoChannels();
    void meteringChannelOnTheLoopback();
    void duplicatesWithinTheWindow();
    void duplicateWindowIgnoresWallClockSteps_data();
    void duplicateWindowIgnoresWallClockSteps();
    void serialChannelOnTwoNetworks();

private:
    aud_env *m_env = nullptr;
};

void tst_ConmonChannels::defaultMaskHasNoChannels()
{
    conmon_channel_config config = {};
    config.channel_type_mask = 0x15D;
    conmon_channel_set *set = nullptr;
    QCOMPARE(conmon_channel_set_new(m_env, &config, OnMessage, nullptr, &set), 0u);
    QVERIFY(conmon_channel_set_is_empty(set));
    aud_socket_set sockets = {};
    QCOMPARE(conmon_channel_set_get_sockets(set, &sockets), 0u);
    QCOMPARE(sockets.num_added, 0u);
    QCOMPARE(conmon_channel_set_process(set, nullptr), 0u);
    QCOMPARE(conmon_channel_set_init_tx_sockets(set), 0u);
    QCOMPARE(conmon_channel_set_get_tx_socket(set, 0), AUD_SOCKET_INVALID);
    conmon_channel_set_delete(set);

    // A vendor-broadcast group that is not multicast opens nothing either.
    config.channel_type_mask = 0x80;
    config.vendor_broadcast_group = inet_addr("10.1.2.3");
    QCOMPARE(conmon_channel_set_new(m_env, &config, OnMessage, nullptr, &set), 0u);
    QVERIFY(conmon_channel_set_is_empty(set));
    conmon_channel_set_delete(set);
}

void tst_ConmonChannels::meteringChannelOnTheLoopback()
{
    std::vector<Received> got;
    conmon_channel_config config = {};
    config.channel_type_mask = 0x15D | 0x2;
    config.limits[CONMON_CHANNEL_TYPE_METERING] = 3;
    conmon_channel_set *set = nullptr;
    QCOMPARE(conmon_channel_set_new(m_env, &config, OnMessage, &got, &set), 0u);
    QVERIFY(!conmon_channel_set_is_empty(set));
    conmon_channel_set_set_local_identity(set, &kLocal);
    const uint16_t port = conmon_channel_set_get_port(set, CONMON_CHANNEL_TYPE_METERING);
    QVERIFY(port != 0);

    UdpSender sender;
    sender.Send(Message(1, 0x11), "127.0.0.1", port);   // from the PC's own device
    sender.Send(Message(1, 0x22), "127.0.0.1", port);   // another device, same sequence
    sender.Send(Message(1, 0x22), "127.0.0.1", port);   // the same message again
    Process(set);
    QCOMPARE(int(got.size()), 2);
    QCOMPARE(int(got[0].index), 0);
    QCOMPARE(int(got[1].index), 1);
    QCOMPARE(int(got[1].type), 1);
    QCOMPARE(int(got[1].size), 32);

    // What is no whole conmon message is dropped: too short, a length word
    // unequal to the datagram, longer than any conmon message.
    got.clear();
    sender.Send(Message(2, 0x22).Resize(23), "127.0.0.1", port);
    sender.Send(Message(3, 0x22).Be16(2, 40), "127.0.0.1", port);
    sender.Send(Message(4, 0x22).Be16(2, 20), "127.0.0.1", port);
    Process(set);
    QCOMPARE(int(got.size()), 0);
    sender.Send(Message(5, 0x22, 1600).Be16(2, 1624), "127.0.0.1", port);
    sender.Send(Message(6, 0x22), "127.0.0.1", port);
    Process(set);
    QCOMPARE(int(got.size()), 1);
    QCOMPARE(int(got[0].seq), 6);

    // At most the limit per pass; the rest waits for the next one.
    got.clear();
    for (uint16_t seq = 10; seq < 15; ++seq)
        sender.Send(Message(seq, 0x22), "127.0.0.1", port);
    Process(set);
    QCOMPARE(int(got.size()), 3);
    Process(set);
    QCOMPARE(int(got.size()), 5);

    conmon_channel_set_delete(set);
}

void tst_ConmonChannels::duplicatesWithinTheWindow()
{
    conmon_duplicate_table table;
    conmon_duplicate_table_init(&table);
    const conmon_instance_id a = {{1, 2, 3, 4, 5, 6, 7, 8}, 1};
    conmon_instance_id b = a;
    b.instance = 2;
    aud_socket_address from0 = {}, from1 = {};
    aud_socket_address_from_string(&from0, AUD_AF_INET, "10.0.0.1", 8708);
    aud_socket_address_from_string(&from1, AUD_AF_INET, "10.0.1.1", 8708);
    const aud_timeval t0 = {1000, 500000}, t1 = {1002, 499999}, t2 = {1002, 500000};

    QVERIFY(!conmon_duplicate_table_check(&table, 7, &a, 0, &from0, &t0));
    QVERIFY(!conmon_duplicate_table_check(&table, 7, &b, 0, &from0, &t0));   // another source
    QVERIFY(!conmon_duplicate_table_check(&table, 8, &a, 0, &from0, &t0));   // another sequence number
    // The same message on the other network just under 2 s later: dropped,
    // the entry now knows both networks and senders.
    QVERIFY(conmon_duplicate_table_check(&table, 7, &a, 1, &from1, &t1));
    QCOMPARE(int(table.entries[0].networks), 3);
    QVERIFY(aud_socket_address_equal(&table.entries[0].senders[1], &from1));
    // 2 s after its first arrival it is new again.
    QVERIFY(!conmon_duplicate_table_check(&table, 7, &a, 1, &from1, &t2));

    // 32 entries, round robin: after 32 further messages the first is forgotten.
    conmon_duplicate_table_init(&table);
    QVERIFY(!conmon_duplicate_table_check(&table, 100, &a, 0, &from0, &t0));
    for (uint16_t seq = 0; seq < 31; ++seq)
        QVERIFY(!conmon_duplicate_table_check(&table, seq, &a, 0, &from0, &t0));
    QVERIFY(conmon_duplicate_table_check(&table, 100, &a, 0, &from0, &t0));
    QVERIFY(!conmon_duplicate_table_check(&table, 31, &a, 0, &from0, &t0));
    QVERIFY(!conmon_duplicate_table_check(&table, 100, &a, 0, &from0, &t0));
}

void tst_ConmonChannels::duplicateWindowIgnoresWallClockSteps_data()
{
    SteppedClocks::AddStepRows();
}

// Through the metering channel, with the wall clock stepped a day between
// two copies of one message: the copy a second later is still dropped, and
// the same number 2 s after the first is new again.
void tst_ConmonChannels::duplicateWindowIgnoresWallClockSteps()
{
    QFETCH(int, step);
    SteppedClocks clocks;
    std::vector<Received> got;
    conmon_channel_config config = {};
    config.channel_type_mask = 0x15D | 0x2;
    conmon_channel_set *set = nullptr;
    QCOMPARE(conmon_channel_set_new(m_env, &config, OnMessage, &got, &set), 0u);
    conmon_channel_set_set_local_identity(set, &kLocal);
    const uint16_t port = conmon_channel_set_get_port(set, CONMON_CHANNEL_TYPE_METERING);
    UdpSender sender;

    sender.Send(Message(1, 0x22), "127.0.0.1", port);
    Process(set);
    QCOMPARE(int(got.size()), 1);
    clocks.StepWall(step);
    clocks.AdvanceMs(1000);
    sender.Send(Message(1, 0x22), "127.0.0.1", port);
    Process(set);
    QCOMPARE(int(got.size()), 1);
    clocks.AdvanceMs(1000);
    sender.Send(Message(1, 0x22), "127.0.0.1", port);
    Process(set);
    QCOMPARE(int(got.size()), 2);
    conmon_channel_set_delete(set);
}

void tst_ConmonChannels::serialChannelOnTwoNetworks()
{
    if (geteuid() != 0)
        QSKIP("needs root: a network namespace of its own for the serial channel's port and group");
    NetnsVethPair pair(QStringLiteral("cmch"));
    QString error;
    QVERIFY2(pair.Create(&error), qPrintable(error));
    QVERIFY2(NetnsVethPair::RunIp({"addr", "add", "10.231.0.1/24", "dev", pair.HostInterface()}, &error),
             qPrintable(error));
    QVERIFY2(NetnsVethPair::RunIp({"link", "set", "lo", "multicast", "on"}, &error), qPrintable(error));
    const uint32_t vethIndex = if_nametoindex(pair.HostInterface().toLocal8Bit().constData());
    const uint32_t loIndex = if_nametoindex("lo");
    QVERIFY(vethIndex && loIndex);

    std::vector<Received> got;
    conmon_channel_config config = {};
    config.channel_type_mask = 0x15D | (1u << 5);
    conmon_channel_set *set = nullptr;
    QCOMPARE(conmon_channel_set_new(m_env, &config, OnMessage, &got, &set), 0u);
    QCOMPARE(int(conmon_channel_set_get_port(set, CONMON_CHANNEL_TYPE_SERIAL)), 8705);

    conmon_networks networks = {};
    networks.count = 2;
    networks.networks[0].interface_index = vethIndex;
    networks.networks[1].interface_index = loIndex;
    // Carrier on the host end may take a moment after the pair comes up.
    aud_interface veth = {};
    for (int i = 0; i < 100 && !(aud_interface_get_by_index(&veth, vethIndex) == 0 && veth.up); ++i)
        QThread::msleep(20);
    QVERIFY(veth.up);
    QCOMPARE(conmon_channel_set_update_networks(set, &networks), 0u);

    // The same message on both networks reaches the handler once.
    UdpSender onVeth, onLo, unicast;
    QVERIFY(onVeth.Via("10.231.0.1"));
    QVERIFY(onLo.Via("127.0.0.1"));
    onVeth.Send(Message(1, 0x22), "224.0.0.232", 8705);
    Process(set);
    onLo.Send(Message(1, 0x22), "224.0.0.232", 8705);
    Process(set);
    onLo.Send(Message(2, 0x22), "224.0.0.232", 8705);
    Process(set);
    QCOMPARE(int(got.size()), 2);
    QCOMPARE(int(got[0].seq), 1);
    QCOMPARE(int(got[1].seq), 2);
    QCOMPARE(int(got[1].type), 5);

    // A multicast channel takes no unicast.
    unicast.Send(Message(3, 0x22), "127.0.0.1", 8705);
    Process(set);
    QCOMPARE(int(got.size()), 2);

    // Transmit sockets for both networks, each on its interface.
    QCOMPARE(conmon_channel_set_init_tx_sockets(set), 0u);
    QVERIFY(conmon_channel_set_get_tx_socket(set, 0) != AUD_SOCKET_INVALID);
    QVERIFY(conmon_channel_set_get_tx_socket(set, 1) != AUD_SOCKET_INVALID);

    // One network left: messages that arrive on the other are not ours.
    networks.count = 1;
    QCOMPARE(conmon_channel_set_update_networks(set, &networks), 0u);
    onLo.Send(Message(4, 0x22), "224.0.0.232", 8705);
    onVeth.Send(Message(5, 0x22), "224.0.0.232", 8705);
    Process(set);
    QCOMPARE(int(got.size()), 3);
    QCOMPARE(int(got[2].seq), 5);

    conmon_channel_set_delete(set);
}

QTEST_APPLESS_MAIN(tst_ConmonChannels)
#include "tst_ConmonChannels.moc"
