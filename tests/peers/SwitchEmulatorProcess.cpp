/*
 * Launches the emulator on the peer interface inside the pair's namespace, logging to a temporary
 * folder, and derives the switch addresses tests compare with.
 */
#include "SwitchEmulatorProcess.h"

#include "NetnsVethPair.h"

bool SwitchEmulatorProcess::Start(const NetnsVethPair &pair, QString *error)
{
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    m_log.Reset(m_dir.filePath(QStringLiteral("emulator.log")));
    return m_process.Start(QStringLiteral(TESS_SWITCH_EMULATOR_PATH),
                           {QStringLiteral("--if"), pair.PeerInterface(), QStringLiteral("--log"), m_log.Path()},
                           pair.Namespace(), error);
}

QByteArray SwitchEmulatorProcess::SwitchMac(int index)
{
    // The index fills the last two bytes, high byte first: 300 (0x012C) ends in 01:2c.
    const char mac[6] = {0x02, 0x4B, 0x57, 0x00, char(index >> 8), char(index)};
    return QByteArray(mac, 6);
}

QString SwitchEmulatorProcess::MacText(const QByteArray &mac)
{
    return QString::fromLatin1(mac.toHex(':'));
}
