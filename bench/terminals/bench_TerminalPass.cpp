// One terminal pass of every switch (learned tables read through the scripted
// facade, then reconciled), for 8 and 32 switches of 28 ports with two end
// devices per port, against the 3 s period of the terminal threads. Measured
// once with the passes one after another on one thread (the upper bound) and
// once with one thread per switch, as the program runs them.
#include "../../tests/terminals/TerminalTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <thread>
#include <vector>

namespace {

QByteArray Numbered(quint64 base, int n)
{
    return QByteArray::fromHex(QByteArray::number(base + quint64(n), 16).rightJustified(12, '0'));
}

void Run(int switches, int rounds)
{
    TermFixture f;
    QList<QByteArray> macs;
    for (int s = 0; s < switches; ++s) {
        const QByteArray sw = Numbered(0x00a0de000000ULL, s);
        macs.append(sw);
        f.AddSwitch(sw);
        f.Announce(sw);
        for (int port = 1; port <= 28; ++port)
            f.Learn(sw, port, {Numbered(0x3c0000000000ULL, s * 100 + port * 2),
                               Numbered(0x3c0000000000ULL, s * 100 + port * 2 + 1)});
    }
    // Two passes: every terminal confirmed, the steady state.
    for (int i = 0; i < 2; ++i)
        for (const QByteArray &sw : qAsConst(macs))
            f.Pass(sw);

    QElapsedTimer clock;
    clock.start();
    for (int r = 0; r < rounds; ++r)
        for (const QByteArray &sw : qAsConst(macs))
            f.Pass(sw);
    const double sequentialMs = double(clock.nsecsElapsed()) / 1e6 / rounds;

    clock.restart();
    for (int r = 0; r < rounds; ++r) {
        std::vector<std::thread> threads;
        for (const QByteArray &sw : qAsConst(macs))
            threads.emplace_back([&f, sw] { f.Pass(sw); });
        for (std::thread &t : threads)
            t.join();
    }
    const double parallelMs = double(clock.nsecsElapsed()) / 1e6 / rounds;

    const double periodMs = 3000.0;
    std::printf("%2d switches x 28 ports, %4d terminals: one pass of all, sequential %8.3f ms, "
                "one thread per switch %8.3f ms; period %.0f ms; ratio %.5f / %.5f\n",
                switches, f.Terms().size(), sequentialMs, parallelMs, periodMs, sequentialMs / periodMs,
                parallelMs / periodMs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    Run(8, 50);
    Run(32, 20);
    return 0;
}
