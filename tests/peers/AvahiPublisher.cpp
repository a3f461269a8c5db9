/*
 * The Start functions build a command line for avahi-publish, Launch() runs it against the
 * daemon's bus, and WaitEstablished() reads its output until avahi accepts the name. An object
 * holds one process, so a new launch replaces what it published before. PublishDanteDevice() uses
 * the split between starting and waiting to let two names be probed at the same time.
 */
#include "AvahiPublisher.h"

#include "AvahiDaemon.h"

#include <QElapsedTimer>

AvahiPublisher::AvahiPublisher(const AvahiDaemon &daemon)
{
    m_process.setProcessEnvironment(daemon.ClientEnvironment());
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

AvahiPublisher::~AvahiPublisher() { Stop(); }

bool AvahiPublisher::PublishService(const QString &name, const QString &type, quint16 port, const QStringList &txt,
                                    QString *error, const QString &host)
{
    return StartService(name, type, port, txt, error, host) && WaitEstablished(error);
}

bool AvahiPublisher::PublishAddress(const QString &host, const QString &ipv4, QString *error)
{
    return StartAddress(host, ipv4, error) && WaitEstablished(error);
}

bool AvahiPublisher::StartService(const QString &name, const QString &type, quint16 port, const QStringList &txt,
                                  QString *error, const QString &host)
{
    // Options come first, then name, type and port; the remaining arguments are TXT entries, as in
    // "-s -H dev1.local Dev _x._udp 8800 id=1".
    QStringList arguments = {QStringLiteral("-s")};
    if (!host.isEmpty())
        arguments << QStringLiteral("-H") << host;
    arguments << name << type << QString::number(port) << txt;
    return Launch(arguments, error);
}

bool AvahiPublisher::StartAddress(const QString &host, const QString &ipv4, QString *error)
{
    // -R: no reverse (PTR) record, so several hosts may share an address.
    return Launch({QStringLiteral("-a"), QStringLiteral("-R"), host, ipv4}, error);
}

bool AvahiPublisher::Launch(const QStringList &arguments, QString *error)
{
    Stop();
    // Kept so that WaitEstablished() can name the failed command in its error.
    m_arguments = arguments;
    m_process.start(QStringLiteral("avahi-publish"), arguments);
    if (!m_process.waitForStarted(5000)) {
        *error = QStringLiteral("avahi-publish did not start: %1").arg(m_process.errorString());
        return false;
    }
    return true;
}

// Call it once per launch: the output read here is not kept, so a second call would not find the
// line again.
bool AvahiPublisher::WaitEstablished(QString *error)
{
    QByteArray output;
    QElapsedTimer timer;
    timer.start();
    const int limitMs = 10000;
    while (!output.contains("Established under name")) {
        const int left = limitMs - int(timer.elapsed());
        if (left <= 0 || m_process.state() != QProcess::Running) {
            output += m_process.readAll();
            *error = QStringLiteral("avahi-publish %1: %2")
                         .arg(m_arguments.join(' '), QString::fromLocal8Bit(output).trimmed());
            // After a failure no process is left, and IsRunning() returns false.
            Stop();
            return false;
        }
        m_process.waitForReadyRead(left);
        output += m_process.readAll();
    }
    return true;
}

void AvahiPublisher::Stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool PublishDanteDevice(AvahiPublisher &arc, AvahiPublisher &conmon, const QString &name, quint16 arcPort,
                        const QString &id, QString *error, const QString &arcpVersion)
{
    // Both processes start before either wait. What the second prints during the first wait stays
    // buffered until it is read. Each wait has its own 10 seconds, and if one step fails, the
    // other publisher may still be running until its owner stops it.
    return arc.StartService(name, QStringLiteral("_netaudio-arc._udp"), arcPort,
                            {QStringLiteral("arcp_vers=") + arcpVersion, QStringLiteral("router_vers=4.2.3")},
                            error) &&
           conmon.StartService(name, QStringLiteral("_netaudio-cmc._udp"), 8800,
                               {QStringLiteral("id=") + id, QStringLiteral("process=1")}, error) &&
           arc.WaitEstablished(error) && conmon.WaitEstablished(error);
}
