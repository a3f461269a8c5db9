#include "SwitchEmulatorProcess.h"

#include "NetnsVethPair.h"

#include <QElapsedTimer>

SwitchEmulatorProcess::~SwitchEmulatorProcess() { Stop(); }

bool SwitchEmulatorProcess::Start(const NetnsVethPair &pair, QString *error)
{
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    m_log.Reset(m_dir.filePath(QStringLiteral("emulator.log")));
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("ip"),
                    {QStringLiteral("netns"), QStringLiteral("exec"), pair.Namespace(),
                     QStringLiteral(TESS_SWITCH_EMULATOR_PATH), QStringLiteral("--if"), pair.PeerInterface(),
                     QStringLiteral("--log"), m_log.Path()});
    if (!m_process.waitForStarted(5000)) {
        *error = QStringLiteral("emulator did not start: %1").arg(m_process.errorString());
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    while (!m_pending.contains('\n')) {
        if (timer.elapsed() > 10000 || !m_process.waitForReadyRead(10000 - int(timer.elapsed()))) {
            *error = QStringLiteral("emulator did not become ready");
            Stop();
            return false;
        }
        m_pending += m_process.readAllStandardOutput();
    }
    const int eol = m_pending.indexOf('\n');
    const QByteArray first = m_pending.left(eol);
    m_pending.remove(0, eol + 1);
    if (first != "ready") {
        *error = QStringLiteral("emulator said: %1").arg(QString::fromLocal8Bit(first));
        Stop();
        return false;
    }
    return true;
}

void SwitchEmulatorProcess::Stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();   // the emulator ends on end of input
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool SwitchEmulatorProcess::Command(const QString &line, QString *answer)
{
    m_process.write(line.toUtf8() + '\n');
    m_process.waitForBytesWritten(3000);
    QElapsedTimer timer;
    timer.start();
    while (!m_pending.contains('\n')) {
        if (timer.elapsed() > 5000 || m_process.state() != QProcess::Running)
            return false;
        m_process.waitForReadyRead(100);
        m_pending += m_process.readAllStandardOutput();
    }
    const int eol = m_pending.indexOf('\n');
    const QString reply = QString::fromUtf8(m_pending.left(eol));
    m_pending.remove(0, eol + 1);
    if (answer)
        *answer = reply;
    if (reply != QLatin1String("ok"))
        qWarning("emulator: %s -> %s", qPrintable(line), qPrintable(reply));
    return reply == QLatin1String("ok");
}


QByteArray SwitchEmulatorProcess::SwitchMac(int index)
{
    const char mac[6] = {0x02, 0x4B, 0x57, 0x00, char(index >> 8), char(index)};
    return QByteArray(mac, 6);
}

QString SwitchEmulatorProcess::MacText(const QByteArray &mac)
{
    return QString::fromLatin1(mac.toHex(':'));
}
