// The start of the window on a venue network, with a snapshot of it and
// without one, at 24, 48 and 96 switches of 25 end devices each: every
// search reply of the first search, then two terminal passes of every switch
// (the first read of the network) and a loss check, applied one after
// another on one thread through the scripted facade. The reference is the
// same start without a snapshot, measured in the same run; judged: the start
// with the snapshot at most 1.3 times the reference at every size.
#include "../../tests/compare/CompareTestSupport.h"
#include "../../tests/terminals/VenueNetwork.h"
#include "BenchDataHome.h"
#include "CNetworkMonitorThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double kLimit = 1.3;
constexpr int kRuns = 3;

struct Start
{
    double periodMs = 0;   // the first monitor period: the first search's replies, the loss check
    double totalMs = 0;    // and the first read of every switch's address table
    int entries = 0;       // comparison cautions and history at the end
};

Start RunOnce(const VenueNetwork &net, bool withSnapshot)
{
    QTemporaryDir home;
    TermFixture f;
    CSnapshot snapshot;
    f.window.SetSnapshot(&snapshot);
    f.window.SetBasicSettings(3, 3, 1800);
    net.Wire(f.facade, f.store);
    if (withSnapshot)
        LoadSnapshot(snapshot, home.path(), net.Connections());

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
    f.window.SetSnapshot(nullptr);
    return s;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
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
        std::vector<double> withPeriod, withTotal, withoutPeriod, withoutTotal;
        int entries = 0;
        // Alternated, so that the machine's load falls on both alike.
        for (int run = 0; run < kRuns; ++run) {
            const Start without = RunOnce(net, false);
            const Start with = RunOnce(net, true);
            withoutPeriod.push_back(without.periodMs);
            withoutTotal.push_back(without.totalMs);
            withPeriod.push_back(with.periodMs);
            withTotal.push_back(with.totalMs);
            entries = std::max(entries, with.entries);
        }
        const double period = Median(withPeriod), periodRef = Median(withoutPeriod);
        const double total = Median(withTotal), totalRef = Median(withoutTotal);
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
