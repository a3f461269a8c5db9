// Address lookups for the devices that do not tell their own address: the
// PC's adapter list and neighbour table, cached until the next pass clears
// them. Both tables are read straight from the system; no process is started
// and no device text reaches a command line.
#include "CNetworkManager.h"

#include "IpAddrLookup.h"
#include "MacAddress.h"

#include <mutex>

namespace {
using Lock = std::lock_guard<COrderedMutex>;
}

int CNetworkManager::ExecIpconfigCommand()
{
    QStringList lines;
    if (!m_term.readAdapterList || m_term.readAdapterList(lines) != 0)
        return -1;
    m_ipconfigLines = lines;
    return 0;
}

int CNetworkManager::ExecArpCommand()
{
    QStringList lines;
    if (!m_term.readNeighbourTable || m_term.readNeighbourTable(lines) != 0)
        return -1;
    m_arpLines = lines;
    return 0;
}

int CNetworkManager::ClearCmdResult()
{
    Lock lock(m_cmdResultMutex);
    m_ipconfigLines.clear();
    m_arpLines.clear();
    return 0;
}

QString CNetworkManager::GetIpAddr(const QByteArray &mac)
{
    const QString key = MacBytesToHex(mac);
    QStringList ipconfig;
    QStringList arp;
    {
        Lock lock(m_cmdResultMutex);
        if (m_ipconfigLines.isEmpty() || m_arpLines.isEmpty()) {
            if (ExecIpconfigCommand() != 0 || ExecArpCommand() != 0)
                return QString();
        }
        ipconfig = m_ipconfigLines;
        arp = m_arpLines;
    }
    const QString fromAdapters = FindIpInIpconfigLines(key, ipconfig);
    return fromAdapters.isEmpty() ? FindIpInArpLines(key, arp) : fromAdapters;
}
