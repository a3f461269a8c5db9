// What the connection tree and the adapter change need of the device
// selection, the reference node, the device table's display rule and the
// snapshot commands: the plain forms, which the views that own these grow.

#include "VRDmonitor.h"

#include "CModelInfo.h"
#include "CNetworkManager.h"
#include "CSnapshot.h"
#include "DebugLog.h"
#include "EModelType.h"
#include "ModelLabelInfo.h"

#include <QFile>
#include <QMessageBox>
#include <QTreeWidgetItem>

namespace {
constexpr int kNotFound = 0x10000001;
}

bool VRDmonitor::IsKalvexModel(const QByteArray &mac)
{
    const int kind = TreeKind(mac);
    return kind == ModelTypeSwitch || kind == ModelTypeWlap || kind == ModelTypeOtherMaker;
}

bool VRDmonitor::IsDanteDevice(const QByteArray &mac)
{
    return TreeKind(mac) == ModelTypeDante;
}

bool VRDmonitor::IsDispConnectDevice(const QByteArray &mac, int status)
{
    if (IsKalvexModel(mac))
        return true;
    if (status != COMPARE_LACK)
        return true;
    if (!GetCompTargetDevice())
        return false;
    ModelLabelInfo label;   // no record: the record's default, flag set
    if (CModelInfo *modelInfo = GetModelInfo())
        modelInfo->GetModelLabelInfo(mac, label);
    return label.GetSnapshotEnabled();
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

int VRDmonitor::SelectTree(const QByteArray &mac, bool notify)
{
    if (mac.isEmpty()) {
        TESS_DEBUG("MACアドレスが空なので抜ける");
        return kNotFound;
    }
    if (notify && mac == m_dispMacAddress) {
        TESS_DEBUG("同じMACアドレスが選択されたので抜ける");
        return kNotFound;
    }
    TESS_DEBUG_STREAM();
    if (notify) {
        if (CModelInfo *modelInfo = GetModelInfo())
            modelInfo->UpdateSelectModelInfo();
    }
    m_dispMacAddress = mac;
    return 0;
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

int VRDmonitor::DispNoSelectTree()
{
    ClearTreeItemAll();
    ui.plainTextEditDetailInfo->clear();
    return 0;
}

int VRDmonitor::InitReferenceNode()
{
    TESS_DEBUG_STREAM();
    ui.comboBoxReferenceNode->clear();
    return 0;
}

QByteArray VRDmonitor::GetMACAddressNearReferenceNode()
{
    const QByteArray adapter = ui.comboBoxNetworkIF->currentIndex() >= 0
        ? ui.comboBoxNetworkIF->currentData(Qt::UserRole).toByteArray() : QByteArray();
    QList<CompareMatchInfo> list;
    if (CNetworkManager *manager = GetNetworkManager())
        manager->GetNetworkTreeInfo(list);
    for (const CompareMatchInfo &entry : qAsConst(list)) {
        if (entry.GetMacAddr() == adapter)
            return entry.GetParentMacAddr();
    }
    return QByteArray();
}

int VRDmonitor::RemoveSnapshotFile()
{
    const QString path = CSnapshot::GetSnapshotFilePath();
    if (!QFile::exists(path))
        return kNotFound;
    if (!QFile::remove(path)) {
        QMessageBox::warning(this, tr("警告"), tr("スナップショットファイルを削除できませんでした。"), QMessageBox::Ok);
        return -1;
    }
    return 0;
}
