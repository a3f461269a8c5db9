/*
 * Launches the service program with a port and a log file in a temporary folder, then takes the
 * port from what the program reports once it is ready.
 */
#include "ConmonServiceProcess.h"

bool ConmonServiceProcess::Start(quint16 port, QString *error, const QString &netns)
{
    Stop();
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    m_log.Reset(m_dir.filePath(QStringLiteral("conmon-service.log")));
    const QStringList args = {QStringLiteral("--port"), QString::number(port), QStringLiteral("--log"), m_log.Path()};
    QByteArray ready;
    if (!m_process.Start(QStringLiteral(TESS_CONMON_SERVICE_PATH), args, netns, error, &ready))
        return false;
    m_port = quint16(ready.toUInt());
    return true;
}
