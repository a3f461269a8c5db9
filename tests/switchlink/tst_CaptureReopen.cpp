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
#include "SwitchEmulatorProcess.h"
#include "TestSkip.h"

#include <QtTest>

#include <signal.h>
#include <time.h>

#include <chrono>
#include <cstring>
#include <mutex>

namespace {

using Problem = IMainWindow::CaptureProblem;

// Short enough for a test, long enough that a helper found stopped (a second
// after its first unanswered send) has not held.
constexpr std::chrono::milliseconds kFirstDelay{300};
constexpr std::chrono::milliseconds kLongestDelay{2400};

// The window seam that keeps each capture problem the switch layer tells it.
class ProblemWindow : public FakeMainWindow
{
public:
    struct Told
    {
        Problem problem;
        QString reason;
    };
    void ReportCaptureProblem(CaptureProblem problem, const QByteArray &, const QString &reason) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_told.append({problem, reason});
    }
    QList<Told> All() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_told;
    }
    int Count(Problem problem) const
    {
        int n = 0;
        for (const Told &t : All())
            n += t.problem == problem ? 1 : 0;
        return n;
    }

private:
    mutable std::mutex m_mutex;
    QList<Told> m_told;
};

struct Start
{
    qint64 ms;
    QByteArray word;
};

QString GateFile(const char *name) { return QStringLiteral(TESS_REOPEN_GATE_DIR "/") + QLatin1String(name); }

// The capture helpers started so far, as the gated helper noted them.
QList<Start> Starts(const QByteArray &word = QByteArray())
{
    QList<Start> starts;
    QFile file(GateFile("starts"));
    if (!file.open(QIODevice::ReadOnly))
        return starts;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 2 && (word.isEmpty() || fields[1] == word))
            starts.append({fields[0].toLongLong(), fields[1]});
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
        ProblemWindow window;
        FakeSwitchHost host;
        CWinPcapController controller;
        controller.SetRestartDelays(kFirstDelay, kLongestDelay);
        ReadOneSwitch(emulator, host, window, controller);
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

        const QList<ProblemWindow::Told> told = window.All();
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
        ProblemWindow window;
        FakeSwitchHost host;
        CWinPcapController controller;
        controller.SetRestartDelays(kFirstDelay, kLongestDelay);
        ReadOneSwitch(emulator, host, window, controller);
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
        const QList<Start> mutes = Starts("mute");
        QList<qint64> gaps;
        QStringList texts;
        for (int i = 1; i < kMuteStarts; ++i) {
            gaps.append(mutes[i].ms - mutes[i - 1].ms);
            texts.append(QString::number(gaps.last()));
        }
        const QString said = QStringLiteral("gaps between starts (ms): ") + texts.join(QLatin1Char(' '));
        // Each restart waits at least as long as the last (until the longest
        // delay is reached), and far longer by the end.
        for (int i = 1; i < gaps.size(); ++i)
            QVERIFY2(gaps[i] > gaps[i - 1] - 150, qPrintable(said));
        QVERIFY2(gaps.last() >= gaps.first() + 1000, qPrintable(said));
        QTRY_VERIFY2_WITH_TIMEOUT(window.Count(Problem::HelperKeepsStopping) == 1, "not said to keep stopping", 5000);

        OpenGate();
        bound.setRemainingTime(20000);
        auto ended = [&window] { return window.All().last().problem == Problem::None; };
        while (!ended() && !bound.hasExpired())
            SearchAWhile(controller);
        QVERIFY2(ended(), "the keeps-stopping notice did not end once a helper held");
        ExpectSwitchName(controller);

        // Said once: after it, nothing until the notice ends.
        const QList<ProblemWindow::Told> told = window.All();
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
        ProblemWindow window;
        window.SetNetworkIF(m_device, m_pair.HostMac());
        CWinPcapController controller;
        controller.SetRestartDelays(std::chrono::milliseconds(60000), std::chrono::milliseconds(60000));
        QVERIFY(SetGate("exit"));
        controller.Start();
        QTRY_VERIFY_WITH_TIMEOUT(Starts("exit").size() == 1 && controller.AdapterWatchPasses() >= 3, 10000);
        QElapsedTimer took;
        took.start();
        controller.Stop();
        QTRY_VERIFY_WITH_TIMEOUT(!controller.IsAnyThreadRunning(), 5000);
        QVERIFY2(took.elapsed() < 1500, qPrintable(QStringLiteral("%1 ms").arg(took.elapsed())));
        QCOMPARE(Starts("exit").size(), 1);
    }

private:
    // The controller started on the test adapter with one emulated switch
    // behind it, once it has read that switch's name.
    void ReadOneSwitch(SwitchEmulatorProcess &emulator, FakeSwitchHost &host, FakeMainWindow &window,
                       CWinPcapController &controller)
    {
        QString error;
        QVERIFY2(emulator.Start(m_pair, &error), qPrintable(error));
        QVERIFY(emulator.Command(QStringLiteral("switches 1")));
        QVERIFY(emulator.Command(QStringLiteral("param 1 0x0106 * * text stage-left")));
        window.SetNetworkIF(m_device, m_pair.HostMac());
        host.SetModelNo(SwitchEmulatorProcess::SwitchMac(1), 6);
        QCOMPARE(controller.OpenNetworkIF(m_device.constData()), 0);
        controller.Start();
        ExpectSwitchName(controller);
    }
    void ExpectSwitchName(CWinPcapController &controller)
    {
        const QByteArray mac = SwitchEmulatorProcess::SwitchMac(1);
        char name[65] = {};
        QTRY_COMPARE_WITH_TIMEOUT(
            controller.GetSystemName(reinterpret_cast<const unsigned char *>(mac.constData()), name, sizeof name), 0,
            10000);
        QCOMPARE(QByteArray(name), QByteArray("stage-left"));
    }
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
