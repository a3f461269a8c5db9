/*
 * Builds and removes the test network by running ip(8) for each step. Create clears what dead runs
 * left, isolates the process once, adds the namespace and the pair, and returns after waiting for
 * the host end's carrier. Remove undoes this, also when Create fails halfway. The namespace name
 * is also kept in plain global buffers, so that a signal or exit handler can delete it without Qt;
 * the armed flag tells whether there is anything to delete.
 */
#include "NetnsVethPair.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <sched.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char kHostMac[] = "02:54:00:00:00:01";
const char kPeerMac[] = "02:54:00:00:00:02";

QString IpProgram()
{
    // The search runs once and its result is kept for the whole process.
    static const QString path = [] {
        QString p = QStandardPaths::findExecutable(QStringLiteral("ip"),
                                                   {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                    QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
        return p.isEmpty() ? QStringLiteral("ip") : p;
    }();
    return path;
}

// Emergency removal when the test program dies of a signal or exits without
// running destructors: fork and exec ip(8) directly, which is safe inside a
// signal handler, with arguments prepared beforehand.
char g_ipPath[256];
char g_nsName[64];
volatile sig_atomic_t g_armed = 0;

void EmergencyRemove()
{
    if (!g_armed)
        return;
    // Disarmed before the fork, so that a second entry, such as the exit handler after an explicit
    // call, does nothing.
    g_armed = 0;
    const pid_t pid = fork();
    if (pid == 0) {
        char arg0[] = "ip", arg1[] = "netns", arg2[] = "del";
        char *argv[] = {arg0, arg1, arg2, g_nsName, nullptr};
        execv(g_ipPath, argv);
        // If execv fails, the child must leave without running the exit handlers and destructors
        // it inherited from the test.
        _exit(127);
    }
    // Waits so that the ip command has finished before the test process ends.
    if (pid > 0)
        waitpid(pid, nullptr, 0);
}

void OnFatalSignal(int sig)
{
    EmergencyRemove();
    // With the default action back in place, the repeated signal ends the process as it would have
    // without the handler, so whoever started the test still sees the real cause.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void ArmEmergencyRemove(const QString &ns)
{
    static bool handlersInstalled = false;
    // The copies stop one byte short of the zero-initialised buffers, so the last byte stays the
    // terminator. Both are filled before the flag is set.
    std::strncpy(g_ipPath, IpProgram().toLocal8Bit().constData(), sizeof g_ipPath - 1);
    std::strncpy(g_nsName, ns.toLocal8Bit().constData(), sizeof g_nsName - 1);
    g_armed = 1;
    // The handlers are installed once per process; later calls only replace the name they will
    // delete.
    if (!handlersInstalled) {
        handlersInstalled = true;
        std::atexit(EmergencyRemove);
        for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTERM, SIGINT})
            std::signal(sig, OnFatalSignal);
    }
}

bool ProcessAlive(qint64 pid) { return QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }

} // namespace

NetnsVethPair::NetnsVethPair(const QString &tag)
{
    const qint64 pid = qint64(getpid());
    // Tag "abc" in process 1234 gives namespace tess-abc-1234 and links tabc1234h and tabc1234p.
    // Linux allows 15 characters in an interface name: a four-letter tag and a seven-digit process
    // id take 13. SweepLeftovers matches these patterns, so change both together.
    m_namespace = QStringLiteral("tess-%1-%2").arg(tag).arg(pid);
    m_host = QStringLiteral("t%1%2h").arg(tag).arg(pid);
    m_peer = QStringLiteral("t%1%2p").arg(tag).arg(pid);
}

NetnsVethPair::~NetnsVethPair() { Remove(); }

// Succeeds only on a normal exit with code 0. Standard output is handed over even when the command
// failed, while standard error goes into the error text.
bool NetnsVethPair::RunIp(const QStringList &arguments, QString *error, QByteArray *output)
{
    QProcess ip;
    ip.start(IpProgram(), arguments);
    if (!ip.waitForStarted(5000) || !ip.waitForFinished(10000)) {
        // Killed and waited for, so that the QProcess is not destroyed with its program still
        // running.
        ip.kill();
        ip.waitForFinished(1000);
        if (error)
            *error = QStringLiteral("ip %1: did not run").arg(arguments.join(' '));
        return false;
    }
    if (output)
        *output = ip.readAllStandardOutput();
    if (ip.exitStatus() != QProcess::NormalExit || ip.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("ip %1: %2").arg(arguments.join(' '),
                                                     QString::fromLocal8Bit(ip.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

void NetnsVethPair::SweepLeftovers()
{
    // Namespaces and links of an earlier run that was killed before it could
    // clean up: ours by their name pattern, and only when that process is gone.
    QByteArray out;
    if (RunIp({QStringLiteral("netns"), QStringLiteral("list")}, nullptr, &out)) {
        // From "tess-abc-1234 (id: 0)" this takes the name tess-abc-1234 and the process id 1234.
        static const QRegularExpression nsName(QStringLiteral("^(tess-[a-z]{1,4}-(\\d+))\\b"));
        for (const QByteArray &line : out.split('\n')) {
            const QRegularExpressionMatch m = nsName.match(QString::fromLatin1(line));
            if (m.hasMatch() && !ProcessAlive(m.captured(2).toLongLong()))
                RunIp({QStringLiteral("netns"), QStringLiteral("del"), m.captured(1)});
        }
    }
    if (RunIp({QStringLiteral("-o"), QStringLiteral("link"), QStringLiteral("show")}, nullptr, &out)) {
        // With -o each link is one line: "7: tabc1234h@if6: ..." gives the name tabc1234h and the
        // process id 1234. Deleting either end removes the pair.
        static const QRegularExpression linkName(QStringLiteral("^\\d+: (t[a-z]{1,4}(\\d+)[hp])[@:]"));
        for (const QByteArray &line : out.split('\n')) {
            const QRegularExpressionMatch m = linkName.match(QString::fromLatin1(line));
            if (m.hasMatch() && !ProcessAlive(m.captured(2).toLongLong()))
                RunIp({QStringLiteral("link"), QStringLiteral("del"), m.captured(1)});
        }
    }
}

bool NetnsVethPair::Create(QString *error)
{
    // On the first call this runs before unshare, so the link list is that of the namespace the
    // process started in, where an earlier run may have left an end.
    SweepLeftovers();
    Remove();
    static bool isolated = false;
    if (!isolated) {
        // unshare moves only the calling thread, so the first Create has to come before the start
        // of any thread that must see the pair. The static flag keeps later pairs in the same
        // namespace.
        if (unshare(CLONE_NEWNET) != 0) {
            if (error)
                *error = QStringLiteral("cannot enter a network namespace of our own: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        isolated = true;
        // A new network namespace starts with its loopback down.
        RunIp({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")});
    }
    if (!RunIp({QStringLiteral("netns"), QStringLiteral("add"), m_namespace}, error))
        return false;
    // Set as soon as the namespace exists, so that Remove also cleans up when a later step fails.
    m_created = true;
    ArmEmergencyRemove(m_namespace);
    // The first step creates the host end here and puts the far end straight into the named
    // namespace; the steps with -n then act inside that namespace.
    const QStringList steps[] = {
        {QStringLiteral("link"), QStringLiteral("add"), m_host, QStringLiteral("address"), QLatin1String(kHostMac),
         QStringLiteral("mtu"), QStringLiteral("2100"), QStringLiteral("type"), QStringLiteral("veth"),
         QStringLiteral("peer"), QStringLiteral("name"), m_peer, QStringLiteral("address"),
         QLatin1String(kPeerMac), QStringLiteral("mtu"), QStringLiteral("2100"), QStringLiteral("netns"),
         m_namespace},
        {QStringLiteral("-n"), m_namespace, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
         QStringLiteral("up")},
        {QStringLiteral("-n"), m_namespace, QStringLiteral("link"), QStringLiteral("set"), m_peer,
         QStringLiteral("up")},
    };
    for (const QStringList &step : steps) {
        if (!RunIp(step, error)) {
            Remove();
            return false;
        }
    }
    // Router solicitations and neighbour discovery on the host end only add
    // noise to the captures; the switch protocol needs no IP at all.
    QFile ipv6(QStringLiteral("/proc/sys/net/ipv6/conf/%1/disable_ipv6").arg(m_host));
    // Written while the host end is still down, before IPv6 could start on it. A failure here is
    // tolerated.
    if (ipv6.open(QIODevice::WriteOnly))
        ipv6.write("1\n");
    ipv6.close();
    if (!SetHostLink(true, error)) {
        Remove();
        return false;
    }
    // The host end reports its carrier a moment after it comes up. A program
    // started before that sees the interface change once more and reopens its
    // capture, losing whatever arrives meanwhile.
    for (int i = 0; i < 150; ++i) {
        QByteArray link;
        if (RunIp({QStringLiteral("-o"), QStringLiteral("link"), QStringLiteral("show"), m_host}, nullptr, &link)
            && !link.contains("NO-CARRIER") && link.contains("state UP"))
            break;
        QThread::msleep(20);
    }
    // The 150 tries with 20 ms pauses wait about 3 s plus the time of the ip calls. Create
    // succeeds even if the carrier never showed.
    return true;
}

void NetnsVethPair::Remove()
{
    if (!m_created)
        return;
    // Deleting the namespace destroys the far end, and with it the pair.
    RunIp({QStringLiteral("netns"), QStringLiteral("del"), m_namespace});
    // The kernel may finish tearing down the namespace after the command returns, so the host end
    // is deleted by name as well. It may be gone already, so errors are ignored.
    RunIp({QStringLiteral("link"), QStringLiteral("del"), m_host});
    m_created = false;
    // Nothing is left for the exit and signal handlers to delete.
    g_armed = 0;
}

bool NetnsVethPair::SetHostLink(bool up, QString *error)
{
    return RunIp({QStringLiteral("link"), QStringLiteral("set"), m_host,
                  up ? QStringLiteral("up") : QStringLiteral("down")},
                 error);
}

static QByteArray MacFromText(const char *text)
{
    // "02:54:00:00:00:01" becomes the six bytes 02 54 00 00 00 01.
    return QByteArray::fromHex(QByteArray(text).replace(':', ""));
}

QByteArray NetnsVethPair::HostMac() const { return MacFromText(kHostMac); }
QByteArray NetnsVethPair::PeerMac() const { return MacFromText(kPeerMac); }
