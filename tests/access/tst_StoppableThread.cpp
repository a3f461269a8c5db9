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

QTEST_GUILESS_MAIN(tst_StoppableThread)
#include "tst_StoppableThread.moc"
