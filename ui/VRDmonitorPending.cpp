// Window members that the start-up sequence and the notification signals
// reach but whose views are built elsewhere. Each body here is the least that
// keeps the window working; the view's own file takes it over.

#include "VRDmonitor.h"


#include <QFile>
#include <QSaveFile>

// ---- Views ----

// filled by the device detail code
void VRDmonitor::updateDetailDevInfo() {}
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
// filled by the device table code
void VRDmonitor::requestListUpdate() {}

// ---- Snapshot file ----

// filled by the snapshot file commands code
bool VRDmonitor::CopySnapshotFile(const QString &source, const QString &target)
{
    // The working file is replaced only by a complete copy.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = in.readAll();
    if (in.error() != QFileDevice::NoError || out.write(data) != data.size())
        return false;
    return out.commit();
}
