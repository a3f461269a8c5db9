#include "EventMessageTexts.h"

#include <QtGlobal>

#include <iterator>

namespace {

using A = EventMessageArg;

// カルベクス is the maker's name in katakana. Codes 1, 2, 16, 17 and 18 have
// a second text for the entry that says the condition has cleared.
const EventMessageText kTexts[] = {
    {1, true, QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのファンが停止しています。"),
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのファン停止が解消されました。"), {A::None}},
    {2, true, QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)でループが発生しています。"),
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのループが解消されました。"), {A::AllPorts}},
    {3, true, QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)の給電が停止しました。"), nullptr, {A::FirstPort}},
    {4, true, QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)でClass0の機器に給電を開始しました。"), nullptr, {A::FirstPort}},
    {5, true, QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)でClass1の機器に給電を開始しました。"), nullptr, {A::FirstPort}},
    {6, true, QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)でClass2の機器に給電を開始しました。"), nullptr, {A::FirstPort}},
    {7, true, QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)でClass3の機器に給電を開始しました。"), nullptr, {A::FirstPort}},
    {8, true, QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)でClass4の機器に給電を開始しました。"), nullptr, {A::FirstPort}},
    {9, true, QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)で給電クラス設定より大きなクラスを認識したため、給電が停止しています。"), nullptr, {A::FirstPort}},
    {10, true, QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポートでClass4(30W)給電を開始したため、対になっているポート(%1)からのClass3(15.4W)給電を停止しています。"), nullptr, {A::FirstPort}},
    {11, true, QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)で過電流が生じたため、給電が停止しました。"), nullptr, {A::FirstPort}},
    {12, true, QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチの供給電力が最大給電能力を超えたため、ポート(%1)の給電が停止しました。"), nullptr, {A::FirstPort}},
    {13, true, QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチの内部温度が60℃以上になったため、ポート(%1)の給電が停止しました。"), nullptr, {A::FirstPort}},
    {14, true, QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのファンが停止したため、ポート(%1)の給電が停止しました。"), nullptr, {A::FirstPort}},
    {15, true, QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチの電源が故障したため、ポート(%1)の給電が停止しました。"), nullptr, {A::FirstPort}},
    {16, true, QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチの給電が停止しています。"),
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチの給電停止が解消されました。"), {A::None}},
    {17, true, QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチの電源に異常が発生しています。"),
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチの電源異常が解消されました。"), {A::None}},
    {18, true, QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチの供給電力が最大給電能力を超えています。"),
     QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチの供給電力の最大給電能力超過が解消されました。"), {A::None}},
    {19, true, QT_TRANSLATE_NOOP("VRDmonitor", "バックアップ経路で接続されています。(マスター経路:ポート(%1))"), nullptr, {A::FirstPort}},
    {20, true, QT_TRANSLATE_NOOP("VRDmonitor", "マスター経路で接続されました。"), nullptr, {A::None}},
    {21, true, QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)がリンクアップした, 通信速度は(%2)"), nullptr, {A::FirstPort, A::LinkSpeed}},
    {22, true, QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)がリンクダウンした"), nullptr, {A::FirstPort}},
    {23, true, QT_TRANSLATE_NOOP("VRDmonitor", "機器の状態がスナップショットと一致しました。"), nullptr, {A::None}},
    {24, true, QT_TRANSLATE_NOOP("VRDmonitor", "接続ポートの異なる機器があります。[%1] %2 をポート%3に接続してください。"), nullptr, {A::OtherMac, A::OtherLabel, A::OtherPort}},
    {25, true, QT_TRANSLATE_NOOP("VRDmonitor", "接続機器の異なるポートがあります。ポート%1に [%2] %3を接続してください。"), nullptr, {A::OtherPort, A::OtherMac, A::OtherLabel}},
    {26, true, QT_TRANSLATE_NOOP("VRDmonitor", "登録されていない機器 [%1] %2 が接続されています。"), nullptr, {A::OtherMac, A::OtherLabel}},
    {27, true, QT_TRANSLATE_NOOP("VRDmonitor", "ポート%1に [%2] %3 が接続されていません。"), nullptr, {A::OtherPort, A::OtherMac, A::OtherLabel}},
    {28, false, QT_TRANSLATE_NOOP("VRDmonitor", "スナップショットを作成してください。"), nullptr, {A::None}},
    {29, false, QT_TRANSLATE_NOOP("VRDmonitor", "スナップショットの作成を開始しました。"), nullptr, {A::None}},
    {30, false, QT_TRANSLATE_NOOP("VRDmonitor", "スナップショットの作成が完了しました。"), nullptr, {A::None}},
    {31, false, QT_TRANSLATE_NOOP("VRDmonitor", "スナップショットの作成中です。"), nullptr, {A::None}},
    {32, false, QT_TRANSLATE_NOOP("VRDmonitor", "スナップショットの作成を中断しました。"), nullptr, {A::None}},
    {33, false, QT_TRANSLATE_NOOP("VRDmonitor", "スナップショットの作成に失敗しました。"), nullptr, {A::None}},
    {34, false, QT_TRANSLATE_NOOP("VRDmonitor", "スナップショットファイルが不正です。スナップショットファイルの読み込みを中止しました。"), nullptr, {A::None}},
    {35, false, QT_TRANSLATE_NOOP("VRDmonitor", "スナップショットファイルの情報に不正値が含まれていました。正常な情報のみ反映しました。"), nullptr, {A::None}},
    {36, false, QT_TRANSLATE_NOOP("VRDmonitor", "スナップショットファイルに重複したMACアドレスがありました。先に記述されているMACアドレスの情報を反映しました。"), nullptr, {A::None}},
    {37, false, QT_TRANSLATE_NOOP("VRDmonitor", "ラベル設定ファイルが不正です。ラベル設定ファイルの読み込みを中止しました。"), nullptr, {A::None}},
    {38, false, QT_TRANSLATE_NOOP("VRDmonitor", "ラベル設定ファイルの情報に不正値が含まれていました。正常な情報のみ反映しました。"), nullptr, {A::None}},
    {39, false, QT_TRANSLATE_NOOP("VRDmonitor", "ラベル設定ファイルに重複したMACアドレスがありました。先に記述されているMACアドレスの情報を反映しました。"), nullptr, {A::None}},
    {40, false, QT_TRANSLATE_NOOP("VRDmonitor", "<%1> のワードクロックがUnlockになりました。"), nullptr, {A::TreeName}},
    {41, false, QT_TRANSLATE_NOOP("VRDmonitor", "<%1> のワードクロックがLockしました。"), nullptr, {A::TreeName}},
    {42, false, QT_TRANSLATE_NOOP("VRDmonitor", "<%1> のPrimaryポートがリンクダウンしました。DanteはSecondaryポートのみで動作中です。"), nullptr, {A::TreeName}},
    {43, false, QT_TRANSLATE_NOOP("VRDmonitor", "<%1> のSecondaryポートがリンクダウンしました。DanteはPrimaryポートのみで動作中です。"), nullptr, {A::TreeName}},
    {44, false, QT_TRANSLATE_NOOP("VRDmonitor", "<%1> のPrimaryポートがリンクアップしました。"), nullptr, {A::TreeName}},
    {45, false, QT_TRANSLATE_NOOP("VRDmonitor", "<%1> のSecondaryポートがリンクアップしました。"), nullptr, {A::TreeName}},
    {46, false, QT_TRANSLATE_NOOP("VRDmonitor", "<%1> のDanteモジュールがSafeモードで起動しています。"), nullptr, {A::EntryText}},
    {47, true, QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)の受光レベルが弱すぎます。"), nullptr, {A::FirstPort}},
    {48, true, QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)の受光レベルが強すぎます。"), nullptr, {A::FirstPort}},
    {49, true, QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)の受光レベルが正常に戻りました。"), nullptr, {A::FirstPort}},
    {50, true, QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)の送信負荷が高くなっています。(QoS送信キュー:%2)"), nullptr, {A::FirstPort, A::Queue}},
    {51, true, QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)の送信負荷が上限に達しました。(QoS送信キュー:%2)"), nullptr, {A::FirstPort, A::Queue}},
    {52, true, QT_TRANSLATE_NOOP("VRDmonitor", "カルベクススイッチのポート(%1)の送信負荷が正常に戻りました。(QoS送信キュー:%2)"), nullptr, {A::FirstPort, A::Queue}},
};

static_assert(std::size(kTexts) == 52, "one row for each code from 1 to 52");

} // namespace

const EventMessageText *FindEventMessageText(int code)
{
    if (code < 1 || code > int(std::size(kTexts)))
        return nullptr;
    const EventMessageText *row = &kTexts[code - 1];
    Q_ASSERT(row->code == code);
    return row;
}

const char *LinkSpeedText(int speedCode)
{
    switch (speedCode) {
    case 2: case 3:
        return QT_TRANSLATE_NOOP("VRDmonitor", "10Mbps");
    case 4: case 5:
        return QT_TRANSLATE_NOOP("VRDmonitor", "100Mbps");
    case 6:
        return QT_TRANSLATE_NOOP("VRDmonitor", "1000Mbps");
    default:
        return nullptr;
    }
}

const char *LoopPortSeparator()
{
    return QT_TRANSLATE_NOOP("VRDmonitor", ",");
}
