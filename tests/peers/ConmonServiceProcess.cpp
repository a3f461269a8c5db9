#include "ConmonServiceProcess.h"

#include <QElapsedTimer>

ConmonServiceProcess::~ConmonServiceProcess() { Stop(); }

bool ConmonServiceProcess::ReadLine(QByteArray *line, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!m_pending.contains('\n')) {
        if (timer.elapsed() > timeoutMs || m_process.state() != QProcess::Running)
            return false;
        m_process.waitForReadyRead(50);
        m_pending += m_process.readAllStandardOutput();
    }
    const int eol = m_pending.indexOf('\n');
    *line = m_pending.left(eol);
    m_pending.remove(0, eol + 1);
    return true;
}

bool ConmonServiceProcess::Start(quint16 port, QString *error, const QString &netns)
{
    Stop();
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    m_log.Reset(m_dir.filePath(QStringLiteral("conmon-service.log")));
    m_pending.clear();
    const QStringList args = {QStringLiteral("--port"), QString::number(port), QStringLiteral("--log"), m_log.Path()};
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (netns.isEmpty())
        m_process.start(QStringLiteral(TESS_CONMON_SERVICE_PATH), args);
    else
        m_process.start(QStringLiteral("ip"), QStringList{QStringLiteral("netns"), QStringLiteral("exec"), netns,
                                                          QStringLiteral(TESS_CONMON_SERVICE_PATH)}
                                                  + args);
    if (!m_process.waitForStarted(5000)) {
        *error = QStringLiteral("service did not start: %1").arg(m_process.errorString());
        return false;
    }
    QByteArray first;
    if (!ReadLine(&first, 10000) || !first.startsWith("ready ")) {
        *error = QStringLiteral("service did not become ready: %1").arg(QString::fromLocal8Bit(first));
        Stop();
        return false;
    }
    m_port = quint16(first.mid(6).toUInt());
    return true;
}

void ConmonServiceProcess::Stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();   // the service ends on end of input
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool ConmonServiceProcess::Command(const QString &line, QString *answer)
{
    m_process.write(line.toUtf8() + '\n');
    m_process.waitForBytesWritten(3000);
    QByteArray reply;
    const bool got = ReadLine(&reply, 5000);
    if (answer)
        *answer = QString::fromUtf8(reply);
    if (got && reply != "ok")
        qWarning("conmon service: %s -> %s", qPrintable(line), reply.constData());
    return got && reply == "ok";
}

