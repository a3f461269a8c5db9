// Closing the window: every worker is asked to stop, the wait is bounded,
// and nothing that still runs is deleted under it.
#include "CNetmngWorkerThread.h"
#include "CNetworkManager.h"
#include "DebugLines.h"
#include "ShellTestSupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

namespace {

const int kHangMs = 4500;   // past the close wait, inside the destructor's

// A network manager job that ignores its stop request for a while, as one
// stuck in a system call would.
class HungJob : public CNetmngWorkerThread
{
public:
    explicit HungJob(const QByteArray &mac) : CNetmngWorkerThread(mac) {}

protected:
    void run() override
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kHangMs)
            msleep(10);
        ClearStopFlag();
    }
};

// Device access threads that take a while to see their stop request.
class SlowStoppingFacade : public FakeNetworkController
{
public:
    int Stop() override
    {
        std::lock_guard<std::mutex> lock(m_clockMutex);
        if (!m_clock.isValid())
            m_clock.start();
        return FakeNetworkController::Stop();
    }
    bool AreThreadsStopped() override
    {
        std::lock_guard<std::mutex> lock(m_clockMutex);
        return m_clock.isValid() && m_clock.elapsed() >= kHangMs;
    }

private:
    std::mutex m_clockMutex;
    QElapsedTimer m_clock;
};

} // namespace

class tst_Shutdown : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void closeWaitsBounded_data();
    void closeWaitsBounded();

private:
    QTemporaryDir m_home;
};

void tst_Shutdown::initTestCase()
{
    QVERIFY(m_home.isValid());
    UseTemporaryHome(m_home.path());
}

void tst_Shutdown::init()
{
    CNetworkManager::ResetClosingFlag();
}

void tst_Shutdown::closeWaitsBounded_data()
{
    QTest::addColumn<QString>("hang");
    QTest::addColumn<bool>("forced");
    QTest::newRow("every worker ends") << "none" << false;
    QTest::newRow("network manager job hangs") << "job" << true;
    QTest::newRow("device access threads hang") << "facade" << true;
}

void tst_Shutdown::closeWaitsBounded()
{
    QFETCH(QString, hang);
    QFETCH(bool, forced);

    DebugLines lines;
    BoxCloser boxes;
    std::unique_ptr<FakeNetworkController> facade;
    if (hang == QLatin1String("facade"))
        facade = std::make_unique<SlowStoppingFacade>();
    else
        facade = std::make_unique<FakeNetworkController>();
    FakeNetworkController *fake = facade.get();
    auto window = MakeWindow(std::move(facade));
    window->show();
    QVERIFY(fake->IsStarted());

    if (hang == QLatin1String("job")) {
        CNetworkManager::JobFactories jobs = CNetworkManager::TerminalJobFactories();
        jobs.ipAddr = [](CNetworkManager *, const QByteArray &mac) -> CNetmngWorkerThread * {
            return new HungJob(mac);
        };
        window->GetNetworkManager()->SetJobFactories(jobs);
        QCOMPARE(window->GetNetworkManager()->StartIpAddrUpdateThread(QByteArray::fromHex("00a0de000001")), 0);
    }

    QSignalSpy quit(window.get(), &VRDmonitor::quit);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(window->close());
    const qint64 closing = clock.elapsed();
    QVERIFY(fake->IsCancelled());   // replies are no longer waited for

    const int forcedLines = lines.Count(QStringLiteral("VRDmonitor::closeEvent:L"))
                                ? lines.Count(QStringLiteral("3秒超えたので強制終了"))
                                : -1;   // no line from closing at all
    if (forced) {
        QVERIFY2(closing >= VRDmonitor::kCloseWaitMs && closing < 3700, qPrintable(QString::number(closing)));
        QCOMPARE(forcedLines, 1);
        QCOMPARE(quit.count(), 1);
    } else {
        QVERIFY2(closing < 500, qPrintable(QString::number(closing)));
        QCOMPARE(forcedLines, 0);
        QCOMPARE(lines.Count(QStringLiteral("0x1111")), 1);
        QCOMPARE(quit.count(), 0);
    }

    // The destructor waits for what still runs before deleting what it uses,
    // so nothing is left behind and nothing is deleted while it runs.
    window.reset();
    QCOMPARE(lines.Count(QStringLiteral("left undeleted")), 0);
    QCOMPARE(lines.Count(QStringLiteral("left to the exit")), 0);
}

QTEST_MAIN(tst_Shutdown)
#include "tst_Shutdown.moc"
