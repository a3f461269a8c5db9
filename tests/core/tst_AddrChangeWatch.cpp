// The PC's address display follows the address table: the watcher asks the
// window once per address added or removed, and stopping it ends its wait at
// once. Runs in a network namespace of its own, on a veth end there.
#include "CNotifyAddrChangeThread.h"
#include "FakeMainWindow.h"
#include "NetnsVethPair.h"
#include "TestSkip.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>

class tst_AddrChangeWatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void oneRefreshPerAddressChange();
    void stopEndsTheWaitAtOnce();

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

QTEST_GUILESS_MAIN(tst_AddrChangeWatch)
#include "tst_AddrChangeWatch.moc"
