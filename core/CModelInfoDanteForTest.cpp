/*
 * Puts the given Dante info on a device already listed; an unknown MAC changes nothing and still
 * returns 0.
 */
#include "CModelInfo.h"

int CModelInfo::SetDanteInfoForTest(const QByteArray &mac, const DanteInfo &info)
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    int pos = 0;
    if (SearchModelDataInfo(mac, m_deviceList, pos))
        m_deviceList[pos].SetDanteInfo(info);
    return 0;
}
