// Window members that the start-up sequence and the notification signals
// reach but whose views are built elsewhere. Each body here is the least that
// keeps the window working; the view's own file takes it over.

#include "VRDmonitor.h"

// ---- Views ----

// filled by the Dante panel code
void VRDmonitor::updateDANTEInfo() {}

// ---- What the selection asks of the panels and the message views ----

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
