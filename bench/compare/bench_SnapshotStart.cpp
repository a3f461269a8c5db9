// The start of the window on a venue network, with a snapshot of it and
// without one, at 24, 48 and 96 switches of 25 end devices each, on one
// thread through the scripted facade: the first monitor period (the replies
// of the first search taken by the monitor's drain, then the loss check),
// and the whole start (that and two terminal passes of every switch, the
// first read of the network). The reference is the same start without a
// snapshot, measured in the same run; judged: with the snapshot at most 1.3
// times the reference, for both figures at every size, and no comparison
// entry written.
#include "../../tests/terminals/VenueNetwork.h"
#include "BenchDataHome.h"
#include "BenchMedian.h"
#include "CNetworkMonitorThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdio>

namespace {

constexpr double kLimit = 1.3;
constexpr int kRuns = 15;

struct Start
{
    double periodMs = 0;   // the first monitor period: the first search's replies, the loss check
    double totalMs = 0;    // and the first read of every switch's address table
    int entries = 0;       // comparison cautions and history at the end
};

Start RunOnce(const VenueNetwork &net, bool withSnapshot)
{
    VenueRun run(net);
    TermFixture &f = run.f;
    if (withSnapshot)
        run.LoadSnapshot(net.Connections());

    // The monitor's drain, never started as a thread: called here.
    CNetworkMonitorThread monitor(&f.manager);
    f.facade.QueueSearchReplies();
    Start s;
    QElapsedTimer clock;
    clock.start();
    monitor.ProcNetworkSearchReply();
    f.manager.DeleteConnectInfoListLostCntOver();
    s.periodMs = clock.nsecsElapsed() / 1e6;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < net.switches; ++i)
            f.Pass(VenueNetwork::SwitchMac(i));
    s.totalMs = clock.nsecsElapsed() / 1e6;

    QList<NetworkCautionInfo> cautions;
    f.manager.GetNetowrkCautionInfo(cautions);
    QList<NetworkEventInfo> history;
    f.manager.GetNetworkEventInfo(history);
    s.entries = cautions.size() + history.size();
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchDataHome dataHome;
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    bool met = true;
    std::printf("first monitor period: the first search's replies and the loss check; start: that and two terminal "
                "passes of every switch (the first read); median of %d runs\n",
                kRuns);
    for (int switches : {24, 48, 96}) {
        VenueNetwork net;
        net.switches = switches;
        QList<double> withPeriod, withTotal, withoutPeriod, withoutTotal;
        int entries = 0;
        // Alternated, and each first in turn, so that the machine's load and
        // what the run before left in the allocator fall on both alike.
        for (int run = 0; run < kRuns; ++run) {
            Start without, with;
            if (run % 2) {
                with = RunOnce(net, true);
                without = RunOnce(net, false);
            } else {
                without = RunOnce(net, false);
                with = RunOnce(net, true);
            }
            withoutPeriod.append(without.periodMs);
            withoutTotal.append(without.totalMs);
            withPeriod.append(with.periodMs);
            withTotal.append(with.totalMs);
            entries = std::max(entries, with.entries);
        }
        const double period = BenchMedian(withPeriod), periodRef = BenchMedian(withoutPeriod);
        const double total = BenchMedian(withTotal), totalRef = BenchMedian(withoutTotal);
        const bool within = period <= kLimit * periodRef && total <= kLimit * totalRef && entries == 0;
        met = met && within;
        std::printf("%2d switches, %4d devices, %d comparison entries with the snapshot of it:\n"
                    "   first monitor period with a snapshot %8.2f ms, without (ref.) %8.2f ms: ratio %.3f\n"
                    "   start                with a snapshot %8.2f ms, without (ref.) %8.2f ms: ratio %.3f\n"
                    "   required at most %.1f: %s\n",
                    switches, switches * net.devicesPerSwitch, entries, period, periodRef, period / periodRef, total,
                    totalRef, total / totalRef, kLimit, within ? "met" : "NOT met");
        std::fflush(stdout);
    }
    return met ? 0 : 1;
}
