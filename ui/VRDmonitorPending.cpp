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

// ---- Snapshot file ----

// filled by the snapshot file commands code
int VRDmonitor::RemoveSnapshotFile()
{
    const QString path = CSnapshot::GetSnapshotFilePath();
    if (!QFile::exists(path))
        return kNotFound;
    if (!QFile::remove(path)) {
        QMessageBox::warning(this, tr("警告"), tr("スナップショットファイルを削除できませんでした。"), QMessageBox::Ok);
        return -1;
    }
    return 0;
}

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
