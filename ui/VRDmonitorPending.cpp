// Window members that the start-up sequence and the notification signals
// reach but whose views are built elsewhere. Each body here is the least that
// keeps the window working; the view's own file takes it over.

#include "VRDmonitor.h"

#include "CNetworkController.h"
#include "CNetworkManager.h"
#include "DebugLog.h"
#include "MacAddress.h"

#include <QFile>
#include <QSaveFile>

// ---- Adapter choice ----

// filled by the adapter/tree code
QList<NetworkIFInfo> VRDmonitor::UpdateNetworkIFList(const QList<QNetworkInterface> &interfaces)
{
    QList<NetworkIFInfo> list;
    QList<PcapDeviceInfo> devices;
    if (m_networkController->GetNetworkIFList(&devices) != 0) {
        TESS_DEBUG("ネットワークインターフェースを開けません。");
        return list;
    }
    // Here the capture library names a device after its interface.
    for (const PcapDeviceInfo &device : qAsConst(devices)) {
        for (const QNetworkInterface &iface : interfaces) {
            if (iface.name().toLocal8Bit() != device.name || !IsAddNetworkIFComboBox(iface))
                continue;
            NetworkIFInfo entry;
            entry.name = iface.humanReadableName();
            entry.macAddress = MacTextToBytes(StripMacSeparators(iface.hardwareAddress()));
            entry.deviceName = QString::fromLocal8Bit(device.name);
            entry.flags = int(iface.flags());
            list.append(entry);
            break;
        }
    }
    return list;
}

// filled by the adapter/tree code
bool VRDmonitor::IsAddNetworkIFComboBox(const QNetworkInterface &iface)
{
    const int flags = int(iface.flags());
    return (flags & 0x23) != 0 && !(iface.flags() & QNetworkInterface::IsLoopBack);
}

// filled by the adapter/tree code
int VRDmonitor::SetNetworkIFComboBox(const QList<NetworkIFInfo> &list)
{
    {
        const QSignalBlocker blocker(ui.comboBoxNetworkIF);
        ui.comboBoxNetworkIF->clear();
        for (const NetworkIFInfo &entry : list) {
            ui.comboBoxNetworkIF->addItem(entry.name);
            const int i = ui.comboBoxNetworkIF->count() - 1;
            ui.comboBoxNetworkIF->setItemData(i, entry.macAddress, Qt::UserRole);
            ui.comboBoxNetworkIF->setItemData(i, entry.deviceName, Qt::UserRole + 1);
        }
    }
    const bool any = !list.isEmpty();
    ui.actionNew->setEnabled(any);
    ui.actionOpen->setEnabled(any);
    ui.comboBoxNetworkIF->setEnabled(any);
    ui.pushButtonSnap->setEnabled(any);
    ui.pushButtonRefresh->setEnabled(any);
    return 0;
}

// filled by the adapter/tree code
int VRDmonitor::ProcChangeNewtworkIF(int index, const QByteArray &mac)
{
    m_networkIFIndex = index;
    m_prevNetworkIFMacAddress = mac;
    const int current = ui.comboBoxNetworkIF->currentIndex();
    QByteArray device;
    if (current >= 0) {
        device = ui.comboBoxNetworkIF->itemData(current, Qt::UserRole + 1).toString().toLocal8Bit();
        const int zero = device.indexOf('\0');
        if (zero >= 0)
            device.truncate(zero);
    }
    {
        std::lock_guard<std::mutex> lock(m_shareMutex);
        m_networkIFMacAddress = mac;
        m_networkIFDeviceName = device;
    }
    if (m_networkController->ChangeNetworkIF() != 0)
        TESS_DEBUG("ChangeNetworkIF failed");
    return 0;
}

// filled by the adapter/tree code
void VRDmonitor::updateIpAddrDisp()
{
    CNetworkManager *manager = GetNetworkManager();
    QString address;
    if (manager) {
        QByteArray mac;
        GetNetworkIFMacAddress(mac);
        manager->ClearCmdResult();
        address = manager->GetIpAddr(mac);
    }
    ui.label_IpAddr->setText(address.isEmpty() ? QStringLiteral("----") : address);
}

// filled by the adapter/tree code
int VRDmonitor::WatchNetworkIFConfiguration()
{
    return 0;
}

// ---- Views ----

// filled by the adapter/tree code
void VRDmonitor::updateNetworkState() {}
// filled by the device detail code
void VRDmonitor::updateDetailDevInfo() {}
// filled by the front panel code
void VRDmonitor::updateConnectPortInfo() {}
// filled by the Dante panel code
void VRDmonitor::updateDANTEInfo() {}
// filled by the front panel code
void VRDmonitor::updateWirelessAPInfo() {}
// filled by the notification code
void VRDmonitor::requestNotifyMessageDisp() {}
// filled by the notification code
void VRDmonitor::requestHistoryMessageDisp() {}
// filled by the device table code
void VRDmonitor::requestListUpdate() {}

// ---- Snapshot file ----

// filled by the snapshot file commands code
bool VRDmonitor::CopySnapshotFile(const QString &source, const QString &target)
{
    // The working file is replaced only by a complete copy.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = in.readAll();
    if (in.error() != QFileDevice::NoError || out.write(data) != data.size())
        return false;
    return out.commit();
}
