// Cost of one comparison step (passes, label and comment records, comparison
// cautions and history) for 50, 500 and 5000 connections. It runs under the
// four topology mutexes, which the search-reply handling, the loss check and
// the terminal threads all wait for, so it is judged against a budget of
// 10 ms at 500 connections.
#include "BenchDataHome.h"
#include "CModelInfo.h"
#include "CNetworkManager.h"
#include "CSnapshot.h"
#include "FakeMainWindow.h"
#include "MacAddress.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr double kBudgetMs = 10.0;

QByteArray MacOf(int n)
{
    return QByteArray::fromHex(QByteArray::number(0x1000000 + n, 16).rightJustified(12, '0'));
}

void WriteSnapshot(const QList<ConnectInfo> &connections)
{
    QFile file(CSnapshot::GetSnapshotFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    QTextStream out(&file);
    out << "[FORMAT]\nTYPE = NETWORK_SNAPSHOT\nVERSION = 1.0\n\n[CONNECTION]\n";
    for (const ConnectInfo &c : connections)
        out << MacBytesToHex(c.GetParentMacAddr()) << '_' << c.GetPort() << " = " << MacBytesToHex(c.GetMacAddr())
            << '\n';
}

struct Network
{
    QList<ConnectInfo> live;
    QList<ConnectInfo> snapshot;
};

// A chain of 24-port switches, each on port 24 of the one before, devices on
// the other ports, the PC on port 1 of the first. Against the snapshot about
// one device in 40 sits on another port, one in 97 is gone and one in 60 is
// new, so every pass has work.
Network Build(int connections)
{
    Network n;
    const QByteArray pc = MacOf(0);
    int next = 1;
    QByteArray sw = MacOf(next++);
    n.live.append(ConnectInfo(sw, 1, pc));
    int port = 2;
    while (n.live.size() < connections) {
        if (port == 24) {
            const QByteArray child = MacOf(next++);
            n.live.append(ConnectInfo(sw, 24, child));
            sw = child;
            port = 1;
            continue;
        }
        n.live.append(ConnectInfo(sw, port++, MacOf(next++)));
    }
    for (const ConnectInfo &c : qAsConst(n.live)) {
        if (c.GetMacAddr() != pc)
            n.snapshot.append(c);
    }
    for (int i = 1; i + 1 < n.live.size(); ++i) {
        ConnectInfo &a = n.live[i];
        if (i % 40 == 0 && a.GetPort() < 23 && n.live[i + 1].GetParentMacAddr() == a.GetParentMacAddr()) {
            const int p = a.GetPort();
            a.SetPort(n.live[i + 1].GetPort());
            n.live[i + 1].SetPort(p);
        } else if (i % 60 == 0) {
            a.SetMacAddr(MacOf(next++));
        }
    }
    for (int i = n.live.size() - 1; i > 0; --i) {
        if (i % 97 == 0 && n.live[i].GetPort() != 24)
            n.live.removeAt(i);
    }
    return n;
}

double MedianMs(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The median of `rounds` comparison steps after one that set up the cautions;
// `cpuMs`, when given, gets the median of this thread's CPU time for them,
// which the other processes of a loaded machine disturb far less.
double StepMs(CNetworkManager &manager, const Network &net, int rounds, double *cpuMs = nullptr)
{
    std::vector<double> cpuTimes;
    QList<TermConnectInfo> terms;
    QList<CompareMatchInfo> matches;
    std::vector<double> times;
    for (int i = 0; i <= rounds; ++i) {
        QList<ConnectInfo> connects = net.live;
        QList<ConnectInfo> snapshot = net.snapshot;
        const double cpu = ThreadCpuMs();
        QElapsedTimer t;
        t.start();
        manager.UpdateNetworkCompareInfo(CNetworkManager::kNotifyNetworkState, connects, terms, snapshot, matches);
        if (i > 0) {
            times.push_back(t.nsecsElapsed() / 1e6);
            cpuTimes.push_back(ThreadCpuMs() - cpu);
        }
    }
    if (cpuMs)
        *cpuMs = MedianMs(cpuTimes);
    return MedianMs(times);
}

void Discard(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchDataHome home;
    qInstallMessageHandler(Discard);

    FakeMainWindow window;
    window.SetNetworkIF("eth0", MacOf(0));

    std::printf("one comparison step (median), budget %.1f ms at 500 connections\n", kBudgetMs);
    std::printf("%12s %12s %14s %20s %20s\n", "connections", "step ms", "per conn. us", "passes+events ms",
                "step with dump ms");
    double previous = 0;
    double at500 = 0;
    double at5000 = 0;
    double cpu500 = 0, cpu5000 = 0;
    for (int size : {50, 500, 5000}) {
        const Network net = Build(size);
        WriteSnapshot(net.snapshot);
        CModelInfo info;
        CSnapshot snap;
        snap.ReadSnapshotFile();
        CNetworkManager manager;
        window.SetModelInfo(&info);
        window.SetSnapshot(&snap);
        window.SetNetworkManager(&manager);

        const int rounds = size >= 5000 ? 9 : 21;
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        double cpuMs = 0;
        const double ms = StepMs(manager, net, rounds, &cpuMs);
        // The comparison's own share: without the model store's label
        // records and the snapshot's comment records.
        CNetworkManager bare;
        bare.SetCompareServices({});
        const double passesMs = StepMs(bare, net, rounds);
        // The same with the pass-by-pass list dump switched on (lines built
        // and handed to a handler that drops them).
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=true\ntessaline.dump.debug=true"));
        const double dumpMs = StepMs(manager, net, size >= 5000 ? 1 : 5);
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

        std::printf("%12d %12.3f %14.3f %20.3f %20.3f", size, ms, ms * 1000.0 / size, passesMs, dumpMs);
        if (previous > 0)
            std::printf("   x%.1f for x10 connections", ms / previous);
        std::printf("\n");
        previous = ms;
        std::printf("%12s cpu %8.3f ms\n", "", cpuMs);
        if (size == 500) {
            at500 = ms;
            cpu500 = cpuMs;
        }
        if (size == 5000) {
            at5000 = ms;
            cpu5000 = cpuMs;
        }
        window.SetNetworkManager(nullptr);
        window.SetSnapshot(nullptr);
        window.SetModelInfo(nullptr);
    }
    std::printf("\n500 connections: %.3f ms   reference (budget) %.3f ms   ratio %.2f  %s\n", at500, kBudgetMs,
                at500 / kBudgetMs, at500 < kBudgetMs ? "within budget" : "OVER BUDGET");
    // Linear growth: ten times the connections, at most 15 times the step,
    // judged on this thread's CPU time (the wall clock beside it).
    const bool linear = cpu5000 <= 15.0 * cpu500;
    const bool fast = at5000 < 50.0;
    std::printf("5000 connections: %.3f ms cpu   reference (500 connections) %.3f ms cpu   ratio x%.2f (wall x%.2f), "
                "required at most x15: %s; 5000 connections %.3f ms wall, required under 50 ms: %s\n",
                cpu5000, cpu500, cpu5000 / cpu500, at5000 / at500, linear ? "met" : "NOT met", at5000,
                fast ? "met" : "NOT met");
    return linear && fast ? 0 : 1;
}
