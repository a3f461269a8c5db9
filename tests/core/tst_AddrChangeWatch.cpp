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

#include <dirent.h>
#include <poll.h>
#include <linux/netlink.h>
#include <sys/socket.h>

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
    // The socket is bound once the thread runs; a change made before that
    // would go unseen, so give it a moment and make sure nothing came yet.
    QTest::qWait(300);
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

// Notices the system had no room for are a change all the same, and the watch
// goes on after them: its socket gets the smallest receive buffer and many
// address changes while nobody reads, so the kernel drops some of them.
void tst_AddrChangeWatch::overrunCountsAsChange()
{
    const QList<int> before = RouteNetlinkSockets();
    AddressChangeWatch watch;
    QVERIFY(watch.Open());
    QList<int> opened = RouteNetlinkSockets();
    for (int fd : before)
        opened.removeAll(fd);
    QCOMPARE(opened.size(), 1);
    const int tiny = 1;   // the kernel raises it to its minimum
    QCOMPARE(setsockopt(opened.first(), SOL_SOCKET, SO_RCVBUF, &tiny, sizeof tiny), 0);

    const QString host = m_pair.HostInterface();
    const int kAdded = 40;
    for (int i = 1; i <= kAdded; ++i)
        QVERIFY(Ip({QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("10.232.0.%1/32").arg(i),
                    QStringLiteral("dev"), host}));

    // Waits only where something is there to read: a watch that missed
    // every notice would otherwise block the test for good.
    const int socketFd = opened.first();
    auto ready = [socketFd](int ms) {
        pollfd fd{socketFd, POLLIN, 0};
        return poll(&fd, 1, ms) == 1;
    };

    // The overrun first, then what the buffer held; nothing of it is a
    // failure, and fewer notices than changes came through.
    int changes = 0;
    QVERIFY(ready(2000));
    QCOMPARE(int(watch.Wait(changes)), int(AddressChangeWatch::kChanged));
    QVERIFY(changes >= 1);
    int seen = changes;
    int drained = 0;
    while (drained < 4 && ready(0)) {
        QCOMPARE(int(watch.Wait(changes)), int(AddressChangeWatch::kChanged));
        seen += changes;
        ++drained;
    }
    QVERIFY2(seen < kAdded, qPrintable(QStringLiteral("%1 notices for %2 changes: no overrun").arg(seen).arg(kAdded)));

    // The same socket still reports the next change.
    QVERIFY(Ip({QStringLiteral("addr"), QStringLiteral("flush"), QStringLiteral("dev"), host}));
    QVERIFY(ready(2000));
    QCOMPARE(int(watch.Wait(changes)), int(AddressChangeWatch::kChanged));
    QVERIFY(changes >= 1);
}

QTEST_GUILESS_MAIN(tst_AddrChangeWatch)
#include "tst_AddrChangeWatch.moc"
