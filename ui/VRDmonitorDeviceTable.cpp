// The connected-device table: one row per comparison entry below the
// selected switch or access point, coloured by how it compares with the
// snapshot; the user edits labels, comments, makers, model names and icons
// in place and switches each device's snapshot use.

#include "VRDmonitor.h"

#include "CModelInfo.h"
#include "CNetworkManager.h"
#include "CSnapshot.h"
#include "DebugLog.h"
#include "EModelType.h"
#include "FolderPath.h"
#include "HeaderSectionFit.h"
#include "LabelSaveWarning.h"
#include "MacAddress.h"
#include "ModelCommentInfo.h"
#include "ModelDataInfo.h"
#include "ModelDetailInfo.h"
#include "ModelLabelInfo.h"
#include "ModelVlanInfo.h"
#include "QDataSortTableWidgetItem.h"
#include "QNumberSortTableWidgetItem.h"
#include "ShownText.h"
#include "SnapshotCheckBoxStyle.h"
#include "SnapshotSaveWarning.h"

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidgetItemIterator>

namespace {

// Fills the connected-device table for one parent and stores what the user changes in it. A fill
// empties the table, walks the comparison entries, drops those not to be shown, and builds items
// and cell widgets that carry the device's MAC address, so that an edit finds its device even
// after sorting. Edits go to CModelInfo or CSnapshot, and a text cell is rewritten when the stored
// value differs. Table signals are blocked while code writes cells itself, since
// on_tableWidget_itemChanged would take that for a user's edit. Refreshes arriving during an edit
// wait as bits in m_heldTableRefresh until the editor closes.
enum Column {
    ColPort = 0, ColVlan, ColSnapshot, ColKind, ColLabel, ColModelName, ColComment, ColMaker, ColIpAddress,
    ColMacAddress, ColumnCount
};
constexpr int kRowHeight = 35;
// The widget columns show no item text, so their items keep the value to sort by under this role.
constexpr int kSortKey = QDataSortTableWidgetItem::kSortKeyRole;
const QColor kMismatchColour(244, 20, 0);
// Also the data of the last entry in each kind combo box; only its file name, "others.png", is
// handed to the store.
const QString kOthersIcon = QStringLiteral(":/VRDmonitor/Resources/others.png");
// Lets eventFilter find the check box inside its container with findChild, so both places must use
// the same name.
const QString kSnapshotBoxName = QStringLiteral("SnapshotCheckbox");

// The kind icon a device without a model number starts with, by MAC range.
struct DefaultIconRow
{
    // Both ends belong to the range; the texts are turned into bytes at each lookup.
    const char *from;
    const char *to;
    const char *icon;
};
// The first matching row wins, so a narrower range has to stand above a wider one. The one row
// here spans the whole address space: 00:11:22:33:44:55 gets A00_default.png.
const DefaultIconRow DefaultIconTable[] = {
    {"00:00:00:00:00:00", "FF:FF:FF:FF:FF:FF", "A00_default.png"},
};

// An address outside all rows gives an empty string, which matches no file name, and the combo box
// then falls back to its last entry.
QString DefaultIcon(const QByteArray &mac)
{
    for (const DefaultIconRow &row : DefaultIconTable) {
        const QByteArray from = MacTextToBytes(StripMacSeparators(QString::fromLatin1(row.from)));
        const QByteArray to = MacTextToBytes(StripMacSeparators(QString::fromLatin1(row.to)));
        // Written as two negated "less" tests so that an address equal to either bound still
        // matches.
        if (!MacLess(mac, from) && !MacLess(to, mac))
            return QString::fromLatin1(row.icon);
    }
    return QString();
}

// The VLANs of the parent's port: numbers, "(A)" untagged and "(T)" tagged
// where both kinds occur; one unknown or failed entry stands for the whole.
QString VlanText(const QList<VlanIdInfo> &vlans)
{
    // An empty list has its own text, distinct from the two error entries below.
    if (vlans.isEmpty())
        return VRDmonitor::tr("...");
    int untagged = 0;
    int tagged = 0;
    for (const VlanIdInfo &v : vlans) {
        untagged += v.GetFlag() == 0 ? 1 : 0;
        tagged += v.GetFlag() == 1 ? 1 : 0;
    }
    // The "(A)" mark is dropped only when nothing is tagged: untagged 1 and 5 give "1,5", while
    // untagged 1 with tagged 5 gives "1(A),5(T)". A list with tagged entries alone keeps its "(T)"
    // marks.
    const bool plain = untagged > 0 && tagged == 0;
    QString text;
    for (int i = 0; i < vlans.size(); ++i) {
        const VlanIdInfo &v = vlans.at(i);
        // Returning here throws away the numbers gathered so far, so an error entry anywhere
        // before the end of the list replaces the whole text.
        if (v.GetVlanId() == -1)
            return VRDmonitor::tr("不明");
        if (v.GetVlanId() == -2)
            return VRDmonitor::tr("取得失敗");
        if (v.GetFlag() == 0)
            text += plain ? QString::number(v.GetVlanId()) : QStringLiteral("%1(A)").arg(v.GetVlanId());
        else if (v.GetFlag() == 1)
            text += QStringLiteral("%1(T)").arg(v.GetVlanId());
        else
            continue;
        if (i != vlans.size() - 1)
            text += VRDmonitor::tr(",");
    }
    return text;
}

// Works on the item the caller has just created and returns the same pointer, so that the call can
// sit inside setItem, which takes ownership. Without colouring the background stays unset and the
// colour argument is not read.
QTableWidgetItem *TextItem(QTableWidgetItem *item, const QString &text, bool editable, bool centred, bool coloured,
                           const QColor &colour)
{
    item->setText(text);
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (centred)
        item->setTextAlignment(Qt::AlignCenter);
    if (coloured)
        item->setBackground(colour);
    return item;
}

} // namespace

// Sets up headers, widths, the sort order and the hook that releases held refreshes. It connects
// to the delegate on each call, so a second call would add a second handler.
int VRDmonitor::InitConnectDeviceTable()
{
    QTableWidget *table = ui.tableWidget;
    // clear() drops the header items too, so the labels have to be set after it.
    table->clear();
    table->setColumnCount(ColumnCount);
    table->setHorizontalHeaderLabels({tr("ポート"), tr("VLAN ID"), tr("Snapshot"), tr("種類"), tr("機器ラベル"),
                                      tr("機種名"), tr("コメント"), tr("メーカー"), tr("IPアドレス"),
                                      tr("MACアドレス")});
    // The least widths: "ポート" in 45 pixels lies under the sort arrow with a
    // Linux desktop's fonts, and larger fonts need more for every header.
    const int widths[ColumnCount] = {45, 100, 80, 100, 150, 180, 150, 130, 110, 130};
    // The listed width is passed as the least width; the helper works out the final one from the
    // header itself.
    for (int c = 0; c < ColumnCount; ++c)
        table->setColumnWidth(c, HeaderSectionWidthForText(table->horizontalHeader(), c, widths[c]));
    // Until the user clicks a header: by port, lowest first.
    table->horizontalHeader()->setSortIndicator(ColPort, Qt::AscendingOrder);
    // The refreshes held back while a cell was edited, from the event loop
    // once the edit is stored.
    connect(table->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        // The signal comes for each editor that closes, usually with nothing held back.
        if (m_heldTableRefresh == 0)
            return;
        QTimer::singleShot(0, this, [this] {
            // Copied and zeroed before the calls, because requestListUpdate can set its bit again
            // if another editor is open by then; clearing afterwards would lose that request. A
            // value of 3 runs both, the network state first.
            const int held = m_heldTableRefresh;
            m_heldTableRefresh = 0;
            if (held & 1)
                updateNetworkState();
            if (held & 2)
                requestListUpdate();
        });
    });
    return 0;
}

int VRDmonitor::ControlShowConnectDevice(bool show)
{
    ui.labelConnectDevice->setText(show ? tr("接続機器") : QString());
    ui.labelGetDateTimeTitle->setVisible(show);
    ui.labelGetDateTime->setVisible(show);
    ui.pushButtonRefresh->setVisible(show);
    ui.tableWidget->setVisible(show);
    return 0;
}

// Without a record the time is null and the label goes blank, but the table is still refilled for
// the address.
int VRDmonitor::DispConnectDeviceInfo(const QByteArray &mac)
{
    ModelDataInfo record;
    if (CModelInfo *modelInfo = GetModelInfo())
        modelInfo->GetModelDataInfo(mac, record);
    const QDateTime time = record.GetUpdateTime();
    ui.labelGetDateTime->setText(time.isNull() ? QString() : QLocale::system().toString(time, QLocale::LongFormat));
    DispListConnectDevice(mac);
    return 0;
}

// Returns true when the caller must stop because a cell is being edited; a refill would destroy
// the editor along with the typed text. The argument is a bit, 1 for updateNetworkState and 2 for
// requestListUpdate, so repeated requests merge: 2 and 2 stay 2, 1 and 2 make 3.
bool VRDmonitor::HoldRefreshWhileEditing(int refresh)
{
    // An open editor sits on the current cell; the text columns have no
    // cell widgets of their own.
    const QModelIndex current = ui.tableWidget->currentIndex();
    // The column range matters because indexWidget also returns the check box and combo box
    // containers, which would look like an editor that never closes.
    const bool editing = current.isValid() && current.column() >= ColLabel && current.column() <= ColMaker
        && ui.tableWidget->indexWidget(current);
    if (editing)
        m_heldTableRefresh |= refresh;
    return editing;
}

// Rebuilds all rows for one parent. The table is emptied before the pointers are tested, so
// without the model information or the manager it ends up empty, not showing the previous parent's
// devices.
int VRDmonitor::DispListConnectDevice(const QByteArray &parentMac)
{
    ClearConnectDeviceTable();
    CModelInfo *modelInfo = GetModelInfo();
    CNetworkManager *manager = GetNetworkManager();
    if (!modelInfo || !manager)
        return 0;
    QList<CompareMatchInfo> entries;
    manager->GetConnectInfo(parentMac, entries);
    QTableWidget *table = ui.tableWidget;
    // An upper bound: entries may be skipped below, and the count is cut to the rows really filled
    // after the loop.
    table->setRowCount(entries.size());
    // With sorting on, setting an item in the sorted column could move the row at once, and the
    // remaining cells would land in another device's row.
    table->setSortingEnabled(false);

    const bool onAccessPoint = modelInfo->GetModelType(parentMac) == ModelTypeWlap;
    const QByteArray adapter = ::GetNetworkIFMacAddress();
    CSnapshot *snapshot = GetSnapshot();
    int row = 0;
    for (const CompareMatchInfo &entry : qAsConst(entries)) {
        const QByteArray mac = entry.GetMacAddr();
        const int status = entry.GetStatus();
        // The row number is not advanced here, so skipped entries leave no gaps: five entries with
        // two skipped fill rows 0 to 2.
        if (!IsDispConnectDevice(mac, status))
            continue;
        ModelLabelInfo label;
        modelInfo->GetModelLabelInfo(mac, label);
        QColor colour;
        const bool coloured = IsChangeColorConnectDevice(mac, label.GetSnapshotEnabled(), status, colour);
        // For these devices the snapshot box is ticked and locked whatever the label record says,
        // and the model name and maker cannot be edited.
        const bool kalvex = IsKalvexModel(mac);

        // No edit slot runs for the cells built here.
        const QSignalBlocker blocker(table);
        const int port = entry.GetPort();
        table->setItem(row, ColPort, TextItem(new QNumberSortTableWidgetItem, port == -1 ? tr("-") : QString::number(port),
                                              false, true, coloured, colour));
        // Looked up with the parent's address and the port, not with the device's own address, so
        // devices on the same port show the same VLANs.
        ModelVlanInfo vlan;
        modelInfo->GetModelVlanInfo(parentMac, port, vlan);
        table->setItem(row, ColVlan, TextItem(new QTableWidgetItem, VlanText(vlan.GetVlanIdList()), false, true,
                                              coloured, colour));

        // This item lies under the cell widget and exists for its sort key. The "----" case has no
        // widget, so there the item carries the visible text as well.
        auto *snapshotItem = new QDataSortTableWidgetItem;
        if (kalvex) {
            table->setCellWidget(row, ColSnapshot, AddSnapshotCheckBox(mac, true, coloured, colour, false));
            snapshotItem->setData(kSortKey, QStringLiteral("ON"));
        } else if (onAccessPoint || mac == adapter) {
            TextItem(snapshotItem, QStringLiteral("----"), false, true, coloured, colour);
            snapshotItem->setData(kSortKey, QStringLiteral("----"));
        } else {
            table->setCellWidget(row, ColSnapshot,
                                 AddSnapshotCheckBox(mac, label.GetSnapshotEnabled(), coloured, colour, true));
            snapshotItem->setData(kSortKey, label.GetSnapshotEnabled() ? QStringLiteral("ON") : QStringLiteral("OFF"));
        }
        table->setItem(row, ColSnapshot, snapshotItem);

        const QString path = GetModelIconPath(mac);
        auto *kindItem = new QDataSortTableWidgetItem;
        // on_comboBoxKindIcon_currentIndexChanged uses this address to find the row again after
        // sorting.
        kindItem->setData(Qt::UserRole, mac);
        // The user can choose an icon only where the device has the default one; another path is
        // shown as a fixed picture.
        if (path == DefaultModelIconPath()) {
            table->setCellWidget(row, ColKind, AddIconKindComboBox(label.GetIcon(), mac, coloured, colour));
            kindItem->setData(kSortKey, QFileInfo(label.GetIcon()).fileName());
        } else {
            auto *image = new QLabel;
            image->setPixmap(QPixmap(path));
            image->setAlignment(Qt::AlignCenter);
            if (coloured) {
                // A label does not paint its own background, so the colour is put into the
                // palette's Base role, that role is made the background, and auto-fill is switched
                // on.
                QPalette palette = image->palette();
                palette.setColor(QPalette::Active, QPalette::Base, colour);
                palette.setColor(QPalette::Inactive, QPalette::Base, colour);
                image->setPalette(palette);
                image->setBackgroundRole(QPalette::Base);
                image->setAutoFillBackground(true);
            }
            table->setCellWidget(row, ColKind, image);
            kindItem->setData(kSortKey, QFileInfo(path).fileName());
        }
        table->setItem(row, ColKind, kindItem);

        ModelCommentInfo comment;
        if (snapshot)
            snapshot->GetModelCommentInfo(mac, comment);
        // The label and the comment can be edited for each device, the model name and maker only
        // where they are not fixed by the device's kind.
        const struct
        {
            int column;
            QString text;
            bool editable;
        } texts[] = {
            {ColLabel, label.GetLabel(), true},
            {ColModelName, label.GetModelName(), !kalvex},
            {ColComment, comment.GetComment(), true},
            {ColMaker, label.GetMaker(), !kalvex},
        };
        for (const auto &t : texts) {
            QTableWidgetItem *item =
                TextItem(new QTableWidgetItem, ShownText(t.text), t.editable, false, coloured, colour);
            // Marks the cell as belonging to a device; on_tableWidget_itemChanged ignores items
            // without an address and reads the edit's target from here.
            item->setData(Qt::UserRole, mac);
            table->setItem(row, t.column, item);
        }
        ModelDetailInfo detail;
        modelInfo->GetModelDetailInfo(mac, detail);
        const QString ip = detail.GetIpAddress();
        table->setItem(row, ColIpAddress, TextItem(new QTableWidgetItem, ip.isEmpty() ? tr("----") : ShownText(ip),
                                                   false, true, coloured, colour));
        table->setItem(row, ColMacAddress,
                       TextItem(new QTableWidgetItem, MacBytesToText(mac), false, true, coloured, colour));
        table->setRowHeight(row, kRowHeight);
        ++row;
    }
    // Removes the unused rows left over from skipped entries.
    table->setRowCount(row);
    // Switching sorting back on sorts at once by the column and order the header shows, so the
    // user's choice survives the refill.
    table->setSortingEnabled(true);
    // Restores the position, not the device: after a change in order the same row may hold another
    // device.
    table->setCurrentCell(m_tableCurrentRow, m_tableCurrentColumn);
    return 0;
}

// Takes out widgets, items and rows but leaves the headers, so no new InitConnectDeviceTable is
// needed before a refill.
int VRDmonitor::ClearConnectDeviceTable()
{
    QTableWidget *table = ui.tableWidget;
    const QSignalBlocker blocker(table);
    for (int row = 0; row < table->rowCount(); ++row) {
        // Only these two columns are given cell widgets.
        for (int column : {int(ColSnapshot), int(ColKind)}) {
            // Later, not now: the check box whose click led here may still be
            // delivering that click.
            QPointer<QWidget> widget = table->cellWidget(row, column);
            if (!widget)
                continue;
            table->removeCellWidget(row, column);
            // Tested again because the QPointer turns null if the removal has destroyed the
            // widget.
            if (widget) {
                // Deferred deletion keeps the widget alive until the event loop runs; hidden, it
                // cannot show over the new rows meanwhile.
                widget->hide();
                widget->deleteLater();
            }
        }
    }
    table->clearContents();
    table->setRowCount(0);
    return 0;
}

// Builds the icon chooser for one device. The list holds the folder's PNG files in name order,
// then the "others" icon, each with its file as user data. With two files the box has three
// entries: a stored name equal to the second file selects index 1, and a name not found selects
// index 2.
QComboBox *VRDmonitor::AddIconKindComboBox(const QString &iconFile, const QByteArray &mac, bool coloured,
                                           const QColor &colour)
{
    const QString folder = GetFolderPath(FolderProgram) + QDir::separator() + QStringLiteral("icon/");
    QStringList files;
    // Without the folder the list stays empty and the box offers the "others" icon alone.
    if (QDir(folder).exists())
        files = QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    TESS_DEBUG("%s png=%d", qPrintable(folder), int(files.size()));

    auto *box = new QComboBox(ui.tableWidget);
    box->setStyleSheet(coloured ? QStringLiteral("background-color: rgb(%1, %2, %3);")
                                      .arg(colour.red()).arg(colour.green()).arg(colour.blue())
                                : QStringLiteral("background-color: rgb(76, 76, 76);"));
    box->setIconSize(QSize(65, 32));
    int selected = -1;
    if (!files.isEmpty()) {
        // The address range decides only while no icon is stored for the device.
        const QString wanted = iconFile.isEmpty() ? DefaultIcon(mac) : iconFile;
        for (int i = 0; i < files.size(); ++i) {
            box->addItem(QIcon(folder + files.at(i)), QString(), files.at(i));
            if (files.at(i) == wanted)
                selected = i;
        }
    }
    // Added unconditionally, so that entry 0 exists to carry the address even when there are no
    // files.
    box->addItem(QIcon(kOthersIcon), QString(), kOthersIcon);
    // The address sits on entry 0 whichever entry is chosen; the change handler reads it back from
    // there under the same role.
    box->setItemData(0, mac, Qt::UserRole + 1);
    box->setCurrentIndex(selected >= 0 ? selected : box->count() - 1);
    // Only now, so that the first choice stores nothing.
    connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this, box](int index) { on_comboBoxKindIcon_currentIndexChanged(box, index); });
    return box;
}

void VRDmonitor::on_comboBoxKindIcon_currentIndexChanged(QComboBox *box, int index)
{
    TESS_DEBUG("%d", index);
    if (index < 0)
        return;
    // Folder entries already are bare names, whereas the "others" entry is a resource path;
    // fileName() brings both to the form the store and the sort key use.
    const QString name = QFileInfo(box->itemData(index, Qt::UserRole).toString()).fileName();
    const QByteArray mac = box->itemData(0, Qt::UserRole + 1).toByteArray();
    TESS_DEBUG("%sのアイコンが%sに変更された", qPrintable(MacBytesToText(mac)), qPrintable(name));
    int saved = 0;
    // Without the model information nothing is stored, saved stays 0 and no warning appears.
    if (CModelInfo *modelInfo = GetModelInfo())
        modelInfo->ChangeModelIcon(mac, name, &saved);
    if (saved != 0)
        WarnLabelSettingNotSaved(this);
    // Writing the sort key would otherwise raise itemChanged for this cell.
    const QSignalBlocker blocker(ui.tableWidget);
    for (int row = 0; row < ui.tableWidget->rowCount(); ++row) {
        QTableWidgetItem *item = ui.tableWidget->item(row, ColKind);
        // Found by address because sorting may have moved the row since the box was built.
        if (item && item->data(Qt::UserRole).toByteArray() == mac)
            item->setData(kSortKey, name);
    }
}

// Wraps the box in a container so that it can be centred in its cell. The container becomes the
// cell widget and owns the box, and both go when the table is cleared.
QWidget *VRDmonitor::AddSnapshotCheckBox(const QByteArray &mac, bool checked, bool coloured, const QColor &colour,
                                         bool enabled)
{
    auto *container = new QWidget(this);
    auto *layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignCenter);
    auto *box = new QCheckBox(container);
    box->setObjectName(kSnapshotBoxName);
    box->setPalette(ui.tableWidget->palette());
    // setStyle does not take ownership, so one shared style object can serve all the boxes.
    box->setStyle(SnapshotCheckBoxStyle::Shared());
    // The box carries its device as hex text here; the click handler and eventFilter turn it back
    // into bytes.
    box->setAccessibleName(MacBytesToHex(mac));
    layout->addWidget(box);
    box->setChecked(checked);
    box->setEnabled(enabled);
    SetWidgetStyleSheet(container, coloured, colour);
    // clicked, unlike toggled, is not raised by setChecked, so neither the initial state nor the
    // correction in ChangeSnapshotUse starts another change.
    connect(box, &QCheckBox::clicked, this, [this, box] { on_checkboxSnapshotUse_btnClicked(box); });
    return container;
}

void VRDmonitor::on_checkboxSnapshotUse_btnClicked(QCheckBox *box)
{
    const QByteArray mac = MacTextToBytes(box->accessibleName());
    TESS_DEBUG("%sのスナップショット変更された", qPrintable(MacBytesToText(mac)));
    ChangeSnapshotUse(mac, box);
}

// The common path for a mouse click and a key press. It switches the stored flag, shows the
// result, redraws the tree and the table, and puts the scroll position back.
int VRDmonitor::ChangeSnapshotUse(const QByteArray &mac, QCheckBox *box)
{
    CModelInfo *modelInfo = GetModelInfo();
    // The key press reaches this point for a disabled box too, so the locked devices have to be
    // turned away here as well.
    if (!modelInfo || IsKalvexModel(mac) || modelInfo->IsWlapTerminal(mac))
        return 0;
    QScrollBar *vertical = ui.tableWidget->verticalScrollBar();
    QScrollBar *horizontal = ui.tableWidget->horizontalScrollBar();
    // Read before the refill, because emptying the table resets both scroll bars.
    const int verticalValue = vertical->value();
    const int horizontalValue = horizontal->value();
    // Stays in force through the refill, so currentCellChanged does not overwrite the remembered
    // cell on the way.
    const QSignalBlocker blocker(ui.tableWidget);
    int saved = 0;
    // The stored state decides what the box shows: a click has already flipped it, a key press has
    // not, and both end up the same.
    box->setChecked(modelInfo->ChangeModelSnaplShotEnable(mac, &saved));
    if (saved != 0)
        WarnLabelSettingNotSaved(this);
    // The refill deletes the box (once control is back in the event loop).
    RedisplaySnapshotChange();
    if (verticalValue != 0)
        vertical->setValue(verticalValue);
    if (horizontalValue != 0)
        horizontal->setValue(horizontalValue);
    return 0;
}

// Redraws what depends on the snapshot flag: the tree, the table and, while its button is down,
// the notification list.
int VRDmonitor::RedisplaySnapshotChange()
{
    // Taken before ProcTreeDisp rebuilds the tree, so that the same device can be handed on to it
    // and to the table.
    const QByteArray mac = GetMACAddressSelectTree();
    TESS_DEBUG("mac=%s", qPrintable(MacBytesToText(mac)));
    QList<CompareMatchInfo> list;
    if (CNetworkManager *manager = GetNetworkManager())
        manager->GetNetworkTreeInfo(list);
    ProcTreeDisp(GetMACAddressReferenceNode(ui.comboBoxReferenceNode->currentIndex()), list, mac);
    DispListConnectDevice(mac);
    if (ui.pushButtonNotify->isChecked()) {
        DispNotifyMessage();
        // The button is read again after DispNotifyMessage in case that call has released it.
        if (ui.pushButtonNotify->isChecked() && ui.tableWidgetMessage->rowCount() == 0)
            ControlShowMessageArea(true, false);
    }
    return 0;
}

// True for switches, access points and the other-maker kind; such devices are always listed and
// are coloured without regard to the snapshot flag.
bool VRDmonitor::IsKalvexModel(const QByteArray &mac)
{
    const int kind = TreeKind(mac);
    return kind == ModelTypeSwitch || kind == ModelTypeWlap || kind == ModelTypeOtherMaker;
}

bool VRDmonitor::IsDanteDevice(const QByteArray &mac)
{
    return TreeKind(mac) == ModelTypeDante;
}

// Only entries with COMPARE_LACK can be hidden. For such an entry outside the kinds above, both
// the general comparison setting and the device's own snapshot flag must be on; with either off
// the row is left out.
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

// The colour is written only when the result is true. With the comparison setting off, a switch
// with COMPARE_LACK still turns red, while another device with the same status stays uncoloured.
bool VRDmonitor::IsChangeColorConnectDevice(const QByteArray &mac, bool snapshotUse, int status, QColor &colour)
{
    if (!IsKalvexModel(mac) && (!GetCompTargetDevice() || !snapshotUse))
        return false;
    switch (status) {
    case COMPARE_PORT_UNMATCH:
    case COMPARE_MODEL_UNMATCH:
    case COMPARE_LACK:
        colour = kMismatchColour;
        return true;
    case COMPARE_UNKNOW:
        colour = GetUnknownDeviceColor();
        return true;
    default:
        return false;
    }
}

QColor VRDmonitor::GetUnknownDeviceColor()
{
    return QColor(0, 126, 230);
}

// Lets the keyboard work the snapshot column, whose check boxes sit inside cell widgets. Returning
// false leaves the event to the table; true ends it here, so the table does not act on the key as
// well.
bool VRDmonitor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != ui.tableWidget)
        return QMainWindow::eventFilter(watched, event);
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if ((key != Qt::Key_Return && key != Qt::Key_Space) || ui.tableWidget->currentColumn() != ColSnapshot)
        return false;
    QWidget *cell = ui.tableWidget->cellWidget(ui.tableWidget->currentRow(), ColSnapshot);
    QCheckBox *box = cell ? cell->findChild<QCheckBox *>(kSnapshotBoxName) : nullptr;
    // Rows showing "----" have no box, so their key press goes on to the table.
    if (!box)
        return false;
    ChangeSnapshotUse(MacTextToBytes(box->accessibleName()), box);
    return true;
}

// The edit test comes first, so a held request does not enter the guard. The closure lets the
// guard repeat the whole call, which then tests for an open editor anew.
void VRDmonitor::requestListUpdate()
{
    if (HoldRefreshWhileEditing(2))
        return;
    const auto busy = m_refreshGuard.Enter(__func__, [this] { requestListUpdate(); });
    if (!busy)
        return;
    // Read at this point and not captured, so a repeated call refreshes whichever node is selected
    // by then.
    const QByteArray mac = GetMACAddressSelectTree();
    TESS_DEBUG("%s", qPrintable(MacBytesToText(mac)));
    DispConnectDeviceInfo(mac);
}

// Stores an edited text cell, then brings the cell, and after a label change the tree and the
// reference list, into line with the store.
void VRDmonitor::on_tableWidget_itemChanged(QTableWidgetItem *item)
{
    const QByteArray mac = item->data(Qt::UserRole).toByteArray();
    if (mac.isEmpty())
        return;
    QString text = item->text();
    const int row = item->row();
    const int column = item->column();
    // Run later, the edit is taken from its cell if the table still shows
    // the device there; a table drawn anew meanwhile shows what is stored.
    const auto busy = m_refreshGuard.Enter(__func__, [this, row, column, mac] {
        QTableWidgetItem *cell = ui.tableWidget->item(row, column);
        if (cell && cell->data(Qt::UserRole).toByteArray() == mac)
            on_tableWidget_itemChanged(cell);
    });
    if (!busy)
        return;
    TESS_DEBUG("%d %d %s %s", row, column, qPrintable(text), qPrintable(MacBytesToText(mac)));
    // The kind cell holds an address too, so the address test alone does not single out the text
    // columns.
    if (column < ColLabel || column > ColMaker)
        return;
    // Cut before it is stored, so the cell and the store get the same text; the blocked signal
    // keeps setText from running this slot again.
    if (text.size() > ModelLabelInfo::kMaxTextLength) {
        text.truncate(ModelLabelInfo::kMaxTextLength);
        const QSignalBlocker blocker(ui.tableWidget);
        item->setText(text);
    }
    CModelInfo *modelInfo = GetModelInfo();
    CSnapshot *snapshot = GetSnapshot();
    bool labelChanged = false;
    int saved = 0;
    switch (column) {
    case ColMaker:
        if (modelInfo)
            modelInfo->ChangeModelMaker(mac, text, &saved);
        break;
    case ColModelName:
        if (modelInfo)
            modelInfo->ChangeModelName(mac, text, &saved);
        break;
    case ColComment:
        // Comments belong to the snapshot, not to the label settings, so saved stays 0 here and
        // the snapshot has a warning of its own.
        if (snapshot)
            snapshot->ChangeModelComment(mac, text);
        WarnSnapshotNotSaved(this, snapshot);
        break;
    case ColLabel:
        if (modelInfo)
            labelChanged = modelInfo->ChangeModelLabel(mac, text, &saved);
        // Message rows can quote the label, so the lists are built again with the new one.
        if (ui.pushButtonNotify->isChecked())
            DispNotifyMessage();
        UpdateHistoryMessage();
        break;
    default:
        break;
    }

    // The store keeps an edit its file refused and the window goes on showing
    // it, so the user is told that it is not saved yet.
    if (saved != 0)
        WarnLabelSettingNotSaved(this);

    // The cell shows what is stored: an edit the store refused (a device
    // without a label record) goes back instead of looking saved.
    ModelLabelInfo label;
    if (modelInfo)
        modelInfo->GetModelLabelInfo(mac, label);
    ModelCommentInfo comment;
    if (snapshot)
        snapshot->GetModelCommentInfo(mac, comment);
    const QString stored = column == ColLabel ? label.GetLabel()
        : column == ColModelName               ? label.GetModelName()
        : column == ColComment                 ? comment.GetComment()
                                               : label.GetMaker();
    // The comparison uses the display form, so a text that ShownText alters is also replaced in
    // the cell.
    if (ShownText(stored) != text) {
        const QSignalBlocker blocker(ui.tableWidget);
        item->setText(ShownText(stored));
    }

    if (labelChanged && modelInfo) {
        // Asked from the model information instead of taken from the edit, because the tree's name
        // need not equal the label.
        const QString name = ShownText(modelInfo->GetTreeDispName(mac));
        {
            const QSignalBlocker blocker(ui.treeWidget);
            // The walk does not stop at the first match, so each node with this address is
            // renamed.
            for (QTreeWidgetItemIterator it(ui.treeWidget); *it; ++it) {
                if ((*it)->data(0, Qt::UserRole).toByteArray() == mac)
                    (*it)->setText(0, name);
            }
        }
        const QSignalBlocker blocker(ui.comboBoxReferenceNode);
        for (int i = 0; i < ui.comboBoxReferenceNode->count(); ++i) {
            if (ui.comboBoxReferenceNode->itemData(i, Qt::UserRole).toByteArray() == mac)
                ui.comboBoxReferenceNode->setItemText(i, name);
        }
    }
}

void VRDmonitor::on_tableWidget_itemClicked(QTableWidgetItem *item)
{
    TESS_DEBUG("%d %d", item ? item->row() : -1, item ? item->column() : -1);
}

// Remembers the cell that DispListConnectDevice selects after a refill. A value of -1 means no
// current cell, as when the table is emptied, and must not replace the last real position.
void VRDmonitor::on_tableWidget_currentCellChanged(int nowRow, int nowClm, int preRow, int preClm)
{
    Q_UNUSED(preRow);
    Q_UNUSED(preClm);
    if (nowRow != -1)
        m_tableCurrentRow = nowRow;
    if (nowClm != -1)
        m_tableCurrentColumn = nowClm;
}

void VRDmonitor::on_treeWidget_currentItemChanged(QTreeWidgetItem *pNowItem, QTreeWidgetItem *pPreItem)
{
    Q_UNUSED(pNowItem);
    Q_UNUSED(pPreItem);
}
