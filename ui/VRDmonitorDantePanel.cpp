// The selected Dante device drawn as the Dante panel: name, transmit and
// receive flows with their bars, sample rate, bit depth and latency, clock
// lock, pull-up/down, interface utilisation and errors, mute, the link of
// each interface and the network mode; the refresh slot and the Clear button.

#include "VRDmonitor.h"

#include "CModelInfo.h"
#include "DanteClearButtonHover.h"
#include "DanteInfo.h"
#include "DebugLog.h"
#include "EModelType.h"
#include "MacAddress.h"
#include "PanelPixmapCache.h"
#include "QPaintLabel.h"
#include "ShownText.h"

#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

const QString kResources = QStringLiteral(":/VRDmonitor/Resources/");

QString Res(const char *name) { return kResources + QLatin1String(name); }

void SetImage(QLabel *label, const QString &path) { label->setPixmap(PanelPixmap(path)); }

void SetClearIcon(QPushButton *button, const char *name)
{
    button->setIcon(QIcon(PanelPixmap(Res(name))));
    button->setIconSize(QSize(54, 25));
}

} // namespace

int VRDmonitor::DanteFlowCount(int count) { return std::max(count, 0); }

int VRDmonitor::DanteFreeFlowCount(int max, int multicast, int unicast)
{
    // In 64 bits and floored: more flows in use than the maximum, or a count
    // the device got wrong, leaves no free flow rather than four billion.
    const qint64 free = qint64(DanteFlowCount(max)) - DanteFlowCount(multicast) - DanteFlowCount(unicast);
    return int(std::max<qint64>(free, 0));
}

QString VRDmonitor::DanteDataText(int sampleRate, int bitDepth, int latency)
{
    const QString unknown = QStringLiteral("----  ");
    QString text;
    // Negative values are no rate or depth a device runs at: shown as unknown
    // like the -1 a device reports, not as a wrapped number.
    text += sampleRate < 0 ? unknown : QStringLiteral("%1kHz  ").arg(sampleRate / 1000);
    text += bitDepth < 0 ? unknown : QStringLiteral("%1bit  ").arg(bitDepth);
    text += latency <= 0 ? unknown : QStringLiteral("%1us").arg(latency);
    return text;
}

QString VRDmonitor::DantePullUpDownText(int code)
{
    switch (code) {
    case 0: return QStringLiteral("NONE");
    case 1: return QStringLiteral("+4.1667%");
    case 2: return QStringLiteral("+0.1%");
    case 3: return QStringLiteral("-0.1%");
    case 4: return QStringLiteral("-4.0%");
    default: return QStringLiteral("----");
    }
}

QString VRDmonitor::DanteUtilizationText(int bytesPerSecond)
{
    // 64 bits: a busy gigabit interface already passes 2^31 bits per second.
    const qint64 bits = qint64(std::max(bytesPerSecond, 0)) * 8;
    if (bits >= (qint64(1) << 20))
        return QStringLiteral("%1Mbps").arg(bits >> 20);
    return QStringLiteral("%1Kbps").arg(bits >> 10);
}

QString VRDmonitor::DanteLinkImagePath(int speed)
{
    switch (speed) {
    case 100: return Res("DANTE_port_state_100.png");
    case 1000: return Res("DANTE_port_state_1G.png");
    default: return QString();
    }
}

// The store keeps a link as 1 up, 2 down and 0 not yet known; only an up
// link is drawn, so a secondary port that went down shows as single port.
static bool LinkUp(int link)
{
    return link == 1;
}

QString VRDmonitor::DanteNodeModeImagePath(int mode, int secondaryLink)
{
    switch (mode) {
    case 0: return Res("Dante_node_DaisyChain.png");
    case 1: return Res(LinkUp(secondaryLink) ? "Dante_node_Redundant.png" : "Dante_node_SinglePort.png");
    default: return QString();
    }
}

void VRDmonitor::DispDanteFlows(QLabel *maxLabel, QLabel *unicastLabel, QLabel *multicastLabel, QLabel *freeLabel,
                                QPaintLabel *bar, int max, int multicast, int unicast)
{
    maxLabel->setText(QString::number(DanteFlowCount(max)));
    unicastLabel->setText(QString::number(DanteFlowCount(unicast)));
    multicastLabel->setText(QString::number(DanteFlowCount(multicast)));
    freeLabel->setText(QString::number(DanteFreeFlowCount(max, multicast, unicast)));
    bar->SetUnicastCount(DanteFlowCount(unicast));
    bar->SetMulticastCount(DanteFlowCount(multicast));
    bar->SetMaxCount(DanteFlowCount(max));
}

int VRDmonitor::DispDANTEInfo(const QByteArray &, const DanteInfo &info)
{
    ui.tabWidgetSlaveImage->hide();
    ui.widgetDANTEImage->show();

    QLabel *name = ui.labelDeviceName;
    // The name is the device's own announcement: shown as plain text (the
    // form says so) with its controls blanked.
    name->setText(
        QFontMetrics(name->font()).elidedText(ShownText(info.GetDeviceName()), Qt::ElideRight, name->width()));

    DispDanteFlows(ui.labelTransmitFlowsMax, ui.labelTransmitFlowsUnicast, ui.labelTransmitFlowsMulticast,
                   ui.labelTransmitFlowsFree, ui.labelTransmitFlows, info.GetTxFlowMax(), info.GetTxFlowMulticast(),
                   info.GetTxFlowUnicast());
    DispDanteFlows(ui.labelReceiveFlowsMax, ui.labelReceiveFlowsUnicast, ui.labelReceiveFlowsMulticast,
                   ui.labelReceiveFlowsFree, ui.labelReceiveFlows, info.GetRxFlowMax(), info.GetRxFlowMulticast(),
                   info.GetRxFlowUnicast());

    SetImage(ui.labelDanteLockState,
             Res(info.GetClockLocked() ? "panel_dante_icon_locked.png" : "panel_dante_icon_unlocked.png"));
    ui.labelDanteData->setText(DanteDataText(info.GetSampleRate(), info.GetBitDepth(), info.GetLatency()));
    ui.labelPullUpDown->setText(DantePullUpDownText(info.GetPullUpDown()));
    ui.labelUtilizationTx->setText(DanteUtilizationText(info.GetTxUtilization()));
    ui.labelErrosTx->setText(QString::number(unsigned(info.GetTxErrors())));
    ui.labelUtilizationRx->setText(DanteUtilizationText(info.GetRxUtilization()));
    ui.labelErrosRx->setText(QString::number(unsigned(info.GetRxErrors())));
    SetImage(ui.labelMute, Res(info.GetMuted() ? "panel_dante_ind_mute_on.png" : "panel_dante_ind_mute_off.png"));

    if (!LinkUp(info.GetPriIfLink()) && !LinkUp(info.GetSecIfLink())) {
        ui.labelDANTEPrimary->hide();
        ui.labelDANTESecondary->hide();
        ui.labelDANTENodeMode->hide();
        return 0;
    }
    const struct
    {
        QLabel *label;
        int speed;
        int link;
    } interfaces[] = {{ui.labelDANTEPrimary, info.GetPriIfSpeed(), info.GetPriIfLink()},
                      {ui.labelDANTESecondary, info.GetSecIfSpeed(), info.GetSecIfLink()}};
    for (const auto &port : interfaces) {
        if (port.speed == -1 || !LinkUp(port.link)) {
            port.label->hide();
            continue;
        }
        SetImage(port.label, DanteLinkImagePath(port.speed));
        port.label->show();
    }
    const QString mode = DanteNodeModeImagePath(info.GetInterfaceMode(), info.GetSecIfLink());
    SetImage(ui.labelDANTENodeMode, mode);
    ui.labelDANTENodeMode->setVisible(!mode.isEmpty());
    return 0;
}

int VRDmonitor::ClearDANTEInfo()
{
    TESS_DEBUG_STREAM();
    ui.labelDeviceName->setText(QString());
    for (QPaintLabel *bar : {ui.labelReceiveFlows, ui.labelTransmitFlows}) {
        bar->SetUnicastCount(0);
        bar->SetMulticastCount(0);
        bar->SetMaxCount(0);
    }
    ui.labelDanteData->setText(QStringLiteral("%1kHz  %1bit  %1us").arg(0));
    ui.labelUtilizationTx->setText(QStringLiteral("0Kbps"));
    ui.labelErrosTx->setText(QString());
    ui.labelUtilizationRx->setText(QStringLiteral("0Kbps"));
    ui.labelErrosRx->setText(QString());
    for (QLabel *label : {ui.labelDanteLockState, ui.labelDANTEPrimary, ui.labelDANTESecondary,
                          ui.labelDANTENodeMode, ui.labelMute})
        label->setPixmap(QPixmap());
    for (QLabel *label : {ui.labelTransmitFlowsMax, ui.labelTransmitFlowsUnicast, ui.labelTransmitFlowsMulticast,
                          ui.labelTransmitFlowsFree, ui.labelReceiveFlowsMax, ui.labelReceiveFlowsUnicast,
                          ui.labelReceiveFlowsMulticast, ui.labelReceiveFlowsFree})
        label->setText(QString());
    return 0;
}

int VRDmonitor::DispDeviceDANTEPanel()
{
    ui.tabWidgetSlaveImage->hide();
    ClearDANTEInfo();
    ui.widgetDANTEImage->show();
    return 0;
}

void VRDmonitor::updateDANTEInfo()
{
    const auto busy = m_refreshGuard.Enter(__func__, [this] { updateDANTEInfo(); });
    if (!busy)
        return;
    const QByteArray mac = GetMACAddressSelectTree();
    TESS_DEBUG("%s", qPrintable(MacBytesToText(mac)));
    CModelInfo *modelInfo = GetModelInfo();
    // A refresh that comes after the user picked another kind of device, or
    // after the tree was emptied, must not cover the panel now in front.
    if (modelInfo && modelInfo->GetModelType(mac) == ModelTypeDante) {
        DanteInfo info;
        modelInfo->GetDanteInfo(mac, info);
        DispDANTEInfo(mac, info);
    }
}

void VRDmonitor::InitDanteClearButton()
{
    SetClearIcon(ui.pushButtonClear, "panel_dante_btn_clear.png");
    auto *hover = new DanteClearButtonHover(ui.pushButtonClear);
    QObject::connect(hover, &DanteClearButtonHover::Entered, this,
                     [this] { SetClearIcon(ui.pushButtonClear, "panel_dante_btn_clear_hover.png"); });
    QObject::connect(hover, &DanteClearButtonHover::Left, this,
                     [this] { SetClearIcon(ui.pushButtonClear, "panel_dante_btn_clear.png"); });
}

void VRDmonitor::on_pushButtonClear_clicked()
{
    TESS_DEBUG_STREAM();
    if (CModelInfo *modelInfo = GetModelInfo())
        modelInfo->SetDanteStatusClear(true);
}

void VRDmonitor::on_pushButtonClear_pressed() { SetClearIcon(ui.pushButtonClear, "panel_dante_btn_clear_down.png"); }

void VRDmonitor::on_pushButtonClear_released()
{
    SetClearIcon(ui.pushButtonClear, "panel_dante_btn_clear_hover.png");
}
