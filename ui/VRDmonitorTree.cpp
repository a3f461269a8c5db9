// The connection tree: drawn afresh from the snapshot-comparison result on
// every network-state change, below the reference node, port by port.

#include "VRDmonitor.h"

#include "CModelInfo.h"
#include "CNetworkManager.h"
#include "DebugLog.h"
#include "EModelNo.h"
#include "EModelType.h"
#include "EVrdRet.h"
#include "FolderPath.h"
#include "MacAddress.h"
#include "ModelLabelInfo.h"
#include "ModelTable.h"
#include "ShownText.h"
#include "TreeOrder.h"

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTreeWidgetItem>

#include <algorithm>

namespace {

// Rebuilds the tree widget from the comparison result and puts the former selection back.
// updateNetworkState reads the selected address, refreshes the reference node box and hands the
// addresses to ProcTreeDisp, which has DispTree clear and refill the widget and then selects the
// device again. While m_treeBuilding is set, the look-up helpers answer from indexes and caches
// made for that build; outside a build they ask the model store or the network manager. The build
// leaves the item to select in m_restoreTreeItem.
const QColor kCountColour(44, 180, 120, 255);

QString MacText(const QByteArray &mac) { return MacBytesToText(mac); }

// Relies on the order of the enum: a kind added between these two is drawn in the tree without a
// change here.
bool IsTreeKind(int kind) { return kind >= ModelTypeSwitch && kind <= ModelTypeOtherMaker; }

// The underline is applied to column 0 alone; for the count column the argument has no effect.
void SetWeight(QTreeWidgetItem *item, int column, int weight, bool underline)
{
    QFont font = item->font(column);
    font.setWeight(weight);
    if (column == 0)
        font.setUnderline(underline);
    item->setFont(column, font);
}

} // namespace

// In a build the path comes from the facts by model number, so devices of one model share a single
// look-up. A device without facts is looked up once and kept by its address. Outside a build
// nothing is kept, so a model number learned later takes effect at once.
QString VRDmonitor::GetModelIconPath(const QByteArray &mac)
{
    if (m_treeBuilding) {
        const auto fact = m_treeFacts.constFind(mac);
        if (fact != m_treeFacts.constEnd()) {
            // One path per model number and build (the default icon's path
            // asks the file system for the program folder).
            auto it = m_treeIconPathsOfNo.find(int(fact->modelNo));
            if (it == m_treeIconPathsOfNo.end())
                it = m_treeIconPathsOfNo.insert(int(fact->modelNo), IconPathOfModelNo(int(fact->modelNo)));
            return it.value();
        }
        const auto it = m_treeIconPaths.constFind(mac);
        if (it != m_treeIconPaths.constEnd())
            return it.value();
    }
    const QString path = ModelIconPath(mac);
    if (m_treeBuilding)
        m_treeIconPaths.insert(mac, path);
    return path;
}

QString VRDmonitor::DefaultModelIconPath()
{
    return GetFolderPath(FolderProgram) + QStringLiteral("/icon/A00_default.png");
}

QString VRDmonitor::ModelIconPath(const QByteArray &mac)
{
    CModelInfo *modelInfo = GetModelInfo();
    return IconPathOfModelNo(modelInfo ? int(modelInfo->GetModelNo(mac)) : 0);
}

QString VRDmonitor::IconPathOfModelNo(int no)
{
    if (no == ModelNoNone)
        return DefaultModelIconPath();
    const ModelRow *row = ModelRowOf(no);
    // A number the model table does not know gives an empty path, and so an empty icon rather than
    // the default one.
    if (!row)
        return QString();
    return QStringLiteral(":/VRDmonitor/Resources/") + QLatin1String(row->icon);
}

void VRDmonitor::updateNetworkState()
{
    if (HoldRefreshWhileEditing(1))
        return;
    const auto busy = m_refreshGuard.Enter(__func__, [this] { updateNetworkState(); });
    if (!busy)
        return;
    // Read before anything is redrawn: DispTree throws the items away, and the selection with
    // them.
    const QByteArray selected = GetMACAddressSelectTree();
    TESS_DEBUG("現在の選択状態を保存(%s)", qPrintable(MacText(selected)));
    QList<CompareMatchInfo> list;
    if (CNetworkManager *manager = GetNetworkManager())
        manager->GetNetworkTreeInfo(list);
    HidePortStateLabels();
    HideBandwidthUsageLabels();
    // The inner call runs first and notes the current choice, which the outer one needs after it
    // has emptied the box. The index is read again below because the refill may have moved it.
    SetReferenceNodeComboBox(UpdateReferenceNodeList(list));
    ProcTreeDisp(GetMACAddressReferenceNode(ui.comboBoxReferenceNode->currentIndex()), list, selected);
}

// The list is taken by value because DispTree sorts its own copy. DispTree's result is not needed:
// when it draws nothing, m_restoreTreeItem stays null and the device counts as no longer selected.
int VRDmonitor::ProcTreeDisp(const QByteArray &referenceMac, QList<CompareMatchInfo> list,
                             const QByteArray &restoreMac)
{
    TESS_DEBUG("ツリーのtop=%s 選択状態にするmac=%s", qPrintable(MacText(referenceMac)),
               qPrintable(MacText(restoreMac)));
    DispTree(referenceMac, list, restoreMac);
    if (restoreMac.isEmpty())
        return 0;
    TESS_DEBUG("以前ツリーは選択されていた");
    if (m_restoreTreeItem) {
        TESS_DEBUG("ツリーの選択状態を復元");
        {
            // The selection slot is kept out, and its steps follow by hand. SelectTree gets notify
            // false, so the panels are redrawn although the device is the one already shown, and
            // UpdateSelectModelInfo is not called on every refresh.
            const QSignalBlocker blocker(ui.treeWidget);
            m_restoreTreeItem->setSelected(true);
        }
        SetSelectMACAddress(GetMACAddressSelectTree());
        SelectTree(restoreMac, false);
        for (QTreeWidgetItem *item : ui.treeWidget->selectedItems()) {
            if (!item->treeWidget())
                continue;
            SetTreeItemBold(item, m_boldTreeItem);
            ui.treeWidget->setCurrentItem(item);
            m_boldTreeItem = item;
        }
    } else {
        TESS_DEBUG("ツリーの選択状態は解除されたので通知");
        NotifyTreeNotSelect();
    }
    return 0;
}

int VRDmonitor::DispTree(const QByteArray &referenceMac, QList<CompareMatchInfo> list, const QByteArray &restoreMac)
{
    TESS_DEBUG("ツリーのトップに表示するMACアドレス=%s ツリーの個数=%d", qPrintable(MacText(referenceMac)),
               int(list.size()));
    DispNoSelectTree();
    m_treeMacAddressList.clear();
    // It may still point at an item of the previous build. Null after the build tells ProcTreeDisp
    // that the device has no place in the new tree.
    m_restoreTreeItem = nullptr;
    SortForTree(list);

    // The lookups of this build; gone when it returns, however it returns.
    struct BuildScope
    {
        VRDmonitor *w;
        ~BuildScope()
        {
            // The caches hold for one build only, since the next refresh may bring other devices
            // or names. m_restoreTreeItem and m_treeMacAddressList are left alone: ProcTreeDisp
            // needs the first after the build.
            w->m_treeBuilding = false;
            w->m_treeKinds.clear();
            w->m_treeChildren.clear();
            w->m_treeConnects.clear();
            w->m_treeIcons.clear();
            w->m_treeIconPaths.clear();
            w->m_treeIconPathsOfNo.clear();
            w->m_treePlaced.clear();
            w->m_treeFacts.clear();
        }
    } scope{this};
    // Two indexes with different jobs: this one, from the tree list, decides which devices hang
    // below which, while m_treeConnects, from the full comparison list, feeds the counts and the
    // warning marks. Both lists are sorted before they are grouped.
    m_treeChildren = EntriesByParent(list);
    QList<CompareMatchInfo> all;
    if (CNetworkManager *manager = GetNetworkManager())
        manager->GetCompareMatchInfoList(all);
    SortForTree(all);
    m_treeConnects = EntriesByParent(all);
    // Everything the build asks of the store about its devices, in one pass
    // under the store's locks instead of a few look-ups for every entry.
    if (CModelInfo *modelInfo = GetModelInfo()) {
        QList<QByteArray> macs = m_treeChildren.keys() + m_treeConnects.keys();
        macs.reserve(macs.size() + list.size() + all.size() + 1);
        for (const QList<CompareMatchInfo> *entries : {&list, &all}) {
            for (const CompareMatchInfo &entry : *entries)
                macs << entry.GetMacAddr();
        }
        macs << referenceMac;
        m_treeFacts = modelInfo->GetTreeFacts(macs);
    }
    // Set only once the indexes are filled: from here on the helpers take an address that is not
    // in them as having no entries.
    m_treeBuilding = true;

    bool found = false;
    for (const CompareMatchInfo &entry : qAsConst(list)) {
        // The reference node needs at least one entry below it and a kind the tree can show.
        // Otherwise the widget stays empty, as it has already been cleared.
        if (entry.GetParentMacAddr() == referenceMac && IsTreeKind(TreeKind(entry.GetParentMacAddr()))) {
            found = true;
            break;
        }
    }
    if (!found) {
        TESS_DEBUG("ツリーに表示するアイテム無し");
        return VRD_ERR_NOT_FOUND;
    }
    QTreeWidgetItem *top = CreateTreeItemTop(nullptr, referenceMac, restoreMac);
    if (!top)
        return VRD_ERR_NOT_FOUND;
    // The whole branch is built before it is put into the widget. Items outside a widget send no
    // change signals, so on_treeWidget_itemChanged does not run for each text and icon set here.
    CreateTreeItemChildren(top, referenceMac, list, restoreMac);
    ui.treeWidget->insertTopLevelItem(0, top);
    ui.treeWidget->expandAll();
    // The first column is sized to its contents by the header itself
    // (ClearTreeItemAll sets that mode), already during the expansion:
    // measuring every item's text again would only double the work. The last
    // column, stretched by the header, is set to its contents as before.
    if (ui.treeWidget->header()->sectionResizeMode(0) != QHeaderView::ResizeToContents)
        ui.treeWidget->resizeColumnToContents(0);
    ui.treeWidget->resizeColumnToContents(1);
    return 0;
}

// Each device is placed once, where the walk meets it first. That also ends the recursion when
// switches are linked in a ring: the top node is placed before its children, so an entry leading
// back to it is skipped. With children P (none below), S (two below) and Q (none below), the order
// is P, Q, S and then the two below S.
int VRDmonitor::CreateTreeItemChildren(QTreeWidgetItem *item, const QByteArray &mac,
                                       const QList<CompareMatchInfo> &list, const QByteArray &restoreMac)
{
    if (!item)
        return VRD_ERR_NOT_FOUND;
    // Within a build the entries below the node come from its index.
    const TreeEntries below = m_treeBuilding ? m_treeChildren.value(mac) : TreeEntries(list);
    // Leaves first, then the branches, each followed at once by its subtree.
    for (int pass = 0; pass < 2; ++pass) {
        const bool branches = pass == 1;
        for (const CompareMatchInfo &entry : below) {
            // Needed outside a build, where the entries are the whole list and not just those
            // below this node.
            if (entry.GetParentMacAddr() != mac)
                continue;
            const QByteArray child = entry.GetMacAddr();
            if (!IsTreeKind(TreeKind(child)))
                continue;
            if (m_treeBuilding ? m_treePlaced.contains(child) : m_treeMacAddressList.contains(child))
                continue;
            // The first pass takes devices with a count of 0, the second the others. The node
            // itself is left out of the count, so a switch that only links back to it is a leaf.
            if ((GetTreeChildrenCount(mac, child, list) != 0) != branches)
                continue;
            // A device that is not displayed takes its subtree with it, as the recursion starts
            // from a created item.
            if (!IsDispConnectDevice(child, entry.GetStatus()))
                continue;
            QTreeWidgetItem *childItem = CreateTreeItem(item, child, entry.GetStatus(), restoreMac);
            item->addChild(childItem);
            if (branches)
                CreateTreeItemChildren(childItem, child, list, restoreMac);
        }
    }
    return 0;
}

// Counts the entries below childMac, leaving out nodeMac, the node it was reached from. Devices
// already placed elsewhere or not displayed still count, so a branch may end up with no items
// below it. CreateTreeItemChildren only asks whether the result is 0.
int VRDmonitor::GetTreeChildrenCount(const QByteArray &nodeMac, const QByteArray &childMac,
                                     const QList<CompareMatchInfo> &list)
{
    int count = 0;
    for (const CompareMatchInfo &entry : m_treeBuilding ? m_treeChildren.value(childMac) : TreeEntries(list)) {
        if (entry.GetParentMacAddr() == childMac && entry.GetMacAddr() != nodeMac
            && IsTreeKind(TreeKind(entry.GetMacAddr())))
            ++count;
    }
    return count;
}

// Returns null without creating anything if the node fails the model check. DispTree passes no
// parent, so the item belongs to nobody until it is inserted into the widget.
QTreeWidgetItem *VRDmonitor::CreateTreeItemTop(QTreeWidgetItem *parent, const QByteArray &mac,
                                               const QByteArray &restoreMac)
{
    if (!IsKalvexModel(mac))
        return nullptr;
    TESS_DEBUG("%sのトップツリーアイテム作成", qPrintable(MacText(mac)));
    QTreeWidgetItem *item = NewTreeItem(parent, mac, restoreMac);
    SetTreeItemChildrenIcon(item, mac);
    PlaceTreeItem(item, mac, true);
    return item;
}

QTreeWidgetItem *VRDmonitor::CreateTreeItem(QTreeWidgetItem *parent, const QByteArray &mac, int status,
                                            const QByteArray &restoreMac)
{
    TESS_DUMP("%sのツリーアイテム作成 flag=0x%X", qPrintable(MacText(mac)), unsigned(status));
    QTreeWidgetItem *item = NewTreeItem(parent, mac, restoreMac);
    const bool dante = IsDanteDevice(mac);
    // Turned off once the device's own state has settled the icon. A missing Dante device gets
    // mark 1 and an unknown one mark 2 if it takes part in the comparison, else its plain icon;
    // other unknown devices get mark 2. In the remaining cases the icon reflects the devices
    // connected below, so a port or model mismatch of this device shows on its parent, not here.
    bool byChildren = true;
    if (status == COMPARE_LACK) {
        TESS_DUMP("グレーアウト対象");
        item->setForeground(0, QBrush(Qt::gray));
        if (dante) {
            item->setIcon(0, CreateIconAbonormalDevice(mac, 1));
            byChildren = false;
        }
    } else if (status == COMPARE_UNKNOW) {
        byChildren = false;
        if (!dante) {
            TESS_DUMP("異常アイコン2");
            item->setIcon(0, CreateIconAbonormalDevice(mac, 2));
        } else if (GetCompTargetDevice() && TreeSnapshotEnabled(mac)) {
            item->setIcon(0, CreateIconAbonormalDevice(mac, 2));
        } else {
            item->setIcon(0, TreeModelIcon(mac));
        }
    }
    if (byChildren)
        SetTreeItemChildrenIcon(item, mac);
    const bool counted = IsKalvexModel(mac);
    PlaceTreeItem(item, mac, counted);
    // Comes after PlaceTreeItem, which sets the count's normal colour and would paint over the
    // grey.
    if (counted && status == COMPARE_LACK)
        item->setForeground(1, QBrush(Qt::gray));
    return item;
}

QTreeWidgetItem *VRDmonitor::NewTreeItem(QTreeWidgetItem *parent, const QByteArray &mac, const QByteArray &restoreMac)
{
    auto *item = new QTreeWidgetItem(parent, 0);
    // A name from the device or the label file: no control breaks the item.
    item->setText(0, ShownText(TreeDispName(mac)));
    // The selection code reads the address back from this role of column 0, so the item carries
    // its identity here and not in its text.
    item->setData(0, Qt::UserRole, mac);
    if (mac == restoreMac) {
        TESS_DEBUG("元選択状態");
        m_restoreTreeItem = item;
    }
    return item;
}

void VRDmonitor::SetTreeItemChildrenIcon(QTreeWidgetItem *item, const QByteArray &mac)
{
    const int mark = GetAbnormalIconTypeIsAbnormalChildren(mac);
    if (mark != 0) {
        TESS_DUMP("作成するツリーアイテムの子が異常状態");
        item->setIcon(0, CreateIconAbonormalDevice(mac, mark));
    } else {
        item->setIcon(0, TreeModelIcon(mac));
    }
}

// Has to run before the children are created, because their check for devices already placed
// relies on it. The set makes that check quick during a build; the list outlives the build.
void VRDmonitor::PlaceTreeItem(QTreeWidgetItem *item, const QByteArray &mac, bool counted)
{
    if (counted)
        SetTreeItemConnectCount(item, TreeConnectInfo(mac));
    m_treeMacAddressList.append(mac);
    m_treePlaced.insert(mac);
}

QString VRDmonitor::TreeDispName(const QByteArray &mac)
{
    if (m_treeBuilding) {
        const auto it = m_treeFacts.constFind(mac);
        if (it != m_treeFacts.constEnd())
            return it->treeName;
    }
    CModelInfo *modelInfo = GetModelInfo();
    return modelInfo ? modelInfo->GetTreeDispName(mac) : QString();
}

bool VRDmonitor::TreeSnapshotEnabled(const QByteArray &mac)
{
    if (m_treeBuilding) {
        const auto it = m_treeFacts.constFind(mac);
        if (it != m_treeFacts.constEnd())
            return it->snapshotEnabled;
    }
    ModelLabelInfo label;   // no record: the record's default, flag set
    if (CModelInfo *modelInfo = GetModelInfo())
        modelInfo->GetModelLabelInfo(mac, label);
    return label.GetSnapshotEnabled();
}

// Returns 1 if a connected device is missing or mismatched, 2 if the worst is an unknown one, else
// 0. Mark 1 ends the search, while 2 is only remembered: unknown followed by missing gives 1,
// unknown followed by a match gives 2. Devices passing IsKalvexModel count even when they are not
// displayed; others must be displayed, with the comparison of such devices on and their own
// snapshot flag set.
int VRDmonitor::GetAbnormalIconTypeIsAbnormalChildren(const QByteArray &mac)
{
    TESS_DUMP_STREAM();
    int result = 0;
    const TreeEntries entries = TreeConnectInfo(mac);
    // One kind look-up per entry: a switch may carry dozens of plain devices.
    const bool compTarget = GetModelInfo() && GetCompTargetDevice();
    for (const CompareMatchInfo &entry : entries) {
        const QByteArray child = entry.GetMacAddr();
        const int status = entry.GetStatus();
        const bool maker = IsKalvexModel(child);
        if (!maker && !IsDispConnectDevice(child, status))
            continue;
        bool counts = maker;
        if (!counts && compTarget)
            counts = TreeSnapshotEnabled(child);
        if (!counts)
            continue;
        if (status == COMPARE_PORT_UNMATCH || status == COMPARE_MODEL_UNMATCH || status == COMPARE_LACK)
            return 1;
        if (status == COMPARE_UNKNOW)
            result = 2;
    }
    return result;
}

QIcon VRDmonitor::CreateIconAbonormalDevice(const QByteArray &mac, int mark)
{
    TESS_DUMP_STREAM();
    // The plain icons sit in the same cache under the bare path, so the mark is added to keep the
    // two apart.
    const QString key = GetModelIconPath(mac) + QLatin1Char('|') + QString::number(mark);
    if (m_treeBuilding && m_treeIcons.contains(key))
        return m_treeIcons.value(key);
    QString overlayPath;
    if (mark == 1)
        overlayPath = QStringLiteral(":/VRDmonitor/Resources/icon_tree_!.png");
    else if (mark == 2)
        overlayPath = QStringLiteral(":/VRDmonitor/Resources/icon_tree_info.png");
    const QImage icon(GetModelIconPath(mac));
    const QImage overlay = overlayPath.isEmpty() ? QImage() : QImage(overlayPath);
    // The mark goes to the left of the icon with a gap of 2 pixels, centred in height. A 32x32
    // icon with a 12x12 mark gives a 46x34 canvas, the icon at x 14 and the mark at y 11.
    QImage canvas(icon.width() + 2 + overlay.width(), icon.height() + 2, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.drawImage(overlay.width() + 2, 0, icon);
        painter.drawImage(0, (icon.height() + 2 - overlay.height()) / 2, overlay);
    }
    QIcon result;
    result.addPixmap(QPixmap::fromImage(canvas), QIcon::Normal, QIcon::Off);
    if (m_treeBuilding)
        m_treeIcons.insert(key, result);
    return result;
}

// Counts connected devices of every kind except the missing ones, so 5 entries with 1 missing show
// as [4]. The number can differ from the items below, as some devices are not drawn.
int VRDmonitor::SetTreeItemConnectCount(QTreeWidgetItem *item, const TreeEntries &entries)
{
    int count = 0;
    for (const CompareMatchInfo &entry : entries)
        count += entry.GetStatus() != COMPARE_LACK ? 1 : 0;
    item->setText(1, QStringLiteral("[%1]").arg(count));
    item->setForeground(1, QBrush(kCountColour));
    return 0;
}

int VRDmonitor::ClearTreeItemAll()
{
    TESS_DEBUG_STREAM();
    {
        const QSignalBlocker blocker(ui.treeWidget);
        ui.treeWidget->clear();
        QHeaderView *header = ui.treeWidget->header();
        for (int i = 0; i < header->count(); ++i)
            header->setSectionResizeMode(i, QHeaderView::ResizeToContents);
    }
    // Forgotten along with the items; otherwise SelectTree would take a click on the same device
    // as already shown and return early.
    m_dispMacAddress.clear();
    // The blocker kept the selection slot from running, so the now empty selection is passed on by
    // hand.
    SetSelectMACAddress(GetMACAddressSelectTree());
    return 0;
}

// Searches the whole subtree for target and undoes the weight and underline that SetTreeItemBold
// gave it. If target is not in the tree, nothing changes.
int VRDmonitor::ResetTreeItemFont(QTreeWidgetItem *item, QTreeWidgetItem *target)
{
    if (!item || !target)
        return 0;
    if (item == target) {
        SetWeight(item, 0, 50, false);
        SetWeight(item, 1, 50, false);
    }
    for (int i = 0; i < item->childCount(); ++i)
        ResetTreeItemFont(item->child(i), target);
    return 0;
}

// Resets before it marks, so an item that is both the new and the previous one ends up bold. Only
// the first top-level item is searched, which is the one DispTree inserts.
int VRDmonitor::SetTreeItemBold(QTreeWidgetItem *item, QTreeWidgetItem *previous)
{
    // The previous item may belong to an earlier build: it is only compared
    // with the items of the tree, never followed.
    ResetTreeItemFont(ui.treeWidget->topLevelItem(0), previous);
    if (item) {
        SetWeight(item, 0, 75, true);
        SetWeight(item, 1, 75, false);
    }
    return 0;
}

// Asks the facts first, then the kinds already looked up in this build, then the store. Without a
// store the kind is ModelTypeUnknown.
int VRDmonitor::TreeKind(const QByteArray &mac)
{
    if (m_treeBuilding) {
        const auto fact = m_treeFacts.constFind(mac);
        if (fact != m_treeFacts.constEnd())
            return int(fact->type);
        const auto it = m_treeKinds.constFind(mac);
        if (it != m_treeKinds.constEnd())
            return it.value();
    }
    CModelInfo *modelInfo = GetModelInfo();
    const int kind = modelInfo ? int(modelInfo->GetModelType(mac)) : int(ModelTypeUnknown);
    if (m_treeBuilding)
        m_treeKinds.insert(mac, kind);
    return kind;
}

// In a build an address without entries gives an empty result, which shows as a count of [0] and
// no mark.
TreeEntries VRDmonitor::TreeConnectInfo(const QByteArray &mac)
{
    if (m_treeBuilding)
        return m_treeConnects.value(mac);
    QList<CompareMatchInfo> entries;
    if (CNetworkManager *manager = GetNetworkManager())
        manager->GetConnectInfo(mac, entries);
    return TreeEntries(entries);
}

QIcon VRDmonitor::TreeModelIcon(const QByteArray &mac)
{
    const QString path = GetModelIconPath(mac);
    if (!m_treeBuilding)
        return QIcon(path);
    auto it = m_treeIcons.find(path);
    if (it == m_treeIcons.end())
        it = m_treeIcons.insert(path, QIcon(path));
    return it.value();
}
