// The monitor period of a venue-sized network with a snapshot in place, with
// the program's default logging written out, against the same run with all
// debug output off. 48 switches, 1200 end devices learned on their ports, the
// snapshot of that state; the run then moves 50 devices to other switches and
// mutes 15 switches until they are dropped. The manager runs its real monitor
// and terminal threads against the scripted facade; the debug lines go
// through Qt's default handler to stderr, redirected to a file as a session
// log would be. Judged: the longest monitor period with default logging at
// most 1.3 times the setting; the reference run's figures beside it.
#include "../../tests/terminals/TerminalTestSupport.h"
#include "BenchDataHome.h"
#include "CSnapshot.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QMap>
#include <QPair>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

constexpr int kSwitches = 48;
constexpr int kDevicesPerSwitch = 25;   // ports 1 to 25
constexpr int kMoved = 50;
constexpr int kMuted = 15;
constexpr int kPeriodS = 3;
constexpr int kLossCount = 3;
constexpr double kLimit = 1.3;

QByteArray Numbered(quint64 base, int n)
{
    return QByteArray::fromHex(QByteArray::number(base + quint64(n), 16).rightJustified(12, '0'));
}

QByteArray SwitchMac(int i)
{
    return Numbered(0x00a0de100000ULL, i);
}

QByteArray DeviceMac(int n)
{
    return Numbered(0x3c0000100000ULL, n);
}

// The facade, with the time of every search request.
class TimedFacade : public FakeNetworkController
{
public:
    int NetworkSearch() override
    {
        {
            std::lock_guard<std::mutex> lock(m_timesMutex);
            m_times.push_back(m_clock.nsecsElapsed() / 1e6);
        }
        return FakeNetworkController::NetworkSearch();
    }
    void StartClock() { m_clock.start(); }
    double Now() const { return m_clock.nsecsElapsed() / 1e6; }
    std::vector<double> Times()
    {
        std::lock_guard<std::mutex> lock(m_timesMutex);
        return m_times;
    }

private:
    QElapsedTimer m_clock;
    std::mutex m_timesMutex;
    std::vector<double> m_times;
};

struct Figures
{
    double longestMs = 0;
    double meanMs = 0;
    int periods = 0;
    double confirmedMs = -1;
    qint64 logBytes = 0;
    std::vector<double> periodsMs;
    int switchesLeft = 0;
    int differences = 0;   // comparison entries other than OK
};

// Switch i > 0 hangs on port 26 + i % 2 of switch (i - 1) / 2 and sees its
// parent on port 28; ports 1 to 25 carry its end devices.
void Wire(TimedFacade &facade, TermModelStore &store)
{
    for (int i = 0; i < kSwitches; ++i) {
        facade.AddSwitch(SwitchMac(i), "SWX-2100", "stage");
        store.SetType(SwitchMac(i), 0);
    }
    for (int i = 1; i < kSwitches; ++i) {
        const int parent = (i - 1) / 2;
        facade.SetNeighbour(SwitchMac(parent), 26 + i % 2, SwitchMac(i));
        facade.SetNeighbour(SwitchMac(i), 28, SwitchMac(parent));
    }
    for (int i = 0; i < kSwitches; ++i) {
        for (int port = 1; port <= kDevicesPerSwitch; ++port) {
            facade.SetValue(SwitchMac(i), QStringLiteral("GetPortSpeed"), port, 4);
            facade.SetMacTable(SwitchMac(i), port, {DeviceMac(i * kDevicesPerSwitch + port)});
        }
    }
}

void WriteSnapshot()
{
    QFile file(CSnapshot::GetSnapshotFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    QTextStream out(&file);
    out << "[FORMAT]\nTYPE = NETWORK_SNAPSHOT\nVERSION = 1.0\n\n[CONNECTION]\n";
    auto line = [&](const QByteArray &parent, int port, const QByteArray &mac) {
        out << MacBytesToHex(parent) << '_' << port << " = " << MacBytesToHex(mac) << '\n';
    };
    for (int i = 1; i < kSwitches; ++i) {
        const int parent = (i - 1) / 2;
        line(SwitchMac(parent), 26 + i % 2, SwitchMac(i));
        line(SwitchMac(i), 28, SwitchMac(parent));
    }
    for (int i = 0; i < kSwitches; ++i)
        for (int port = 1; port <= kDevicesPerSwitch; ++port)
            line(SwitchMac(i), port, DeviceMac(i * kDevicesPerSwitch + port));
}

void WaitUntil(TimedFacade &facade, double ms)
{
    while (facade.Now() < ms)
        QThread::msleep(20);
}

Figures Run()
{
    Figures f;
    FakeMainWindow window;
    TimedFacade facade;
    TermModelStore store;
    TermJobRecorder jobs;   // terminal threads real, the port and address jobs left out
    CSnapshot snapshot;
    WriteSnapshot();
    snapshot.ReadSnapshotFile();
    CNetworkManager manager;
    window.SetNetworkController(&facade);
    window.SetNetworkManager(&manager);
    window.SetSnapshot(&snapshot);
    window.SetNetworkIF("eth-bench", Numbered(0x02aabb000000ULL, 1));
    window.SetBasicSettings(kPeriodS, kLossCount, 1800);
    manager.SetModelServices(store.ModelServices());
    manager.SetTerminalServices(store.TerminalServices());
    manager.SetJobFactories(jobs.Factories(true));
    Wire(facade, store);

    const double periodMs = kPeriodS * 1000.0;
    facade.StartClock();
    manager.StartAllThread();
    // Every device confirmed (two terminal passes of its switch).
    const int devices = kSwitches * kDevicesPerSwitch;
    while (facade.Now() < 20 * periodMs) {
        if (ConfirmedTerminals(manager) >= devices) {
            f.confirmedMs = facade.Now();
            break;
        }
        QThread::msleep(20);
    }
    const double settled = facade.Now();
    // 50 devices move to the same port of the switch half-way round the
    // network (beside the device there, as behind a small desk switch): each
    // pass of a switch involved reconciles and compares.
    QMap<QPair<int, int>, QList<QByteArray>> tables;
    for (int i = 0; i < kSwitches; ++i)
        for (int port = 1; port <= kDevicesPerSwitch; ++port)
            tables[{i, port}] = {DeviceMac(i * kDevicesPerSwitch + port)};
    for (int m = 0; m < kMoved; ++m) {
        const int from = m % kSwitches;
        const int to = (from + kSwitches / 2) % kSwitches;
        const int port = 1 + m / kSwitches;
        const QByteArray device = DeviceMac(from * kDevicesPerSwitch + port);
        tables[{from, port}].removeAll(device);
        tables[{to, port}].append(device);
    }
    for (auto it = tables.constBegin(); it != tables.constEnd(); ++it)
        facade.SetMacTable(SwitchMac(it.key().first), it.key().second, it.value());
    WaitUntil(facade, settled + 3 * periodMs);
    // 15 leaf switches fall silent: dropped after the loss count of periods.
    const double muted = facade.Now();
    for (int k = 0; k < kMuted; ++k)
        facade.SetSilent(SwitchMac(kSwitches - 1 - k), true);
    WaitUntil(facade, muted + (kLossCount + 3) * periodMs);
    QList<SlaveConnectInfo> slaves;
    manager.GetSlaveConnectInfoList(slaves);
    f.switchesLeft = slaves.size();
    QList<CompareMatchInfo> matches;
    manager.GetCompareMatchInfoList(matches);
    for (const CompareMatchInfo &m : qAsConst(matches))
        f.differences += m.GetStatus() != COMPARE_OK ? 1 : 0;

    manager.EndAllThread();
    QElapsedTimer end;
    end.start();
    while (!manager.IsFinishAllThread() && end.elapsed() < 30000)
        QThread::msleep(10);
    window.SetNetworkManager(nullptr);
    window.SetSnapshot(nullptr);
    window.SetNetworkController(nullptr);

    const std::vector<double> times = facade.Times();
    double sum = 0;
    for (size_t i = 1; i < times.size(); ++i) {
        const double p = times[i] - times[i - 1];
        f.longestMs = std::max(f.longestMs, p);
        f.periodsMs.push_back(p);
        sum += p;
        ++f.periods;
    }
    f.meanMs = f.periods ? sum / f.periods : 0;
    return f;
}

// Runs with stderr sent to `path`; the bytes written there.
Figures RunLogged(const QString &path, const QString &rules)
{
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int log = open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(log, STDERR_FILENO);
    close(log);
    QLoggingCategory::setFilterRules(rules);
    Figures f = Run();
    QLoggingCategory::setFilterRules(QString());
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    f.logBytes = QFile(path).size();
    QFile::remove(path);
    return f;
}

void Print(const char *mode, const Figures &f)
{
    std::printf("%-22s monitor period longest %7.0f ms, mean %7.0f ms over %d periods; all %d devices confirmed at "
                "%6.0f ms; debug output %lld bytes; at the end %d switches, %d differences from the snapshot\n",
                mode, f.longestMs, f.meanMs, f.periods, kSwitches * kDevicesPerSwitch, f.confirmedMs,
                static_cast<long long>(f.logBytes), f.switchesLeft, f.differences);
    std::printf("%-22s periods ms:", "");
    for (double p : f.periodsMs)
        std::printf(" %.0f", p);
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchDataHome home;
    QTemporaryDir logs;
    std::printf("%d switches, %d end devices, a snapshot; %d devices moved, %d switches muted; monitor period "
                "setting %d s\n",
                kSwitches, kSwitches * kDevicesPerSwitch, kMoved, kMuted, kPeriodS);
    std::fflush(stdout);
    const Figures reference = RunLogged(logs.filePath("off.log"), QStringLiteral("*.debug=false"));
    Print("all debug off (ref.)", reference);
    std::fflush(stdout);
    const Figures logged = RunLogged(logs.filePath("default.log"), QString());
    Print("default logging", logged);

    const double setting = kPeriodS * 1000.0;
    // The run must have done what it says: every device confirmed, the muted
    // switches dropped.
    const bool ran = logged.confirmedMs >= 0 && logged.switchesLeft == kSwitches - kMuted
                     && reference.switchesLeft == kSwitches - kMuted;
    if (!ran)
        std::printf("the run did not reach its steps (devices confirmed, muted switches dropped)\n");
    const bool met = ran && logged.longestMs <= kLimit * setting;
    std::printf("longest period with default logging %.0f ms, reference run %.0f ms: ratio %.3f; to the %.0f ms "
                "setting: %.3f, required at most %.1f: %s\n",
                logged.longestMs, reference.longestMs, logged.longestMs / reference.longestMs, setting,
                logged.longestMs / setting, kLimit, met ? "met" : "NOT met");
    return met ? 0 : 1;
}
