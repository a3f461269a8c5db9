/*
 * Start() writes a configuration into the temporary folder, passes the helper process the
 * namespace, that folder and both daemons' paths, and reads the helper's output until avahi
 * reports it is up. The output collects in m_log, which the start-up loop, Stop() and Log() each
 * extend. BusAddress() depends on the folder alone, and both ways of pointing clients at the bus
 * build on it.
 */
#include "AvahiDaemon.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

#include <unistd.h>

#ifndef TESS_AVAHI_NS_PATH
#error "TESS_AVAHI_NS_PATH names the namespace helper"
#endif

namespace {

// Passing this list makes findExecutable() ignore PATH, which often lacks the sbin folders where
// daemons are installed.
const QStringList kSearchPath = {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin"),
                                 QStringLiteral("/bin")};

QString Find(const QString &program) { return QStandardPaths::findExecutable(program, kSearchPath); }

// Wide-area lookups, reflection and the workstation and hinfo records would
// only add traffic the tests do not ask for; IPv6 likewise.
QByteArray Config(const QString &hostName, const QStringList &interfaces)
{
    // The two-argument arg() fills both places in one pass. Interfaces "lo" and "veth0" become
    // "allow-interfaces=lo,veth0".
    return QStringLiteral("[server]\n"
                          "host-name=%1\n"
                          "use-ipv4=yes\n"
                          "use-ipv6=no\n"
                          "allow-interfaces=%2\n"
                          "enable-dbus=yes\n"
                          "ratelimit-interval-usec=1000000\n"
                          "ratelimit-burst=1000\n"
                          "[wide-area]\n"
                          "enable-wide-area=no\n"
                          "[publish]\n"
                          "publish-hinfo=no\n"
                          "publish-workstation=no\n"
                          "[reflector]\n"
                          "enable-reflector=no\n")
        .arg(hostName, interfaces.join(','))
        .toUtf8();
}

} // namespace

// Destroying a running QProcess kills it outright; Stop() first gives the helper time to end the
// two daemons.
AvahiDaemon::~AvahiDaemon() { Stop(); }

QString AvahiDaemon::MissingProgram()
{
    // avahi-publish is checked for the sake of the publishers; Start() itself looks up only the
    // two daemons.
    for (const QString &program :
         {QStringLiteral("dbus-daemon"), QStringLiteral("avahi-daemon"), QStringLiteral("avahi-publish")}) {
        if (Find(program).isEmpty())
            return program;
    }
    return QString();
}

bool AvahiDaemon::Start(const QString &netns, const QStringList &interfaces, QString *error)
{
    // A second Start() is a restart: the old helper has to end before its run folders are deleted
    // below.
    Stop();
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    // dbus-daemon drops to its own user once it listens; let it through.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    QDir dir(m_dir.path());
    // Fresh run folders each time: avahi refuses to start over a pid file
    // whose process still lives.
    for (const QString &sub : {QStringLiteral("dbus"), QStringLiteral("avahi")}) {
        QDir(dir.filePath(sub)).removeRecursively();
        dir.mkpath(sub);
    }
    // Takes the second dash-separated field of the namespace name, cut to eight characters:
    // "a-discovery-7" in process 4242 gives "tess-discover-4242". The process id keeps test
    // programs running side by side from claiming one name.
    m_hostName = QStringLiteral("tess-%1-%2").arg(netns.section('-', 1, 1).left(8)).arg(getpid());
    const QString config = dir.filePath(QStringLiteral("avahi-daemon.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(Config(m_hostName, interfaces)) < 0) {
        *error = QStringLiteral("cannot write %1").arg(config);
        return false;
    }
    // Closing flushes the buffered text, which avahi reads from another process.
    file.close();

    const QString dbus = Find(QStringLiteral("dbus-daemon"));
    const QString avahi = Find(QStringLiteral("avahi-daemon"));
    if (dbus.isEmpty() || avahi.isEmpty()) {
        *error = QStringLiteral("dbus-daemon or avahi-daemon is not installed");
        return false;
    }
    // A restart must not find the previous run's start-up line in the log, or the loop below would
    // end at once.
    m_log.clear();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral(TESS_AVAHI_NS_PATH), {netns, m_dir.path(), config, dbus, avahi});
    if (!m_process.waitForStarted(5000)) {
        *error = QStringLiteral("namespace helper did not start: %1").arg(m_process.errorString());
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    const int limitMs = 15000;
    // Searches the whole log, not just the latest read, because the line may arrive split over two
    // reads.
    while (!m_log.contains("Server startup complete")) {
        // One limit covers all the waits: after 4000 ms, the next may last 11000 ms at most.
        const int left = limitMs - int(timer.elapsed());
        if (left <= 0 || m_process.state() != QProcess::Running) {
            m_log += m_process.readAll();
            *error = QStringLiteral("avahi-daemon did not start:\n%1").arg(QString::fromLocal8Bit(m_log));
            Stop();
            return false;
        }
        // The result is not needed: a timeout or an exit is caught by the check at the top of the
        // next round.
        m_process.waitForReadyRead(left);
        m_log += m_process.readAll();
    }
    return true;
}

void AvahiDaemon::Stop()
{
    // Covers a helper that was never started, was already stopped or ended by itself; in the last
    // case Log() still collects its unread output.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate(); // the helper stops avahi and the bus, then ends
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    // Keeps the shutdown messages, so Log() can show them after the stop.
    m_log += m_process.readAll();
}

QString AvahiDaemon::BusAddress() const
{
    // A socket with a file system path is not tied to a network namespace, so clients outside the
    // daemon's namespace can connect too.
    return QStringLiteral("unix:path=%1").arg(QDir(m_dir.path()).filePath(QStringLiteral("dbus/system_bus_socket")));
}

QString AvahiDaemon::Log()
{
    m_log += m_process.readAll();
    return QString::fromLocal8Bit(m_log);
}

void AvahiDaemon::UseInThisProcess() const
{
    // Call this before the first DNS-SD use, since a connection already open stays on its old bus.
    // Stop() does not reset these variables.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", BusAddress().toLocal8Bit());
    qputenv("AVAHI_COMPAT_NOWARN", "1");
}

QProcessEnvironment AvahiDaemon::ClientEnvironment() const
{
    // A process given its own environment inherits nothing else, so this starts from a full copy
    // to keep PATH and the rest.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), BusAddress());
    environment.insert(QStringLiteral("AVAHI_COMPAT_NOWARN"), QStringLiteral("1"));
    return environment;
}
