// Cost of one search-processing pass of the monitor thread (every switch's
// reply applied, then the loss check) and the longest time one call holds
// the four topology mutexes, for 8, 32 and 128 switches of 28 ports each,
// with the debug lines written out and with them filtered away. The figure is
// judged against the 500 ms drain period in which a pass has to fit.
#include "CNetworkManager.h"
#include "CNetworkMonitorThread.h"
#include "FakeMainWindow.h"
#include "NetmgrTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <cstdio>

static FILE *g_sink = nullptr;

static void WriteToSink(QtMsgType, const QMessageLogContext &, const QString &text)
{
    std::fputs(qUtf8Printable(text), g_sink);
    std::fputc('\n', g_sink);
}

struct Figures
{
    double passMs;
    double maxHoldMs;
};

static Figures Measure(int switches)
{
    FakeMainWindow window;
    CNetworkManager manager;
    window.SetNetworkManager(&manager);
    window.SetBasicSettings(3, 3, 1800);
    // Each switch has a device on every port; switch n hangs on port 28 of
    // switch n - 1.
    QList<NetworkSearchReply> replies;
    for (int s = 0; s < switches; ++s) {
        QList<QPair<int, QByteArray>> ports;
        for (int p = 1; p <= 27; ++p)
            ports.append({p, Mac(0x10000 + s * 32 + p)});
        ports.append({28, Mac(s + 1 < switches ? s + 2 : 0x20000)});
        replies.append(MakeReply(Mac(s + 1), "KMT420-8G", ports, 28));
    }
    for (const auto &r : replies)   // the first answers
        manager.UpdateNetworkInfo(&r);
    manager.DeleteConnectInfoListLostCntOver();
    // The first answers start a port job for every connection; the passes are
    // measured once those have run and been reaped, as in a network that has
    // settled (thousands of thread starts take a while on a loaded machine).
    QElapsedTimer settle;
    settle.start();
    while (manager.HasThreadsToReap() && settle.elapsed() < 10000)
        QThread::msleep(20);
    QThread::msleep(100);

    Figures best{1e300, 0};
    for (int round = 0; round < 7; ++round) {
        double hold = 0;
        QElapsedTimer pass;
        pass.start();
        for (const auto &r : replies) {
            QElapsedTimer one;
            one.start();
            manager.UpdateNetworkInfo(&r);
            hold = std::max(hold, one.nsecsElapsed() / 1e6);
        }
        QElapsedTimer loss;
        loss.start();
        manager.DeleteConnectInfoListLostCntOver();
        hold = std::max(hold, loss.nsecsElapsed() / 1e6);
        best.passMs = std::min(best.passMs, pass.nsecsElapsed() / 1e6);
        best.maxHoldMs = std::max(best.maxHoldMs, hold);
    }
    manager.EndAllThread();
    while (!manager.IsFinishAllThread())
        QThread::msleep(10);
    return best;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    g_sink = std::fopen("/dev/null", "w");
    const double reference = CNetworkMonitorThread::kDrainPeriodMs;
    std::printf("search-processing pass (replies + loss check), best of 7; reference: the %g ms drain period\n",
                reference);
    for (bool debug : {true, false}) {
        qInstallMessageHandler(&WriteToSink);
        QLoggingCategory::setFilterRules(debug ? QString() : QStringLiteral("*.debug=false"));
        double previous = 0;
        for (int n : {8, 32, 128}) {
            const Figures f = Measure(n);
            std::printf("%-9s %3d switches: pass %8.3f ms  (ratio to %g ms: %.4f)  longest topology hold %7.3f ms",
                        debug ? "debug on" : "debug off", n, f.passMs, reference, f.passMs / reference, f.maxHoldMs);
            if (previous > 0)
                std::printf("  growth x%.1f for x4 switches", f.passMs / previous);
            std::printf("\n");
            previous = f.passMs;
        }
        CNetworkManager::ResetClosingFlag();
    }
    CNetworkManager::ResetClosingFlag();
    std::fclose(g_sink);
    return 0;
}
