// The window's memory once it has started and settled on an X server, the
// way the program starts it (no GL integration unless the user names one)
// beside the same window with Qt's first GL integration named, which loads
// the GL driver the window never uses. Rounds alternate the two; the figure
// is each one's median resident size. The real program, on Xvfb, in a
// network namespace of its own with one veth pair: its frames reach only the
// pair's other end. Needs root and Xvfb. Exits 1 when the window without the
// GL integration is not the smaller.

#include "TestSkip.h"
#include "XvfbServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 3;
constexpr int kSampleMs = 200;
// Settled: this many samples in a row within kSettledSpread of each other.
constexpr int kSettledSamples = 10;
constexpr double kSettledSpread = 0.01;
constexpr int kMostMs = 30000;
// The window as the program starts it must be no larger than the one with
// the GL integration.
constexpr double kLimit = 1.0;

// VmRSS of the process in KiB; 0 when it is gone.
long ResidentKib(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

bool Run(const QStringList &arguments)
{
    return QProcess::execute(arguments.first(), arguments.mid(1)) == 0;
}

// One start of the window; its settled resident size in KiB, 0 when it did
// not start or settle.
long SettledWindowKib(const std::string &display, const QByteArray &glIntegration)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false"));
    env.remove(QStringLiteral("QT_XCB_GL_INTEGRATION"));
    if (!glIntegration.isEmpty())
        env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QString::fromLatin1(glIntegration));
    QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcess window;
    window.setProcessEnvironment(env);
    window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    window.start(QStringLiteral(TESS_WINDOW_PROGRAM), QStringList());
    if (!window.waitForStarted(10000))
        return 0;
    std::vector<long> samples;
    QElapsedTimer clock;
    clock.start();
    long settled = 0;
    while (clock.elapsed() < kMostMs && window.state() == QProcess::Running) {
        QThread::msleep(kSampleMs);
        samples.push_back(ResidentKib(window.processId()));
        if (int(samples.size()) < kSettledSamples)
            continue;
        const auto last = samples.end() - kSettledSamples;
        const long low = *std::min_element(last, samples.end());
        const long high = *std::max_element(last, samples.end());
        if (low > 0 && double(high - low) / double(low) <= kSettledSpread) {
            settled = samples.back();
            break;
        }
    }
    window.terminate();
    if (!window.waitForFinished(20000)) {
        window.kill();
        window.waitForFinished(5000);
    }
    return settled;
}

double Median(std::vector<long> values)
{
    std::sort(values.begin(), values.end());
    return double(values.at(values.size() / 2));
}

} // namespace

int main(int argc, char **argv)
{
    RequireRootOrSkip();
    // Before any thread exists: the window, started from here, finds only
    // the loopback and the veth ends.
    if (unshare(CLONE_NEWNET) != 0)
        SkipWholeTest("cannot make a network namespace (unshare CLONE_NEWNET)");
    QCoreApplication app(argc, argv);
    if (!Run({"ip", "link", "add", "bwm0", "type", "veth", "peer", "name", "bwm1"}) || !Run({"ip", "link", "set", "bwm0", "up"})
        || !Run({"ip", "link", "set", "bwm1", "up"})) {
        std::fprintf(stderr, "cannot make the veth pair\n");
        return 2;
    }
    XvfbServer x;
    if (!x.Start())
        SkipWholeTest("Xvfb could not be started");

    std::vector<long> without, with;
    for (int round = 0; round < kRounds; ++round) {
        without.push_back(SettledWindowKib(x.Display(), QByteArray()));
        with.push_back(SettledWindowKib(x.Display(), QByteArrayLiteral("xcb_glx")));
        std::printf("round %d: %ld KiB without the GL integration, %ld KiB with xcb_glx\n", round + 1,
                    without.back(), with.back());
    }
    if (std::count(without.begin(), without.end(), 0) || std::count(with.begin(), with.end(), 0)) {
        std::fprintf(stderr, "a window did not start or settle within %d ms\n", kMostMs);
        return 2;
    }
    const double figure = Median(without) / 1024.0;
    const double reference = Median(with) / 1024.0;
    const double ratio = figure / reference;
    const bool ok = ratio <= kLimit;
    std::printf("window resident after start: %.1f MiB without the GL integration (as started), "
                "%.1f MiB with it (reference); ratio %.2f (limit %.2f): %s\n",
                figure, reference, ratio, kLimit, ok ? "ok" : "OVER");
    return ok ? 0 : 1;
}
