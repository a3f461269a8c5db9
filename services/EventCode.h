#pragma once

// The one code space of events: switch traps, Dante application events and
// the program's own events, and one row per code saying who makes it, how the
// caution and history lists take it and how the window shows it.
//
// To add an event: a value in EEventCode, its row in kEventCodeTable (rows
// stay in code order), the producer's call site, and the English text in
// ui/translations/Tessaline_en.ts (refreshed by the tess_lupdate target).

#include <QtGlobal>

#include <cstdint>

enum EEventCode : int32_t
{
    EventNone = 0,

    // Switch and access-point traps and notifications.
    EventFanStop = 0x01,
    EventLoop = 0x02,
    EventPoeSupplyStop = 0x03,
    EventPoeStartClass0 = 0x04,
    EventPoeStartClass1 = 0x05,
    EventPoeStartClass2 = 0x06,
    EventPoeStartClass3 = 0x07,
    EventPoeStartClass4 = 0x08,
    EventPoeStopClassOver = 0x09,
    EventPoeStopPairedPort = 0x0a,
    EventPoeStopOverCurrent = 0x0b,
    EventPoeStopOverCapacity = 0x0c,
    EventPoeStopOverTemp = 0x0d,
    EventPoeStopFanStop = 0x0e,
    EventPoeStopPowerFailure = 0x0f,
    EventPoeContOverTemp = 0x10,
    EventPoeContPowerFailure = 0x11,
    EventPoeContOverSupply = 0x12,
    EventBackupRoute = 0x13,
    EventMasterRoute = 0x14,
    EventLinkUp = 0x15,
    EventLinkDown = 0x16,

    // The snapshot comparison.
    EventSnapMatchAgain = 0x17,
    EventSnapPortUnmatch = 0x18,
    EventSnapModelUnmatch = 0x19,
    EventSnapUnknown = 0x1a,
    EventSnapLack = 0x1b,

    // The snapshot file and its save, the label-setting file.
    EventSnapNoFile = 0x1c,
    EventSnapSaveStart = 0x1d,
    EventSnapSaveWritten = 0x1e,
    EventSnapSaveRefreshing = 0x1f,
    EventSnapSaveInterrupted = 0x20,
    EventSnapSaveFailed = 0x21,
    EventSnapFileInvalid = 0x22,
    EventSnapFileBadValues = 0x23,
    EventSnapFileDuplicateMac = 0x24,
    EventLabelFileInvalid = 0x25,
    EventLabelFileBadValues = 0x26,
    EventLabelFileDuplicateMac = 0x27,

    // What the Dante handling makes of the Dante application events.
    EventDanteClockUnlocked = 0x28,
    EventDanteClockLocked = 0x29,
    EventDantePrimaryDown = 0x2a,
    EventDanteSecondaryDown = 0x2b,
    EventDantePrimaryUp = 0x2c,
    EventDanteSecondaryUp = 0x2d,
    EventDanteSafeMode = 0x2e,

    // Switch notifications: optical receive level, QoS send load.
    EventSfpRecvWeak = 0x2f,
    EventSfpRecvStrong = 0x30,
    EventSfpRecvNormal = 0x31,
    EventQosSendHigh = 0x32,
    EventQosSendLimit = 0x33,
    EventQosSendNormal = 0x34,

    // Dante application events of the Dante bridge; no entry carries them.
    EventDanteRxFlows = 0x10000001,
    EventDanteTxFlows = 0x10000002,
    EventDanteSampleRate = 0x10000003,
    EventDanteEncoding = 0x10000004,
    EventDanteLatency = 0x10000005,
    EventDanteInterface = 0x10000006,
    EventDanteClocking = 0x10000007,
    EventDantePullUp = 0x10000008,
    EventDanteDeviceSafeMode = 0x10000009,
};

// The two runs of codes; every code of both has a row.
constexpr int32_t kEventFirstEntryCode = EventFanStop;
constexpr int32_t kEventLastEntryCode = EventQosSendNormal;
constexpr int32_t kEventFirstDanteCode = EventDanteRxFlows;
constexpr int32_t kEventLastDanteCode = EventDanteDeviceSafeMode;

enum EEventProducer
{
    EventFromSwitch,        // a trap of a switch or an access point
    EventFromDanteBridge,   // the Dante bridge's threads
    EventFromDanteHandling, // the core's handling of the Dante bridge's events
    EventFromComparison,    // the snapshot comparison
    EventFromSnapshot,      // the snapshot file and its save
    EventFromLabelFile,     // the label-setting file
};

// How CNetworkManager::UpdateEventInfo takes a code. "Caution" is a
// notification entry that gathers the ports of (MAC, code); "history" one
// more history entry; "port history" the history entry whose port list
// follows the caution's.
enum EEventHandling
{
    EventTakesNothing,
    EventTakesHistory,
    EventTakesCaution,
    EventTakesCautionHistory,
    EventTakesCautionPortHistory,
    EventTakesLoop,          // the port's loop state first, then as CautionPortHistory
    EventTakesEndOfCaution,  // the port leaves the caution of `ends`, then history
    EventTakesSafeMode,      // history carrying the Dante device's name
    EventTakesSfpRecvLevel,  // one caution per port, history, the port's receive state
    EventTakesQosSendLoad,   // one caution per port and queue, history, the port's send state
    EventTakesDante,         // the Dante handling
};

// Which notification rows the window shows.
enum EEventVerdict
{
    EventShownByDevice,      // by the entry's device
    EventShownByBothDevices, // by the entry's device and the comparison's second device
    EventShownAlways,
};

// What fills a text's placeholders, in the order %1, %2, %3.
enum class EventTextArg
{
    None,
    AllPorts,    // every port of the entry, joined by ","
    FirstPort,   // the entry's first port, empty without ports
    LinkSpeed,   // the first port's link speed text
    OtherMac,    // the second device of a comparison entry, as MAC text
    OtherLabel,  // its label
    OtherPort,   // the port of the comparison
    TreeName,    // the entry device's name in the tree
    EntryText,   // the text the entry carries
    Queue,       // the QoS send queue number
};

// Row colours as 0xAARRGGBB; 0 leaves the row uncoloured.
constexpr uint32_t kEventColourNone = 0;
constexpr uint32_t kEventColourCaution = 0xfff41400;
constexpr uint32_t kEventColourUnregistered = 0xff007ee6;

// The translation context of the texts: the window's (the texts are marked
// with it in full, as lupdate reads no macro of ours).
constexpr const char *kEventTextContext = "VRDmonitor";

struct EventCodeInfo
{
    EEventCode code;
    const char *name;
    EEventProducer producer;
    EEventHandling handling;
    EEventCode ends;          // EventTakesEndOfCaution: the caution it ends
    bool switchOnly;          // only a switch or an access point may raise it
    bool portValue;           // a switch trap whose value is a port of the switch
    EEventVerdict verdict;
    uint32_t colour;
    bool prefixed;            // "[MAC] name:" in front of the text
    const char *text;         // the condition present (the only text of most codes); null: no text
    const char *clearedText;  // the condition cleared (an entry without ports); null when the code has one text
    EventTextArg args[3];
};

namespace event_table {

using A = EventTextArg;
constexpr uint32_t C = kEventColourCaution;
constexpr uint32_t U = kEventColourUnregistered;
constexpr uint32_t Off = kEventColourNone;

// カルベクス is the maker's name in katakana.
// code, name, producer, handling, ends, switch only, port value, verdict, colour, prefixed, text, cleared text, args
inline constexpr EventCodeInfo kEventCodeTable[] = {
    {EventFanStop, "FanStop", EventFromSwitch, EventTakesCautionPortHistory, EventNone, true, false, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのファンが停止しています。"),
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのファン停止が解消されました。"), {A::None}},
    {EventLoop, "Loop", EventFromSwitch, EventTakesLoop, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)でループが発生しています。"),
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのループが解消されました。"), {A::AllPorts}},
    {EventPoeSupplyStop, "PoeSupplyStop", EventFromSwitch, EventTakesHistory, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)の給電が停止しました。"), nullptr, {A::FirstPort}},
    {EventPoeStartClass0, "PoeStartClass0", EventFromSwitch, EventTakesHistory, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)でClass0の機器に給電を開始しました。"), nullptr, {A::FirstPort}},
    {EventPoeStartClass1, "PoeStartClass1", EventFromSwitch, EventTakesHistory, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)でClass1の機器に給電を開始しました。"), nullptr, {A::FirstPort}},
    {EventPoeStartClass2, "PoeStartClass2", EventFromSwitch, EventTakesHistory, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)でClass2の機器に給電を開始しました。"), nullptr, {A::FirstPort}},
    {EventPoeStartClass3, "PoeStartClass3", EventFromSwitch, EventTakesHistory, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)でClass3の機器に給電を開始しました。"), nullptr, {A::FirstPort}},
    {EventPoeStartClass4, "PoeStartClass4", EventFromSwitch, EventTakesHistory, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)でClass4の機器に給電を開始しました。"), nullptr, {A::FirstPort}},
    {EventPoeStopClassOver, "PoeStopClassOver", EventFromSwitch, EventTakesHistory, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)で給電クラス設定より大きなクラスを認識したため、給電が停止しています。"), nullptr, {A::FirstPort}},
    {EventPoeStopPairedPort, "PoeStopPairedPort", EventFromSwitch, EventTakesHistory, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポートでClass4(30W)給電を開始したため、対になっているポート(%1)からのClass3(15.4W)給電を停止しています。"), nullptr, {A::FirstPort}},
    {EventPoeStopOverCurrent, "PoeStopOverCurrent", EventFromSwitch, EventTakesHistory, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)で過電流が生じたため、給電が停止しました。"), nullptr, {A::FirstPort}},
    {EventPoeStopOverCapacity, "PoeStopOverCapacity", EventFromSwitch, EventTakesHistory, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチの供給電力が最大給電能力を超えたため、ポート(%1)の給電が停止しました。"), nullptr, {A::FirstPort}},
    {EventPoeStopOverTemp, "PoeStopOverTemp", EventFromSwitch, EventTakesHistory, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチの内部温度が60℃以上になったため、ポート(%1)の給電が停止しました。"), nullptr, {A::FirstPort}},
    {EventPoeStopFanStop, "PoeStopFanStop", EventFromSwitch, EventTakesHistory, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのファンが停止したため、ポート(%1)の給電が停止しました。"), nullptr, {A::FirstPort}},
    {EventPoeStopPowerFailure, "PoeStopPowerFailure", EventFromSwitch, EventTakesHistory, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチの電源が故障したため、ポート(%1)の給電が停止しました。"), nullptr, {A::FirstPort}},
    {EventPoeContOverTemp, "PoeContOverTemp", EventFromSwitch, EventTakesCautionPortHistory, EventNone, true, false, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチの給電が停止しています。"),
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチの給電停止が解消されました。"), {A::None}},
    {EventPoeContPowerFailure, "PoeContPowerFailure", EventFromSwitch, EventTakesCautionPortHistory, EventNone, true, false, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチの電源に異常が発生しています。"),
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチの電源異常が解消されました。"), {A::None}},
    {EventPoeContOverSupply, "PoeContOverSupply", EventFromSwitch, EventTakesCautionPortHistory, EventNone, true, false, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチの供給電力が最大給電能力を超えています。"),
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチの供給電力の最大給電能力超過が解消されました。"), {A::None}},
    {EventBackupRoute, "BackupRoute", EventFromSwitch, EventTakesCautionHistory, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "バックアップ経路で接続されています。(マスター経路:ポート(%1))"), nullptr, {A::FirstPort}},
    {EventMasterRoute, "MasterRoute", EventFromSwitch, EventTakesEndOfCaution, EventBackupRoute, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "マスター経路で接続されました。"), nullptr, {A::None}},
    // Link up and down make no entry; their texts serve all the same.
    {EventLinkUp, "LinkUp", EventFromSwitch, EventTakesNothing, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)がリンクアップした, 通信速度は(%2)"), nullptr, {A::FirstPort, A::LinkSpeed}},
    {EventLinkDown, "LinkDown", EventFromSwitch, EventTakesNothing, EventNone, true, true, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)がリンクダウンした"), nullptr, {A::FirstPort}},
    {EventSnapMatchAgain, "SnapMatchAgain", EventFromComparison, EventTakesHistory, EventNone, false, false, EventShownByDevice, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "機器の状態がスナップショットと一致しました。"), nullptr, {A::None}},
    {EventSnapPortUnmatch, "SnapPortUnmatch", EventFromComparison, EventTakesCautionHistory, EventNone, false, false, EventShownByBothDevices, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "接続ポートの異なる機器があります。[%1] %2 をポート%3に接続してください。"), nullptr, {A::OtherMac, A::OtherLabel, A::OtherPort}},
    {EventSnapModelUnmatch, "SnapModelUnmatch", EventFromComparison, EventTakesCautionHistory, EventNone, false, false, EventShownByBothDevices, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "接続機器の異なるポートがあります。ポート%1に [%2] %3を接続してください。"), nullptr, {A::OtherPort, A::OtherMac, A::OtherLabel}},
    {EventSnapUnknown, "SnapUnknown", EventFromComparison, EventTakesCautionHistory, EventNone, false, false, EventShownByBothDevices, U, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "登録されていない機器 [%1] %2 が接続されています。"), nullptr, {A::OtherMac, A::OtherLabel}},
    {EventSnapLack, "SnapLack", EventFromComparison, EventTakesCautionHistory, EventNone, false, false, EventShownByBothDevices, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "ポート%1に [%2] %3 が接続されていません。"), nullptr, {A::OtherPort, A::OtherMac, A::OtherLabel}},
    {EventSnapNoFile, "SnapNoFile", EventFromSnapshot, EventTakesCaution, EventNone, false, false, EventShownByDevice, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "スナップショットを作成してください。"), nullptr, {A::None}},
    {EventSnapSaveStart, "SnapSaveStart", EventFromSnapshot, EventTakesHistory, EventNone, false, false, EventShownByDevice, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "スナップショットの作成を開始しました。"), nullptr, {A::None}},
    {EventSnapSaveWritten, "SnapSaveWritten", EventFromSnapshot, EventTakesHistory, EventNone, false, false, EventShownByDevice, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "スナップショットの作成が完了しました。"), nullptr, {A::None}},
    // A save that is running: its start and end are history of their own.
    {EventSnapSaveRefreshing, "SnapSaveRefreshing", EventFromSnapshot, EventTakesNothing, EventNone, false, false, EventShownByDevice, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "スナップショットの作成中です。"), nullptr, {A::None}},
    {EventSnapSaveInterrupted, "SnapSaveInterrupted", EventFromSnapshot, EventTakesHistory, EventNone, false, false, EventShownByDevice, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "スナップショットの作成を中断しました。"), nullptr, {A::None}},
    {EventSnapSaveFailed, "SnapSaveFailed", EventFromSnapshot, EventTakesHistory, EventNone, false, false, EventShownByDevice, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "スナップショットの作成に失敗しました。"), nullptr, {A::None}},
    // Files that were refused say nothing about one device: they are shown
    // whether or not end devices are compared, else a bad file is reported
    // nowhere.
    {EventSnapFileInvalid, "SnapFileInvalid", EventFromSnapshot, EventTakesCaution, EventNone, false, false, EventShownAlways, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "スナップショットファイルが不正です。スナップショットファイルの読み込みを中止しました。"), nullptr, {A::None}},
    {EventSnapFileBadValues, "SnapFileBadValues", EventFromSnapshot, EventTakesCaution, EventNone, false, false, EventShownAlways, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "スナップショットファイルの情報に不正値が含まれていました。正常な情報のみ反映しました。"), nullptr, {A::None}},
    {EventSnapFileDuplicateMac, "SnapFileDuplicateMac", EventFromSnapshot, EventTakesCaution, EventNone, false, false, EventShownAlways, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "スナップショットファイルに重複したMACアドレスがありました。先に記述されているMACアドレスの情報を反映しました。"), nullptr, {A::None}},
    {EventLabelFileInvalid, "LabelFileInvalid", EventFromLabelFile, EventTakesCaution, EventNone, false, false, EventShownAlways, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "ラベル設定ファイルが不正です。ラベル設定ファイルの読み込みを中止しました。"), nullptr, {A::None}},
    {EventLabelFileBadValues, "LabelFileBadValues", EventFromLabelFile, EventTakesCaution, EventNone, false, false, EventShownAlways, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "ラベル設定ファイルの情報に不正値が含まれていました。正常な情報のみ反映しました。"), nullptr, {A::None}},
    {EventLabelFileDuplicateMac, "LabelFileDuplicateMac", EventFromLabelFile, EventTakesCaution, EventNone, false, false, EventShownAlways, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "ラベル設定ファイルに重複したMACアドレスがありました。先に記述されているMACアドレスの情報を反映しました。"), nullptr, {A::None}},
    {EventDanteClockUnlocked, "DanteClockUnlocked", EventFromDanteHandling, EventTakesCautionHistory, EventNone, false, false, EventShownAlways, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "<%1> のワードクロックがUnlockになりました。"), nullptr, {A::TreeName}},
    {EventDanteClockLocked, "DanteClockLocked", EventFromDanteHandling, EventTakesEndOfCaution, EventDanteClockUnlocked, false, false, EventShownAlways, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "<%1> のワードクロックがLockしました。"), nullptr, {A::TreeName}},
    {EventDantePrimaryDown, "DantePrimaryDown", EventFromDanteHandling, EventTakesDante, EventNone, false, false, EventShownAlways, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "<%1> のPrimaryポートがリンクダウンしました。DanteはSecondaryポートのみで動作中です。"), nullptr, {A::TreeName}},
    {EventDanteSecondaryDown, "DanteSecondaryDown", EventFromDanteHandling, EventTakesDante, EventNone, false, false, EventShownAlways, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "<%1> のSecondaryポートがリンクダウンしました。DanteはPrimaryポートのみで動作中です。"), nullptr, {A::TreeName}},
    {EventDantePrimaryUp, "DantePrimaryUp", EventFromDanteHandling, EventTakesDante, EventNone, false, false, EventShownAlways, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "<%1> のPrimaryポートがリンクアップしました。"), nullptr, {A::TreeName}},
    {EventDanteSecondaryUp, "DanteSecondaryUp", EventFromDanteHandling, EventTakesDante, EventNone, false, false, EventShownAlways, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "<%1> のSecondaryポートがリンクアップしました。"), nullptr, {A::TreeName}},
    {EventDanteSafeMode, "DanteSafeMode", EventFromDanteHandling, EventTakesSafeMode, EventNone, false, false, EventShownAlways, C, false,
     QT_TRANSLATE_NOOP("VRDmonitor", "<%1> のDanteモジュールがSafeモードで起動しています。"), nullptr, {A::EntryText}},
    {EventSfpRecvWeak, "SfpRecvWeak", EventFromSwitch, EventTakesSfpRecvLevel, EventNone, true, true, EventShownAlways, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)の受光レベルが弱すぎます。"), nullptr, {A::FirstPort}},
    {EventSfpRecvStrong, "SfpRecvStrong", EventFromSwitch, EventTakesSfpRecvLevel, EventNone, true, true, EventShownAlways, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)の受光レベルが強すぎます。"), nullptr, {A::FirstPort}},
    {EventSfpRecvNormal, "SfpRecvNormal", EventFromSwitch, EventTakesSfpRecvLevel, EventNone, true, true, EventShownAlways, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)の受光レベルが正常に戻りました。"), nullptr, {A::FirstPort}},
    {EventQosSendHigh, "QosSendHigh", EventFromSwitch, EventTakesQosSendLoad, EventNone, true, true, EventShownAlways, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)の送信負荷が高くなっています。(QoS送信キュー:%2)"), nullptr, {A::FirstPort, A::Queue}},
    {EventQosSendLimit, "QosSendLimit", EventFromSwitch, EventTakesQosSendLoad, EventNone, true, true, EventShownAlways, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)の送信負荷が上限に達しました。(QoS送信キュー:%2)"), nullptr, {A::FirstPort, A::Queue}},
    {EventQosSendNormal, "QosSendNormal", EventFromSwitch, EventTakesQosSendLoad, EventNone, true, true, EventShownAlways, C, true,
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)の送信負荷が正常に戻りました。(QoS送信キュー:%2)"), nullptr, {A::FirstPort, A::Queue}},
    // The Dante application events become state and the codes above; they
    // have no text and no colour of their own.
    {EventDanteRxFlows, "DanteRxFlows", EventFromDanteBridge, EventTakesDante, EventNone, false, false, EventShownByDevice, Off, false, nullptr, nullptr, {A::None}},
    {EventDanteTxFlows, "DanteTxFlows", EventFromDanteBridge, EventTakesDante, EventNone, false, false, EventShownByDevice, Off, false, nullptr, nullptr, {A::None}},
    {EventDanteSampleRate, "DanteSampleRate", EventFromDanteBridge, EventTakesDante, EventNone, false, false, EventShownByDevice, Off, false, nullptr, nullptr, {A::None}},
    {EventDanteEncoding, "DanteEncoding", EventFromDanteBridge, EventTakesDante, EventNone, false, false, EventShownByDevice, Off, false, nullptr, nullptr, {A::None}},
    {EventDanteLatency, "DanteLatency", EventFromDanteBridge, EventTakesDante, EventNone, false, false, EventShownByDevice, Off, false, nullptr, nullptr, {A::None}},
    {EventDanteInterface, "DanteInterface", EventFromDanteBridge, EventTakesDante, EventNone, false, false, EventShownByDevice, Off, false, nullptr, nullptr, {A::None}},
    {EventDanteClocking, "DanteClocking", EventFromDanteBridge, EventTakesDante, EventNone, false, false, EventShownByDevice, Off, false, nullptr, nullptr, {A::None}},
    {EventDantePullUp, "DantePullUp", EventFromDanteBridge, EventTakesDante, EventNone, false, false, EventShownByDevice, Off, false, nullptr, nullptr, {A::None}},
    {EventDanteDeviceSafeMode, "DanteDeviceSafeMode", EventFromDanteBridge, EventTakesDante, EventNone, false, false, EventShownByDevice, Off, false, nullptr, nullptr, {A::None}},
};

} // namespace event_table

using event_table::kEventCodeTable;

// The row of a code; null for a code without one (0 and every code outside
// the two runs), which means no event. A row out of place reads as missing.
constexpr const EventCodeInfo *FindEventCode(int32_t code)
{
    constexpr int32_t entryRows = kEventLastEntryCode - kEventFirstEntryCode + 1;
    constexpr int32_t rows = int32_t(sizeof kEventCodeTable / sizeof kEventCodeTable[0]);
    int32_t index = -1;
    if (code >= kEventFirstEntryCode && code <= kEventLastEntryCode)
        index = code - kEventFirstEntryCode;
    else if (code >= kEventFirstDanteCode && code <= kEventLastDanteCode)
        index = entryRows + (code - kEventFirstDanteCode);
    if (index < 0 || index >= rows || kEventCodeTable[index].code != code)
        return nullptr;
    return &kEventCodeTable[index];
}
