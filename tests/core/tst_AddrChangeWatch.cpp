// The PC's address display follows the address table: the watcher asks the
// window once per address added or removed, and stopping it ends its wait at
// once. Runs in a network namespace of its own, on a veth end there.
#include "AddressChangeWatch.h"
#include "CNotifyAddrChangeThread.h"
#include "FakeMainWindow.h"
#include "NetnsVethPair.h"
#include "TestSkip.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include <dirent.h>
#include <poll.h>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

class tst_AddrChangeWatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void oneRefreshPerAddressChange();
    void stopEndsTheWaitAtOnce();
    void overrunCountsAsChange();

private:
    bool Ip(const QStringList &arguments)
    {
        QString error;
        const bool ok = NetnsVethPair::RunIp(arguments, &error);
        if (!ok)
            qWarning("ip %s: %s", qPrintable(arguments.join(' ')), qPrintable(error));
        return ok;
    }

    NetnsVethPair m_pair{QStringLiteral("adcw")};
};

void tst_AddrChangeWatch::initTestCase()
{
    RequireRootOrSkip();
    QString error;
    QVERIFY2(m_pair.Create(&error), qPrintable(error));
}

void tst_AddrChangeWatch::cleanupTestCase()
{
    m_pair.Remove();
}

void tst_AddrChangeWatch::oneRefreshPerAddressChange()
{
    FakeMainWindow window;
    std::atomic<int> refreshes{0};
    connect(&window, &FakeMainWindow::NotifyIpAddrTebleUpdate, this, [&refreshes] { ++refreshes; },
            Qt::DirectConnection);
    CNotifyAddrChangeThread watcher;
    watcher.start();
    // A change made before the socket is bound would go unseen: wait for it,
    // and make sure nothing came yet.
    QTRY_VERIFY_WITH_TIMEOUT(watcher.IsWatching(), 10000);
    QCOMPARE(refreshes.load(), 0);

    const QString host = m_pair.HostInterface();
    QVERIFY(Ip({QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("10.231.7.1/24"), QStringLiteral("dev"), host}));
    QTRY_COMPARE(refreshes.load(), 1);
    QVERIFY(Ip({QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("10.231.8.1/24"), QStringLiteral("dev"), host}));
    QTRY_COMPARE(refreshes.load(), 2);
    QVERIFY(Ip({QStringLiteral("addr"), QStringLiteral("del"), QStringLiteral("10.231.7.1/24"), QStringLiteral("dev"), host}));
    QTRY_COMPARE(refreshes.load(), 3);
    // A change of something other than an IPv4 address is none.
    QVERIFY(Ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("dev"), host, QStringLiteral("mtu"), QStringLiteral("1400")}));
    QTest::qWait(300);
    QCOMPARE(refreshes.load(), 3);
}

void tst_AddrChangeWatch::stopEndsTheWaitAtOnce()
{
    FakeMainWindow window;
    CNotifyAddrChangeThread watcher;
    watcher.start();
    QTest::qWait(200);
    QVERIFY(watcher.isRunning());
    watcher.RequestStop();
    // Far below any address change, which never comes here.
    QVERIFY(watcher.wait(2000));

    // A stop before the thread even waits ends it as well.
    CNotifyAddrChangeThread early;
    early.RequestStop();
    early.start();
    QVERIFY(early.wait(2000));
}

// The route netlink sockets this process has open: the watch's own is the one
// that appears when it opens.
static QList<int> RouteNetlinkSockets()
{
    QList<int> found;
    DIR *fds = opendir("/proc/self/fd");
    if (!fds)
        return found;
    while (dirent *entry = readdir(fds)) {
        bool ok = false;
        const int fd = QByteArray(entry->d_name).toInt(&ok);
        if (!ok || fd == dirfd(fds))
            continue;
        int domain = 0, protocol = 0;
        socklen_t length = sizeof domain;
        if (getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &length) != 0 || domain != AF_NETLINK)
            continue;
        length = sizeof protocol;
        if (getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &length) == 0 && protocol == NETLINK_ROUTE)
            found.append(fd);
    }
    closedir(fds);
    return found;
}

// The notices the system dropped for the route netlink socket bound to
// `portId` (the "Drops" column of /proc/net/netlink), or -1.
static int NetlinkDrops(uint32_t portId)
{
    QFile table(QStringLiteral("/proc/net/netlink"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    table.readLine();   // the header
    while (!table.atEnd()) {
        // sk Eth Pid Groups Rmem Wmem Dump Locks Drops Inode
        const QList<QByteArray> f = table.readLine().simplified().split(' ');
        if (f.size() >= 10 && f.at(1) == "0" && f.at(2).toUInt() == portId)
            return f.at(8).toInt();
    }
    return -1;
}

// A notice the system had no room for is a change all the same, and the watch
// goes on after it. The watch's socket gets the smallest receive buffer, filled
// with messages of our own that are no address change (sent to it directly,
// which marks no overrun), so that the one address change made then is
// dropped and the overrun is all there is to tell of it.
void tst_AddrChangeWatch::overrunCountsAsChange()
{
    const QList<int> before = RouteNetlinkSockets();
    AddressChangeWatch watch;
    QVERIFY(watch.Open());
    QList<int> opened = RouteNetlinkSockets();
    for (int fd : before)
        opened.removeAll(fd);
    QCOMPARE(opened.size(), 1);
    const int socketFd = opened.first();
    const int tiny = 1;   // the kernel raises it to its minimum
    QCOMPARE(setsockopt(socketFd, SOL_SOCKET, SO_RCVBUF, &tiny, sizeof tiny), 0);
    sockaddr_nl watchAddress{};
    socklen_t length = sizeof watchAddress;
    QCOMPARE(getsockname(socketFd, reinterpret_cast<sockaddr *>(&watchAddress), &length), 0);

    const int filler = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    QVERIFY(filler >= 0);
    nlmsghdr noop{};
    noop.nlmsg_len = NLMSG_LENGTH(0);
    noop.nlmsg_type = NLMSG_NOOP;
    sockaddr_nl to{};
    to.nl_family = AF_NETLINK;
    to.nl_pid = watchAddress.nl_pid;
    int queued = 0;
    while (queued < 10000 && sendto(filler, &noop, noop.nlmsg_len, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&to),
                                    sizeof to) == ssize_t(noop.nlmsg_len))
        ++queued;
    const int sendError = errno;
    close(filler);
    QVERIFY2(queued > 0 && queued < 10000 && sendError == EAGAIN,
             qPrintable(QStringLiteral("%1 messages queued, then %2").arg(queued).arg(strerror(sendError))));

    const int dropsBefore = NetlinkDrops(watchAddress.nl_pid);
    QVERIFY(dropsBefore >= 0);
    const QString host = m_pair.HostInterface();
    QVERIFY(Ip({QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("10.232.0.1/32"), QStringLiteral("dev"), host}));
    // The change came as an overrun only, or this test would prove nothing.
    QTRY_VERIFY(NetlinkDrops(watchAddress.nl_pid) > dropsBefore);

    auto ready = [socketFd](int ms) {
        pollfd fd{socketFd, POLLIN, 0};
        return poll(&fd, 1, ms) == 1;
    };
    QVERIFY(ready(2000));
    // A watch that misses the overrun finds nothing to count and waits on for
    // good: the cancel ends such a wait, and the test with it.
    std::atomic<bool> returned{false};
    std::thread guard([&] {
        for (int i = 0; i < 300 && !returned.load(); ++i)
            QThread::msleep(10);
        if (!returned.load())
            watch.Cancel();
    });
    int changes = 0;
    const AddressChangeWatch::EWait result = watch.Wait(changes);
    returned = true;
    guard.join();
    QCOMPARE(int(result), int(AddressChangeWatch::kChanged));
    QVERIFY(changes >= 1);

    // Empty the queue, so that the next change finds room; the same socket
    // reports it.
    for (;;) {
        char buffer[4096];
        const ssize_t n = recv(socketFd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0 && !(n < 0 && errno == ENOBUFS))
            break;
    }
    QVERIFY(Ip({QStringLiteral("addr"), QStringLiteral("flush"), QStringLiteral("dev"), host}));
    QVERIFY(ready(2000));
    QCOMPARE(int(watch.Wait(changes)), int(AddressChangeWatch::kChanged));
    QVERIFY(changes >= 1);
}

QTEST_GUILESS_MAIN(tst_AddrChangeWatch)
#include "tst_AddrChangeWatch.moc"
