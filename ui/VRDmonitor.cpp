#include "VRDmonitor.h"

#include <QMutexLocker>
#include <cstring>

VRDmonitor::VRDmonitor(QWidget *parent) : QMainWindow(parent)
{
    ui.setupUi(this);
    IMainWindow::SetMainWindow(this);
}

VRDmonitor::~VRDmonitor() = default;

QByteArray VRDmonitor::GetNetworkIFDeviceName()
{
    QMutexLocker lock(&m_shareMutex);
    return m_networkIFDeviceName;
}

int VRDmonitor::GetNetworkIFMacAddress(QByteArray &mac)
{
    QMutexLocker lock(&m_shareMutex);
    mac = m_networkIFMacAddress;
    return 0;
}

int VRDmonitor::GetNetworkIFMacAddressRaw(unsigned char *mac)
{
    QMutexLocker lock(&m_shareMutex);
    if (m_networkIFMacAddress.size() != 6)
        return kNoAdapterMac;
    std::memcpy(mac, m_networkIFMacAddress.constData(), 6);
    return 0;
}

QByteArray VRDmonitor::GetSelectMACAddress()
{
    QMutexLocker lock(&m_shareMutex);
    return m_selectMACAddress;
}

int VRDmonitor::GetMoniTimeIntSlave()
{
    QMutexLocker lock(&m_shareMutex);
    return m_moniTimeIntSlave;
}

int VRDmonitor::GetMoniNumTimeLossDetectSlave()
{
    QMutexLocker lock(&m_shareMutex);
    return m_moniNumTimeLossDetectSlave;
}

int VRDmonitor::GetMoniTimeIntTermInfo()
{
    QMutexLocker lock(&m_shareMutex);
    return m_moniTimeIntTermInfo;
}
