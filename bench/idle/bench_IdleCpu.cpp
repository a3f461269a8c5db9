// The idle cost of the monitoring core: the facade, the model store and the
// network manager with all their threads, watching four emulated switches on
// a veth pair with nothing changing. It prints the process's CPU share over
// 30 s and the most wake-ups per second of any one thread, beside the share
// of one thread that polls on a 10 ms tick (the old way of waiting), measured
// in the same run. The emulator's own process is not counted. Needs root.

#include "EmulatorRig.h"

#include "CNetworkManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <thread>

namespace {

constexpr int kSwitches = 4;
constexpr int kSettleMs = 8000;
constexpr int kMeasureMs = 30000;

double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Voluntary context switches of each thread of this process, with the
// thread's name: each is a sleep the thread went into, so each is followed by
// one wake-up. The involuntary ones are preemptions by whatever else the
// machine runs, not wake-ups, and are left out.
std::map<QString, std::pair<QString, qint64>> ThreadSwitches()
{
    std::map<QString, std::pair<QString, qint64>> out;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        QString name;
        qint64 switches = 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Name:"))
                name = QString::fromLatin1(line.mid(5).trimmed());
            else if (line.startsWith("voluntary_ctxt_switches:"))
                switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
        out[tid] = {name, switches};
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    if (geteuid() != 0) {
        std::printf("bench_IdleCpu: needs root (network namespace, capture); not run\n");
        return 0;
    }
    EmulatorRig rig(QStringLiteral("idl"));
    QString error;
    if (!rig.Start(kSwitches, &error)) {
        std::printf("bench_IdleCpu: set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    double share = 0;
    double maxWakeups = 0;
    QString busiest;
    int threads = 0;
    {
        CNetworkManager manager;
        rig.window.SetNetworkManager(&manager);
        rig.window.SetBasicSettings(3, 3, 1800);
        manager.StartAllThread();
        rig.info->StartAllThread();
        // The first answers start every job; the network then stays as it is.
        QThread::msleep(kSettleMs);

        const auto before = ThreadSwitches();
        const double cpu0 = CpuSeconds(RUSAGE_SELF);
        QElapsedTimer clock;
        clock.start();
        QThread::msleep(kMeasureMs);
        const double seconds = clock.nsecsElapsed() / 1e9;
        share = (CpuSeconds(RUSAGE_SELF) - cpu0) / seconds * 100;
        const auto after = ThreadSwitches();
        threads = int(after.size());
        for (const auto &t : after) {
            const auto b = before.find(t.first);
            const qint64 start = b == before.end() ? 0 : b->second.second;
            const double perSecond = (t.second.second - start) / seconds;
            if (perSecond >= 1)
                std::printf("  thread %s (%s): %.2f wake-ups/s\n", qPrintable(t.first), qPrintable(t.second.first),
                            perSecond);
            if (perSecond > maxWakeups) {
                maxWakeups = perSecond;
                busiest = t.second.first;
            }
        }
        rig.info->EndAllThread();
        manager.EndAllThread();
        while (!manager.IsFinishAllThread() || !rig.info->IsFinishAllThread())
            QThread::msleep(10);
        rig.window.SetNetworkManager(nullptr);
    }
    rig.Stop();

    // The reference: one thread that wakes every 10 ms to find nothing to do.
    std::atomic<bool> stop{false};
    double tickShare = 0;
    {
        const double cpu0 = CpuSeconds(RUSAGE_SELF);
        QElapsedTimer clock;
        clock.start();
        std::thread poller([&stop] {
            while (!stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        QThread::msleep(kMeasureMs);
        stop = true;
        poller.join();
        tickShare = (CpuSeconds(RUSAGE_SELF) - cpu0) / (clock.nsecsElapsed() / 1e9) * 100;
    }
    std::printf("idle against %d emulated switches, %d threads, %d s: %.3f%% of one core; most wake-ups of one "
                "thread %.1f/s (%s)\n",
                kSwitches, threads, kMeasureMs / 1000, share, maxWakeups, qPrintable(busiest));
    std::printf("reference: one thread on a 10 ms tick: %.3f%% of one core   ratio %.2f   limits: under 0.5%%, at "
                "most 10 wake-ups/s: %s\n",
                tickShare, tickShare > 0 ? share / tickShare : 0.0,
                share < 0.5 && maxWakeups <= 10 ? "met" : "NOT met");
    return share < 0.5 && maxWakeups <= 10 ? 0 : 1;
}
