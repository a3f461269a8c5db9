// The device selected in the connection tree: shown everywhere else in the
// window, read in the background by the monitoring core, refused while no
// switch of the VRD1 series is on the network.

#include "VRDmonitor.h"

#include "CModelInfo.h"
#include "CNetworkManager.h"
#include "DanteInfo.h"
#include "DebugLog.h"
#include "EModelNo.h"
#include "EModelType.h"
#include "EVrdRet.h"
#include "MacAddress.h"
#include "ModelTable.h"
#include "PlainMessageBox.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTreeWidgetItem>

namespace {

bool HasWebSetting(int modelNo)
{
    const ModelRow *row = ModelRowOf(modelNo);
    return row && row->hasWebPage;
}

} // namespace

void VRDmonitor::on_treeWidget_itemSelectionChanged()
{
    SetSelectMACAddress(GetMACAddressSelectTree());
    on_treeWidget_itemChanged(ui.treeWidget->currentItem(), ui.treeWidget->currentColumn());
}

void VRDmonitor::on_treeWidget_itemChanged(QTreeWidgetItem *item, int column)
{
    CNetworkManager *manager = GetNetworkManager();
    if (!manager || manager->GetVrd1SeriesStatus() != 0) {
        // Outside the refresh mark: what the box's own event loop brings is drawn then.
        ProcUnknownVRDSeries(tr("VRD1シリーズがネットワーク上にないため、機器の状態を表示できません。"));
        return;
    }
    // Run later, the selection then current is shown: the item may be gone.
    const auto busy = m_refreshGuard.Enter(__func__, [this] { on_treeWidget_itemSelectionChanged(); });
    if (!busy)
        return;
    if (ui.treeWidget->selectedItems().isEmpty()) {
        // Ctrl+click on the selected item: the workers already see no
        // device, and neither does the user now.
        DispNoSelectDevice();
        NotifyTreeNotSelect();
        return;
    }
    if (!item)
        return;
    const QByteArray mac = item->data(0, Qt::UserRole).toByteArray();
    TESS_DEBUG("mac=%s col=%d", qPrintable(MacBytesToText(mac)), column);
    SelectTree(mac, true);
    for (QTreeWidgetItem *selected : ui.treeWidget->selectedItems()) {
        if (!selected->treeWidget())
            continue;
        SetTreeItemBold(selected, m_boldTreeItem);
        ui.treeWidget->setCurrentItem(selected);
        m_boldTreeItem = selected;
    }
}

int VRDmonitor::ProcUnknownVRDSeries(const QString &message)
{
    ClearDetailInfoDevice();
    ClearDevicePanelImage(ui.tabWidgetSlaveImage->currentIndex());
    ui.labelGetDateTime->setText(QString());
    ClearConnectDeviceTable();
    ExecPlainMessageBox(this, QMessageBox::Critical, tr("警告"), message);
    {
        const QSignalBlocker blocker(ui.treeWidget);
        for (QTreeWidgetItem *item : ui.treeWidget->selectedItems()) {
            TESS_DEBUG("選択状態を解除する");
            item->setSelected(false);
        }
    }
    SetSelectMACAddress(GetMACAddressSelectTree());
    // While the box was open a VRD1-series answer may have come, and the
    // rebuild it brought drew the selected device again; nothing is
    // selected now, so nothing is shown, and a click shows the device anew.
    m_refreshGuard.Run(__func__, [this] {
        DispNoSelectDevice();
        NotifyTreeNotSelect();
    });
    return 0;
}

int VRDmonitor::SelectTree(const QByteArray &mac, bool notify)
{
    if (mac.isEmpty()) {
        TESS_DEBUG("MACアドレスが空なので抜ける");
        return VRD_ERR_NOT_FOUND;
    }
    if (notify && mac == m_dispMacAddress) {
        TESS_DEBUG("同じMACアドレスが選択されたので抜ける");
        return VRD_ERR_NOT_FOUND;
    }
    TESS_DEBUG_STREAM();
    CModelInfo *modelInfo = GetModelInfo();
    const int kind = modelInfo ? int(modelInfo->GetModelType(mac)) : int(ModelTypeUnknown);
    DispDetailInfoDevice(mac, notify);

    bool baseSetting = false;
    bool webSetting = false;
    bool dante = false;
    if (kind == ModelTypeSwitch || kind == ModelTypeWlap) {
        if (!IsLackDevice(mac)) {
            baseSetting = true;
            // A model still unknown (0) gets no web button either, rather
            // than keeping the one of the device shown before.
            webSetting = HasWebSetting(modelInfo ? int(modelInfo->GetModelNo(mac)) : 0);
        }
    } else if (kind == ModelTypeDante) {
        dante = true;
    }
    ui.pushButtonBaseSetting->setVisible(baseSetting);
    ui.pushButtonWebSetting->setVisible(webSetting);
    ui.pushButtonDANTEController->setVisible(dante);

    HidePortStateLabels();
    HideBandwidthUsageLabels();
    switch (kind) {
    case ModelTypeSwitch:
        AddTabBandwidthUsage();
        RedrawDevicePanel(m_currentPanelTab);
        ControlShowConnectDevice(true);
        DispConnectDeviceInfo(mac);
        break;
    case ModelTypeDante: {
        DispDeviceDANTEPanel();
        ControlShowConnectDevice(false);
        DanteInfo info;
        if (modelInfo)
            modelInfo->GetDanteInfo(mac, info);
        DispDANTEInfo(mac, info);
        break;
    }
    case ModelTypeWlap:
        {
            // Not the tab widget's change slot: this is the redraw.
            const QSignalBlocker blocker(ui.tabWidgetSlaveImage);
            ui.tabWidgetSlaveImage->setCurrentIndex(0);
        }
        ClearTabBandwidthUsage();
        ui.tabWidgetSlaveImage->removeTab(1);
        RedrawDevicePanel(0);
        ControlShowConnectDevice(true);
        DispConnectDeviceInfo(mac);
        break;
    case ModelTypeOtherMaker:
        DispDevicePanelImage(mac, m_currentPanelTab);
        // Its own devices, not the rows and time of the switch shown before.
        ControlShowConnectDevice(true);
        DispConnectDeviceInfo(mac);
        break;
    default:
        ui.widgetDANTEImage->hide();
        ui.tabWidgetSlaveImage->show();
        ui.labelPortState->setPixmap(QPixmap());
        if (m_bandwidthPanelLabel)
            m_bandwidthPanelLabel->setPixmap(QPixmap());
        ui.labelGetDateTime->setText(QString());
        ClearConnectDeviceTable();
        break;
    }
    if (notify && modelInfo)
        modelInfo->UpdateSelectModelInfo();
    m_dispMacAddress = mac;
    return 0;
}

bool VRDmonitor::IsLackDevice(const QByteArray &mac)
{
    QList<CompareMatchInfo> list;
    if (CNetworkManager *manager = GetNetworkManager())
        manager->GetNetworkTreeInfo(list);
    for (const CompareMatchInfo &entry : qAsConst(list)) {
        if (entry.GetParentMacAddr() == mac)
            return entry.GetStatus() == COMPARE_LACK;
    }
    return true;
}

QByteArray VRDmonitor::GetMACAddressSelectTree()
{
    CNetworkManager *manager = GetNetworkManager();
    if (!manager || manager->GetVrd1SeriesStatus() != 0)
        return QByteArray();
    const QList<QTreeWidgetItem *> selected = ui.treeWidget->selectedItems();
    if (selected.isEmpty())
        return QByteArray();
    return selected.first()->data(0, Qt::UserRole).toByteArray();
}

int VRDmonitor::NotifyTreeNotSelect()
{
    if (!ui.treeWidget->selectedItems().isEmpty())
        return 0;
    TESS_DEBUG("選択状態が解除されたので通知");
    if (CModelInfo *modelInfo = GetModelInfo()) {
        modelInfo->CancelModelCmnDetailInfoUpdateThread();
        modelInfo->CancelModelConnectModelUpdateThread();
    }
    return 0;
}

int VRDmonitor::UpdateInformationDeviceSelectTree()
{
    TESS_DEBUG_STREAM();
    if (CModelInfo *modelInfo = GetModelInfo())
        modelInfo->NotifyUpdateInformationDevice();
    return 0;
}

void VRDmonitor::keyPressEvent(QKeyEvent *event)
{
    TESS_DEBUG("0x%X", unsigned(event->key()));
    if (event->key() == Qt::Key_F5 && !GetMACAddressSelectTree().isEmpty())
        UpdateInformationDeviceSelectTree();
    QMainWindow::keyPressEvent(event);
}

void VRDmonitor::on_pushButtonRefresh_clicked()
{
    TESS_DEBUG_STREAM();
    UpdateInformationDeviceSelectTree();
}
