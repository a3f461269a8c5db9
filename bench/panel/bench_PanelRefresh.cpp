// Time of one full refresh of a KMT430-24G's panel (28 ports: 24 copper, 4
// SFP; mixed speeds, loops, optical and load states, traffic on every port):
// both panel images, the port-state tab and the bandwidth tab, through the
// real window on a device store of its own. The reference is the bare
// widget work of the same result: QLabel::setPixmap of the same 58 images on
// as many labels, each call a real change.

#include "BenchWindow.h"

#include <QElapsedTimer>
#include <QLabel>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kRuns = 201;
constexpr int kPorts = 28;

} // namespace

int main(int argc, char **argv)
{
    BenchWindow bench(argc, argv);
    TreeTestWindow *window = &bench.Window();

    window->show();
    CModelInfo model;
    window->model = &model;
    const QByteArray mac = MakerMac(1);
    model.SetModelDataModelName(mac, QStringLiteral("KMT430-24G"));
    static const int speeds[] = {6, 4, 6, 2, 6, 5, 6, 3};
    for (int p = 1; p <= kPorts; ++p)
        model.SetModelPortInfo(mac, p, speeds[(p - 1) % 8], 0, 0);
    model.UpdateModelDataInfoLoopStatus(2, mac, 3, true);
    model.SetModelPortInfoSfpSendPortStatus(mac, 2, 1);
    model.SetModelPortInfoSfpSendPortStatus(mac, 5, 2);
    model.SetModelPortInfoSfpRecvPortStatus(mac, 28, 1);

    auto refresh = [&] {
        window->DispDevicePanelImage(mac, 0);
        window->DispPortState(mac);
        window->DispDevicePanelImage(mac, 1);
        window->DispBandwidthUsage(mac);
    };
    refresh();
    QList<double> ours;
    for (int r = 0; r < kRuns; ++r) {
        QElapsedTimer t;
        t.start();
        refresh();
        QCoreApplication::processEvents();
        ours << t.nsecsElapsed() / 1e6;
    }

    // The images the refresh chose, and a second set of equal copies, so
    // that every setPixmap below changes its label.
    QList<QPixmap> images;
    images << *window->findChild<QLabel *>("labelPortState")->pixmap()
           << *window->findChild<QLabel *>("labelBandwidthUsage")->pixmap();
    for (const char *prefix : {"labelPort", "labelUsagePort"}) {
        for (int n = 1; n <= kPorts; ++n)
            images << *window->findChild<QLabel *>(QString("%1%2").arg(prefix).arg(n))->pixmap();
    }
    QList<QPixmap> copies;
    for (const QPixmap &p : images)
        copies << p.copy();
    QWidget surface;
    QList<QLabel *> labels;
    for (int i = 0; i < images.size(); ++i)
        labels << new QLabel(&surface);
    surface.show();
    QList<double> reference;
    for (int r = 0; r < kRuns; ++r) {
        const QList<QPixmap> &set = r % 2 ? images : copies;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < labels.size(); ++i)
            labels[i]->setPixmap(set[i]);
        QCoreApplication::processEvents();
        reference << t.nsecsElapsed() / 1e6;
    }

    const double a = BenchMedian(ours), b = BenchMedian(reference);
    std::printf("%-44s %10s\n", "median of runs", "ms");
    std::printf("%-44s %10.3f\n", "panel and bandwidth refresh, 28 ports", a);
    std::printf("%-44s %10.3f\n", "reference: setPixmap of the same 58 images", b);
    std::printf("%-44s %10.2f\n", "ratio", a / b);
    bench.Close();
    return 0;
}
