// Time to redraw the connection tree for 8, 64 and 256 switches with 24 end
// devices each, from a comparison list handed to the real window. The end
// devices are first plain ones (counted, not drawn: the usual PCs, consoles
// and the like), then Dante devices, which are drawn as items and each have
// a record in the device store. The reference is the bare widget work of the
// same tree: as many items with their texts and icons built, inserted and
// expanded, without any lookup. The redraw must stay under 10 ms at 256
// switches with plain end devices and under 100 ms with Dante ones.
//
// Beside the wall-clock medians the same runs are given in this thread's CPU
// time, which a machine shared with other builds disturbs far less.

#include "BenchWindow.h"
#include "TreeOrder.h"

#include <QElapsedTimer>
#include <QTreeWidgetItemIterator>
#include <QTreeWidget>

#include <time.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kEndDevices = 24;
constexpr int kRuns = 5;

struct Network
{
    QList<CompareMatchInfo> list;
    QByteArray top;
};

// A switch tree four wide: switch i hangs on port 25 + i % 4 of switch
// (i - 1) / 4 and reports its parent on its own port 28; every switch has
// 24 Dante devices on ports 1 to 24. The PC hangs on switch 0.
Network Build(int switches, CModelInfo &model, bool dante)
{
    Network n;
    n.top = MakerMac(0);
    n.list << CompareMatchInfo(n.top, 27, OtherMac(0), COMPARE_OK);
    for (int i = 0; i < switches; ++i) {
        const QByteArray sw = MakerMac(i);
        model.SetModelDataModelName(sw, QStringLiteral("KMT420-24G"));
        if (i > 0) {
            const QByteArray parent = MakerMac((i - 1) / 4);
            n.list << CompareMatchInfo(parent, 25 + i % 4, sw, COMPARE_OK);
            n.list << CompareMatchInfo(sw, 28, parent, COMPARE_OK);
        }
        for (int d = 0; d < kEndDevices; ++d) {
            const QByteArray device = dante ? DanteMac(i * kEndDevices + d) : OtherMac(i * kEndDevices + d + 1);
            if (dante)
                model.SetModelDataModelName(device, QStringLiteral("Stagebox"));
            n.list << CompareMatchInfo(sw, d + 1, device, d == 3 ? COMPARE_UNKNOW : COMPARE_OK);
        }
    }
    return n;
}

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    BenchWindow bench(argc, argv);
    TreeTestWindow *window = &bench.Window();

    std::printf("%-8s %-10s %-8s %12s %14s %8s %12s %12s %8s\n", "end dev", "switches", "items", "redraw ms",
                "reference ms", "ratio", "redraw cpu", "ref cpu", "ratio");
    bool within = true;
    QStringList verdicts;
    for (bool dante : {false, true})
    for (int switches : {8, 64, 256}) {
        CModelInfo model;
        CNetworkManager manager;
        window->model = &model;
        window->manager = &manager;
        Network net = Build(switches, model, dante);
        // In the tree's order, as the comparison hands its result over.
        SortForTree(net.list);
        manager.SetCompareMatchInfoListForTest(net.list);

        QList<double> redraw, redrawCpu;
        window->ProcTreeDisp(net.top, net.list, QByteArray());   // warm-up: icons, fonts, allocator
        for (int r = 0; r < kRuns; ++r) {
            QElapsedTimer t;
            const double cpu = ThreadCpuMs();
            t.start();
            window->ProcTreeDisp(net.top, net.list, QByteArray());
            redraw << t.nsecsElapsed() / 1e6;
            redrawCpu << ThreadCpuMs() - cpu;
        }
        int items = 0;
        for (QTreeWidgetItemIterator it(window->Tree()); *it; ++it)
            ++items;

        // The same number of items, texts and icons, straight into a tree.
        const QIcon icon(QStringLiteral(":/VRDmonitor/Resources/icon_kmt420-24g.png"));
        QTreeWidget tree;
        tree.setColumnCount(2);
        QList<double> reference, referenceCpu;
        for (int r = 0; r < kRuns; ++r) {
            QElapsedTimer t;
            const double cpu = ThreadCpuMs();
            t.start();
            tree.clear();
            auto *top = new QTreeWidgetItem(QStringList{QStringLiteral("KMT420-24G (000000)"), QStringLiteral("[25]")});
            top->setIcon(0, icon);
            QList<QTreeWidgetItem *> parents{top};
            for (int i = 1; i < items; ++i) {
                auto *item = new QTreeWidgetItem(parents.at((i - 1) / (dante ? kEndDevices + 1 : 4) % parents.size()),
                                                 QStringList{QStringLiteral("Stagebox (%1)").arg(i), QString()});
                item->setIcon(0, icon);
                item->setData(0, Qt::UserRole, DanteMac(i));
                if (!dante || i % (kEndDevices + 1) == 0)
                    parents << item;
            }
            tree.insertTopLevelItem(0, top);
            tree.expandAll();
            tree.resizeColumnToContents(0);
            tree.resizeColumnToContents(1);
            reference << t.nsecsElapsed() / 1e6;
            referenceCpu << ThreadCpuMs() - cpu;
        }
        const double ours = BenchMedian(redraw), ref = BenchMedian(reference);
        const double oursCpu = BenchMedian(redrawCpu), refCpu = BenchMedian(referenceCpu);
        std::printf("%-8s %-10d %-8d %12.2f %14.2f %8.2f %12.2f %12.2f %8.2f\n", dante ? "Dante" : "plain", switches,
                    items, ours, ref, ours / ref, oursCpu, refCpu, oursCpu / refCpu);
        if (switches == 256) {
            // Required: under 10 ms with plain end devices, under 100 ms with Dante ones.
            const double limit = dante ? 100.0 : 10.0;
            verdicts << QString::asprintf("%s at 256 switches: %.2f ms (reference %.2f ms, ratio %.2f), required under "
                                          "%.0f ms: %s",
                                          dante ? "Dante" : "plain", ours, ref, ours / ref, limit,
                                          ours < limit ? "met" : "NOT met");
            within = within && ours < limit;
        }
        window->model = nullptr;
        window->manager = nullptr;
        window->Tree()->clear();
    }
    for (const QString &line : qAsConst(verdicts))
        std::printf("%s\n", qUtf8Printable(line));
    bench.Close();
    return within ? 0 : 1;
}
