// The pauses of the ConMon clients between connects to a silent service.

#include "ConmonRetry.h"

#include <QtTest>

class tst_ConmonRetry : public QObject
{
    Q_OBJECT

private slots:
    // Half as long again each time, never past the cap, and from the start
    // once the service has answered.
    void pausesGrowToTheCap()
    {
        ConmonRetry retry;
        const int expected[] = {100, 150, 225, 337, 505, 757, 1135, 1702, 2553, 3000, 3000, 3000};
        for (int ms : expected)
            QCOMPARE(int(retry.NextDelay().count()), ms);
        retry.Reset();
        QCOMPARE(int(retry.Upcoming().count()), int(ConmonRetry::FirstDelayMs));
        QCOMPARE(int(retry.NextDelay().count()), int(ConmonRetry::FirstDelayMs));
    }
};

QTEST_GUILESS_MAIN(tst_ConmonRetry)
#include "tst_ConmonRetry.moc"
