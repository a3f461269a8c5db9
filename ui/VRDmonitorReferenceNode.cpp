// The reference node: the switch the connection tree is drawn from. The
// choices come from the comparison result on every network-state refresh;
// the user's choice is kept while it is still on the network, else the
// switch the PC hangs on is taken.

#include "VRDmonitor.h"

#include "CModelInfo.h"
#include "CNetworkManager.h"
#include "DebugLog.h"
#include "EModelType.h"
#include "MacAddress.h"
#include "ShownText.h"

#include <QSet>
#include <QSignalBlocker>

// Keeps the reference node box filled with the switches found on the network and redraws the tree
// when another one is chosen. A refresh first collects the candidates and notes the current choice
// in m_referenceNodeMacAddress, then refills the box and looks that address up again, so the
// choice must be read before the box is cleared. The change slot compares the same member with the
// new choice to tell a real change from a repeated one.
QList<ReferenceNodeInfo> VRDmonitor::UpdateReferenceNodeList(const QList<CompareMatchInfo> &list)
{
    TESS_DEBUG("index=%d count=%d", ui.comboBoxReferenceNode->currentIndex(), int(list.size()));
    const int current = ui.comboBoxReferenceNode->currentIndex();
    m_referenceNodeMacAddress = current < 0 ? QByteArray() : GetMACAddressReferenceNode(current);

    QList<ReferenceNodeInfo> candidates;
    QSet<QByteArray> seen;
    CModelInfo *modelInfo = GetModelInfo();
    if (!modelInfo)
        return candidates;
    for (const CompareMatchInfo &entry : list) {
        const QByteArray parent = entry.GetParentMacAddr();
        // A parent comes up once for each device below it, so it is taken once. A missing entry
        // does not mark it as seen: with A missing, then A present twice, the second entry adds A
        // and the third is skipped.
        if (entry.GetStatus() == COMPARE_LACK || seen.contains(parent))
            continue;
        const EModelType kind = modelInfo->GetModelType(parent);
        if (kind != ModelTypeSwitch && kind != ModelTypeOtherMaker)
            continue;
        seen.insert(parent);
        candidates.append({parent, ShownText(modelInfo->GetTreeDispName(parent))});
    }
    return candidates;
}

int VRDmonitor::SetReferenceNodeComboBox(const QList<ReferenceNodeInfo> &list)
{
    TESS_DEBUG("%d", int(list.size()));
    {
        // Clearing and filling move the current index, which would run the change slot in the
        // middle of the refill; updateNetworkState draws the tree itself afterwards.
        const QSignalBlocker blocker(ui.comboBoxReferenceNode);
        ui.comboBoxReferenceNode->clear();
        for (const ReferenceNodeInfo &node : list)
            ui.comboBoxReferenceNode->addItem(node.dispName, node.macAddress);
    }
    RestoreSelectStateReferenceNodeComboBox(list);
    return 0;
}

int VRDmonitor::RestoreSelectStateReferenceNodeComboBox(const QList<ReferenceNodeInfo> &list)
{
    TESS_DEBUG("%d", int(list.size()));
    const QSignalBlocker blocker(ui.comboBoxReferenceNode);
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).macAddress == m_referenceNodeMacAddress) {
            TESS_DEBUG("今のリストにも以前選択していた基準ノードがあればそれを選択状態にする");
            ui.comboBoxReferenceNode->setCurrentIndex(i);
            return 0;
        }
    }
    const QByteArray near = GetMACAddressNearReferenceNode();
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).macAddress == near) {
            TESS_DEBUG("なければ、近い基準ノードを選択状態にする");
            ui.comboBoxReferenceNode->setCurrentIndex(i);
            return 0;
        }
    }
    TESS_DEBUG("基準ノード選択プルダウンメニューに表示する機器がない");
    // Also reached when the list has nodes but neither address is among them. Adding items has
    // made the first one current, and without this line it would pass for a choice.
    ui.comboBoxReferenceNode->setCurrentIndex(-1);
    return 0;
}

// Looks for the chosen adapter's own address among the tree entries; the parent of the first match
// is the switch the PC hangs on. Empty if there is no such entry.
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

QByteArray VRDmonitor::GetMACAddressReferenceNode(int index)
{
    if (index < 0) {
        TESS_DEBUG("基準ノード選択プルダウンメニューが選択されていない");
        return QByteArray();
    }
    return ui.comboBoxReferenceNode->itemData(index, Qt::UserRole).toByteArray();
}

int VRDmonitor::InitReferenceNode()
{
    TESS_DEBUG_STREAM();
    // Not blocked: the change slot clears the tree of the node that goes.
    ui.comboBoxReferenceNode->clear();
    // Cleared after the box: the change slot compares against the old address, and with the member
    // already empty it would return before clearing the tree.
    m_referenceNodeMacAddress.clear();
    return 0;
}

void VRDmonitor::on_comboBoxReferenceNode_currentIndexChanged(int index)
{
    TESS_DEBUG("index=%d", index);
    const QByteArray chosen = ui.comboBoxReferenceNode->currentIndex() >= 0
        ? ui.comboBoxReferenceNode->currentData(Qt::UserRole).toByteArray() : QByteArray();
    if (chosen == m_referenceNodeMacAddress) {
        TESS_DEBUG("前回と同じであれば何もしない");
        return;
    }
    DispNoSelectTree();
    if (index < 0) {
        TESS_DEBUG("基準ノードがなくなった");
    } else {
        // Drawn later, the tree is drawn from the node chosen by then.
        m_refreshGuard.Run(__func__, [this] {
            const int now = ui.comboBoxReferenceNode->currentIndex();
            if (now < 0)
                return;
            QList<CompareMatchInfo> list;
            if (CNetworkManager *manager = GetNetworkManager())
                manager->GetNetworkTreeInfo(list);
            // No address to restore: after a change of node the tree starts without a selection.
            ProcTreeDisp(GetMACAddressReferenceNode(now), list, QByteArray());
        });
    }
    // Stored even when the drawing is put off, as the drawing reads the box and not this member.
    m_referenceNodeMacAddress = chosen;
}
