// The capture adapter: which of the PC's adapters can be chosen, the
// tool-bar combo box, the user's change and the reselection when adapters
// come, change or go while the program runs.

#include "VRDmonitor.h"

#include "CModelInfo.h"
#include "CNetworkController.h"
#include "CNetworkManager.h"
#include "CSnapshot.h"
#include "CaptureDeviceMatch.h"
#include "DebugLog.h"
#include "EVrdRet.h"
#include "MacAddress.h"
#include "NetworkIFMatch.h"

#include <QMessageBox>
#include <QSignalBlocker>


namespace {

// Qt's configuration manager finds new, changed and vanished adapters by
// polling, every 10 s unless told otherwise; a change must show within about
// two seconds. Qt reads the setting when the first manager is built (the
// window's member, before any of the window's code runs), so it is set while
// the program's statics are initialised.
const bool kAdapterPollShortened = [] {
    if (!qEnvironmentVariableIsSet("QT_BEARER_POLL_TIMEOUT"))
        qputenv("QT_BEARER_POLL_TIMEOUT", "1000");
    return true;
}();

QByteArray InterfaceMac(const QNetworkInterface &networkInterface)
{
    return MacTextToBytes(StripMacSeparators(networkInterface.hardwareAddress()));
}

} // namespace

QList<NetworkIFInfo> VRDmonitor::UpdateNetworkIFList(const QList<QNetworkInterface> &interfaces)
{
    QList<NetworkIFInfo> result;
    QList<PcapDeviceInfo> devices;
    CNetworkController *controller = GetNetworkController();
    if (!controller || controller->GetNetworkIFList(&devices) != 0) {
        TESS_DEBUG("ネットワークインターフェースを開けません。");
        return result;
    }
    TESS_DEBUG("pcapが認識した数=%d Qtが認識した数=%d", int(devices.size()), int(interfaces.size()));

    const int current = ui.comboBoxNetworkIF->currentIndex();
    if (current < 0) {
        m_prevNetworkIFMacAddress.clear();
        m_prevNetworkIFDeviceName.clear();
        m_networkIFIndex = -1;
    } else {
        m_prevNetworkIFMacAddress = ui.comboBoxNetworkIF->itemData(current, Qt::UserRole).toByteArray();
        m_prevNetworkIFDeviceName = ui.comboBoxNetworkIF->itemData(current, Qt::UserRole + 1).toString();
        m_networkIFIndex = current;
    }

    // On this system a capture device is named after its interface; the
    // platform layer knows that, and leaves pseudo devices ("any", "nflog")
    // without an interface.
    for (const PcapDeviceInfo &device : qAsConst(devices)) {
        NetworkInterfaceEntry entry;
        if (!FindCaptureDeviceInterface(device.name, entry))
            continue;
        for (const QNetworkInterface &itf : interfaces) {
            if (!IsAddNetworkIFComboBox(itf))
                continue;
            if (itf.name().toLocal8Bit() != entry.name)
                continue;
            const QByteArray mac = InterfaceMac(itf);
            // The switch protocol puts the adapter's MAC into every frame.
            if (mac.size() != 6)
                break;
            NetworkIFInfo info;
            info.name = itf.humanReadableName();
            info.macAddress = mac;
            info.deviceName = QString::fromLocal8Bit(device.name);
            info.flags = int(itf.flags());
            result.append(info);
            break;
        }
    }
    return result;
}

bool VRDmonitor::IsAddNetworkIFComboBox(const QNetworkInterface &networkInterface)
{
    const int flags = int(networkInterface.flags());
    const bool add = (flags & 0x23) != 0 && !(flags & QNetworkInterface::IsLoopBack);
    TESS_DEBUG("%d %s", add ? 1 : 0, qPrintable(networkInterface.humanReadableName()));
    return add;
}

int VRDmonitor::SetNetworkIFComboBox(const QList<NetworkIFInfo> &list)
{
    {
        const QSignalBlocker blocker(ui.comboBoxNetworkIF);
        ui.comboBoxNetworkIF->clear();
        for (const NetworkIFInfo &info : list) {
            ui.comboBoxNetworkIF->addItem(info.name);
            const int i = ui.comboBoxNetworkIF->count() - 1;
            ui.comboBoxNetworkIF->setItemData(i, info.macAddress, Qt::UserRole);
            ui.comboBoxNetworkIF->setItemData(i, info.deviceName, Qt::UserRole + 1);
        }
    }
    const bool enable = !list.isEmpty();
    ui.actionNew->setEnabled(enable);
    ui.actionOpen->setEnabled(enable);
    ui.comboBoxNetworkIF->setEnabled(enable);
    ui.pushButtonSnap->setEnabled(enable);
    ui.pushButtonRefresh->setEnabled(enable);
    return 0;
}

bool VRDmonitor::IsChangeNetworkIFComboBox()
{
    // By name and MAC: interfaces that share a MAC are different adapters.
    QList<NetworkIFInfo> present;
    for (const QNetworkInterface &itf : QNetworkInterface::allInterfaces()) {
        if (IsAddNetworkIFComboBox(itf)) {
            NetworkIFInfo info;
            info.macAddress = InterfaceMac(itf);
            info.deviceName = itf.name();
            present.append(info);
        }
    }
    const int items = ui.comboBoxNetworkIF->count();
    TESS_DEBUG("new=%d now=%d", int(present.size()), items);
    if (present.size() == items)
        return false;
    bool changed = items == 0;
    for (int i = 0; i < items && !changed; ++i)
        changed = FindNetworkIF(present, ui.comboBoxNetworkIF->itemData(i, Qt::UserRole + 1).toString(),
                                ui.comboBoxNetworkIF->itemData(i, Qt::UserRole).toByteArray())
                  < 0;
    TESS_DEBUG("return=%d", changed ? 1 : 0);
    return changed;
}

int VRDmonitor::ProcUpdateNetworkIF(int index, const QByteArray &mac)
{
    m_networkIFIndex = index;
    m_prevNetworkIFMacAddress = mac;
    QByteArray deviceName;
    if (ui.comboBoxNetworkIF->currentIndex() >= 0) {
        deviceName = ui.comboBoxNetworkIF->currentData(Qt::UserRole + 1).toString().toLocal8Bit();
        const int zero = deviceName.indexOf('\0');
        if (zero >= 0)
            deviceName.truncate(zero);
    }
    m_prevNetworkIFDeviceName = QString::fromLocal8Bit(deviceName);
    std::lock_guard<std::mutex> lock(m_shareMutex);
    m_networkIFMacAddress = mac;
    m_networkIFDeviceName = deviceName;
    return 0;
}

int VRDmonitor::ProcChangeNewtworkIF(int index, const QByteArray &mac)
{
    ProcUpdateNetworkIF(index, mac);
    // The lock is released: the facade reads the name back through the window.
    CNetworkController *controller = GetNetworkController();
    const int result = controller ? controller->ChangeNetworkIF() : -1;
    if (result != 0)
        TESS_DEBUG("ChangeNetworkIF failed (0x%X)", unsigned(result));
    return 0;
}

int VRDmonitor::ProcChangeSelectNetworkIF(int index, const QByteArray &)
{
    const QByteArray mac =
        index >= 0 ? ui.comboBoxNetworkIF->itemData(index, Qt::UserRole).toByteArray() : QByteArray();
    ProcChangeNewtworkIF(index, mac);
    CNetworkController *controller = GetNetworkController();
    if (controller)
        controller->SetCancel(true);
    if (CSnapshot *snapshot = GetSnapshot())
        snapshot->NotifyNetworkIFChange();
    if (CNetworkManager *manager = GetNetworkManager())
        manager->NotifyNetworkIFChange();
    if (CModelInfo *modelInfo = GetModelInfo())
        modelInfo->NotifyNetworkIFChange();
    if (controller)
        controller->SetCancel(false);
    return 0;
}

void VRDmonitor::on_comboBoxNetworkIF_currentIndexChanged(int index)
{
    TESS_DEBUG("index=%d -> %d", m_networkIFIndex, index);
    if (index == m_networkIFIndex) {
        TESS_DEBUG("前回と同じであれば何もしない");
        return;
    }
    m_networkIFChangeBusy = true;
    if (index >= 0 && m_networkIFIndex != -1) {
        const int answer = DispMessageQuestion(
            tr("ネットワークインターフェースを変更すると、探索をやり直します。ネットワークインターフェースを変更してもよろしいですか？"));
        if (answer != QMessageBox::Yes) {
            {
                const QSignalBlocker blocker(ui.comboBoxNetworkIF);
                ui.comboBoxNetworkIF->setCurrentIndex(m_networkIFIndex);
            }
            m_networkIFChangeBusy = false;
            if (m_networkIFChangePending)
                ProcNetworkIFConfigurationChange(QNetworkConfiguration());
            return;
        }
    }
    InitReferenceNode();
    RemoveSnapshotFile();
    m_refreshGuard.Run(__func__, [this] { DispNoSelectTree(); });
    ProcChangeSelectNetworkIF(index, QByteArray());
    updateIpAddrDisp();
    m_networkIFChangeBusy = false;
    if (m_networkIFChangePending)
        ProcNetworkIFConfigurationChange(QNetworkConfiguration());
}

void VRDmonitor::on_comboBoxNetworkIF_activated(int index)
{
    TESS_DEBUG("index=%d", index);
}

int VRDmonitor::ProcNetworkIFConfigurationChange(const QNetworkConfiguration &)
{
    // The warning box and the question run nested event loops in which the
    // configuration signals keep coming: one more pass afterwards instead of
    // a second box on top of the first.
    if (m_networkIFChangeBusy) {
        m_networkIFChangePending = true;
        return 0;
    }
    m_networkIFChangeBusy = true;
    bool again = false;
    do {
        m_networkIFChangePending = false;
        const bool wasEmpty = ui.comboBoxNetworkIF->count() == 0;
        const QList<NetworkIFInfo> list = UpdateNetworkIFList(QNetworkInterface::allInterfaces());
        SetNetworkIFComboBox(list);
        // Still no adapter after the warning the user has just closed: the
        // capture is closed and the views are empty already; no second box.
        if (again && wasEmpty && list.isEmpty())
            continue;
        const QSignalBlocker blocker(ui.comboBoxNetworkIF);
        RestoreSelectStateNetworkIFComboBox(list);
        again = true;
    } while (m_networkIFChangePending);
    m_networkIFChangeBusy = false;
    return 0;
}

int VRDmonitor::RestoreSelectStateNetworkIFComboBox(const QList<NetworkIFInfo> &list)
{
    if (list.isEmpty()) {
        QMessageBox::warning(this, tr("警告"), tr("PCにネットワークインターフェースがありません。"), QMessageBox::Ok);
        ProcChangeSelectNetworkIF(-1, QByteArray());
        DispNoSelectTree();
        return VRD_ERR_NOT_FOUND;
    }
    const int previous = FindNetworkIF(list, m_prevNetworkIFDeviceName, m_prevNetworkIFMacAddress);
    if (previous >= 0) {
        TESS_DEBUG("以前選択していたネットワークインターフェースが今のリストにもあった");
        ui.comboBoxNetworkIF->setCurrentIndex(previous);
        ProcUpdateNetworkIF(previous, list.at(previous).macAddress);
        return 0;
    }
    InitReferenceNode();
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).flags & QNetworkInterface::IsUp) {
            TESS_DEBUG("アクティブなネットワークインターフェースを選択");
            ui.comboBoxNetworkIF->setCurrentIndex(i);
            ProcChangeSelectNetworkIF(i, QByteArray());
            return 0;
        }
    }
    TESS_DEBUG("アクティブなネットワークインターフェースがない(0x%X)", unsigned(list.last().flags));
    DispNoSelectTree();
    ProcChangeSelectNetworkIF(0, QByteArray());
    return VRD_ERR_NOT_FOUND;
}

void VRDmonitor::configurationAdded(const QNetworkConfiguration &configuration)
{
    TESS_DEBUG("state=0x%X bearer=0x%X", unsigned(configuration.state()), unsigned(configuration.bearerType()));
    const int state = int(configuration.state());
    const QNetworkConfiguration::BearerType bearer = configuration.bearerType();
    // A wireless adapter carries Ethernet frames too.
    if (configuration.isValid()
        && (bearer == QNetworkConfiguration::BearerEthernet || bearer == QNetworkConfiguration::BearerWLAN)
        && (state == 0x2 || state == 0xE))
        ProcNetworkIFConfigurationChange(configuration);
}

void VRDmonitor::configurationChanged(const QNetworkConfiguration &configuration)
{
    TESS_DEBUG("state=0x%X bearer=0x%X", unsigned(configuration.state()), unsigned(configuration.bearerType()));
    if (configuration.isValid())
        ProcNetworkIFConfigurationChange(configuration);
}

void VRDmonitor::configurationRemoved(const QNetworkConfiguration &configuration)
{
    if (IsChangeNetworkIFComboBox()) {
        ProcNetworkIFConfigurationChange(configuration);
        updateIpAddrDisp();
    }
}

void VRDmonitor::RefreshNetworkIFMacAddress()
{
    QByteArray deviceName;
    {
        std::lock_guard<std::mutex> lock(m_shareMutex);
        deviceName = m_networkIFDeviceName;
    }
    NetworkInterfaceEntry entry;
    if (deviceName.isEmpty() || !FindCaptureDeviceInterface(deviceName, entry) || entry.mac.size() != 6)
        return;
    {
        std::lock_guard<std::mutex> lock(m_shareMutex);
        // A change of adapter meanwhile has stored its own MAC.
        if (m_networkIFDeviceName != deviceName || m_networkIFMacAddress == entry.mac)
            return;
        // A buffer of its own: the GUI thread gets entry.mac's.
        m_networkIFMacAddress = QByteArray(entry.mac.constData(), entry.mac.size());
    }
    TESS_DEBUG("%s MAC -> %s", deviceName.constData(), qPrintable(MacBytesToText(entry.mac)));
    // The combo box and the reselection's memory belong to the GUI thread:
    // with the new MAC there, a later reselection still finds this adapter.
    const QString name = QString::fromLocal8Bit(deviceName);
    QMetaObject::invokeMethod(
        this,
        [this, name, mac = entry.mac] {
            for (int i = 0; i < ui.comboBoxNetworkIF->count(); ++i) {
                if (ui.comboBoxNetworkIF->itemData(i, Qt::UserRole + 1).toString() == name)
                    ui.comboBoxNetworkIF->setItemData(i, mac, Qt::UserRole);
            }
            if (m_prevNetworkIFDeviceName == name)
                m_prevNetworkIFMacAddress = mac;
            updateIpAddrDisp();
        },
        Qt::QueuedConnection);
}

void VRDmonitor::updateIpAddrDisp()
{
    QString text;
    if (CNetworkManager *manager = GetNetworkManager()) {
        manager->ClearCmdResult();
        QByteArray mac;
        GetNetworkIFMacAddress(mac);
        text = manager->GetIpAddr(mac);
    }
    ui.label_IpAddr->setText(text.isEmpty() ? QStringLiteral("----") : text);
}
