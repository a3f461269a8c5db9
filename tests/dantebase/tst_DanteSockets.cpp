/*
 * Runs the aud_socket calls, the receive-info path and the socket set against real UDP sockets on
 * loopback, so the expected results depend on the kernel as well as on the library. The usual path
 * is that Bound() opens sockets on free ports, one sends to the address another reported, and the
 * receive or wait call is checked for its result code, length and output fields. Result code 0 is
 * success, and 3 is what these tests expect for a bad argument. The environment is set up before
 * the first test and released after the last.
 */
#include "aud_env.h"
#include "aud_interface.h"
#include "aud_socket.h"
#include "aud_socket_set.h"

#include <QtTest>

#include <arpa/inet.h>
#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The result stays in network byte order, as inet_pton stores it, so it compares directly with
// inet.addr. Callers pass valid dotted quads.
uint32_t Ipv4(const char *text)
{
    in_addr a;
    inet_pton(AF_INET, text, &a);
    return a.s_addr;
}

// The port is given in host byte order.
aud_socket_address Address(const char *text, uint16_t port)
{
    aud_socket_address a;
    aud_socket_address_from_string(&a, AUD_AF_INET, text, port);
    return a;
}

// A UDP socket bound to an address, with its bound address.
aud_socket Bound(const char *text, aud_socket_address *local)
{
    // Must start as AUD_SOCKET_INVALID, because aud_socket_open_udp refuses a variable that
    // already holds an open socket.
    aud_socket s = AUD_SOCKET_INVALID;
    if (aud_socket_open_udp(&s, AUD_AF_INET) != AUD_SUCCESS)
        return AUD_SOCKET_INVALID;
    // Port 0 lets the kernel pick a free port, so tests do not collide with each other or with
    // other programs. The chosen port is then read back into local.
    const aud_socket_address a = Address(text, 0);
    if (aud_socket_bind(s, &a) != AUD_SUCCESS || aud_socket_get_local_address(s, local) != AUD_SUCCESS)
        aud_socket_close(&s);
    // After a failed bind or address query the close has reset s to AUD_SOCKET_INVALID, so callers
    // have one failure value to test for.
    return s;
}

} // namespace

// Qt Test runs the private slots in declaration order. A failed QCOMPARE or QVERIFY returns from
// its slot at once, so later steps may rely on earlier ones having held.
class tst_DanteSockets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void openAndOptionRules();
    void packetInformationOnLoopback();
    void receiveWithoutPacketInformation();
    void receiveEdges();
    void connectedSocketLearnsRefusal();
    void joinNeedsMulticastGroup();
    void socketSetRules();
    void socketSetWaitKeepsReady();
    void descriptorAbove1024();

private:
    // Set by initTestCase and handed back by cleanupTestCase; no test slot reads it.
    aud_env *m_env = nullptr;
};

// If this check fails, Qt Test runs none of the test slots.
void tst_DanteSockets::initTestCase()
{
    QCOMPARE(uint(aud_env_setup(&m_env)), 0u);
}

void tst_DanteSockets::cleanupTestCase()
{
    aud_env_release(m_env);
}

void tst_DanteSockets::openAndOptionRules()
{
    aud_socket s = AUD_SOCKET_INVALID;
    // A family that is known but not offered gives a different code from AUD_AF_UNSPEC, which
    // counts as a bad argument.
    QCOMPARE(uint(aud_socket_open_udp(&s, 10)), uint(AUD_ERR_NOTSUPPORTED));
    QCOMPARE(uint(aud_socket_open_udp(&s, AUD_AF_UNSPEC)), 3u);
    QCOMPARE(uint(aud_socket_open_udp(nullptr, AUD_AF_INET)), 3u);
    QCOMPARE(uint(aud_socket_open_udp(&s, AUD_AF_INET)), 0u);
    QVERIFY(aud_socket_is_valid(s));
    // A copy, so s still has the handle to compare with if the refused open were to write to its
    // argument.
    aud_socket open = s;
    QCOMPARE(uint(aud_socket_open_udp(&open, AUD_AF_INET)), 3u); // must be closed on entry
    QCOMPARE(open, s);

    // Starts at a value that neither option state has, so the first read-back must really have
    // been written by getsockopt.
    int value = -1;
    socklen_t len = sizeof value;
    QCOMPARE(uint(aud_socket_set_reuse_address(s, 1)), 0u);
    getsockopt(s, SOL_SOCKET, SO_REUSEADDR, &value, &len);
    QCOMPARE(value, 1);
    // The option was 1 just before, so reading 0 shows that the value 2 actively clears it and
    // does not merely leave it alone.
    QCOMPARE(uint(aud_socket_set_reuse_address(s, 2)), 0u); // only exactly 1 switches it on
    getsockopt(s, SOL_SOCKET, SO_REUSEADDR, &value, &len);
    QCOMPARE(value, 0);
    QCOMPARE(uint(aud_socket_set_reuse_port(s, 1)), uint(AUD_ERR_NOTSUPPORTED));
    QCOMPARE(uint(aud_socket_set_multicast_loop(s, false)), 0u);
    // Linux has this option on by default and the test does not set it, so a 0 means one of the
    // library calls above switched it off.
    getsockopt(s, IPPROTO_IP, IP_MULTICAST_ALL, &value, &len);
    QCOMPARE(value, 0); // only groups joined on this socket arrive

    QCOMPARE(uint(aud_socket_close(&s)), 0u);
    QCOMPARE(s, AUD_SOCKET_INVALID);
    // The first close has set s to AUD_SOCKET_INVALID, and closing that value again reports
    // success. A null pointer is still an error.
    QCOMPARE(uint(aud_socket_close(&s)), 0u);
    QCOMPARE(uint(aud_socket_close(nullptr)), 3u);
    QVERIFY(!aud_socket_is_valid(s));
    char buf[4];
    size_t n = sizeof buf;
    QCOMPARE(uint(aud_socket_recv(s, buf, &n)), uint(AUD_ERR_NOTSOCK));
}

void tst_DanteSockets::packetInformationOnLoopback()
{
    aud_interface lo;
    QCOMPARE(uint(aud_interface_get_loopback(&lo)), 0u);

    aud_socket_address rxLocal, txLocal;
    aud_socket rx = Bound("0.0.0.0", &rxLocal);
    aud_socket tx = Bound("127.0.0.1", &txLocal);
    QVERIFY(rx >= 0 && tx >= 0);
    // Without this the TO and INTERFACE bits would come back clear, as
    // receiveWithoutPacketInformation shows.
    QCOMPARE(uint(aud_socket_set_pktinfo(rx, true)), 0u);
    // Another address of the loopback net than the one the socket is bound
    // to (any): the destination must come from the packet, not the binding.
    const uint16_t port = aud_socket_address_get_port(&rxLocal);
    const aud_socket_address to = Address("127.0.0.5", port);
    QCOMPARE(uint(aud_socket_sendto(tx, "ping", 4, &to)), 0u);

    char buf[64];
    size_t len = sizeof buf;
    aud_socket_recv_info info;
    std::memset(&info, 0, sizeof info);
    // The flags work both ways: on entry they name the fields wanted, on return the fields that
    // were filled.
    info.flags = AUD_RECV_INFO_FROM | AUD_RECV_INFO_TO | AUD_RECV_INFO_INTERFACE;
    QCOMPARE(uint(aud_socket_recv_pktinfo(rx, buf, &len, &info)), 0u);
    QCOMPARE(QByteArray(buf, int(len)), QByteArray("ping"));
    QCOMPARE(info.flags, AUD_RECV_INFO_FROM | AUD_RECV_INFO_TO | AUD_RECV_INFO_INTERFACE);
    QVERIFY(aud_socket_address_equal(&info.from, &txLocal));
    QCOMPARE(info.from_len, 16u);
    QCOMPARE(info.to.inet.addr, Ipv4("127.0.0.5"));
    // The kernel's packet record carries an address and an interface but no port, so the port has
    // to be filled in from elsewhere.
    QCOMPARE(aud_socket_address_get_port(&info.to), port);
    QCOMPARE(info.interface_index, lo.index);

    // Only what is asked for is filled.
    QCOMPARE(uint(aud_socket_sendto(tx, "pong", 4, &to)), 0u);
    // The first receive left len at 4, the bytes received, so the full capacity has to be set
    // again.
    len = sizeof buf;
    // info.from still holds the sender of the first datagram; without clearing it, the check that
    // it stays unset would fail.
    std::memset(&info, 0, sizeof info);
    info.flags = AUD_RECV_INFO_INTERFACE;
    QCOMPARE(uint(aud_socket_recv_pktinfo(rx, buf, &len, &info)), 0u);
    QCOMPARE(info.flags, AUD_RECV_INFO_INTERFACE);
    QVERIFY(!aud_socket_address_is_set(&info.from));
    QCOMPARE(uint(aud_socket_recv_pktinfo(rx, buf, &len, nullptr)), 3u);
    aud_socket_close(&rx);
    aud_socket_close(&tx);
}

// Makes the same request as the test before, but without aud_socket_set_pktinfo. The call still
// succeeds: what could not be supplied shows in the cleared flags and not in the result code. The
// sender's address needs no socket option.
void tst_DanteSockets::receiveWithoutPacketInformation()
{
    aud_socket_address rxLocal, txLocal;
    aud_socket rx = Bound("127.0.0.1", &rxLocal);
    aud_socket tx = Bound("127.0.0.1", &txLocal);
    QVERIFY(rx >= 0 && tx >= 0);
    QCOMPARE(uint(aud_socket_sendto(tx, "x", 1, &rxLocal)), 0u);
    char buf[8];
    size_t len = sizeof buf;
    aud_socket_recv_info info;
    std::memset(&info, 0, sizeof info);
    info.flags = AUD_RECV_INFO_FROM | AUD_RECV_INFO_TO | AUD_RECV_INFO_INTERFACE;
    QCOMPARE(uint(aud_socket_recv_pktinfo(rx, buf, &len, &info)), 0u);
    // Asked for, but the socket never asked for the record: bits 1 and 3 clear.
    QCOMPARE(info.flags, AUD_RECV_INFO_FROM);
    QVERIFY(aud_socket_address_equal(&info.from, &txLocal));
    aud_socket_close(&rx);
    aud_socket_close(&tx);
}

void tst_DanteSockets::receiveEdges()
{
    aud_socket_address rxLocal, txLocal;
    aud_socket rx = Bound("127.0.0.1", &rxLocal);
    aud_socket tx = Bound("127.0.0.1", &txLocal);
    QVERIFY(rx >= 0 && tx >= 0);
    // With an empty queue a blocking receive would hang the test.
    QCOMPARE(uint(aud_socket_set_blocking(rx, false)), 0u);
    char buf[16];
    size_t len = sizeof buf;
    QCOMPARE(uint(aud_socket_recv(rx, buf, &len)), uint(AUD_ERR_TIMEDOUT)); // would block

    const QByteArray big(100, 'b');
    QCOMPARE(uint(aud_socket_sendto(tx, big.constData(), size_t(big.size()), &rxLocal)), 0u);
    len = sizeof buf;
    QCOMPARE(uint(aud_socket_peek(rx, buf, &len)), uint(AUD_ERR_MSGSIZE));
    // The length is what was stored, 16, and not the datagram's 100 bytes.
    QCOMPARE(len, sizeof buf);
    // Still queued after the peek; a long datagram is cut to the buffer.
    aud_socket_address from;
    // Smaller than the 16 of the peek, so a returned 10 can only come from this call's own limit.
    len = 10;
    QCOMPARE(uint(aud_socket_recvfrom(rx, buf, &len, &from)), uint(AUD_ERR_MSGSIZE));
    QCOMPARE(len, size_t(10));
    QCOMPARE(QByteArray(buf, 10), big.left(10));
    QVERIFY(aud_socket_address_equal(&from, &txLocal));
    len = sizeof buf;
    // Receiving a datagram in part discards the rest, so the other 90 bytes do not turn up as a
    // second message.
    QCOMPARE(uint(aud_socket_recv(rx, buf, &len)), uint(AUD_ERR_TIMEDOUT)); // it was taken
    aud_socket_close(&rx);
    aud_socket_close(&tx);
}

// A datagram to a closed loopback port is answered with an ICMP error, which Linux reports to a
// connected UDP socket on a later call. The send therefore succeeds and the receive brings the
// refusal.
void tst_DanteSockets::connectedSocketLearnsRefusal()
{
    aud_socket_address gone;
    aud_socket closed = Bound("127.0.0.1", &gone);
    QVERIFY(closed >= 0);
    aud_socket_close(&closed); // nobody listens on that port now

    aud_socket s = AUD_SOCKET_INVALID;
    QCOMPARE(uint(aud_socket_open_connected(&s, &gone)), 0u);
    QCOMPARE(uint(aud_socket_send(s, "hello", 5)), 0u);
    // Should the error not arrive, the receive below returns instead of blocking for good.
    aud_socket_set_blocking(s, false);
    aud_socket_set set;
    aud_socket_set_clear(&set);
    aud_socket_set_add(&set, s);
    // An upper limit, not a delay: the wait ends as soon as the error is pending.
    const aud_timeval second = {1, 0};
    uint32_t ready = 0;
    QCOMPARE(uint(aud_socket_set_wait(&set, &second, &ready)), 0u);
    QCOMPARE(ready, 1u); // the pending error counts as ready
    char buf[8];
    size_t len = sizeof buf;
    QCOMPARE(uint(aud_socket_recv(s, buf, &len)), uint(AUD_ERR_CONNREFUSED));
    aud_socket_close(&s);

    // A failed connect leaves the socket closed.
    aud_socket_address unset;
    // An all-zero address has no family, so there is nothing to open a socket for.
    std::memset(&unset, 0, sizeof unset);
    QCOMPARE(uint(aud_socket_open_connected(&s, &unset)), uint(AUD_ERR_AFNOSUPPORT));
    QCOMPARE(s, AUD_SOCKET_INVALID);
}

// The first part passes an invalid socket together with a bad group. Result 3, and not
// AUD_ERR_NOTSOCK, shows that the group is checked first. The second part follows one membership
// through join, repeated join, leave and repeated leave.
void tst_DanteSockets::joinNeedsMulticastGroup()
{
    const aud_socket_address unicast = Address("10.1.2.3", 0);
    // No socket at all: the group is refused before any system call.
    QCOMPARE(uint(aud_socket_join(AUD_SOCKET_INVALID, &unicast, nullptr)), 3u);
    QCOMPARE(uint(aud_socket_leave(AUD_SOCKET_INVALID, &unicast, nullptr)), 3u);
    QCOMPARE(uint(aud_socket_join(AUD_SOCKET_INVALID, nullptr, nullptr)), 3u);
    aud_socket_address local;
    aud_socket s = Bound("0.0.0.0", &local);
    // The last address of the multicast range, so the range check must include its upper end.
    const aud_socket_address group = Address("239.255.255.255", 0);
    aud_interface lo;
    QCOMPARE(uint(aud_interface_get_loopback(&lo)), 0u);
    QCOMPARE(uint(aud_socket_join(s, &group, &lo)), 0u);
    // The kernel keeps membership per socket, group and interface, so the leave has to name the
    // same group and interface as the join.
    QCOMPARE(uint(aud_socket_join(s, &group, &lo)), uint(AUD_ERR_ADDRINUSE)); // joined already
    QCOMPARE(uint(aud_socket_leave(s, &group, &lo)), 0u);
    QCOMPARE(uint(aud_socket_leave(s, &group, &lo)), uint(AUD_ERR_ADDRNOTAVAIL));
    aud_socket_close(&s);
}

// Adding, removing and looking up work on plain descriptor numbers, so the numbers used here need
// not be open. The only wait on a set is made when it is empty.
void tst_DanteSockets::socketSetRules()
{
    static aud_socket_set set;
    // An all-zero set is a valid empty one, so this serves in place of aud_socket_set_clear.
    std::memset(&set, 0, sizeof set);
    QCOMPARE(uint(aud_socket_set_add(&set, 5)), 0u);
    QCOMPARE(uint(aud_socket_set_add(&set, 5)), 0u);
    QCOMPARE(set.count, 1u);
    // A duplicate add succeeds but raises neither counter.
    QCOMPARE(set.num_added, 1u);
    QCOMPARE(uint(aud_socket_set_add(&set, AUD_SOCKET_INVALID)), 3u);
    QCOMPARE(uint(aud_socket_set_add(nullptr, 5)), 3u);
    // With 5 already held, the numbers from 6 to 4 + AUD_SOCKET_SET_MAX fill the set exactly.
    for (int fd = 6; fd < 5 + AUD_SOCKET_SET_MAX; ++fd)
        QCOMPARE(uint(aud_socket_set_add(&set, fd)), 0u);
    QCOMPARE(set.count, uint(AUD_SOCKET_SET_MAX));
    // Full: counted, not held.
    QCOMPARE(uint(aud_socket_set_add(&set, 5000)), uint(AUD_ERR_RANGE));
    // num_added running ahead of count lets a caller notice the overflow later, even without
    // looking at each add result.
    QCOMPARE(set.num_added, uint(AUD_SOCKET_SET_MAX) + 1);
    QCOMPARE(set.count, uint(AUD_SOCKET_SET_MAX));
    QVERIFY(!aud_socket_set_contains(&set, 5000));
    // Taken from among the other entries: its neighbour 8 must still be found afterwards.
    aud_socket_set_remove(&set, 7);
    QVERIFY(!aud_socket_set_contains(&set, 7));
    QVERIFY(aud_socket_set_contains(&set, 8));
    QCOMPARE(set.count, uint(AUD_SOCKET_SET_MAX) - 1);
    aud_socket_set_clear(&set);
    QCOMPARE(set.count, 0u);
    QVERIFY(!aud_socket_set_contains(&set, 5));

    const aud_timeval now = {0, 0};
    // Starts at 99, so the 0 checked below must have been written by the wait.
    uint32_t ready = 99;
    QCOMPARE(uint(aud_socket_set_wait(&set, &now, &ready)), 0u);
    QCOMPARE(ready, 0u);
    QCOMPARE(uint(aud_socket_set_wait(nullptr, &now, &ready)), 3u);
}

// The wait rewrites the set it is given: sockets that are not ready are dropped, as with select.
void tst_DanteSockets::socketSetWaitKeepsReady()
{
    aud_socket_address aLocal, bLocal, txLocal;
    aud_socket a = Bound("127.0.0.1", &aLocal);
    aud_socket b = Bound("127.0.0.1", &bLocal);
    aud_socket tx = Bound("127.0.0.1", &txLocal);
    aud_socket_set set;
    aud_socket_set_clear(&set);
    aud_socket_set_add(&set, a);
    aud_socket_set_add(&set, b);
    const aud_timeval tenth = {0, 100000};
    uint32_t ready = 99;
    QCOMPARE(uint(aud_socket_set_wait(&set, &tenth, &ready)), 0u); // nothing arrives
    QCOMPARE(ready, 0u);
    QCOMPARE(set.count, 0u);

    // The timeout emptied the set, so both sockets have to be added again before the next wait.
    aud_socket_set_add(&set, a);
    aud_socket_set_add(&set, b);
    QCOMPARE(uint(aud_socket_sendto(tx, "b", 1, &bLocal)), 0u);
    // The datagram is sent before the wait starts, so the test does not depend on how long a null
    // timeout lets it run.
    QCOMPARE(uint(aud_socket_set_wait(&set, nullptr, &ready)), 0u);
    QCOMPARE(ready, 1u);
    QVERIFY(aud_socket_set_contains(&set, b));
    QVERIFY(!aud_socket_set_contains(&set, a));
    aud_socket_close(&a);
    aud_socket_close(&b);
    aud_socket_close(&tx);
}

// A select() fd_set holds descriptors below 1024 only. This test puts one descriptor above that
// bound and one low one into the same set and expects both to be handled.
void tst_DanteSockets::descriptorAbove1024()
{
    rlimit limit;
    getrlimit(RLIMIT_NOFILE, &limit);
    // Leaves room for descriptor 2000, which must be below the soft limit. Only the soft limit is
    // raised, which needs no privilege up to the hard limit. The change lasts for the rest of the
    // process, and this is the last test slot.
    const rlim_t wanted = 2100;
    if (limit.rlim_cur < wanted) {
        if (limit.rlim_max < wanted)
            QSKIP("the hard limit of open files is below 2100");
        limit.rlim_cur = wanted;
        QCOMPARE(setrlimit(RLIMIT_NOFILE, &limit), 0);
    }
    aud_socket_address rxLocal, txLocal;
    aud_socket low = Bound("127.0.0.1", &rxLocal);
    aud_socket tx = Bound("127.0.0.1", &txLocal);
    // Gives the socket the number 2000 without opening two thousand files first.
    aud_socket high = dup2(low, 2000);
    QCOMPARE(high, 2000);
    aud_socket_close(&low);
    // high alone now refers to the first socket, and low becomes a different one. rxLocal is
    // overwritten here, which is why the destination is read from high below.
    low = Bound("127.0.0.1", &rxLocal);
    aud_socket_address highLocal;
    QCOMPARE(uint(aud_socket_get_local_address(high, &highLocal)), 0u);

    aud_socket_set set;
    aud_socket_set_clear(&set);
    QCOMPARE(uint(aud_socket_set_add(&set, low)), 0u);
    QCOMPARE(uint(aud_socket_set_add(&set, high)), 0u);
    QCOMPARE(uint(aud_socket_sendto(tx, "far", 3, &highLocal)), 0u);
    const aud_timeval second = {1, 0};
    uint32_t ready = 0;
    QCOMPARE(uint(aud_socket_set_wait(&set, &second, &ready)), 0u);
    QCOMPARE(ready, 1u);
    QVERIFY(aud_socket_set_contains(&set, high));
    QVERIFY(!aud_socket_set_contains(&set, low));
    char buf[8];
    size_t len = sizeof buf;
    QCOMPARE(uint(aud_socket_recv(high, buf, &len)), 0u);
    QCOMPARE(QByteArray(buf, int(len)), QByteArray("far"));
    aud_socket_close(&high);
    aud_socket_close(&low);
    aud_socket_close(&tx);
}

// The guiless main needs no display. The moc output is included because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_DanteSockets)
#include "tst_DanteSockets.moc"
