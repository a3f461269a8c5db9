// The worker thread the Dante bridge's threads share: one body at a time,
// the running flag covering the body's own clean-up, a stop request that the
// next Start clears, and a destructor that ends a running body.

#include "StoppableThread.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

template <typename F> bool Eventually(F f, int ms = 2000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!f()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

class tst_StoppableThread : public QObject
{
    Q_OBJECT

private slots:
    void startStopAndRestart();
    void destructorEndsARunningBody();
    void sleepsEndOnStopAndWaitsOnWake();
};

void tst_StoppableThread::startStopAndRestart()
{
    std::atomic<int> launched{0};
    std::atomic<bool> sawStop{false};
    std::atomic<bool> release{false};
    StoppableThread worker;
    // A failed check leaves the body waiting: let it end before the join.
    struct Releaser
    {
        std::atomic<bool> &flag;
        ~Releaser() { flag = true; }
    } releaseOnExit{release};
    auto body = [&] {
        ++launched;
        while (!worker.StopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawStop = true;
        // The owner's clean-up after its loop: still running meanwhile.
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    worker.Start(body);
    worker.Start(body);
    QVERIFY(worker.IsRunning());
    QVERIFY(!worker.StopRequested());

    worker.Stop();
    QVERIFY(Eventually([&] { return sawStop.load(); }));
    // A Start before the body has returned launches nothing either.
    worker.Start(body);
    QVERIFY(worker.IsRunning());
    QVERIFY(worker.StopRequested());
    release = true;
    QVERIFY(Eventually([&] { return !worker.IsRunning(); }));
    worker.Join();
    QCOMPARE(launched.load(), 1);

    // Started again: the old stop request is gone.
    sawStop = false;
    release = false;
    worker.Start(body);
    QVERIFY(worker.IsRunning());
    QVERIFY(!worker.StopRequested());
    QVERIFY(Eventually([&] { return launched.load() == 2; }));
    QVERIFY(!sawStop);
    release = true;
    worker.Stop();
    worker.Join();
    QVERIFY(sawStop);
    QVERIFY(!worker.IsRunning());
}

void tst_StoppableThread::destructorEndsARunningBody()
{
    std::atomic<bool> ended{false};
    {
        StoppableThread worker;
        worker.Start([&] {
            while (!worker.StopRequested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ended = true;
        });
        QVERIFY(worker.IsRunning());
    }
    QVERIFY(ended);
}

// The body's waits: a long Sleep ends at the stop, a Wake does not shorten a
// Sleep but ends a WaitForWork, a Wake given while the body was busy is not
// lost, and a deadline ends the wait on its own.
void tst_StoppableThread::sleepsEndOnStopAndWaitsOnWake()
{
    using namespace std::chrono;
    StoppableThread worker;
    std::atomic<int> step{0};
    std::atomic<bool> sleepResult{true};
    std::atomic<bool> wakeBeforeWait{false};
    std::atomic<long long> wokenAfterMs{-1};
    std::atomic<long long> deadlineAfterMs{-1};
    std::atomic<long long> stopAfterMs{-1};
    std::atomic<bool> goOn{false};
    worker.Start([&] {
        // A Wake before the wait: the wait returns at once.
        while (!wakeBeforeWait)
            std::this_thread::sleep_for(milliseconds(1));
        auto t0 = steady_clock::now();
        worker.WaitForWork(nullptr);
        wokenAfterMs = duration_cast<milliseconds>(steady_clock::now() - t0).count();
        // A deadline alone.
        t0 = steady_clock::now();
        const auto deadline = t0 + milliseconds(50);
        worker.WaitForWork(&deadline);
        deadlineAfterMs = duration_cast<milliseconds>(steady_clock::now() - t0).count();
        step = 1;
        while (!goOn)
            std::this_thread::sleep_for(milliseconds(1));
        // A Wake comes during this Sleep; only the stop ends it.
        t0 = steady_clock::now();
        step = 2;
        sleepResult = worker.Sleep(seconds(60));
        stopAfterMs = duration_cast<milliseconds>(steady_clock::now() - t0).count();
    });
    worker.Wake();
    wakeBeforeWait = true;
    QVERIFY(Eventually([&] { return step.load() == 1; }));
    QVERIFY2(wokenAfterMs < 1000, qPrintable(QString::number(wokenAfterMs)));
    QVERIFY2(deadlineAfterMs >= 49 && deadlineAfterMs < 1000, qPrintable(QString::number(deadlineAfterMs)));
    goOn = true;
    QVERIFY(Eventually([&] { return step.load() == 2; }));
    std::this_thread::sleep_for(milliseconds(20));
    worker.Wake();
    std::this_thread::sleep_for(milliseconds(100));
    QCOMPARE(stopAfterMs.load(), -1LL);
    worker.Stop();
    worker.Join();
    QVERIFY(!sleepResult);
    QVERIFY2(stopAfterMs >= 100 && stopAfterMs < 5000, qPrintable(QString::number(stopAfterMs)));
    // After a stop every wait returns at once with false.
    QVERIFY(!worker.Sleep(seconds(60)));
    QVERIFY(!worker.WaitForWork(nullptr));
}

QTEST_GUILESS_MAIN(tst_StoppableThread)
#include "tst_StoppableThread.moc"
