// The steady CPU of one monitor period on a venue network with a snapshot in
// place and nothing changing, at 48 switches (the reference) and at 96, of
// 25 end devices each: every switch's search reply, every switch's terminal
// pass (its learned tables read through the scripted facade and reconciled)
// and the loss check, on one thread. Judged: doubling the network costs at
// most 2.2 times the reference period's CPU, measured in the same run.
#include "../../tests/terminals/VenueNetwork.h"
#include "BenchMedian.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <time.h>

#include <cstdio>

namespace {

constexpr double kLimit = 2.2;
constexpr int kPeriods = 30;
constexpr int kRounds = 5;

double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void Period(TermFixture &f, const VenueNetwork &net)
{
    for (int i = 0; i < net.switches; ++i)
        f.Announce(VenueNetwork::SwitchMac(i));
    for (int i = 0; i < net.switches; ++i)
        f.Pass(VenueNetwork::SwitchMac(i));
    f.manager.DeleteConnectInfoListLostCntOver();
}

// The median CPU of one steady period, in ms.
double SteadyPeriodMs(int switches, int *terminals)
{
    VenueNetwork net;
    net.switches = switches;
    VenueRun run(net);
    run.LoadSnapshot(net.Connections());
    // Read once and settled: every terminal confirmed.
    for (int i = 0; i < 3; ++i)
        Period(run.f, net);
    QList<double> periods;
    for (int i = 0; i < kPeriods; ++i) {
        // The double's record of the calls is no cost of the program's.
        run.f.facade.ClearCalls();
        const double start = CpuMs();
        Period(run.f, net);
        periods.append(CpuMs() - start);
    }
    *terminals = run.f.Terms().size();
    return BenchMedian(periods);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    int terms48 = 0, terms96 = 0;
    // Alternated, so that the machine's load falls on both alike.
    QList<double> at48, at96;
    for (int round = 0; round < kRounds; ++round) {
        at48.append(SteadyPeriodMs(48, &terms48));
        at96.append(SteadyPeriodMs(96, &terms96));
    }
    const double reference = BenchMedian(at48);
    const double ours = BenchMedian(at96);
    const double ratio = ours / reference;
    const bool met = ratio <= kLimit;
    std::printf("steady monitor period (replies, terminal passes, loss check), CPU: median of %d rounds of the "
                "median of %d periods\n48 switches, %4d terminals (ref.) %8.3f ms\n96 switches, %4d terminals     "
                "   %8.3f ms\nratio %.3f per doubling, required at most %.1f: %s\n",
                kRounds, kPeriods, terms48, reference, terms96, ours, ratio, kLimit, met ? "met" : "NOT met");
    return met ? 0 : 1;
}
