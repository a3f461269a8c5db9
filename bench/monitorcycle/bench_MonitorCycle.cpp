// One full monitor cycle of a large site: 1000 switches with 20 end devices
// each (20 000, every fifth a Dante device, drawn as a tree item), all
// answering with nothing changed: the drain of the replies and their search
// processing, the loss check, a comparison rerun and the tree redraw. The
// reference is the 500 ms drain period the cycle has to fit in.

#include "CNetworkMonitorThread.h"
#include "BenchWindow.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kSwitches = 1000;
constexpr int kEndDevices = 20;
constexpr int kRuns = 5;

// Switch i hangs on port 21 + i % 4 of switch (i - 1) / 4 and reports its
// parent on port 28; ports 1 to 20 carry its end devices.
NetworkSearchReply Reply(int i)
{
    NetworkSearchReply r;
    std::memset(&r, 0, sizeof r);
    const QByteArray sw = MakerMac(i);
    std::memcpy(r.mac, sw.constData(), 6);
    std::strncpy(r.modelName, "KMT420-24G", sizeof r.modelName - 1);
    std::strncpy(r.systemName, "stage", sizeof r.systemName - 1);
    r.portCount = 28;
    for (int d = 0; d < kEndDevices; ++d) {
        const int n = i * kEndDevices + d;
        const QByteArray device = d % 5 == 0 ? DanteMac(n) : OtherMac(n + 1);
        std::memcpy(r.portMac[d], device.constData(), 6);
    }
    for (int c = 1; c <= 4; ++c) {
        const int child = 4 * i + c;
        if (child < kSwitches)
            std::memcpy(r.portMac[20 + child % 4], MakerMac(child).constData(), 6);
    }
    if (i > 0)
        std::memcpy(r.portMac[27], MakerMac((i - 1) / 4).constData(), 6);
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    BenchWindow bench(argc, argv);
    TreeTestWindow *window = &bench.Window();
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));

    FakeNetworkController facade;
    CModelInfo model;
    CNetworkManager manager;
    // No job or terminal threads: the cycle's own work is measured, not 28 000
    // port reads and 1000 terminal passes.
    CNetworkManager::JobFactories none;
    none.ipAddr = [](CNetworkManager *, const QByteArray &) -> CNetmngWorkerThread * { return nullptr; };
    none.vlanInfo = [](CNetworkManager *, const QByteArray &, int) -> CNetmngWorkerThread * { return nullptr; };
    none.portInfo = [](CNetworkManager *, const QByteArray &, int) -> CNetmngWorkerThread * { return nullptr; };
    none.termConnect = [](CNetworkManager *, const NetworkSearchReply &) -> CNetmngWorkerThread * { return nullptr; };
    manager.SetJobFactories(none);
    window->facade = &facade;
    window->model = &model;
    window->manager = &manager;
    for (int i = 0; i < kSwitches; ++i) {
        for (int d = 0; d < kEndDevices; d += 5)
            model.SetModelDataModelName(DanteMac(i * kEndDevices + d), QStringLiteral("Stagebox"));
    }
    QList<NetworkSearchReply> replies;
    for (int i = 0; i < kSwitches; ++i)
        replies << Reply(i);

    CNetworkMonitorThread drain(&manager);   // never started: its drain is called here
    auto queueAll = [&] {
        for (const NetworkSearchReply &r : qAsConst(replies))
            facade.QueueSearchReply(r);
    };
    queueAll();   // the first answers build the lists
    drain.ProcNetworkSearchReply();
    manager.DeleteConnectInfoListLostCntOver();

    QList<double> total, search, loss, compare, redraw;
    int items = 0;
    for (int run = 0; run < kRuns; ++run) {
        queueAll();
        QElapsedTimer t;
        t.start();
        drain.ProcNetworkSearchReply();
        const double a = t.nsecsElapsed() / 1e6;
        manager.DeleteConnectInfoListLostCntOver();
        const double b = t.nsecsElapsed() / 1e6;
        manager.UpdateNetworkInfo(nullptr);
        const double c = t.nsecsElapsed() / 1e6;
        QList<CompareMatchInfo> list;
        manager.GetCompareMatchInfoList(list);
        window->ProcTreeDisp(MakerMac(0), list, QByteArray());
        const double d = t.nsecsElapsed() / 1e6;
        total << d;
        search << a;
        loss << b - a;
        compare << c - b;
        redraw << d - c;
        items = 0;
        for (QTreeWidgetItemIterator it(window->Tree()); *it; ++it)
            ++items;
    }
    QList<ConnectInfo> connects;
    manager.GetConnectInfoList(connects);
    const double reference = CNetworkMonitorThread::kDrainPeriodMs;
    const double ours = BenchMedian(total);
    std::printf("%d switches, %d connections, %d tree items; median of %d cycles\n", kSwitches, int(connects.size()),
                items, kRuns);
    std::printf("drain + search processing %8.2f ms\nloss check                %8.2f ms\ncomparison                "
                "%8.2f ms\nredraw                    %8.2f ms\n",
                BenchMedian(search), BenchMedian(loss), BenchMedian(compare), BenchMedian(redraw));
    std::printf("one monitor cycle %.2f ms   reference (drain period) %.0f ms   ratio %.3f  %s\n", ours, reference,
                ours / reference, ours < reference ? "within" : "OVER");
    bench.Close();
    manager.EndAllThread();
    while (!manager.IsFinishAllThread())
        QThread::msleep(10);
    return ours < reference ? 0 : 1;
}
