#pragma once

// The window with a switch, a device table of two end devices, and the
// snapshot commands on, for the tests of what a failed write of the snapshot
// file does: the comment cells, the Snapshot button, and what the boxes said.

#include "FolderPath.h"
#include "ModalCloser.h"
#include "SelectionTestSupport.h"
#include "SnapshotSaveDialog.h"

#include <QPushButton>
#include <QTableWidget>

namespace snapshotsave {

const QByteArray VRD = MakerMac(1), K420 = MakerMac(2), E1 = OtherMac(2), E2 = OtherMac(3);
enum { Label = 4, Comment = 6 };

const QString kNotSaved = QStringLiteral("スナップショットファイルを保存できませんでした。");
const QString kReason = QStringLiteral("\n\n理由: ");

inline QByteArray Bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline QString Working() { return CSnapshot::GetSnapshotFilePath(); }

struct Fixture
{
    SelectionFixture f;

    void Create()
    {
        f.Create({{VRD, "VRD1-16"}, {K420, "KMT420-8G"}});
        // An adapter in the window's box turns the snapshot commands on.
        NetworkIFInfo adapter;
        adapter.name = QStringLiteral("eth-test");
        adapter.macAddress = OtherMac(1);
        adapter.deviceName = QByteArray("eth-test");
        f.window->SetNetworkIFComboBox({adapter});
        f.UseAdapter(OtherMac(1));
        f.SeeVrd1(VRD);
        f.model->ChangeModelName(E1, "Light desk");
        Show();
    }

    // The switch's table with both devices. A save recomputes the comparison
    // from the manager's live lists, which are empty here, so each save is
    // followed by this.
    void Show()
    {
        f.Refresh({Entry(VRD, 1, OtherMac(1)), Entry(VRD, 2, K420), Entry(K420, 1, VRD), Entry(K420, 4, E1),
                   Entry(K420, 5, E2)});
        f.window->SelectTree(QByteArray(), true);
        f.Click(K420);
        QCOMPARE(f.window->GetMACAddressSelectTree(), K420);
        f.window->DispConnectDeviceInfo(K420);
        QVERIFY(f.DeviceTableRow(E1) >= 0 && f.DeviceTableRow(E2) >= 0);
    }

    void Edit(const QByteArray &mac, int column, const QString &text)
    {
        QTableWidgetItem *cell = f.DeviceTable()->item(f.DeviceTableRow(mac), column);
        QVERIFY2(cell, qPrintable(MacBytesToText(mac)));
        cell->setText(text);
        Settle();
    }

    // The Snapshot button, its dialog answered with OK.
    void Snap(ModalCloser &closer)
    {
        closer.onDialog = [](QDialog *dialog) { dialog->accept(); };
        const int dialogs = closer.dialogs.size();
        f.window->Widget<QPushButton>("pushButtonSnap")->click();
        QCOMPARE(closer.dialogs.size(), dialogs + 1);
        QCOMPARE(closer.dialogs.last(), QStringLiteral("SnapshotSaveDialog"));
        Settle();
        Show();
    }

    // Runs what the edit or the save queued, a warning box among it.
    static void Settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    QString CommentOf(const QByteArray &mac)
    {
        ModelCommentInfo info;
        f.snapshot->GetModelCommentInfo(mac, info);
        return info.GetComment();
    }
};

} // namespace snapshotsave
