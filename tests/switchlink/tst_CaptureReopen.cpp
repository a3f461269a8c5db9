// A capture that could not come back is tried again: a reopened helper that
// fails at its start (ends at once, or says Ready too late) is tried again,
// later each time, until one starts, and the notice ends once it does; a
// helper that stops answering at every start is restarted less and less
// often and said once to keep stopping. The helper is a gated stand-in
// (gated_capture_helper.cpp) that fails as the test says, or is the real
// one. Needs root (network namespaces, capture).

#include "CWinPcapController.h"
#include "CaptureHelperProgram.h"
#include "CaptureHelperWire.h"
#include "DebugLines.h"
#include "FakeMainWindow.h"
#include "FakeSwitchHost.h"
#include "HelperChildren.h"
#include "NetnsVethPair.h"
#include "OneSwitchCapture.h"
#include "SwitchEmulatorProcess.h"
#include "TestSkip.h"

#include <QtTest>

#include <signal.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

namespace {

using Problem = IMainWindow::CaptureProblem;

// Short enough for a test, long enough that a helper found stopped (a second
// after its first unanswered send) has not held.
constexpr std::chrono::milliseconds kFirstDelay{300};
constexpr std::chrono::milliseconds kLongestDelay{2400};

QString GateFile(const char *name) { return QStringLiteral(TESS_REOPEN_GATE_DIR "/") + QLatin1String(name); }

// The capture helpers started so far, as the gated helper noted them (the
// time of each start, then what it did): of those that did `word`, or all.
QList<QByteArray> Starts(const QByteArray &word = QByteArray())
{
    QList<QByteArray> starts;
    QFile file(GateFile("starts"));
    if (!file.open(QIODevice::ReadOnly))
        return starts;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 2 && (word.isEmpty() || fields[1] == word))
            starts.append(fields[1]);
    }
    return starts;
}

bool SetGate(const QByteArray &word)
{
    QFile gate(GateFile("gate"));
    return gate.open(QIODevice::WriteOnly | QIODevice::Truncate) && gate.write(word) == word.size();
}

void OpenGate() { QFile::remove(GateFile("gate")); }

} // namespace

class tst_CaptureReopen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        RequireRootOrSkip();
        QString error;
        QVERIFY2(m_pair.Create(&error), qPrintable(error));
        m_device = m_pair.HostInterface().toLatin1();
        QVERIFY(QDir().mkpath(QStringLiteral(TESS_REOPEN_GATE_DIR)));
        // Before any capture opens.
        SetCaptureHelperProgramForTests(TESS_GATED_HELPER_PROGRAM);
    }
    void init()
    {
        OpenGate();
        QFile::remove(GateFile("starts"));
    }
    void cleanup() { OpenGate(); }
    void cleanupTestCase() { m_pair.Remove(); }

    // The helper dies, and the new one fails at its start: tried again until
    // one starts, with no adapter change; the notice is told once and ends
    // once the capture is back.
    void failedReopenIsTriedAgain_data()
    {
        QTest::addColumn<QByteArray>("gate");
        QTest::addColumn<int>("failedStarts");
        QTest::newRow("helper ends at once") << QByteArray("exit") << 2;
        QTest::newRow("helper too slow to say Ready") << QByteArray("slow") << 1;
    }
    void failedReopenIsTriedAgain()
    {
        QFETCH(QByteArray, gate);
        QFETCH(int, failedStarts);
        SwitchEmulatorProcess emulator;
        NoticeWindow window;
        FakeSwitchHost host;
        CWinPcapController controller;
        controller.SetRestartDelays(kFirstDelay, kLongestDelay);
        StartOnOneSwitch(m_pair, m_device, emulator, host, window, controller);
        if (QTest::currentTestFailed())
            return;
        const QList<pid_t> before = HelperChildren(CaptureHelperWire::CaptureMode);
        QCOMPARE(before.size(), 1);
        DebugLines lines(DebugLines::Quiet);

        QVERIFY(SetGate(gate));
        QCOMPARE(kill(before.first(), SIGKILL), 0);
        QTRY_VERIFY2_WITH_TIMEOUT(Starts(gate).size() >= failedStarts, "the failed start was not tried again",
                                  20000);
        OpenGate();
        QTRY_VERIFY2_WITH_TIMEOUT(Starts("real").size() >= 2 && controller.Link().IsCaptureOpen(),
                                  "the capture did not come back", 20000);
        ExpectSwitchName(controller);
        QTRY_VERIFY2_WITH_TIMEOUT(window.Count(Problem::None) == 1, "the notice did not end", 10000);

        const QList<NoticeWindow::Told> told = window.TakenSoFar();
        QCOMPARE(told.size(), 2);
        QCOMPARE(int(told.first().problem), int(Problem::Other));
        QCOMPARE(told.first().reason, QStringLiteral("the capture helper did not start"));
        QCOMPARE(lines.Count(QStringLiteral("GetAdaptersAddresses() Change")), 0);
        controller.Stop();
    }

    // A helper that stops answering at every start: each restart waits
    // longer than the one before, "keeps stopping" is said once (no notice
    // told and cleared at every restart after it), and once a helper holds
    // the notice ends, once.
    void helperThatKeepsStoppingIsRestartedLessOften()
    {
        SwitchEmulatorProcess emulator;
        NoticeWindow window;
        FakeSwitchHost host;
        CWinPcapController controller;
        controller.SetRestartDelays(kFirstDelay, kLongestDelay);
        StartOnOneSwitch(m_pair, m_device, emulator, host, window, controller);
        if (QTest::currentTestFailed())
            return;
        const QList<pid_t> before = HelperChildren(CaptureHelperWire::CaptureMode);
        QCOMPARE(before.size(), 1);
        DebugLines lines(DebugLines::Quiet);

        QVERIFY(SetGate("mute"));
        QCOMPARE(kill(before.first(), SIGKILL), 0);
        // The searches, as the monitor sends them, are what find each mute
        // helper stopped: a send it does not answer ends it.
        constexpr int kMuteStarts = 5;
        QDeadlineTimer bound(30000);
        while (Starts("mute").size() < kMuteStarts && !bound.hasExpired())
            SearchAWhile(controller);
        QVERIFY2(Starts("mute").size() >= kMuteStarts, "the stopped helpers were not restarted");
        // Each restart waits twice as long as the one before, up to the
        // longest delay, as the link says when it owes one.
        QList<qint64> delays;
        for (const QString &line : lines.Matching(QStringLiteral("tried again in \\d+ ms")))
            delays.append(line.section(QStringLiteral("tried again in "), 1).section(QLatin1Char(' '), 0, 0).toLongLong());
        QStringList texts;
        for (const qint64 delay : delays)
            texts.append(QString::number(delay));
        const QString said = QStringLiteral("delays (ms): ") + texts.join(QLatin1Char(' '));
        QVERIFY2(delays.size() >= kMuteStarts, qPrintable(said));
        qint64 expected = kFirstDelay.count();
        for (int i = 0; i < kMuteStarts; ++i) {
            QVERIFY2(delays[i] == expected, qPrintable(said));
            expected = std::min<qint64>(expected * 2, kLongestDelay.count());
        }
        QTRY_VERIFY2_WITH_TIMEOUT(window.Count(Problem::HelperKeepsStopping) == 1, "not said to keep stopping", 5000);

        OpenGate();
        bound.setRemainingTime(20000);
        auto ended = [&window] { return window.TakenSoFar().last().problem == Problem::None; };
        while (!ended() && !bound.hasExpired())
            SearchAWhile(controller);
        QVERIFY2(ended(), "the keeps-stopping notice did not end once a helper held");
        ExpectSwitchName(controller);

        // Said once: after it, nothing until the notice ends.
        const QList<NoticeWindow::Told> told = window.TakenSoFar();
        QCOMPARE(window.Count(Problem::HelperKeepsStopping), 1);
        int keeps = 0;
        while (told[keeps].problem != Problem::HelperKeepsStopping)
            ++keeps;
        QCOMPARE(told[keeps].reason, QStringLiteral("the capture helper keeps stopping"));
        QCOMPARE(told.size(), keeps + 2);
        controller.Stop();
    }

    // A stop ends the watch at once, even while it waits out the longest delay.
    void stopEndsTheWatchDuringADelay()
    {
        NoticeWindow window;
        window.SetNetworkIF(m_device, m_pair.HostMac());
        CWinPcapController controller;
        controller.SetRestartDelays(std::chrono::milliseconds(60000), std::chrono::milliseconds(60000));
        QVERIFY(SetGate("exit"));
        controller.Start();
        QTRY_VERIFY_WITH_TIMEOUT(Starts("exit").size() == 1 && controller.AdapterWatchPasses() >= 3, 10000);
        // Well within the delay it sleeps through.
        controller.Stop();
        QTRY_VERIFY_WITH_TIMEOUT(!controller.IsAnyThreadRunning(), 5000);
        QCOMPARE(Starts("exit").size(), 1);
    }

private:
    // One search, and a moment before the next: the monitor's pace, faster.
    static void SearchAWhile(CWinPcapController &controller)
    {
        controller.NetworkSearch();
        QTest::qWait(50);
    }

    NetnsVethPair m_pair{QStringLiteral("crp")};
    QByteArray m_device;
};

QTEST_GUILESS_MAIN(tst_CaptureReopen)
#include "tst_CaptureReopen.moc"
