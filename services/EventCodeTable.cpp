/*
 * Holds the fixed table that describes each event code and answers lookups in it by code, by
 * position, by what a switch reports and by the caution a code ends. The table is built at compile
 * time and never changes, so the lookups share no mutable state and hand out pointers and
 * references that stay valid for the whole run. A code is turned into a row by arithmetic, which
 * works only while the rows stand in code order without gaps; a static_assert keeps that rule. The
 * two reverse lookups walk the table from the front and take the first match.
 */
#include "EventCode.h"

#include <iterator>

namespace {

using A = EventTextArg;
using R = EventRecheck;
using D = EventDeletion;
// The short names keep the table's rows readable and are local to this file. This colour is also
// on rows that only make history and on rows that end a caution, so it does not tell whether a
// code is a caution; the handling field does.
constexpr uint32_t C = kEventColourCaution;
// Carried by one row only, SnapUnknown, which sets a device that is not registered apart from the
// other findings of the comparison.
constexpr uint32_t U = kEventColourUnregistered;
// Zero has to be tested for before it is used as a colour: read as 0xAARRGGBB it would be a fully
// transparent black.
constexpr uint32_t Off = kEventColourNone;
// Says only that losing the device or the port does not end the caution. Rows that never become a
// caution carry it too, SnapSaveStart for instance. A caution with this value can still end in
// another way: BackupRoute has a re-check, a deletion rule and MasterRoute as the code that ends
// it.
constexpr EEventLifetime Stays = EventStays;
// Carried by the Dante cautions. If a device is unplugged while its clock is unlocked, no
// DanteClockLocked may ever follow, so the loss of the device has to end the caution.
constexpr EEventLifetime EndsWithDevice = EventEndsWithDevice;
// Carried by the optical level and QoS load cautions, which are about a single port. Unplugging
// what hangs on that port ends them even when the switch stays connected and reports no return to
// normal.
constexpr EEventLifetime EndsWithDeviceOrPort = EventEndsWithDeviceOrPort;
// For rows that no switch reports. The kind 0 has no meaning here; it is the source None that
// keeps such a row from being found as a trap or a notification.
constexpr EventWire NoWire = {EventWireSource::None, 0, kEventWireAnyValue};

// Without a value the PDU type alone names the code: Trap(22) matches a report of type 22 whatever
// its telling field holds. With a value both must agree: Trap(25, 5) is PoeSupplyStop and Trap(25,
// 0) is PoeStartClass0. A type shared by several rows needs a value in each of them, since a row
// without one would take the reports meant for the rows after it.
constexpr EventWire Trap(int32_t pduType, int32_t value = kEventWireAnyValue)
{
    // The order is that of the fields of EventWire: source, kind, value. Kind and value are both
    // int32_t, so swapping them would still compile.
    return {EventWireSource::Trap, pduType, value};
}

// The value has no default because each notification code in the table serves three rows. For
// 0x0201, 1 is too weak, 2 too strong and 0 back to normal; 0x0501 uses the same three values for
// high, limit and normal. The rows follow the event codes and not these values, so 0 comes last.
constexpr EventWire Notice(int32_t notificationCode, int32_t value)
{
    // The source is part of the match, so a notification and a trap that happen to share a number
    // remain different reports. Like Trap, this must stay constexpr, because it fills a constexpr
    // array.
    return {EventWireSource::Notification, notificationCode, value};
}

// カルベクス is the maker's name in katakana.
// code, name, producer, handling, ends, switch only, port value, verdict, colour, prefixed, text, cleared text, args,
// then lifetime, re-check, deletion, how a switch reports it
constexpr EventCodeInfo kEventCodeTable[] = {
    {EventFanStop, "FanStop", EventFromSwitch, EventTakesCautionPortHistory, EventNone, true, false, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのファンが停止しています。"),
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのファン停止が解消されました。"), {A::None},
     Stays, R::FanRead, D::CautionAndPortHistory, Trap(22)},
    {EventLoop, "Loop", EventFromSwitch, EventTakesLoop, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)でループが発生しています。"),
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのループが解消されました。"), {A::AllPorts},
     Stays, R::LoopRenewal, D::CautionAndPortHistory, Trap(23)},
    {EventPoeSupplyStop, "PoeSupplyStop", EventFromSwitch, EventTakesHistory, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)の給電が停止しました。"), nullptr, {A::FirstPort},
     Stays, R::None, D::None, Trap(25, 5)},
    {EventPoeStartClass0, "PoeStartClass0", EventFromSwitch, EventTakesHistory, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)でClass0の機器に給電を開始しました。"), nullptr, {A::FirstPort},
     Stays, R::None, D::None, Trap(25, 0)},
    {EventPoeStartClass1, "PoeStartClass1", EventFromSwitch, EventTakesHistory, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)でClass1の機器に給電を開始しました。"), nullptr, {A::FirstPort},
     Stays, R::None, D::None, Trap(25, 1)},
    {EventPoeStartClass2, "PoeStartClass2", EventFromSwitch, EventTakesHistory, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)でClass2の機器に給電を開始しました。"), nullptr, {A::FirstPort},
     Stays, R::None, D::None, Trap(25, 2)},
    {EventPoeStartClass3, "PoeStartClass3", EventFromSwitch, EventTakesHistory, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)でClass3の機器に給電を開始しました。"), nullptr, {A::FirstPort},
     Stays, R::None, D::None, Trap(25, 3)},
    {EventPoeStartClass4, "PoeStartClass4", EventFromSwitch, EventTakesHistory, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)でClass4の機器に給電を開始しました。"), nullptr, {A::FirstPort},
     Stays, R::None, D::None, Trap(25, 4)},
    {EventPoeStopClassOver, "PoeStopClassOver", EventFromSwitch, EventTakesHistory, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)で給電クラス設定より大きなクラスを認識したため、給電が停止しています。"), nullptr, {A::FirstPort},
     Stays, R::None, D::None, Trap(25, 12)},
    {EventPoeStopPairedPort, "PoeStopPairedPort", EventFromSwitch, EventTakesHistory, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポートでClass4(30W)給電を開始したため、対になっているポート(%1)からのClass3(15.4W)給電を停止しています。"), nullptr, {A::FirstPort},
     Stays, R::None, D::None, Trap(25, 7)},
    {EventPoeStopOverCurrent, "PoeStopOverCurrent", EventFromSwitch, EventTakesHistory, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)で過電流が生じたため、給電が停止しました。"), nullptr, {A::FirstPort},
     Stays, R::None, D::None, Trap(25, 6)},
    {EventPoeStopOverCapacity, "PoeStopOverCapacity", EventFromSwitch, EventTakesHistory, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチの供給電力が最大給電能力を超えたため、ポート(%1)の給電が停止しました。"), nullptr, {A::FirstPort},
     Stays, R::None, D::None, Trap(25, 8)},
    {EventPoeStopOverTemp, "PoeStopOverTemp", EventFromSwitch, EventTakesHistory, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチの内部温度が60℃以上になったため、ポート(%1)の給電が停止しました。"), nullptr, {A::FirstPort},
     Stays, R::None, D::None, Trap(25, 9)},
    {EventPoeStopFanStop, "PoeStopFanStop", EventFromSwitch, EventTakesHistory, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのファンが停止したため、ポート(%1)の給電が停止しました。"), nullptr, {A::FirstPort},
     Stays, R::None, D::None, Trap(25, 10)},
    {EventPoeStopPowerFailure, "PoeStopPowerFailure", EventFromSwitch, EventTakesHistory, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチの電源が故障したため、ポート(%1)の給電が停止しました。"), nullptr, {A::FirstPort},
     Stays, R::None, D::None, Trap(25, 11)},
    {EventPoeContOverTemp, "PoeContOverTemp", EventFromSwitch, EventTakesCautionPortHistory, EventNone, true, false, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチの給電が停止しています。"),
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチの給電停止が解消されました。"), {A::None},
     Stays, R::PoeOverTemp, D::CautionAndPortHistory, Trap(26, 1)},
    {EventPoeContPowerFailure, "PoeContPowerFailure", EventFromSwitch, EventTakesCautionPortHistory, EventNone, true, false, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチの電源に異常が発生しています。"),
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチの電源異常が解消されました。"), {A::None},
     Stays, R::PoePowerFailure, D::CautionAndPortHistory, Trap(26, 2)},
    {EventPoeContOverSupply, "PoeContOverSupply", EventFromSwitch, EventTakesCautionPortHistory, EventNone, true, false, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチの供給電力が最大給電能力を超えています。"),
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチの供給電力の最大給電能力超過が解消されました。"), {A::None},
     Stays, R::PoeOverSupply, D::CautionAndPortHistory, Trap(26, 0)},
    {EventBackupRoute, "BackupRoute", EventFromSwitch, EventTakesCautionHistory, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "バックアップ経路で接続されています。(マスター経路:ポート(%1))"), nullptr, {A::FirstPort},
     Stays, R::BackupRouteRead, D::CautionThenEndHistory, Trap(24, 3)},
    {EventMasterRoute, "MasterRoute", EventFromSwitch, EventTakesEndOfCaution, EventBackupRoute, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "マスター経路で接続されました。"), nullptr, {A::None},
     Stays, R::None, D::None, Trap(24, 1)},
    // Link up and down make no entry; their texts serve all the same.
    {EventLinkUp, "LinkUp", EventFromSwitch, EventTakesNothing, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)がリンクアップした, 通信速度は(%2)"), nullptr, {A::FirstPort, A::LinkSpeed},
     Stays, R::None, D::Caution, Trap(20)},
    {EventLinkDown, "LinkDown", EventFromSwitch, EventTakesNothing, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)がリンクダウンした"), nullptr, {A::FirstPort},
     Stays, R::None, D::None, Trap(21)},
    {EventSnapMatchAgain, "SnapMatchAgain", EventFromComparison, EventTakesHistory, EventNone, false, false, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "機器の状態がスナップショットと一致しました。"), nullptr, {A::None},
     Stays, R::None, D::None, NoWire},
    {EventSnapPortUnmatch, "SnapPortUnmatch", EventFromComparison, EventTakesCautionHistory, EventNone, false, false, EventShownByBothDevices, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "接続ポートの異なる機器があります。[%1] %2 をポート%3に接続してください。"), nullptr, {A::OtherMac, A::OtherLabel, A::OtherPort},
     Stays, R::None, D::Caution, NoWire},
    {EventSnapModelUnmatch, "SnapModelUnmatch", EventFromComparison, EventTakesCautionHistory, EventNone, false, false, EventShownByBothDevices, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "接続機器の異なるポートがあります。ポート%1に [%2] %3を接続してください。"), nullptr, {A::OtherPort, A::OtherMac, A::OtherLabel},
     Stays, R::None, D::Caution, NoWire},
    {EventSnapUnknown, "SnapUnknown", EventFromComparison, EventTakesCautionHistory, EventNone, false, false, EventShownByBothDevices, U, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "登録されていない機器 [%1] %2 が接続されています。"), nullptr, {A::OtherMac, A::OtherLabel},
     Stays, R::None, D::Caution, NoWire},
    {EventSnapLack, "SnapLack", EventFromComparison, EventTakesCautionHistory, EventNone, false, false, EventShownByBothDevices, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "ポート%1に [%2] %3 が接続されていません。"), nullptr, {A::OtherPort, A::OtherMac, A::OtherLabel},
     Stays, R::None, D::Caution, NoWire},
    {EventSnapNoFile, "SnapNoFile", EventFromSnapshot, EventTakesCaution, EventNone, false, false, EventShownByDevice, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "スナップショットを作成してください。"), nullptr, {A::None},
     Stays, R::None, D::Caution, NoWire},
    {EventSnapSaveStart, "SnapSaveStart", EventFromSnapshot, EventTakesHistory, EventNone, false, false, EventShownByDevice, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "スナップショットの作成を開始しました。"), nullptr, {A::None},
     Stays, R::None, D::None, NoWire},
    {EventSnapSaveWritten, "SnapSaveWritten", EventFromSnapshot, EventTakesHistory, EventNone, false, false, EventShownByDevice, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "スナップショットの作成が完了しました。"), nullptr, {A::None},
     Stays, R::None, D::None, NoWire},
    // A save that is running: its start and end are history of their own.
    {EventSnapSaveRefreshing, "SnapSaveRefreshing", EventFromSnapshot, EventTakesNothing, EventNone, false, false, EventShownByDevice, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "スナップショットの作成中です。"), nullptr, {A::None},
     Stays, R::None, D::None, NoWire},
    {EventSnapSaveInterrupted, "SnapSaveInterrupted", EventFromSnapshot, EventTakesHistory, EventNone, false, false, EventShownByDevice, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "スナップショットの作成を中断しました。"), nullptr, {A::None},
     Stays, R::None, D::None, NoWire},
    {EventSnapSaveFailed, "SnapSaveFailed", EventFromSnapshot, EventTakesHistory, EventNone, false, false, EventShownByDevice, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "スナップショットの作成に失敗しました。"), nullptr, {A::None},
     Stays, R::None, D::None, NoWire},
    // Files that were refused say nothing about one device: they are shown
    // whether or not end devices are compared, else a bad file is reported
    // nowhere.
    {EventSnapFileInvalid, "SnapFileInvalid", EventFromSnapshot, EventTakesCaution, EventNone, false, false, EventShownAlways, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "スナップショットファイルが不正です。スナップショットファイルの読み込みを中止しました。"), nullptr, {A::None},
     Stays, R::None, D::Caution, NoWire},
    {EventSnapFileBadValues, "SnapFileBadValues", EventFromSnapshot, EventTakesCaution, EventNone, false, false, EventShownAlways, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "スナップショットファイルの情報に不正値が含まれていました。正常な情報のみ反映しました。"), nullptr, {A::None},
     Stays, R::None, D::Caution, NoWire},
    {EventSnapFileDuplicateMac, "SnapFileDuplicateMac", EventFromSnapshot, EventTakesCaution, EventNone, false, false, EventShownAlways, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "スナップショットファイルに重複したMACアドレスがありました。先に記述されているMACアドレスの情報を反映しました。"), nullptr, {A::None},
     Stays, R::None, D::Caution, NoWire},
    {EventLabelFileInvalid, "LabelFileInvalid", EventFromLabelFile, EventTakesCaution, EventNone, false, false, EventShownAlways, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "ラベル設定ファイルが不正です。ラベル設定ファイルの読み込みを中止しました。"), nullptr, {A::None},
     Stays, R::None, D::Caution, NoWire},
    {EventLabelFileBadValues, "LabelFileBadValues", EventFromLabelFile, EventTakesCaution, EventNone, false, false, EventShownAlways, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "ラベル設定ファイルの情報に不正値が含まれていました。正常な情報のみ反映しました。"), nullptr, {A::None},
     Stays, R::None, D::Caution, NoWire},
    {EventLabelFileDuplicateMac, "LabelFileDuplicateMac", EventFromLabelFile, EventTakesCaution, EventNone, false, false, EventShownAlways, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "ラベル設定ファイルに重複したMACアドレスがありました。先に記述されているMACアドレスの情報を反映しました。"), nullptr, {A::None},
     Stays, R::None, D::Caution, NoWire},
    {EventDanteClockUnlocked, "DanteClockUnlocked", EventFromDanteHandling, EventTakesCautionHistory, EventNone, false, false, EventShownAlways, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "<%1> のワードクロックがUnlockになりました。"), nullptr, {A::TreeName},
     EndsWithDevice, R::None, D::Caution, NoWire},
    {EventDanteClockLocked, "DanteClockLocked", EventFromDanteHandling, EventTakesEndOfCaution, EventDanteClockUnlocked, false, false, EventShownAlways, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "<%1> のワードクロックがLockしました。"), nullptr, {A::TreeName},
     Stays, R::None, D::None, NoWire},
    {EventDantePrimaryDown, "DantePrimaryDown", EventFromDanteHandling, EventTakesDante, EventNone, false, false, EventShownAlways, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "<%1> のPrimaryポートがリンクダウンしました。DanteはSecondaryポートのみで動作中です。"), nullptr, {A::TreeName},
     EndsWithDevice, R::None, D::Caution, NoWire},
    {EventDanteSecondaryDown, "DanteSecondaryDown", EventFromDanteHandling, EventTakesDante, EventNone, false, false, EventShownAlways, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "<%1> のSecondaryポートがリンクダウンしました。DanteはPrimaryポートのみで動作中です。"), nullptr, {A::TreeName},
     EndsWithDevice, R::None, D::Caution, NoWire},
    {EventDantePrimaryUp, "DantePrimaryUp", EventFromDanteHandling, EventTakesDante, EventNone, false, false, EventShownAlways, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "<%1> のPrimaryポートがリンクアップしました。"), nullptr, {A::TreeName},
     Stays, R::None, D::None, NoWire},
    {EventDanteSecondaryUp, "DanteSecondaryUp", EventFromDanteHandling, EventTakesDante, EventNone, false, false, EventShownAlways, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "<%1> のSecondaryポートがリンクアップしました。"), nullptr, {A::TreeName},
     Stays, R::None, D::None, NoWire},
    {EventDanteSafeMode, "DanteSafeMode", EventFromDanteHandling, EventTakesSafeMode, EventNone, false, false, EventShownAlways, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "<%1> のDanteモジュールがSafeモードで起動しています。"), nullptr, {A::EntryText},
     EndsWithDevice, R::None, D::Caution, NoWire},
    {EventSfpRecvWeak, "SfpRecvWeak", EventFromSwitch, EventTakesSfpRecvLevel, EventNone, true, true, EventShownAlways, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)の受光レベルが弱すぎます。"), nullptr, {A::FirstPort},
     EndsWithDeviceOrPort, R::None, D::Caution, Notice(0x0201, 1)},
    {EventSfpRecvStrong, "SfpRecvStrong", EventFromSwitch, EventTakesSfpRecvLevel, EventNone, true, true, EventShownAlways, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)の受光レベルが強すぎます。"), nullptr, {A::FirstPort},
     EndsWithDeviceOrPort, R::None, D::Caution, Notice(0x0201, 2)},
    {EventSfpRecvNormal, "SfpRecvNormal", EventFromSwitch, EventTakesSfpRecvLevel, EventNone, true, true, EventShownAlways, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)の受光レベルが正常に戻りました。"), nullptr, {A::FirstPort},
     Stays, R::None, D::None, Notice(0x0201, 0)},
    {EventQosSendHigh, "QosSendHigh", EventFromSwitch, EventTakesQosSendLoad, EventNone, true, true, EventShownAlways, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)の送信負荷が高くなっています。(QoS送信キュー:%2)"), nullptr, {A::FirstPort, A::Queue},
     EndsWithDeviceOrPort, R::None, D::Caution, Notice(0x0501, 1)},
    {EventQosSendLimit, "QosSendLimit", EventFromSwitch, EventTakesQosSendLoad, EventNone, true, true, EventShownAlways, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)の送信負荷が上限に達しました。(QoS送信キュー:%2)"), nullptr, {A::FirstPort, A::Queue},
     EndsWithDeviceOrPort, R::None, D::Caution, Notice(0x0501, 2)},
    {EventQosSendNormal, "QosSendNormal", EventFromSwitch, EventTakesQosSendLoad, EventNone, true, true, EventShownAlways, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)の送信負荷が正常に戻りました。(QoS送信キュー:%2)"), nullptr, {A::FirstPort, A::Queue},
     Stays, R::None, D::None, Notice(0x0501, 0)},
    // The Dante application events become state and the codes above; they
    // have no text and no colour of their own.
    {EventDanteRxFlows, "DanteRxFlows", EventFromDanteBridge, EventTakesDante, EventNone, false, false, EventShownByDevice, Off, false, nullptr, nullptr, {A::None}, Stays, R::None, D::None, NoWire},
    {EventDanteTxFlows, "DanteTxFlows", EventFromDanteBridge, EventTakesDante, EventNone, false, false, EventShownByDevice, Off, false, nullptr, nullptr, {A::None}, Stays, R::None, D::None, NoWire},
    {EventDanteSampleRate, "DanteSampleRate", EventFromDanteBridge, EventTakesDante, EventNone, false, false, EventShownByDevice, Off, false, nullptr, nullptr, {A::None}, Stays, R::None, D::None, NoWire},
    {EventDanteEncoding, "DanteEncoding", EventFromDanteBridge, EventTakesDante, EventNone, false, false, EventShownByDevice, Off, false, nullptr, nullptr, {A::None}, Stays, R::None, D::None, NoWire},
    {EventDanteLatency, "DanteLatency", EventFromDanteBridge, EventTakesDante, EventNone, false, false, EventShownByDevice, Off, false, nullptr, nullptr, {A::None}, Stays, R::None, D::None, NoWire},
    {EventDanteInterface, "DanteInterface", EventFromDanteBridge, EventTakesDante, EventNone, false, false, EventShownByDevice, Off, false, nullptr, nullptr, {A::None}, Stays, R::None, D::None, NoWire},
    {EventDanteClocking, "DanteClocking", EventFromDanteBridge, EventTakesDante, EventNone, false, false, EventShownByDevice, Off, false, nullptr, nullptr, {A::None}, Stays, R::None, D::None, NoWire},
    {EventDantePullUp, "DantePullUp", EventFromDanteBridge, EventTakesDante, EventNone, false, false, EventShownByDevice, Off, false, nullptr, nullptr, {A::None}, Stays, R::None, D::None, NoWire},
    {EventDanteDeviceSafeMode, "DanteDeviceSafeMode", EventFromDanteBridge, EventTakesDante, EventNone, false, false, EventShownByDevice, Off, false, nullptr, nullptr, {A::None}, Stays, R::None, D::None, NoWire},
};

// Taken from the array itself, so a row added or removed changes the count and the check below
// notices. It is an int to match the signed indexes and codes it is compared with.
constexpr int kRows = int(std::size(kEventCodeTable));
// The length of the first run and therefore the index at which the second one starts: 0x34 - 0x01
// + 1 = 52, so the entry codes have indexes 0 to 51 and EventDanteRxFlows has index 52. A new code
// at the end of the first run also needs kEventLastEntryCode moved to it, or the count check stops
// the build.
constexpr int kEntryRows = kEventLastEntryCode - kEventFirstEntryCode + 1;

// Compares each row's code with the code its index stands for, which is the arithmetic of
// FindEventCode run backwards. That catches a missing, doubled or misplaced row during the build.
// Only the code column is compared, so texts, ends and wire values need care of their own when a
// row is copied to make a new one.
constexpr bool RowsInCodeOrder()
{
    // The count comes first: 52 + 9 = 61 rows. The loop looks only at the rows that exist, so by
    // itself it would accept a table cut short at the end, and FindEventCode would then index past
    // the array.
    if (kRows != kEntryRows + (kEventLastDanteCode - kEventFirstDanteCode + 1))
        return false;
    // A plain loop that returns at the first mismatch; the compiler runs it while evaluating the
    // static_assert, so nothing of it is needed at run time.
    for (int i = 0; i < kRows; ++i) {
        // Two formulas are needed because the codes jump between the runs: index 0 expects 0x01
        // and index 51 expects 0x34, then index 52 expects 0x10000001 and index 60 expects
        // 0x10000009.
        const int32_t expected = i < kEntryRows ? kEventFirstEntryCode + i : kEventFirstDanteCode + (i - kEntryRows);
        // A row out of place would silently answer for another code: with LinkUp and LinkDown
        // exchanged, code 0x15 would find the link-down text.
        if (kEventCodeTable[i].code != expected)
            return false;
    }
    return true;
}
// FindEventCode relies on this and does not compare the code of the row it returns.
static_assert(RowsInCodeOrder(), "one row per code of both runs, in code order");

} // namespace

// Computes the row's index from the code instead of searching, so the cost does not depend on the
// size of the table. Any int32_t may be passed, and the caller has to test for null before using
// the result. The row belongs to the static table and is not to be freed.
const EventCodeInfo *FindEventCode(int32_t code)
{
    // Stands for no row. A real index cannot be negative, since each subtraction below is made
    // only after its range test.
    int index = -1;
    // Both ends are inclusive: 0x16 gives 22 - 1 = 21, the LinkDown row, while 0 and 0x35 fail
    // this range and the next one and keep -1.
    if (code >= kEventFirstEntryCode && code <= kEventLastEntryCode)
        index = code - kEventFirstEntryCode;
    else if (code >= kEventFirstDanteCode && code <= kEventLastDanteCode)
        index = kEntryRows + (code - kEventFirstDanteCode);
    // A code of the second run is counted from the end of the first: 0x10000003 gives 52 + 2 = 54,
    // the DanteSampleRate row.
    return index < 0 ? nullptr : &kEventCodeTable[index];
}

// The upper bound for EventCodeRowAt. The count itself has internal linkage, so other sources get
// it through this call and need no rebuild when it changes here.
int EventCodeRowCount()
{
    return kRows;
}

// The caller keeps index from 0 to EventCodeRowCount() - 1, as a reference cannot express that
// there is no row. An index is not a code: index 0 holds code 0x01 and index 52 holds 0x10000001.
// To go from a code to its row, use FindEventCode.
const EventCodeInfo &EventCodeRowAt(int index)
{
    return kEventCodeTable[index];
}

// Searches the wire column for what a switch sent. Where rows share a kind the value decides:
// notification 0x0501 gives QosSendLimit for 2 and QosSendNormal for 0. A known kind with a value
// that no row names gives EventNone, as trap 24 does for 2, because only 1 and 3 have rows.
EEventCode FindSwitchEventCode(EventWireSource source, int32_t kind, int32_t value)
{
    // Must come before the search: the rows no switch reports have source None, kind 0 and a value
    // that accepts anything, so a query of None with kind 0 would otherwise find the first of
    // them, SnapMatchAgain.
    if (source == EventWireSource::None)
        return EventNone;
    // The first match wins. Order does not affect the result at present, because the types that
    // accept any value, 20 to 23, have one row each and the other kind and value pairs are all
    // different. A new row has to keep it so.
    for (const EventCodeInfo &row : kEventCodeTable) {
        const EventWire &w = row.wire;
        // The wildcard counts in the row and not in the argument. A row made by Trap(22) accepts 0
        // as well as 7, but a query with kEventWireAnyValue finds only rows that carry it: for
        // trap type 25 it finds none.
        if (w.source == source && w.kind == kind && (w.value == kEventWireAnyValue || w.value == value))
            return row.code;
    }
    // EventNone has no row, so passing this result on to FindEventCode gives null.
    return EventNone;
}

// Reads the ends column backwards, from a caution to the row that names it. BackupRoute gives
// MasterRoute and DanteClockUnlocked gives DanteClockLocked. DantePrimaryDown gives EventNone
// although DantePrimaryUp exists, because that row is taken by the Dante handling and names no
// caution in ends; the return to normal of the optical and QoS codes is likewise not found here.
EEventCode FindEndingEventCode(int32_t code)
{
    // EventNone in the ends column means that a row ends nothing, so it must not be treated as a
    // caution to look up. Returning here also spares the walk through the table.
    if (code == EventNone)
        return EventNone;
    // One caution should be named by one row at most, since a second row further down would never
    // be returned.
    for (const EventCodeInfo &row : kEventCodeTable) {
        // The handling is tested as well because ends has a meaning only for
        // EventTakesEndOfCaution. A code outside the enum is harmless here: it equals no row's
        // ends and the loop runs out.
        if (row.handling == EventTakesEndOfCaution && row.ends == code)
            return row.code;
    }
    // Codes that have no row end here too, so this result does not tell whether the code exists;
    // FindEventCode answers that.
    return EventNone;
}
