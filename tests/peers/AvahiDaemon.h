#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A D-Bus system bus and an avahi-daemon of a test's own, inside a network
// namespace the test made (NetnsVethPair::Namespace(), for example), serving
// only the interfaces it names there ("lo", or the far end of a veth pair).
// The machine's own bus and avahi are never touched: the daemons see folders
// of this fixture over /run/dbus and /run/avahi-daemon, and clients reach the
// bus through BusAddress(). Start() returns once avahi has logged that it is
// up. Needs root.
class AvahiDaemon
{
public:
    AvahiDaemon() = default;
    ~AvahiDaemon();
    AvahiDaemon(const AvahiDaemon &) = delete;
    AvahiDaemon &operator=(const AvahiDaemon &) = delete;

    // The first of dbus-daemon, avahi-daemon, avahi-publish that is not
    // installed, or an empty string.
    static QString MissingProgram();

    bool Start(const QString &netns, const QStringList &interfaces, QString *error);
    void Stop();
    bool IsRunning() const { return m_process.state() == QProcess::Running; }

    // For DBUS_SYSTEM_BUS_ADDRESS.
    QString BusAddress() const;
    // avahi's host name without ".local".
    QString HostName() const { return m_hostName; }
    // Everything avahi logged so far.
    QString Log();

    // Points this process's DNS-SD clients (the compatibility library and
    // avahi-client read DBUS_SYSTEM_BUS_ADDRESS) at this daemon.
    void UseInThisProcess() const;
    // The environment for avahi-publish, avahi-browse and the like.
    QProcessEnvironment ClientEnvironment() const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_hostName;
    QByteArray m_log;
};
