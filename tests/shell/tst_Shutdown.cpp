// Closing the window: every worker is asked to stop, the wait is bounded,
// and nothing that still runs is deleted under it.
#include "CNetmngWorkerThread.h"
#include "CNetworkManager.h"
#include "DebugLines.h"
#include "ShellTestSupport.h"

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <thread>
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

// Device access threads that never end by themselves, as ones stuck for good
// would: one of them keeps reaching the window through the seam. Its end
// joins them, as the real facade's does, so deleting it while they run would
// hang the exit; it notes that instead.
class StuckFacade : public FakeNetworkController
{
public:
    ~StuckFacade() override
    {
        if (m_thread.joinable()) {
            s_deletedWhileRunning = true;
            Release();
        }
    }
    int Start() override
    {
        m_thread = std::thread([this] {
            // Only looks: a call through a pointer taken just before the
            // seam is cleared is not ordered with the window's end.
            while (!m_release.load()) {
                m_seesWindow = bool(IMainWindow::GetMainWindow());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        return FakeNetworkController::Start();
    }
    bool AreThreadsStopped() override { return false; }
    // The test lets them go once the window is gone.
    void Release()
    {
        m_release = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    bool SeesWindow() const { return m_seesWindow.load(); }
    static inline std::atomic<bool> s_deletedWhileRunning{false};

private:
    std::atomic<bool> m_release{false};
    std::atomic<bool> m_seesWindow{false};
    std::thread m_thread;
};

} // namespace

class tst_Shutdown : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void closeWaitsBounded_data();
    void closeWaitsBounded();
    void exitBoundedWhenThreadsNeverEnd();

private:
    QTemporaryDir m_home;
};

void tst_Shutdown::initTestCase()
{
    QVERIFY(m_home.isValid());
    UseTemporaryHome(m_home.path());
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

// The whole exit stays within its bound although the device access threads
// never end: what they use is left to the process end, not deleted under them
// or waited for without end, and they no longer find the window.
void tst_Shutdown::exitBoundedWhenThreadsNeverEnd()
{
    DebugLines lines;
    BoxCloser boxes;
    auto facade = std::make_unique<StuckFacade>();
    StuckFacade *stuck = facade.get();
    auto window = MakeWindow(std::move(facade));
    window->show();

    QElapsedTimer clock;
    clock.start();
    QVERIFY(window->close());
    window.reset();
    const qint64 exit = clock.elapsed();
    QVERIFY2(exit >= VRDmonitor::kExitWaitMs && exit < VRDmonitor::kExitWaitMs + 1500, qPrintable(QString::number(exit)));
    QVERIFY(!StuckFacade::s_deletedWhileRunning.load());
    QCOMPARE(lines.Count(QStringLiteral("left to the exit")), 1);
    QVERIFY(!IMainWindow::GetMainWindow());
    QTRY_VERIFY(!stuck->SeesWindow());

    // Left running on purpose; let go here so the test ends clean.
    stuck->Release();
    delete stuck;
}

QTEST_MAIN(tst_Shutdown)
#include "tst_Shutdown.moc"
