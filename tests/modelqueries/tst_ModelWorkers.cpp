#include "CModelWorkerThread.h"
#include "CModelThreadController.h"
#include "CNetworkManager.h"
#include "QueryTestSupport.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QtTest>

// The model store's workers with short periods: the selected device's common
// information and details at once and then on their periods, a new selection
// retargets both, a stop to an idle worker is forgotten, and shutdown with
// every worker busy reaches the all-ended mask quickly; the all-device
// worker waits a full period, refreshes a device once per pass however many
// entries name it, and a changed period restarts the wait.
class tst_ModelWorkers : public QObject
{
    Q_OBJECT

private slots:
    void selectionPeriodsAndRetarget();
    void stopToIdleWorkerIsForgotten();
    void selectionRightAfterCancelIsRead();
    void shutdownWithEveryWorkerRunning();
    void allDeviceWorkerPeriod();
    void listedNameJobWakesTheController();
};

namespace {

constexpr int kCommonMs = 600;
constexpr int kDetailMs = 250;
constexpr int kWatchMs = 1500;

struct WorkerFixture : QueryFixture
{
    WorkerFixture()
    {
        window.SetNetworkManager(&manager);
        CModelInfo::WorkerPeriods periods;
        periods.commonMs = kCommonMs;
        periods.detailMs = kDetailMs;
        periods.allSecondMs = 10;
        info.SetWorkerPeriods(periods);
    }
    ~WorkerFixture()
    {
        info.EndAllThread();
        manager.EndAllThread();
        QTRY_VERIFY_WITH_TIMEOUT(info.IsFinishAllThread() && manager.IsFinishAllThread(), 5000);
    }
    CNetworkManager manager;
};

// A name job that ends when the test lets it, as one does once it has its
// answers: one that ended at once could be reaped before the test looked.
class EndingJob : public CModelWorkerThread
{
public:
    using CModelWorkerThread::CModelWorkerThread;
    void Release() { m_released = true; }

private:
    void RunLoop() override
    {
        while (!m_released && !IsStopped())
            QThread::msleep(1);
    }
    std::atomic<bool> m_released{false};
};

} // namespace

void tst_ModelWorkers::selectionPeriodsAndRetarget()
{
    WorkerFixture fx;
    const QByteArray first = MakerMac(1);
    const QByteArray second = MakerMac(2);
    fx.AddSwitch(first, "KMT420-8G", 2);
    fx.AddSwitch(second, "KMT420-8G", 2);
    fx.window.SetSelectMACAddress(first);

    QElapsedTimer clock;
    clock.start();
    fx.info.UpdateSelectModelInfo();
    // At once: both within a few ticks, not after a period.
    QTRY_VERIFY_WITH_TIMEOUT(fx.facade.CallCount("GetSystemName", first) == 1
                                 && fx.facade.CallCount("GetPortSpeed", first) >= 2,
                             kDetailMs - 50);
    QTest::qWait(kWatchMs - int(clock.elapsed()));
    const int common = fx.facade.CallCount("GetSystemName", first);
    const int detail = fx.facade.CallCount("GetPortSpeed", first) / 2;
    // One at once plus one per period that passed; a loaded machine may lose one or two.
    QVERIFY2(common >= 2 && common <= 1 + kWatchMs / kCommonMs, qPrintable(QString::number(common)));
    QVERIFY2(detail >= 4 && detail <= 1 + kWatchMs / kDetailMs, qPrintable(QString::number(detail)));
    QCOMPARE(fx.facade.CallCount("GetSystemName", second), 0);

    // A new selection in the window, then the window's call: both retarget.
    fx.window.SetSelectMACAddress(second);
    fx.info.UpdateSelectModelInfo();
    QTRY_VERIFY_WITH_TIMEOUT(fx.facade.CallCount("GetSystemName", second) == 1
                                 && fx.facade.CallCount("GetPortSpeed", second) >= 2,
                             kDetailMs - 50);
    const int commonBefore = fx.facade.CallCount("GetSystemName", first);
    const int detailBefore = fx.facade.CallCount("GetPortSpeed", first);
    QTest::qWait(2 * kCommonMs);
    QCOMPARE(fx.facade.CallCount("GetSystemName", first), commonBefore);
    QCOMPARE(fx.facade.CallCount("GetPortSpeed", first), detailBefore);
    QVERIFY(fx.facade.CallCount("GetSystemName", second) >= 2);
}

void tst_ModelWorkers::stopToIdleWorkerIsForgotten()
{
    WorkerFixture fx;
    const QByteArray mac = MakerMac(3);
    fx.AddSwitch(mac, "KMT420-8G", 1);
    fx.window.SetSelectMACAddress(mac);
    fx.info.CancelModelCmnDetailInfoUpdateThread();
    fx.info.EndAllThread();
    fx.info.UpdateSelectModelInfo();
    // Hang bounds only: a remembered stop would end the workers before any call.
    QTRY_VERIFY_WITH_TIMEOUT(fx.facade.CallCount("GetSystemName", mac) == 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(fx.facade.CallCount("GetPortSpeed", mac) >= 2, 10000);
}

void tst_ModelWorkers::selectionRightAfterCancelIsRead()
{
    WorkerFixture fx;
    const QByteArray first = MakerMac(8);
    const QByteArray second = MakerMac(9);
    fx.AddSwitch(first, "KMT420-8G", 2);
    fx.AddSwitch(second, "KMT420-8G", 2);
    // Slow requests: the cancel finds both workers inside a call.
    fx.facade.SetDelayMs(first, 100);
    fx.window.SetSelectMACAddress(first);
    fx.info.UpdateSelectModelInfo();
    QTRY_VERIFY_WITH_TIMEOUT(fx.facade.CallCount("GetSystemName", first) == 1, 10000);
    // Deselected, and at once another device selected: the running passes
    // end, and the new selection is read all the same.
    fx.info.CancelModelCmnDetailInfoUpdateThread();
    fx.window.SetSelectMACAddress(second);
    fx.info.UpdateSelectModelInfo();
    QTRY_VERIFY_WITH_TIMEOUT(fx.facade.CallCount("GetSystemName", second) == 1
                                 && fx.facade.CallCount("GetPortSpeed", second) >= 2,
                             10000);
}

void tst_ModelWorkers::shutdownWithEveryWorkerRunning()
{
    WorkerFixture fx;
    const QByteArray mac = MakerMac(4);
    fx.AddSwitch(mac, "KMT430-8G", 8);
    fx.facade.SetModelNo(mac, 9);
    // Every request takes a while, so the workers are caught inside calls.
    fx.facade.SetDelayMs(mac, 40);
    fx.window.SetSelectMACAddress(mac);
    fx.window.SetBasicSettings(3, 3, 1);
    fx.info.StartAllThread();
    fx.info.UpdateSelectModelInfo();
    fx.info.NotifyUpdateInformationDevice();
    QTRY_VERIFY_WITH_TIMEOUT(fx.facade.CallCount("GetPortVlanIdAll", mac) >= 1, 2000);
    QVERIFY(!fx.info.IsFinishAllThread());

    QElapsedTimer clock;
    clock.start();
    fx.info.EndAllThread();
    fx.manager.EndAllThread();
    // A terminal confirmed on the way out asks the detail worker for a pass
    // after its stop: the shutdown still ends it.
    fx.info.RestartModelDetailInfoUpdateThread();
    bool ended = false;
    while (!ended && clock.elapsed() < 3000) {
        ended = fx.info.IsFinishAllThread() && fx.manager.IsFinishAllThread();
        if (!ended)
            QThread::msleep(10);
    }
    QVERIFY(ended);
    // At most one facade call in flight per worker.
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
}

void tst_ModelWorkers::allDeviceWorkerPeriod()
{
    WorkerFixture fx;
    const QByteArray a = MakerMac(5);
    const QByteArray b = MakerMac(6);
    const QByteArray c = MakerMac(7);
    fx.AddSwitch(a, "KMT420-8G", 8);
    fx.AddSwitch(b, "KMT420-8G", 8);
    fx.AddSwitch(c, "KMT420-8G", 8);
    // B hangs on A and on C: two connection entries, one refresh per pass.
    fx.facade.SetNeighbour(a, 1, b);
    fx.facade.SetNeighbour(c, 2, b);
    NetworkSearchReply replyA = fx.facade.MakeSearchReply(a);
    NetworkSearchReply replyC = fx.facade.MakeSearchReply(c);
    fx.manager.UpdateNetworkInfo(&replyA);
    fx.manager.UpdateNetworkInfo(&replyC);
    QList<ConnectInfo> connects;
    fx.manager.GetConnectInfoList(connects);
    QCOMPARE(connects.size(), 2);

    // Period: 3 "seconds" of 100 ms.
    fx.window.SetBasicSettings(3, 3, 3);
    CModelInfo::WorkerPeriods periods;
    periods.allSecondMs = 100;
    fx.info.SetWorkerPeriods(periods);
    QElapsedTimer clock;
    clock.start();
    fx.info.StartAllThread();
    QTest::qWait(200);
    QCOMPARE(fx.facade.CallCount("GetSystemName", b), 0);
    QTRY_VERIFY_WITH_TIMEOUT(fx.facade.CallCount("GetSystemName", b) == 1, 1000);
    QVERIFY2(clock.elapsed() >= 300, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(fx.facade.CallCount("GetSystemName", a), 0);   // A is nobody's neighbour here

    // A changed period restarts the wait: nothing before the new period is up.
    fx.window.SetBasicSettings(3, 3, 5);
    fx.info.NotifyAllUpdateIntervalChange();
    clock.restart();
    QTest::qWait(400);
    QCOMPARE(fx.facade.CallCount("GetSystemName", b), 1);
    QTRY_VERIFY_WITH_TIMEOUT(fx.facade.CallCount("GetSystemName", b) == 2, 1000);
    QVERIFY2(clock.elapsed() >= 500, qPrintable(QString::number(clock.elapsed())));
}

// The controller sleeps while no name job is listed; listing one wakes it,
// so the ended job is deleted on the 10 ms period, not after the idle wait.
void tst_ModelWorkers::listedNameJobWakesTheController()
{
    // An idle sleep far longer than the wait below: only the wake-up can end
    // it in time, however slow this machine is.
    constexpr int kIdleMs = 120000;
    CModelThreadController::SetIdleWaitForTest(kIdleMs);
    const auto restore = qScopeGuard([] { CModelThreadController::SetIdleWaitForTest(0); });
    WorkerFixture fx;
    fx.info.StartAllThread();
    QThread::msleep(100);   // the controller has found nothing and sleeps
    auto *job = new EndingJob(&fx.info);
    job->Start();
    fx.info.ListDanteDevNameJob(job);
    QVERIFY(fx.info.HasDanteDevNameJobs());
    job->Release();
    QTRY_VERIFY_WITH_TIMEOUT(!fx.info.HasDanteDevNameJobs(), kIdleMs / 4);
}

QTEST_GUILESS_MAIN(tst_ModelWorkers)
#include "tst_ModelWorkers.moc"
