#include "DanteDeviceProcess.h"

#include <QElapsedTimer>

DanteDeviceProcess::~DanteDeviceProcess()
{
    Stop();
}

bool DanteDeviceProcess::Start(const QString &address, QString *error, const QString &netns,
                               const QStringList &faults)
{
    Stop();
    QStringList args = {QStringLiteral("--address"), address};
    for (const QString &fault : faults)
        args << QStringLiteral("--fault") << fault;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (netns.isEmpty())
        m_process.start(QStringLiteral(TESS_DANTE_DEVICE_PATH), args);
    else
        m_process.start(QStringLiteral("ip"), QStringList{QStringLiteral("netns"), QStringLiteral("exec"), netns,
                                                          QStringLiteral(TESS_DANTE_DEVICE_PATH)} + args);
    if (!m_process.waitForStarted(5000)) {
        *error = QStringLiteral("device peer did not start: %1").arg(m_process.errorString());
        return false;
    }
    QByteArray first;
    if (!ReadLine(&first, 10000) || !first.startsWith("ready ")) {
        *error = QStringLiteral("device peer did not become ready: %1").arg(QString::fromLocal8Bit(first));
        Stop();
        return false;
    }
    m_port = quint16(first.mid(6).toUInt());
    return true;
}

void DanteDeviceProcess::Stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.write("quit\n");
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    m_pending.clear();
}

bool DanteDeviceProcess::ReadLine(QByteArray *line, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const int newline = m_pending.indexOf('\n');
        if (newline >= 0) {
            *line = m_pending.left(newline);
            m_pending.remove(0, newline + 1);
            return true;
        }
        const int left = timeoutMs - int(timer.elapsed());
        if (left <= 0 || m_process.state() != QProcess::Running)
            return false;
        if (m_process.waitForReadyRead(left))
            m_pending += m_process.readAllStandardOutput();
    }
}

bool DanteDeviceProcess::Requests(QVector<Request> *requests)
{
    requests->clear();
    m_process.write("requests\n");
    QByteArray line;
    while (ReadLine(&line, 3000)) {
        if (line == "end")
            return true;
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 4)
            return false;
        Request r;
        r.version = quint16(fields[0].toUInt(nullptr, 16));
        r.length = quint16(fields[1].toUInt(nullptr, 16));
        r.sequence = quint16(fields[2].toUInt(nullptr, 16));
        r.opcode = quint16(fields[3].toUInt(nullptr, 16));
        requests->append(r);
    }
    return false;
}
