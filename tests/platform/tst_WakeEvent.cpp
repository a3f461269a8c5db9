// The wake-up the capture threads wait on: a wake-up given before the wait is
// not lost, a wait takes every wake-up given so far, and a wait beside a
// descriptor tells which of the two ended it.

#include "WakeEvent.h"

#include <QtTest>

#include <chrono>
#include <thread>

#include <unistd.h>

using namespace std::chrono_literals;

class tst_WakeEvent : public QObject
{
    Q_OBJECT

private slots:
    void keptUntilAWaitTakesThem()
    {
        WakeEvent wake;
        QVERIFY(!wake.Wait(0ms));
        wake.Signal();
        wake.Signal();
        QVERIFY(wake.Wait(0ms));
        QVERIFY(!wake.Wait(0ms));   // both taken by the one wait
    }

    // A wake-up from another thread ends a wait that would otherwise outlast
    // the test's time-out.
    void anotherThreadEndsTheWait()
    {
        WakeEvent wake;
        std::thread giver([&wake] {
            std::this_thread::sleep_for(20ms);
            wake.Signal();
        });
        const WakeEvent::Ready ready = wake.WaitWith(-1, 30s);
        giver.join();
        QVERIFY(ready.woken);
        QVERIFY(!ready.descriptor);
    }

    void waitBesideADescriptor_data()
    {
        QTest::addColumn<bool>("signal");
        QTest::addColumn<bool>("readable");
        QTest::newRow("neither: time-out") << false << false;
        QTest::newRow("wake-up only") << true << false;
        QTest::newRow("descriptor only") << false << true;
        QTest::newRow("both") << true << true;
    }
    void waitBesideADescriptor()
    {
        QFETCH(bool, signal);
        QFETCH(bool, readable);
        int fds[2];
        QCOMPARE(pipe(fds), 0);
        WakeEvent wake;
        if (signal)
            wake.Signal();
        if (readable)
            QCOMPARE(write(fds[1], "x", 1), ssize_t(1));
        const WakeEvent::Ready ready = wake.WaitWith(fds[0], 10ms);
        QCOMPARE(ready.woken, signal);
        QCOMPARE(ready.descriptor, readable);
        // The wake-up was taken; the descriptor's byte is left to its reader.
        const WakeEvent::Ready again = wake.WaitWith(fds[0], 0ms);
        QVERIFY(!again.woken);
        QCOMPARE(again.descriptor, readable);
        close(fds[0]);
        close(fds[1]);
    }

    void hungUpDescriptorEndsTheWait()
    {
        int fds[2];
        QCOMPARE(pipe(fds), 0);
        close(fds[1]);
        WakeEvent wake;
        QVERIFY(wake.WaitWith(fds[0], 30s).descriptor);
        close(fds[0]);
    }
};

QTEST_GUILESS_MAIN(tst_WakeEvent)
#include "tst_WakeEvent.moc"
