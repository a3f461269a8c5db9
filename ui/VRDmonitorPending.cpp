// Window members that the start-up sequence and the notification signals
// reach but whose views are built elsewhere. Each body here is the least that
// keeps the window working; the view's own file takes it over.

#include "VRDmonitor.h"

#include "CSnapshot.h"

#include <QFile>
#include <QMessageBox>
#include <QSaveFile>

namespace {
constexpr int kNotFound = 0x10000001;
}

// ---- Views ----

// filled by the front panel code
void VRDmonitor::updateConnectPortInfo() {}
// filled by the Dante panel code
void VRDmonitor::updateDANTEInfo() {}
// filled by the front panel code
void VRDmonitor::updateWirelessAPInfo() {}
// filled by the notification code
void VRDmonitor::requestNotifyMessageDisp() {}
// filled by the notification code
void VRDmonitor::requestHistoryMessageDisp() {}

// ---- What the selection asks of the panels and the message views ----

// filled by the bandwidth usage code
int VRDmonitor::ClearTabBandwidthUsage() { return 0; }
// filled by the front panel code; until then the empty switch panel takes
// the Dante panel's place
int VRDmonitor::RedrawDevicePanel(int)
{
    ui.widgetDANTEImage->hide();
    ui.tabWidgetSlaveImage->show();
    return 0;
}
// filled by the front panel code
int VRDmonitor::DispDevicePanelImage(const QByteArray &, int tab) { return RedrawDevicePanel(tab); }
// filled by the Dante panel code; until then the empty panel takes the
// switch panel's place
int VRDmonitor::DispDeviceDANTEPanel()
{
    ui.tabWidgetSlaveImage->hide();
    ui.widgetDANTEImage->show();
    return 0;
}
// filled by the Dante panel code
int VRDmonitor::DispDANTEInfo(const QByteArray &, const DanteInfo &) { return 0; }
// filled by the notification code
int VRDmonitor::DispNotifyMessage() { return 0; }
// filled by the notification code
int VRDmonitor::UpdateHistoryMessage() { return 0; }
// filled by the notification code
int VRDmonitor::ControlShowMessageArea(bool, bool) { return 0; }
