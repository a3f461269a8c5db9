// What the termination signals do once caught, each case in a child process
// of its own (the handlers are process-wide and installed once): the first
// of a kind becomes a byte, the second has its default action again, so that
// a close that hangs cannot keep the program from ending; one that was
// ignored when the program started stays ignored.
#include "TerminationSignals.h"

#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

class tst_TerminationSignalActions : public QObject
{
    Q_OBJECT

private slots:
    void signalsInOrder_data();
    void signalsInOrder();
};

void tst_TerminationSignalActions::signalsInOrder_data()
{
    QTest::addColumn<int>("ignoredAtStart");   // 0: none
    QTest::addColumn<QList<int>>("raised");
    QTest::addColumn<int>("exitCode");         // the last byte taken, when the child ends by itself
    QTest::addColumn<int>("endedBy");          // the signal that ended the child, 0: it ended by itself
    QTest::newRow("SIGTERM is a byte") << 0 << QList<int>{SIGTERM} << SIGTERM << 0;
    QTest::newRow("SIGHUP is a byte") << 0 << QList<int>{SIGHUP} << SIGHUP << 0;
    QTest::newRow("a second SIGTERM ends it") << 0 << QList<int>{SIGTERM, SIGTERM} << 0 << SIGTERM;
    QTest::newRow("a second SIGINT ends it") << 0 << QList<int>{SIGINT, SIGINT} << 0 << SIGINT;
    QTest::newRow("SIGHUP ignored at start") << int(SIGHUP) << QList<int>{SIGHUP, SIGHUP, SIGTERM} << SIGTERM << 0;
    QTest::newRow("SIGINT ignored at start") << int(SIGINT) << QList<int>{SIGINT, SIGINT, SIGTERM} << SIGTERM << 0;
}

void tst_TerminationSignalActions::signalsInOrder()
{
    QFETCH(int, ignoredAtStart);
    QFETCH(QList<int>, raised);
    QFETCH(int, exitCode);
    QFETCH(int, endedBy);

    const std::vector<int> numbers(raised.begin(), raised.end());
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // As a program starts: default actions (not this test's own
        // handlers), the one given ignored.
        for (int number : {SIGTERM, SIGINT, SIGHUP})
            signal(number, number == ignoredAtStart ? SIG_IGN : SIG_DFL);
        const int descriptor = TerminationSignals::Install();
        if (descriptor < 0)
            _exit(100);
        // raise() delivers before it returns: each byte is there, or the
        // process has ended, when the next one is raised.
        for (int number : numbers)
            raise(number);
        _exit(TerminationSignals::Take(descriptor));
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QCOMPARE(WIFSIGNALED(status) ? WTERMSIG(status) : 0, endedBy);
    if (!endedBy)
        QCOMPARE(WEXITSTATUS(status), exitCode);
}

QTEST_GUILESS_MAIN(tst_TerminationSignalActions)
#include "tst_TerminationSignalActions.moc"
