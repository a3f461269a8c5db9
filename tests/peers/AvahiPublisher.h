#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

class AvahiDaemon;

// One avahi-publish process: a service with its TXT entries, or a host's
// address record. Stop() (or the destructor) ends the process, and avahi
// withdraws what it published.
class AvahiPublisher
{
public:
    explicit AvahiPublisher(const AvahiDaemon &daemon);
    ~AvahiPublisher();
    AvahiPublisher(const AvahiPublisher &) = delete;
    AvahiPublisher &operator=(const AvahiPublisher &) = delete;

    // txt: "key=value" entries. host: the service's host ("dev1.local"), or
    // empty for avahi's own. Returns once avahi has established the name.
    bool PublishService(const QString &name, const QString &type, quint16 port, const QStringList &txt,
                        QString *error, const QString &host = QString());
    bool PublishAddress(const QString &host, const QString &ipv4, QString *error);

    // The same in two steps, so that several publishers can probe their names
    // at once: Start*() returns at once, WaitEstablished() waits for avahi.
    bool StartService(const QString &name, const QString &type, quint16 port, const QStringList &txt,
                      QString *error, const QString &host = QString());
    bool StartAddress(const QString &host, const QString &ipv4, QString *error);
    bool WaitEstablished(QString *error);

    void Stop();
    bool IsRunning() const { return m_process.state() == QProcess::Running; }

private:
    bool Launch(const QStringList &arguments, QString *error);

    QProcess m_process;
    QStringList m_arguments;
};

// A Dante device as the program's browse finds it: its ARC service on
// `arcPort` with the routing versions, and its ConMon service with the
// device id; returns once avahi has established both.
bool PublishDanteDevice(AvahiPublisher &arc, AvahiPublisher &conmon, const QString &name, quint16 arcPort,
                        const QString &id, QString *error, const QString &arcpVersion = QStringLiteral("2.7.1"));
