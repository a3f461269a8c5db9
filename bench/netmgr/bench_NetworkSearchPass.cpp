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
#include <ctime>
#include <memory>
#include <vector>

static FILE *g_sink = nullptr;

static void WriteToSink(QtMsgType, const QMessageLogContext &, const QString &text)
{
    std::fputs(qUtf8Printable(text), g_sink);
    std::fputc('\n', g_sink);
}

struct Figures
{
    double passMs;
    double passCpuMs;
    double maxHoldMs;
};

// This thread's CPU time: what a pass costs, without the time the loaded
// machine gave to other processes in between.
static double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Best of this many passes: on a machine shared with builds the least
// disturbed pass is the one that tells what the code costs.
constexpr int kRounds = 15;
constexpr int kRepliesPerRound = 512;

// One pass: every reply applied, then the loss check; `hold` becomes the
// longest single call. Kept out of line so that a profiler can single it out.
__attribute__((noinline)) static double OneRound(CNetworkManager &manager, const QList<NetworkSearchReply> &replies,
                                                 double &hold, double &cpuMs)
{
    const double cpu = ThreadCpuMs();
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
    cpuMs = ThreadCpuMs() - cpu;
    return pass.nsecsElapsed() / 1e6;
}

// One network of `switches` switches under its own manager, settled.
struct Network
{
    int switches = 0;
    std::unique_ptr<CNetworkManager> manager;
    QList<NetworkSearchReply> replies;
    Figures best{1e300, 1e300, 0};
};

static std::unique_ptr<Network> Build(FakeMainWindow &window, int switches)
{
    auto net = std::make_unique<Network>();
    net->switches = switches;
    net->manager = std::make_unique<CNetworkManager>();
    CNetworkManager &manager = *net->manager;
    window.SetNetworkManager(&manager);
    // Each switch has a device on every port; switch n hangs on port 28 of
    // switch n - 1.
    for (int s = 0; s < switches; ++s) {
        QList<QPair<int, QByteArray>> ports;
        for (int p = 1; p <= 27; ++p)
            ports.append({p, Mac(0x10000 + s * 32 + p)});
        ports.append({28, Mac(s + 1 < switches ? s + 2 : 0x20000)});
        net->replies.append(MakeReply(Mac(s + 1), "KMT420-8G", ports, 28));
    }
    for (const auto &r : net->replies)   // the first answers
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
    return net;
}

// One round: as many replies whatever the size (several passes of a small
// network), so that each figure is taken over a stretch of like length: the
// best of very short stretches flatters the small sizes.
static void Round(FakeMainWindow &window, Network &net)
{
    window.SetNetworkManager(net.manager.get());
    const int passes = std::max(1, kRepliesPerRound / net.switches);
    double wall = 0, cpu = 0, hold = 0;
    for (int p = 0; p < passes; ++p) {
        double passCpu = 0;
        wall += OneRound(*net.manager, net.replies, hold, passCpu);
        cpu += passCpu;
    }
    net.best.passMs = std::min(net.best.passMs, wall / passes);
    net.best.passCpuMs = std::min(net.best.passCpuMs, cpu / passes);
    net.best.maxHoldMs = std::max(net.best.maxHoldMs, hold);
}

static void Finish(FakeMainWindow &window, Network &net)
{
    window.SetNetworkManager(net.manager.get());
    net.manager->EndAllThread();
    while (!net.manager->IsFinishAllThread())
        QThread::msleep(10);
    window.SetNetworkManager(nullptr);
    net.manager.reset();
}

// The sizes' rounds take turns, so that a drift in the machine's speed
// reaches every size alike and the growth compares like with like.
static QList<Figures> Measure(const QList<int> &sizes)
{
    FakeMainWindow window;
    window.SetBasicSettings(3, 3, 1800);
    std::vector<std::unique_ptr<Network>> nets;
    for (int n : sizes)
        nets.push_back(Build(window, n));
    for (int round = 0; round < kRounds; ++round)
        for (auto &net : nets)
            Round(window, *net);
    QList<Figures> out;
    // The newest manager first: each one's destructor hands the program-event
    // sink back only while it is still its own.
    for (auto it = nets.rbegin(); it != nets.rend(); ++it)
        Finish(window, **it);
    for (auto &net : nets)
        out.append(net->best);
    return out;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // With a switch count, only that size is measured (for a profiler run).
    const int only = argc > 1 ? QByteArray(argv[1]).toInt() : 0;
    const QList<int> sizes = only > 0 ? QList<int>{only} : QList<int>{8, 32, 128};
    g_sink = std::fopen("/dev/null", "w");
    const double reference = CNetworkMonitorThread::kDrainPeriodMs;
    std::printf("search-processing pass (replies + loss check), best of %d rounds of %d replies, the sizes taking turns; reference: the %g ms drain period\n",
                kRounds, kRepliesPerRound, reference);
    std::printf("The growth is judged on this thread's CPU time (the wall clock beside it), which the other\n"
                "processes of a loaded machine disturb far less.\n");
    bool met = true;
    for (bool debug : {true, false}) {
        qInstallMessageHandler(&WriteToSink);
        QLoggingCategory::setFilterRules(debug ? QString() : QStringLiteral("*.debug=false"));
        const char *mode = debug ? "debug on" : "debug off";
        Figures at32{0, 0, 0}, at128{0, 0, 0};
        const QList<Figures> figures = Measure(sizes);
        for (int i = 0; i < sizes.size(); ++i) {
            const int n = sizes[i];
            const Figures &f = figures[i];
            std::printf("%-9s %3d switches: pass cpu %8.3f ms  wall %8.3f ms  (wall to the %g ms period: %.4f)  "
                        "longest topology hold %7.3f ms\n",
                        mode, n, f.passCpuMs, f.passMs, reference, f.passMs / reference, f.maxHoldMs);
            if (n == 32)
                at32 = f;
            if (n == 128)
                at128 = f;
        }
        if (at32.passMs > 0 && at128.passMs > 0) {
            // Linear growth: four times the switches, at most four times the pass.
            const double growth = at128.passCpuMs / at32.passCpuMs;
            const bool linear = growth <= 4.0;
            const bool fast = at128.passMs < 10.0;
            std::printf("%-9s 128 switches %.3f ms cpu against 32 switches %.3f ms cpu (reference): x%.2f (wall x%.2f), "
                        "required at most x4: %s; 128 switches %.3f ms wall, required under 10 ms: %s\n",
                        mode, at128.passCpuMs, at32.passCpuMs, growth, at128.passMs / at32.passMs,
                        linear ? "met" : "NOT met", at128.passMs, fast ? "met" : "NOT met");
            met = met && linear && fast;
        }
    }
    std::fclose(g_sink);
    return met ? 0 : 1;
}
