// The detail text of the selected device, built afresh from the stores each
// time, and the nothing-selected state of the whole device area.

#include "VRDmonitor.h"

#include "CModelInfo.h"
#include "CSnapshot.h"
#include "DebugLog.h"
#include "EModelNo.h"
#include "EModelType.h"
#include "ModelTable.h"
#include "MacAddress.h"
#include "ModelCommentInfo.h"
#include "ModelDetailInfo.h"
#include "ModelLabelInfo.h"
#include "ShownText.h"

#include <QPixmap>
#include <QScrollBar>

namespace {

// Turns what the model and snapshot stores hold for one MAC address into the text of the detail
// box, and resets the device area when nothing is selected. DispDetailInfoDevice picks a builder
// by model type; the builders fetch the names and the comment through ReadDeviceTexts and join the
// pieces made by the CreateLine helpers. updateDetailDevInfo takes the same path for the device
// selected in the tree, but keeps the scroll position. DispNoSelectTree empties the tree and then
// does what DispNoSelectDevice does for the device area alone.
struct DeviceTexts
{
    ModelLabelInfo label;     // the record's default (snapshot use on) without one
    ModelCommentInfo comment;
};

// Either store may be null; its part then keeps the default-constructed values, so the builders
// can print the result without checks.
DeviceTexts ReadDeviceTexts(CModelInfo *modelInfo, CSnapshot *snapshot, const QByteArray &mac)
{
    DeviceTexts texts;
    if (modelInfo)
        modelInfo->GetModelLabelInfo(mac, texts.label);
    if (snapshot)
        snapshot->GetModelCommentInfo(mac, texts.comment);
    return texts;
}

} // namespace

// With notify true the view stays where setPlainText leaves it, which suits a newly chosen device;
// with false the old scroll position is put back.
int VRDmonitor::DispDetailInfoDevice(const QByteArray &mac, bool notify)
{
    CModelInfo *modelInfo = GetModelInfo();
    const int kind = modelInfo ? int(modelInfo->GetModelType(mac)) : int(ModelTypeUnknown);
    QPlainTextEdit *box = ui.plainTextEditDetailInfo;
    // Both positions must be read before setPlainText, which resets them. A missing bar gives -1,
    // and the restore below skips it together with 0, where there is nothing to move.
    const int vertical = box->verticalScrollBar() ? box->verticalScrollBar()->value() : -1;
    const int horizontal = box->horizontalScrollBar() ? box->horizontalScrollBar()->value() : -1;
    QString text;
    switch (kind) {
    case ModelTypeSwitch:
    case ModelTypeWlap:
        text = CreateInfoSwitchDevice(mac);
        break;
    case ModelTypeDante:
        text = CreateInfoDanteDevice(mac);
        break;
    case ModelTypeOtherMaker:
        text = CreateInfoOtherDevice(mac);
        break;
    // An unknown type, which is also what a missing model store gives, leaves the text empty, so
    // the box is blanked rather than left showing the previous device.
    default:
        break;
    }
    box->setPlainText(text);
    if (!notify) {
        // A refresh of the same device keeps the reader's place.
        if (vertical > 0)
            box->verticalScrollBar()->setValue(vertical);
        if (horizontal > 0)
            box->horizontalScrollBar()->setValue(horizontal);
    }
    return 0;
}

QString VRDmonitor::CreateInfoSwitchDevice(const QByteArray &mac)
{
    CModelInfo *modelInfo = GetModelInfo();
    const DeviceTexts texts = ReadDeviceTexts(modelInfo, GetSnapshot(), mac);
    ModelDetailInfo detail;
    if (modelInfo)
        modelInfo->GetModelDetailInfo(mac, detail);
    // Each value ends its own line; a control in a device's or a file's text
    // would start another one.
    const int modelNo = modelInfo ? int(modelInfo->GetModelNo(mac)) : int(ModelNoNone);

    // Each value goes into its own template and the results are joined, so a "%1" inside a
    // device's text is not taken for a placeholder of a later value. The snapshot line closes this
    // fixed part without a newline; the optional lines that follow bring theirs in front, so no
    // blank line is left at the end.
    QString text = CreateLineLabel(texts.label.GetLabel()) + CreateLineModelName(texts.label.GetModelName())
        + CreateLineComment(texts.comment.GetComment()) + CreateLineMaker(texts.label.GetMaker())
        + tr("IPアドレス：%1").arg(ShownText(detail.GetIpAddress())) + QLatin1Char('\n')
        + CreateLineMacAddress(MacBytesToText(mac))
        + tr("シリアル番号：%1").arg(ShownText(detail.GetSerialNo())) + QLatin1Char('\n')
        + tr("ファームウェア：%1").arg(ShownText(detail.GetFirmRevision())) + QLatin1Char('\n')
        + CreateLineSnapshot(texts.label.GetSnapshotEnabled());
    text += CreateLinePowerSaving(modelNo, detail.GetEnergySaving());
    const int fan = detail.GetFanStatus();
    // A negative status drops the whole fan part, the speeds included, even if the list holds
    // some.
    if (fan >= 0) {
        QString state;
        if (fan == 0)
            state = tr("正常");
        else if (fan == 1)
            state = tr("異常");
        text += QLatin1Char('\n') + tr("ファンの状態：") + state;
        const QList<int> speeds = detail.GetFanRpmList();
        // Fans are numbered from 1 on screen: speeds of 3000 and 3100 give fan 1 at 3000rpm and
        // fan 2 at 3100rpm.
        for (int i = 0; i < speeds.size(); ++i)
            text += QLatin1Char('\n') + tr("ファン%1回転数：%2rpm").arg(i + 1).arg(speeds.at(i));
    }
    // Zero degrees is a reading and is shown; only a negative value omits the line.
    if (detail.GetTemperature() >= 0)
        text += QLatin1Char('\n') + tr("内部温度：%1℃").arg(detail.GetTemperature());
    return text;
}

// Reads no ModelDetailInfo, so address, serial number, firmware, fan and temperature do not appear
// for these devices.
QString VRDmonitor::CreateInfoDanteDevice(const QByteArray &mac)
{
    const DeviceTexts texts = ReadDeviceTexts(GetModelInfo(), GetSnapshot(), mac);
    return CreateLineLabel(texts.label.GetLabel()) + CreateLineModelName(texts.label.GetModelName())
        + CreateLineComment(texts.comment.GetComment()) + CreateLineMaker(texts.label.GetMaker())
        + CreateLineMacAddress(MacBytesToText(mac)) + CreateLineSnapshot(texts.label.GetSnapshotEnabled());
}

QString VRDmonitor::CreateInfoOtherDevice(const QByteArray &mac)
{
    // The same lines as a Dante device's.
    return CreateInfoDanteDevice(mac);
}

QString VRDmonitor::CreateLineLabel(const QString &value)
{
    return tr("ラベル：%1").arg(ShownText(value)) + QLatin1Char('\n');
}

QString VRDmonitor::CreateLineModelName(const QString &value)
{
    return tr("機種名：%1").arg(ShownText(value)) + QLatin1Char('\n');
}

QString VRDmonitor::CreateLineComment(const QString &value)
{
    return tr("コメント：%1").arg(ShownText(value)) + QLatin1Char('\n');
}

QString VRDmonitor::CreateLineMaker(const QString &value)
{
    return tr("メーカー：%1").arg(ShownText(value)) + QLatin1Char('\n');
}

// The value skips ShownText, unlike the other text lines: callers pass the output of
// MacBytesToText, not text a device supplied.
QString VRDmonitor::CreateLineMacAddress(const QString &value)
{
    return tr("MACアドレス：%1").arg(value) + QLatin1Char('\n');
}

// Ends without a newline, so it has to come last or be followed by a piece that starts with one.
QString VRDmonitor::CreateLineSnapshot(bool snapshotUse)
{
    return tr("スナップショット機能：%1").arg(snapshotUse ? tr("On") : tr("Off"));
}

// The wording depends on the model's table row: value 1 reads as economy mode for one kind of
// model and as enabled for another.
QString VRDmonitor::CreateLinePowerSaving(int modelNo, int value)
{
    // A negative value yields an empty string without even the leading newline, so the caller can
    // append the result unconditionally.
    if (value < 0)
        return QString();
    QString word;
    const ModelRow *row = ModelRowOf(modelNo);
    // A model with no table row counts as having no words: the line then shows its caption alone,
    // as it does for a value other than 0 or 1.
    const EModelPowerSaving words = row ? row->powerSaving : PowerSavingNoWord;
    if (words == PowerSavingNormalEconomy) {
        if (value == 0)
            word = tr("ノーマルモード");
        else if (value == 1)
            word = tr("エコノミーモード");
    } else if (words == PowerSavingOnOff) {
        if (value == 0)
            word = tr("無効");
        else if (value == 1)
            word = tr("有効");
    }
    return QLatin1Char('\n') + tr("省電力機能：") + word;
}

int VRDmonitor::ClearDetailInfoDevice()
{
    TESS_DEBUG_STREAM();
    ui.plainTextEditDetailInfo->clear();
    return 0;
}

// Clears the picture of the given tab only. The bandwidth label is null while that tab is removed,
// hence the check; other indexes do nothing.
int VRDmonitor::ClearDevicePanelImage(int tab)
{
    if (tab == 0)
        ui.labelPortState->setPixmap(QPixmap());
    else if (tab == 1 && m_bandwidthPanelLabel)
        m_bandwidthPanelLabel->setPixmap(QPixmap());
    return 0;
}

int VRDmonitor::DispNoSelectTree()
{
    TESS_DEBUG_STREAM();
    ClearTreeItemAll();
    return DispNoSelectDevice();
}

int VRDmonitor::DispNoSelectDevice()
{
    TESS_DEBUG_STREAM();
    // Nothing is shown: the next selection of the device shown last draws
    // it and starts its refresh again.
    m_dispMacAddress.clear();
    ClearDetailInfoDevice();
    ui.pushButtonBaseSetting->hide();
    ui.pushButtonWebSetting->hide();
    ui.pushButtonDANTEController->hide();
    // Showing a Dante device hides the tab widget, so the panel has to be hidden and the tabs
    // shown again to undo it.
    ui.widgetDANTEImage->hide();
    ui.tabWidgetSlaveImage->show();
    // Only the front tab loses its panel picture, whereas the port labels of both tabs are hidden
    // below.
    ClearDevicePanelImage(ui.tabWidgetSlaveImage->currentIndex());
    HidePortStateLabels();
    HideBandwidthUsageLabels();
    ui.labelGetDateTime->setText(QString());
    ClearConnectDeviceTable();
    return 0;
}

void VRDmonitor::updateDetailDevInfo()
{
    // The guard gets a callback that runs this slot again, and a false result means this call must
    // do nothing. The result is kept in a named variable so that it lasts until the slot returns.
    const auto busy = m_refreshGuard.Enter(__func__, [this] { updateDetailDevInfo(); });
    if (!busy)
        return;
    const QByteArray mac = GetMACAddressSelectTree();
    TESS_DEBUG("%s", qPrintable(MacBytesToText(mac)));
    DispDetailInfoDevice(mac, false);
}
