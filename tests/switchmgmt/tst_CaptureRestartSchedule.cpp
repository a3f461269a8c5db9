// When a lost capture is tried again, and when its helper is said to keep
// stopping: on the schedule alone, with a clock the test moves.
#include "CaptureRestartSchedule.h"

#include <QtTest>

#include <vector>

using namespace std::chrono_literals;
using Clock = CaptureRestartSchedule::Clock;

class TestCaptureRestartSchedule : public QObject
{
    Q_OBJECT

private slots:
    // Each failed try waits twice as long as the one before, up to the
    // longest; a capture that held starts from the first again.
    void delaysGrowToTheLongestAndStartAgain()
    {
        CaptureRestartSchedule schedule;
        Clock::time_point now{};
        std::vector<long long> waits;
        for (int i = 0; i < 7; ++i) {
            schedule.OpenFailed(now);
            QVERIFY(schedule.Owed());
            waits.push_back(std::chrono::duration_cast<std::chrono::seconds>(schedule.DueAt() - now).count());
            now = schedule.DueAt();
        }
        QCOMPARE(waits, (std::vector<long long>{1, 2, 4, 8, 16, 30, 30}));

        schedule.Opened(now);
        QVERIFY(!schedule.Owed());
        QVERIFY(!schedule.Holds(now + 29s));
        QVERIFY(schedule.Holds(now + 30s));
        QVERIFY(!schedule.Holds(now + 31s));   // told once
        schedule.Ended(now + 40s, false);
        QCOMPARE(schedule.DueAt() - (now + 40s), Clock::duration(1s));
    }

    // `ends`: how each capture ended, a few seconds after it opened: 's' its
    // helper stopped answering, 'e' anything else (the adapter went down),
    // 'h' a stop after it had held, 'u' the user chose the adapter again.
    void keepsStoppingOnlyForStopsInARow_data()
    {
        QTest::addColumn<QByteArray>("ends");
        QTest::addColumn<bool>("keepsStopping");
        QTest::newRow("two quick stops") << QByteArray("ss") << false;
        QTest::newRow("three quick stops") << QByteArray("sss") << true;
        QTest::newRow("an adapter that went down three times") << QByteArray("eee") << false;
        QTest::newRow("stops among other ends") << QByteArray("sese") << false;
        QTest::newRow("three stops, the first after it held") << QByteArray("hss") << false;
        QTest::newRow("a capture that held ends the run") << QByteArray("sshss") << false;
        QTest::newRow("the user's choice ends the run") << QByteArray("ssuss") << false;
    }
    void keepsStoppingOnlyForStopsInARow()
    {
        QFETCH(QByteArray, ends);
        QFETCH(bool, keepsStopping);
        CaptureRestartSchedule schedule;
        Clock::time_point now{};
        for (const char end : ends) {
            if (end == 'u') {
                schedule.Reset();
                continue;
            }
            schedule.Opened(now);
            now += end == 'h' ? 31s : 2s;
            schedule.Ended(now, end != 'e');
            QVERIFY(schedule.Owed());
            now = schedule.DueAt();
        }
        QCOMPARE(schedule.KeepsStopping(), keepsStopping);
    }

    // A close on purpose owes nothing, and an end after it is not counted.
    void closedOwesNothing()
    {
        CaptureRestartSchedule schedule;
        Clock::time_point now{};
        schedule.OpenFailed(now);
        schedule.Closed();
        QVERIFY(!schedule.Owed());
        schedule.Ended(now + 1s, true);
        QVERIFY(!schedule.Owed());
    }
};

QTEST_GUILESS_MAIN(TestCaptureRestartSchedule)
#include "tst_CaptureRestartSchedule.moc"
