// Cost of the snapshot file: a whole save (text built, written to a temporary
// file, synced and renamed over the old one) against writing the same bytes
// straight into the file, and a whole read (parse, list fill) against reading
// the same file line by line without parsing.
#include "BenchDataHome.h"
#include "CSnapshot.h"
#include "FakeMainWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

static QByteArray MacOf(int n)
{
    return QByteArray::fromHex(QByteArray::number(0x1000000 + n, 16).rightJustified(12, '0'));
}

template <typename F>
static double BestMs(int rounds, F f)
{
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

static void Report(const char *what, double figure, const char *refName, double ref)
{
    std::printf("%-28s %9.3f ms   reference (%s) %9.3f ms   ratio %.2f\n", what, figure, refName, ref,
                ref > 0 ? figure / ref : 0.0);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchDataHome home;
    const QString path = CSnapshot::GetSnapshotFilePath();

    // A large installation: 20 switches of 24 ports, a comment and names for
    // every device.
    FakeMainWindow window;
    const QByteArray pc = MacOf(0);
    window.SetNetworkIF("eth0", pc);
    QList<ConnectInfo> live{ConnectInfo(MacOf(1), 1, pc)};
    QList<ModelDataInfo> records;
    int next = 100;
    for (int sw = 1; sw <= 20; ++sw) {
        if (sw > 1)
            live.append(ConnectInfo(MacOf(sw - 1), 24, MacOf(sw)));
        for (int port = 2; port < 24; ++port)
            live.append(ConnectInfo(MacOf(sw), port, MacOf(next++)));
    }
    for (const ConnectInfo &c : live) {
        ModelDataInfo r;
        r.SetMacAddress(c.GetMacAddr());
        r.SetModelName("KMT420-24G");
        r.SetSystemName("stage left rack 3");
        records.append(r);
    }

    CSnapshot snap;
    CSnapshot::Services services;
    services.getConnectInfoList = [&] { return live; };
    services.getModelDataInfoList = [&] { return records; };
    snap.SetServices(services);
    for (const ConnectInfo &c : live)
        snap.ChangeModelComment(c.GetMacAddr(), "FOH, \"main\" feed");

    const int rounds = 30;
    const double save = BestMs(rounds, [&] { snap.SaveSnapshotFile(0); });
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    f.close();
    const double direct = BestMs(rounds, [&] {
        QFile out(path);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(bytes);
        out.close();
    });
    const double read = BestMs(rounds, [&] { snap.ReadSnapshotFile(); });
    const double lines = BestMs(rounds, [&] {
        QFile in(path);
        in.open(QIODevice::ReadOnly | QIODevice::Text);
        QTextStream s(&in);
        s.setCodec("UTF-8");
        int n = 0;
        while (!s.atEnd())
            n += s.readLine().size();
        (void)n;
    });

    std::printf("snapshot file of %d connections, %d bytes, best of %d\n", live.size(), bytes.size(), rounds);
    Report("save (atomic, synced)", save, "direct write of the bytes", direct);
    Report("read (parsed into lists)", read, "plain line read", lines);
    return 0;
}
