// The selected switch or access point drawn as its front panel: the panel
// image of its model and, on the port-state tab, one image per port for its
// link speed or a red or yellow warning; the choice of the tab drawn and the
// three slots that redraw the panel. Positions come from the port position
// table that the panel artwork is drawn from, so every image covers its
// socket.

#include "VRDmonitor.h"

#include "CModelInfo.h"
#include "DebugLog.h"
#include "EModelNo.h"
#include "EModelType.h"
#include "EVrdRet.h"
#include "MacAddress.h"
#include "ModelTable.h"
#include "PanelPixmapCache.h"

#include <QLabel>
#include <QTransform>

namespace {

// The ":/" prefix makes this a path into the Qt resources built into the program, so an image name
// that is not in them fails only when the pixmap is loaded, not at build time.
const QString kResources = QStringLiteral(":/VRDmonitor/Resources/");

QString Res(const char *name) { return kResources + QLatin1String(name); }

} // namespace

// An unknown model and a model row without a panel image both give an empty path, so callers need
// no check of their own for models that have no artwork.
QString VRDmonitor::GetPanelImagePathOfModel(int model)
{
    const ModelRow *row = ModelRowOf(model);
    return row && row->panelImage ? Res(row->panelImage) : QString();
}

// Without model information the lookup is made for model 0 instead of failing.
QString VRDmonitor::GetPanelImagePath(const QByteArray &mac)
{
    CModelInfo *modelInfo = GetModelInfo();
    return GetPanelImagePathOfModel(modelInfo ? int(modelInfo->GetModelNo(mac)) : 0);
}

PortPointRows VRDmonitor::GetPortPositionTable(int model) { return GetPortPointRows(model); }

// Gives the place of a port's image in panel coordinates. A null rectangle means that there is no
// such socket, and SetPortStateImageSwitch hides the label on it.
QRect VRDmonitor::GetPortImageRect(int model, int port)
{
    if (port < 1 || port > kPanelPorts)
        return QRect();
    // A port the model has no row for gets no place of its own rather than
    // a point read past its rows.
    const PortPoint *point = GetPortPositionTable(model).At(port);
    if (!point)
        return QRect();
    // The table's x is the left edge as it stands, but its y lies kPortLabelTopOffset below the
    // top edge of the image, so only y is moved.
    return QRect(point->x, point->y - kPortLabelTopOffset, kPortLabelWidth, kPortLabelHeight);
}

bool VRDmonitor::IsFullSizePortImage(int model) { return !IsMiniPortModel(model); }

bool VRDmonitor::IsPortFacingDown(int model, int port) { return IsPortFacingDownOnPanel(model, port); }

bool VRDmonitor::IsPortFacingUp(int model, int port) { return !IsPortFacingDown(model, port); }

// Speeds 2 to 6 are those GetLinkSpeedImagePath has images for. A loop makes the image visible at
// speed 0 too, so a looped port without a link still shows its warning; speed 1 stays hidden with
// or without a loop.
bool VRDmonitor::IsPortImageVisible(int speed, bool loop)
{
    if (speed >= 2 && speed <= 6)
        return true;
    return speed == 0 && loop;
}

// The multimode test must come before the SFP test, and both before the facing: fibre ports have
// one image each, whichever way the socket faces. Only the remaining ports choose by facing and
// size.
QString VRDmonitor::GetAbnormalImagePath(int model, int port)
{
    if (IsMultimodeFibrePort(model, port))
        return Res("mmf_!_mini.png");
    if (IsSfpFibrePort(model, port))
        return Res("sfp_!.png");
    const bool down = IsPortFacingDown(model, port);
    if (!IsFullSizePortImage(model))
        return Res(down ? "abnormal_down_mini.png" : "abnormal_upward_mini.png");
    return Res(down ? "abnormal_down.png" : "abnormal_upward.png");
}

QString VRDmonitor::GetWarningImagePath(int model, int port)
{
    if (IsMultimodeFibrePort(model, port))
        return Res("sfp_!_ylw_mini.png");
    if (IsSfpFibrePort(model, port))
        return Res("sfp_!_ylw.png");
    const bool down = IsPortFacingDown(model, port);
    if (!IsFullSizePortImage(model))
        return Res(down ? "abnormal_down_ylw_mini.png" : "abnormal_up_ylw_mini.png");
    return Res(down ? "abnormal_down_ylw.png" : "abnormal_up_ylw.png");
}

// A fibre port gets its one image whatever the speed, even 0, so whether it is seen rests on
// IsPortImageVisible. For other ports the speeds go in pairs: 2 and 3 share the 10base image, 4
// and 5 the 100base image, and 6 has its own. Any other speed gives an empty path.
QString VRDmonitor::GetLinkSpeedImagePath(int speed, int model, int port)
{
    if (IsMultimodeFibrePort(model, port))
        return Res("mmf_1000_mini.png");
    if (IsSfpFibrePort(model, port))
        return Res("sfp_color_1000base.png");
    const bool mini = !IsFullSizePortImage(model);
    switch (speed) {
    case 2:
    case 3: return Res(mini ? "link_color_10base_mini.png" : "link_color_10base.png");
    case 4:
    case 5: return Res(mini ? "link_color_100base_mini.png" : "link_color_100base.png");
    case 6: return Res(mini ? "link_color_1000base_t_mini.png" : "link_color_1000base_t.png");
    default: return QString();
    }
}

// A half turn keeps width and height, so the rectangle from GetPortImageRect fits the turned image
// as well.
QPixmap VRDmonitor::RotatePortPixmap(const QPixmap &pixmap, int model, int port)
{
    if (!IsPortFacingDown(model, port))
        return pixmap;
    return pixmap.transformed(QTransform().rotate(180), Qt::FastTransformation);
}

// The first match wins, with the abnormal image ahead of the yellow one. With sfpRecv 0 and
// sfpSend 1 the port gets the yellow image; with sfpRecv 1 and sfpSend 1 it gets the abnormal one.
// The link speed counts only when neither applies.
QPixmap VRDmonitor::GetPortStatePixmap(int port, int speed, bool loop, int sfpRecv, int sfpSend, int model)
{
    if (loop || sfpRecv == 1 || sfpRecv == 2 || sfpSend == 2)
        return PanelPixmap(GetAbnormalImagePath(model, port));
    if (sfpSend == 1)
        return PanelPixmap(GetWarningImagePath(model, port));
    // Only the link image is turned: the warnings have their own facing.
    return RotatePortPixmap(PanelPixmap(GetLinkSpeedImagePath(speed, model, port)), model, port);
}

QLabel *VRDmonitor::PortStateLabel(int port)
{
    if (port < 1 || port > kPanelPorts)
        return nullptr;
    // A reference to the array slot, so the label found below is kept for later calls; port 1 uses
    // slot 0. A label that was not found stays null and is searched for again next time.
    QLabel *&label = m_portStateLabels[size_t(port - 1)];
    if (!label)
        label = ui.widgetPortState->findChild<QLabel *>(QStringLiteral("labelPort%1").arg(port));
    return label;
}

// All labels are hidden first, because the list may leave out ports that an earlier device or
// state had shown. Each listed port then gets its image, its place and its visibility.
int VRDmonitor::SetPortStateImageSwitch(const QList<ModelPortInfo> &ports, int model)
{
    HidePortStateLabels();
    for (const ModelPortInfo &info : ports) {
        const int n = info.GetPortNo();
        QLabel *label = PortStateLabel(n);
        if (!label)
            continue;
        label->setPixmap(GetPortStatePixmap(n, info.GetSpeed(), info.GetLoop(), info.GetSfpRxStatus(),
                                            info.GetSfpTxStatus(), model));
        const QRect rect = GetPortImageRect(model, n);
        if (rect.isNull()) {
            // No socket on this panel: nothing to lay the image on.
            label->hide();
            continue;
        }
        label->setGeometry(rect);
        label->setVisible(IsPortImageVisible(info.GetSpeed(), info.GetLoop()));
    }
    return 0;
}

// Draws an access point: its single wired port and its two radios. Unlike the switch version it
// does not hide the other port labels, so images of a switch shown before must already be hidden,
// as RedrawDevicePanel does.
int VRDmonitor::SetPortStateImageWlap(const QList<ModelPortInfo> &ports, const WlessApInfo &radios)
{
    for (const ModelPortInfo &info : ports) {
        if (info.GetPortNo() != 1)
            continue;
        QLabel *label = PortStateLabel(1);
        // Loop and SFP states are passed as off, so this port shows its link image and never a
        // warning.
        label->setPixmap(GetPortStatePixmap(1, info.GetSpeed(), false, 0, 0, ModelNoHTQ50));
        label->setGeometry(GetPortImageRect(ModelNoHTQ50, 1));
        label->setVisible(info.GetSpeed() >= 2 && info.GetSpeed() <= 6);
    }
    // In this model's table row 1 is the wired port, and rows 2 and 3 are the places of the radio
    // labels.
    const PortPointRows rows = GetPortPositionTable(ModelNoHTQ50);
    const struct
    {
        QLabel *label;
        bool enabled;
        int row;
    } radioLabels[] = {{ui.labelPort24GHz, radios.GetRadio1Enable(), 2}, {ui.labelPort5GHz, radios.GetRadio2Enable(), 3}};
    for (const auto &radio : radioLabels) {
        if (!radio.enabled) {
            radio.label->hide();
            continue;
        }
        const PortPoint *point = rows.At(radio.row);
        // The radio points are already top left corners, so kPortLabelTopOffset is not taken off
        // here.
        radio.label->setGeometry(point->x, point->y, kRadioLabelWidth, kRadioLabelHeight);
        radio.label->show();
    }
    return 0;
}

// A model that is neither a switch nor an access point draws nothing and leaves the labels as they
// are; only ModelNoOther is reported as not found.
int VRDmonitor::DispPortState(const QByteArray &mac)
{
    CModelInfo *modelInfo = GetModelInfo();
    if (!modelInfo)
        return 0;
    QList<ModelPortInfo> ports;
    modelInfo->GetModelPortInfo(mac, ports);
    const int model = int(modelInfo->GetModelNo(mac));
    if (IsModelOfKind(model, ModelTypeSwitch)) {
        SetPortStateImageSwitch(ports, model);
    } else if (IsModelOfKind(model, ModelTypeWlap)) {
        WlessApInfo radios;
        modelInfo->GetWlessApInfo(mac, radios);
        SetPortStateImageWlap(ports, radios);
    } else if (model == ModelNoOther) {
        return VRD_ERR_NOT_FOUND;
    }
    return 0;
}

// Brings the tabs back in place of the Dante panel, then sets the background image of the given
// tab only. The port images on top of it come from DispDevicePanel.
int VRDmonitor::DispDevicePanelImage(const QByteArray &mac, int tab)
{
    ui.widgetDANTEImage->hide();
    ui.tabWidgetSlaveImage->show();
    if (tab == 0)
        ui.labelPortState->setPixmap(PanelPixmap(GetPanelImagePath(mac)));
    else if (tab == 1 && m_bandwidthPanelLabel)
        m_bandwidthPanelLabel->setPixmap(PanelPixmap(GetPanelImagePath(mac)));
    return 0;
}

// Draws for the tab that is in front now, not for one the caller names.
int VRDmonitor::DispDevicePanel(const QByteArray &mac)
{
    if (mac.isEmpty())
        return VRD_ERR_NOT_FOUND;
    switch (ui.tabWidgetSlaveImage->currentIndex()) {
    case 0: DispPortState(mac); break;
    case 1: DispBandwidthUsage(mac); break;
    default: break;
    }
    return 0;
}

// Labels of both tabs are hidden before the selection is read, so nothing of the previous device
// stays on the new panel or on the cleared one. The panel image is set before the port images.
int VRDmonitor::RedrawDevicePanel(int tab)
{
    m_currentPanelTab = tab;
    HidePortStateLabels();
    HideBandwidthUsageLabels();
    const QByteArray mac = GetMACAddressSelectTree();
    if (mac.isEmpty()) {
        ClearDevicePanelImage(tab);
        return 0;
    }
    DispDevicePanelImage(mac, m_currentPanelTab);
    DispDevicePanel(mac);
    return 0;
}

void VRDmonitor::on_tabWidgetSlaveImage_currentChanged(int index)
{
    TESS_DEBUG("index = %d", index);
    // Run later, the tab then in front is drawn.
    const auto busy = m_refreshGuard.Enter(__func__, [this] {
        on_tabWidgetSlaveImage_currentChanged(ui.tabWidgetSlaveImage->currentIndex());
    });
    if (!busy)
        return;
    RedrawDevicePanel(index);
}

// Refreshes the port data of the selected device without setting the panel image again. Without
// model information the kind is unknown and nothing is drawn.
void VRDmonitor::updateConnectPortInfo()
{
    const auto busy = m_refreshGuard.Enter(__func__, [this] { updateConnectPortInfo(); });
    if (!busy)
        return;
    const QByteArray mac = GetMACAddressSelectTree();
    TESS_DEBUG("%s", qPrintable(MacBytesToText(mac)));
    CModelInfo *modelInfo = GetModelInfo();
    const int kind = modelInfo ? int(modelInfo->GetModelType(mac)) : int(ModelTypeUnknown);
    if (kind == ModelTypeSwitch || kind == ModelTypeWlap || kind == ModelTypeOtherMaker)
        DispDevicePanel(mac);
}

void VRDmonitor::updateWirelessAPInfo()
{
    m_refreshGuard.Run(__func__, [this] { RedrawDevicePanel(0); });
}
