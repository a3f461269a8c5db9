// The snapshot and label-setting file commands: take a snapshot, start a new
// one, open and save snapshot files, import and export the label-setting
// file, and the two steps they share (the snapshot-save guard and the
// whole-file copy).

#include "VRDmonitor.h"

#include "CModelInfo.h"
#include "CNetworkManager.h"
#include "CSnapshot.h"
#include "DebugLog.h"
#include "EVrdRet.h"
#include "FileCopy.h"
#include "FileDialogs.h"
#include "FolderPath.h"
#include "PlainMessageBox.h"
#include "SnapshotSaveDialog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QThread>

void VRDmonitor::ConnectFileCommands()
{
    for (QAction *action : {ui.actionNew, ui.actionOpen, ui.actionSaveAs, ui.actionImport, ui.actionExport})
        action->setEnabled(true);
    connect(ui.actionNew, &QAction::triggered, this, &VRDmonitor::NewClicked);
    connect(ui.actionOpen, &QAction::triggered, this, &VRDmonitor::OpenClicked);
    connect(ui.actionSaveAs, &QAction::triggered, this, &VRDmonitor::SaveAsClicked);
    connect(ui.actionImport, &QAction::triggered, this, &VRDmonitor::ImportClicked);
    connect(ui.actionExport, &QAction::triggered, this, &VRDmonitor::ExportClicked);
}

void VRDmonitor::WarnFileCommand(const QString &text, const QString &detail)
{
    // The detail can name a file or quote what was wrong in it.
    ExecPlainMessageBox(this, QMessageBox::Warning, tr("警告"), text, QMessageBox::Ok, QMessageBox::NoButton, detail);
}

QString VRDmonitor::LastFileFolder()
{
    if (m_lastFolder.isEmpty())
        m_lastFolder = GetFolderPath(FolderDocuments);
    return m_lastFolder;
}

// ---- Shared steps ----

int VRDmonitor::ConfirmStopSnapshotSave(bool waitForEnd)
{
    CSnapshot *snapshot = GetSnapshot();
    if (!snapshot || snapshot->GetSnapshotSaveThreadRunning() == 0)
        return 0;
    if (DispMessageQuestion(tr("スナップショット機能が動作中です。中断して実行してもよろしいですか？"))
        != QMessageBox::Yes)
        return 1;
    snapshot = GetSnapshot();
    if (!snapshot)
        return 0;
    snapshot->EndSnapshotSaveThread();
    if (!waitForEnd)
        return 0;
    // The save's last step writes the file from the GUI thread once the
    // network pass has reported: wait for the pass, then run that report
    // here, so that it cannot write after the command has replaced or
    // removed the file.
    QElapsedTimer clock;
    clock.start();
    while (snapshot->GetSnapshotSaveThreadRunning() != 0) {
        if (clock.elapsed() > kSaveEndWaitMs) {
            TESS_DEBUG("snapshot save still running after %d ms; the command is not run", kSaveEndWaitMs);
            return -1;
        }
        QThread::msleep(10);
    }
    QCoreApplication::sendPostedEvents(snapshot, QEvent::MetaCall);
    return 0;
}

bool VRDmonitor::CheckVrd1SeriesForSnapshot()
{
    CNetworkManager *manager = GetNetworkManager();
    if (manager && manager->GetVrd1SeriesStatus() == 0)
        return true;
    ProcUnknownVRDSeries(tr("VRD1シリーズがネットワーク上にないため、スナップショットを作成できません。"));
    return false;
}

int VRDmonitor::RemoveSnapshotFile()
{
    const QString path = CSnapshot::GetSnapshotFilePath();
    if (!QFile::exists(path))
        return VRD_ERR_NOT_FOUND;
    if (!QFile::remove(path)) {
        WarnFileCommand(tr("スナップショットファイルを削除できませんでした。"));
        return -1;
    }
    return 0;
}

bool VRDmonitor::CopySnapshotFile(const QString &source, const QString &target, QString *why)
{
    // Checked whole before anything is replaced: the reader empties the
    // snapshot before it reads, so a file that is not one would lose the
    // user's snapshot on disk and on screen.
    QString problem;
    const bool copied = ReplaceWorkingFile(source, target, CSnapshot::kMaxFileBytes, &CSnapshot::CheckSnapshotFile,
                                           tr("スナップショットファイルではありません。"), problem);
    if (why)
        *why = problem;
    return copied;
}

// ---- Snapshot commands ----

void VRDmonitor::on_pushButtonSnap_clicked()
{
    if (!CheckVrd1SeriesForSnapshot())
        return;
    if (ConfirmStopSnapshotSave(true) != 0)
        return;
    auto *dialog = new SnapshotSaveDialog(this);
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    if (dialog->exec() == QDialog::Accepted) {
        if (CSnapshot *snapshot = GetSnapshot())
            snapshot->NotifyNetworkSnapshotSave(false);
    }
    delete dialog;
}

void VRDmonitor::NewClicked()
{
    const int guard = ConfirmStopSnapshotSave(true);
    if (guard == -1)
        WarnFileCommand(tr("スナップショットファイルを削除できませんでした。"));
    if (guard != 0)
        return;
    if (!QFile::exists(CSnapshot::GetSnapshotFilePath()))
        return;
    if (DispMessageQuestion(tr("現在のスナップショットを初期化しますか？")) != QMessageBox::Yes)
        return;
    if (RemoveSnapshotFile() == 0) {
        if (CSnapshot *snapshot = GetSnapshot())
            snapshot->NotifyNewClicked();
    }
}

void VRDmonitor::OpenClicked()
{
    const int guard = ConfirmStopSnapshotSave(true);
    if (guard == -1)
        WarnFileCommand(tr("スナップショットファイルが開けませんでした。"));
    if (guard != 0)
        return;
    const QString chosen = FileDialogs::GetOpenFileName(this, tr("開く"), LastFileFolder(),
                                                        tr("スナップショットファイル(*.tss)"));
    if (chosen.isEmpty())
        return;
    QString why;
    if (!CopySnapshotFile(chosen, CSnapshot::GetSnapshotFilePath(), &why)) {
        WarnFileCommand(tr("スナップショットファイルが開けませんでした。"), why);
        return;
    }
    if (CSnapshot *snapshot = GetSnapshot())
        snapshot->NotifyOpenClicked();
    m_lastFolder = QFileInfo(chosen).absolutePath();
}

void VRDmonitor::SaveAsClicked()
{
    if (!CheckVrd1SeriesForSnapshot())
        return;
    const QString working = CSnapshot::GetSnapshotFilePath();
    if (!QFile::exists(working)) {
        WarnFileCommand(tr("スナップショットがありません。スナップショットボタンをクリックしてスナップショットを作成してください。"));
        return;
    }
    const QString chosen = FileDialogs::GetSaveFileName(this, tr("名前を付けて保存"), LastFileFolder(),
                                                        tr("スナップショットファイル(*.tss)"));
    if (chosen.isEmpty())
        return;
    if (!CopyWholeFile(working, chosen, CSnapshot::kMaxFileBytes)) {
        WarnFileCommand(tr("スナップショットファイルを保存できませんでした。"));
        return;
    }
    m_lastFolder = QFileInfo(chosen).absolutePath();
}

// ---- Label-setting file commands ----

void VRDmonitor::ExportClicked()
{
    const QString chosen = FileDialogs::GetSaveFileName(this, tr("ラベル設定ファイルのエクスポート"), LastFileFolder(),
                                                        tr("ラベル設定ファイル(*.tsl)"));
    if (chosen.isEmpty())
        return;
    if (!CopyWholeFile(CModelInfo::GetLabelSettingFilePath(), chosen, CModelInfo::kMaxLabelFileBytes)) {
        WarnFileCommand(tr("ラベル設定ファイルの保存に失敗しました。"));
        return;
    }
    m_lastFolder = QFileInfo(chosen).absolutePath();
}

void VRDmonitor::ImportClicked()
{
    const QString chosen = FileDialogs::GetOpenFileName(this, tr("ラベル設定ファイルのインポート"), LastFileFolder(),
                                                        tr("ラベル設定ファイル(*.tsl)"));
    if (chosen.isEmpty())
        return;
    // A file the reader would not take whole would only wipe the user's labels.
    QString why;
    if (!ReplaceWorkingFile(chosen, CModelInfo::GetLabelSettingFilePath(), CModelInfo::kMaxLabelFileBytes,
                            &CModelInfo::CheckLabelSettingFile, tr("ラベル設定ファイルではありません。"), why)) {
        WarnFileCommand(tr("ラベル設定ファイルを開けませんでした。"), why);
        return;
    }
    CModelInfo *modelInfo = GetModelInfo();
    if (modelInfo) {
        modelInfo->ImportLabelSettingFile();
        const QByteArray selected = GetSelectMACAddress();
        const EModelType type = modelInfo->GetModelType(selected);
        if (!selected.isEmpty() && type >= ModelTypeSwitch && type <= ModelTypeOtherMaker)
            DispConnectDeviceInfo(selected);
    }
    m_lastFolder = QFileInfo(chosen).absolutePath();
}
