/*
 * Keeps the settings a test scripts and hands them to code that may ask from other threads.
 * Setters and getters of the adapter, the selected MAC and the basic settings take one mutex, and
 * byte arrays leave as separate copies. The constructor registers the object as the window and the
 * destructor withdraws it, so it must outlive the code that looks the window up.
 */
#include "FakeMainWindow.h"

#include "WindowModelStore.h"

#include <cstring>

namespace {

// Copies handed to other threads share no buffer with the members: the
// reference count of a shared buffer is dropped inside the uninstrumented Qt
// library, which ThreadSanitizer would report as a race with the next set.
QByteArray Detached(const QByteArray &bytes) { return QByteArray(bytes.constData(), bytes.size()); }

} // namespace

FakeMainWindow::FakeMainWindow()
{
    IMainWindow::SetMainWindow(this);
    InstallWindowModelStore();
}

FakeMainWindow::~FakeMainWindow()
{
    IMainWindow::ClearMainWindow(this);
}

// Name and MAC change under one lock, but readers fetch them in separate calls and can get the old
// name with the new MAC.
void FakeMainWindow::SetNetworkIF(const QByteArray &deviceName, const QByteArray &mac)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_deviceName = deviceName;
    m_mac = mac;
}

void FakeMainWindow::SetSelectMACAddress(const QByteArray &mac)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_selectMac = mac;
}

void FakeMainWindow::SetBasicSettings(int moniTimeIntSlave, int moniNumTimeLossDetectSlave, int moniTimeIntTermInfo)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_moniTimeIntSlave = moniTimeIntSlave;
    m_moniNumTimeLossDetectSlave = moniNumTimeLossDetectSlave;
    m_moniTimeIntTermInfo = moniTimeIntTermInfo;
}

QByteArray FakeMainWindow::GetNetworkIFDeviceName()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return Detached(m_deviceName);
}

int FakeMainWindow::GetNetworkIFMacAddress(QByteArray &mac)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    mac = Detached(m_mac);
    return 0;
}

// Writes six bytes or none: with a stored MAC of another length, empty included, the buffer stays
// as it was and kNoAdapterMac comes back, while GetNetworkIFMacAddress returns 0 with whatever is
// stored.
int FakeMainWindow::GetNetworkIFMacAddressRaw(unsigned char *mac)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_mac.size() != 6)
        return kNoAdapterMac;
    std::memcpy(mac, m_mac.constData(), 6);
    return 0;
}

QByteArray FakeMainWindow::GetSelectMACAddress()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return Detached(m_selectMac);
}

int FakeMainWindow::GetMoniTimeIntSlave()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_moniTimeIntSlave;
}

int FakeMainWindow::GetMoniNumTimeLossDetectSlave()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_moniNumTimeLossDetectSlave;
}

int FakeMainWindow::GetMoniTimeIntTermInfo()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_moniTimeIntTermInfo;
}
