// Browse-to-resolved time of 20 published Dante devices through the library's
// browse, beside avahi-browse resolving the same services from the same
// daemon in the same run; then the descriptors and threads that 18 open
// DNS-SD references (the program's socket budget: four browses and fourteen
// resolves) cost in this process. Needs root (avahi in a network namespace).

#include "AvahiNamespace.h"

#include "db_browse_tree.h"
#include "dnssd.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kDevices = 20;
constexpr int kRounds = 5;
// Bounds each single browse, ours and avahi-browse's alike. A browse that runs into it returns -1,
// which ends the benchmark with exit code 1.
constexpr int kLimitMs = 20000;

// Milliseconds from creating a browse to all kDevices media devices resolved.
double OurBrowse()
{
    aud_env *env = nullptr;
    db_browse *browse = nullptr;
    if (aud_env_setup(&env) != AUD_SUCCESS)
        return -1;
    // Started after the environment is set up, so that step is not in the figure; creating and
    // starting the browse is.
    QElapsedTimer timer;
    timer.start();
    double ms = -1;
    db_browse_config config;
    db_browse_config_init(&config);
    // The steps run in order and the first failure skips the loop, leaving ms at -1, while the
    // clean-up below still runs.
    if (db_browse_new(env, DB_BROWSE_TYPES_DANTE_BROWSER, &browse) == AUD_SUCCESS &&
        db_browse_set_max_sockets(browse, 18) == AUD_SUCCESS && db_browse_start_config(browse, &config) == AUD_SUCCESS) {
        while (timer.elapsed() < kLimitMs) {
            const db_browse_tree *tree = db_browse_get_tree(browse);
            // Counted afresh from the tree on each pass, before any waiting, so the pass after the
            // one that processed the last answer takes the time. A node counts once its flags
            // include the media device bit.
            int resolved = 0;
            for (unsigned i = 0; i < db_browse_tree_num_nodes(tree); ++i)
                resolved += (db_browse_tree_node_at(tree, i)->flags & DB_BROWSE_TYPE_FLAG_MEDIA_DEVICE) != 0;
            if (resolved == kDevices) {
                ms = timer.nsecsElapsed() / 1e6;
                break;
            }
            // The set is filled anew on each pass, so sockets the browse has opened or closed
            // since the last one are taken into account.
            aud_socket_set set;
            aud_socket_set_clear(&set);
            db_browse_get_sockets(browse, &set);
            // 0 s and 100000 µs, so 100 ms at most: with no traffic the loop still comes round to
            // check kLimitMs. The ready count is not looked at; processing runs after a timeout
            // too.
            const aud_timeval wait = {0, 100000};
            uint32_t ready = 0;
            aud_socket_set_wait(&set, &wait, &ready);
            if (db_browse_process(browse, &set, nullptr) != AUD_SUCCESS)
                break;
        }
    }
    // The browse was created on the environment, so it goes first.
    db_browse_delete(browse);
    aud_env_release(env);
    return ms;
}

// Milliseconds from starting avahi-browse to its kDevices resolved lines.
double AvahiBrowse(const AvahiDaemon &avahi)
{
    QProcess browse;
    browse.setProcessEnvironment(avahi.ClientEnvironment());
    QElapsedTimer timer;
    timer.start();
    // -r resolves each service, -p prints one parsable line per event, and -t ends the process
    // once the known services are listed. The start of the process is part of the measured time.
    browse.start(QStringLiteral("avahi-browse"),
                 {QStringLiteral("-r"), QStringLiteral("-p"), QStringLiteral("-t"), QStringLiteral("_netaudio-arc._udp")});
    QByteArray out;
    double ms = -1;
    while (timer.elapsed() < kLimitMs) {
        browse.waitForReadyRead(100);
        out += browse.readAllStandardOutput();
        // Resolved lines begin with "=;", those merely found with "+;". Searching for "\n=;"
        // misses one at the very start of the output, hence the extra 1: "=;a\n=;b" gives 1 + 1 =
        // 2. The output is accumulated, so a line split between two reads is still found.
        if (out.count("\n=;") + (out.startsWith("=;") ? 1 : 0) >= kDevices) {
            ms = timer.nsecsElapsed() / 1e6;
            break;
        }
        // Checked only after the output has been read and counted, so a process that printed its
        // last lines and quit still gets its time.
        if (browse.state() == QProcess::NotRunning)
            break;
    }
    browse.kill();
    browse.waitForFinished(3000);
    return ms;
}

// Descriptors of sockets and pipes show up as links without a real target, which QDir lists only
// with QDir::System.
int Entries(const char *folder) { return int(QDir(QString::fromLatin1(folder)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size()); }

// The callbacks are empty because the references are only held open and counted; their results are
// never processed.
void OnBrowse(dnssd_ref, uint32_t, uint32_t, dnssd_error, const char *, const char *, const char *, void *) {}
void OnResolve(dnssd_ref, uint32_t, uint32_t, dnssd_error, const char *, const char *, uint16_t, uint16_t,
               const unsigned char *, void *)
{
}

// Takes a copy, so sorting leaves the caller's rounds in order. The list must not be empty; with
// five rounds it returns v[2], the third smallest.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString unavailable = AvahiNamespace::Unavailable();
    if (unavailable.isEmpty() && QStandardPaths::findExecutable(QStringLiteral("avahi-browse")).isEmpty())
        unavailable = QStringLiteral("avahi-browse is not installed (avahi-utils)");
    if (!unavailable.isEmpty()) {
        std::printf("bench_dnssd_browse: %s\n", qPrintable(unavailable));
        return 0;
    }
    AvahiNamespace net(QStringLiteral("dnsb"));
    const AvahiDaemon &avahi = net.Daemon();
    QString error;
    if (!net.Start(&error)) {
        std::printf("bench_dnssd_browse: %s\n", qPrintable(error));
        return 1;
    }

    // Declared after net, so the publishers are destroyed before the namespace they run in.
    std::vector<std::unique_ptr<AvahiPublisher>> devices;
    for (int i = 0; i < kDevices; ++i) {
        devices.push_back(net.Publisher());
        if (!devices.back()->StartService(QStringLiteral("Bench-%1").arg(i, 2, 10, QLatin1Char('0')),
                                          QStringLiteral("_netaudio-arc._udp"), 4440,
                                          {QStringLiteral("arcp_vers=2.7.1"), QStringLiteral("router_vers=4.0.2"),
                                           QStringLiteral("mf=Audinate"), QStringLiteral("model=_0102")},
                                          &error)) {
            std::printf("bench_dnssd_browse: %s\n", qPrintable(error));
            return 1;
        }
    }
    // All are started first and waited for afterwards, so they establish side by side and no round
    // begins before every service is up.
    for (auto &device : devices) {
        if (!device->WaitEstablished(&error)) {
            std::printf("bench_dnssd_browse: %s\n", qPrintable(error));
            return 1;
        }
    }

    std::vector<double> ours, theirs;
    // The two browses alternate, so a change in machine load during the run touches both medians.
    for (int round = 0; round < kRounds; ++round) {
        ours.push_back(OurBrowse());
        theirs.push_back(AvahiBrowse(avahi));
        if (ours.back() < 0 || theirs.back() < 0) {
            std::printf("bench_dnssd_browse: round %d did not resolve all %d devices (ours %.1f, avahi-browse %.1f)\n",
                        round, kDevices, ours.back(), theirs.back());
            return 1;
        }
    }
    const double ourMs = Median(ours), theirMs = Median(theirs);
    std::printf("browse to resolved, %d devices, median of %d: db_browse %.1f ms, avahi-browse -r %.1f ms, ratio %.2f\n",
                kDevices, kRounds, ourMs, theirMs, ourMs / theirMs);

    // 18 open references: the program's budget, four browses and fourteen
    // resolves that stay outstanding (nobody advertises those names).
    const int fdsBefore = Entries("/proc/self/fd"), threadsBefore = Entries("/proc/self/task");
    // Holds only the references that opened; the per-reference figures divide by this count, not
    // by a fixed 18.
    std::vector<dnssd_ref> refs;
    const char *types[] = {"_netaudio-arc._udp.", "_netaudio-chan._udp.", "_netaudio-cmc._udp.", "_dante-safe._udp."};
    for (const char *type : types) {
        dnssd_ref ref = nullptr;
        if (dnssd_browse(&ref, 0, 0, type, "local", OnBrowse, nullptr) == DNSSD_OK)
            refs.push_back(ref);
    }
    for (int i = 0; i < 14; ++i) {
        dnssd_ref ref = nullptr;
        const QByteArray name = QStringLiteral("Absent-%1").arg(i).toUtf8();
        if (dnssd_resolve(&ref, 0, 0, name.constData(), "_netaudio-arc._udp.", "local", OnResolve, nullptr) == DNSSD_OK)
            refs.push_back(ref);
    }
    const int fdsOpen = Entries("/proc/self/fd"), threadsOpen = Entries("/proc/self/task");
    for (dnssd_ref ref : refs)
        dnssd_ref_deallocate(ref);
    const int fdsAfter = Entries("/proc/self/fd"), threadsAfter = Entries("/proc/self/task");
    std::printf("%zu open references: %d descriptors and %d threads above the process's own %d and %d "
                "(%.1f descriptors, %.1f threads per reference); after closing them: %d and %d\n",
                refs.size(), fdsOpen - fdsBefore, threadsOpen - threadsBefore, fdsBefore, threadsBefore,
                double(fdsOpen - fdsBefore) / double(refs.size()), double(threadsOpen - threadsBefore) / double(refs.size()),
                fdsAfter - fdsBefore, threadsAfter - threadsBefore);
    // No limit is judged here: the exit code is 1 only for a failed set-up or an incomplete round.
    return 0;
}
