// CModelInfo: the record updates the network manager makes while it follows
// the topology: devices seen as neighbours, the loop state of ports and the
// Dante state of devices that left.

#include "CModelInfo.h"

#include "DebugLog.h"
#include "IMainWindow.h"

#include <QDateTime>

namespace {

// False without a window. The selected MAC is compared as a whole byte array, so no selection
// matches no real device.
bool IsSelectedDevice(const QByteArray &mac)
{
    const auto window = IMainWindow::GetMainWindow();
    return window && window->GetSelectMACAddress() == mac;
}

} // namespace

int CModelInfo::SetModelDataInfoList(const QByteArray &parentMac, int port, const QByteArray &mac)
{
    Q_UNUSED(parentMac);
    Q_UNUSED(port);
    // A MAC that is not six bytes long creates no record, and the caller can't tell, because each
    // path returns 0.
    if (mac.size() != 6)
        return 0;
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    int pos = 0;
    // A device already on record only gets its time renewed. A new one starts with just its MAC
    // and time; the rest stays at the defaults of ModelDataInfo.
    if (SearchModelDataInfo(mac, m_deviceList, pos)) {
        m_deviceList[pos].SetUpdateTime(QDateTime::currentDateTime());
        return 0;
    }
    ModelDataInfo record;
    record.SetMacAddress(mac);
    record.SetUpdateTime(QDateTime::currentDateTime());
    m_deviceList.append(record);
    return 0;
}

int CModelInfo::UpdateModelDataInfoLoopStatus(int code, const QByteArray &mac, int portNo, bool loop)
{
    // Only the loop detection trap carries a loop state.
    if (code != EventLoop)
        return 0;
    // Asked before m_deviceMutex is taken, so the window is not called with the store locked. The
    // notification below waits for the end of the locked block for the same reason.
    const bool selected = IsSelectedDevice(mac);
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(m_deviceMutex);
        int pos = 0;
        if (!SearchModelDataInfo(mac, m_deviceList, pos))
            return 0;
        ModelDataInfo &record = m_deviceList[pos];
        const int index = record.FindPortInfo(portNo);
        // A negative index means the port has no entry yet. An absent entry counts as no loop: for
        // an unlisted port 5, loop=true appends an entry and sets changed, while loop=false leaves
        // the list alone and sends nothing.
        if (index >= 0) {
            if (record.PortInfoAt(index).GetLoop() != loop) {
                record.PortInfoAt(index).SetLoop(loop);
                changed = true;
            }
        } else if (loop) {
            record.AppendPortInfo(ModelPortInfo(portNo, 0, true, 0, 0, 0, 0, 0, 0));
            changed = true;
        }
    }
    if (changed && selected) {
        TESS_DEBUG("** [Emit] NotifyConnectPortInfoUpdate *****");
        if (const auto window = IMainWindow::GetMainWindow())
            window->NotifyConnectPortInfoUpdate();
    }
    return 0;
}

int CModelInfo::ClearDanteInfo(const QByteArray &mac)
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    int pos = 0;
    if (SearchModelDataInfo(mac, m_deviceList, pos))
        m_deviceList[pos].ResetDanteInfo();
    return 0;
}

int CModelInfo::SetDanteDeviceName(const QByteArray &mac, const QString &name)
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    int pos = 0;
    if (!SearchModelDataInfo(mac, m_deviceList, pos)) {
        ModelDataInfo info;
        info.SetMacAddress(mac);
        info.SetUpdateTime(QDateTime::currentDateTime());
        m_deviceList.append(info);
        pos = m_deviceList.size() - 1;
    }
    // The reference is taken after the append, which may move the list's contents, and it holds
    // only while the mutex is held.
    ModelDataInfo &record = m_deviceList[pos];
    record.SetModelName(name);
    record.SetDanteDevice(true);
    // The Dante data is changed in a local copy and written back whole, so its other fields, such
    // as the product type, keep their values.
    DanteInfo dante = record.GetDanteInfo();
    dante.SetDeviceName(name);
    record.SetDanteInfo(dante);
    return 0;
}
