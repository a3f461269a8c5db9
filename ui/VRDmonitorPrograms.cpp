// Outside programs (Dante Controller, the switch's web page in the browser,
// the desktop's network settings) and the About and legal-notice boxes.

#include "VRDmonitor.h"

#include "AboutDialog.h"
#include "CModelInfo.h"
#include "DebugLog.h"
#include "DesktopWindows.h"
#include "ExternalPrograms.h"
#include "Ipv4Text.h"
#include "LegalDialog.h"
#include "ModelDetailInfo.h"
#include "ModuleVersionInfo.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace {

const QString kDanteControllerTitle = QStringLiteral("Dante Controller");
const QString kDanteControllerPath = QStringLiteral("Dante/Dante Controller/DanteController.exe");

} // namespace

void VRDmonitor::ConnectProgramCommands()
{
    for (QAction *action : {ui.actionSetIPAddress, ui.actionAbout, ui.actionLegal})
        action->setEnabled(true);
    connect(ui.actionSetIPAddress, &QAction::triggered, this, &VRDmonitor::setIPAddressMenuClicked);
    connect(ui.actionAbout, &QAction::triggered, this, &VRDmonitor::aboutMenuClicked);
    connect(ui.actionLegal, &QAction::triggered, this, &VRDmonitor::aboutLegalClicked);
}

// ---- Dante Controller ----

void VRDmonitor::on_pushButtonDANTE_clicked()
{
    startDANTEController();
}

void VRDmonitor::on_pushButtonDANTEController_clicked()
{
    TESS_DEBUG("Dante Controller button");
    startDANTEController();
}

int VRDmonitor::startDANTEController()
{
    if (RaiseDesktopWindowByTitlePrefix(kDanteControllerTitle)) {
        TESS_DEBUG("%s 既に起動中", qUtf8Printable(kDanteControllerTitle));
        return 0;
    }
    TESS_DEBUG("%s 起動していない", qUtf8Printable(kDanteControllerTitle));
    // The "=" must follow the name directly: "ProgramFiles(x86)=" is another
    // folder, and a value holding "=" is no folder name.
    bool found = false;
    QString folder;
    for (const QString &entry : QProcess::systemEnvironment()) {
        if (!entry.startsWith(QLatin1String("ProgramFiles=")))
            continue;
        const QStringList parts = entry.split(QLatin1Char('='));
        if (parts.size() != 2)
            continue;
        folder = parts.at(1);
        found = true;
        break;
    }
    if (!found) {
        // Nothing to start, as good as not installed; saying nothing would
        // leave the user pressing a button that seems dead.
        processErrorDANTE(QProcess::FailedToStart);
        return 0;
    }
    // Detached, so that it lives on after this window closes; the path is
    // the program itself, never a command line.
    m_processDANTE->setProgram(folder + QLatin1Char('/') + kDanteControllerPath);
    m_processDANTE->setArguments({});
    m_processDANTE->setStandardInputFile(QProcess::nullDevice());
    if (!m_processDANTE->startDetached())
        processErrorDANTE(QProcess::FailedToStart);
    return 0;
}

void VRDmonitor::processErrorDANTE(QProcess::ProcessError error)
{
    if (error == QProcess::FailedToStart) {
        QMessageBox::warning(this, tr("警告"),
                             tr("Dante Controllerが見つかりません。Dante Controllerをインストールしてください。"),
                             QMessageBox::Ok);
        m_processDANTE->close();
        return;
    }
    TESS_DEBUG("%s DANTEController起動時にその他のエラーが発生", qUtf8Printable(kDanteControllerTitle));
}

// ---- The switch's web page ----

void VRDmonitor::on_pushButtonWebSetting_clicked()
{
    TESS_DEBUG("Web GUI button");
    if (ConfirmStopSnapshotSave(false) != 0)
        return;
    ModelDetailInfo detail;
    if (CModelInfo *modelInfo = GetModelInfo())
        modelInfo->GetModelDetailInfo(GetSelectMACAddress(), detail);
    // The address comes from the switch: only the four numbers are taken
    // over into the URL, so nothing else in the text can reach the browser.
    std::string host;
    if (!NormalizeIpv4Address(detail.GetIpAddress().toStdString(), &host)) {
        QMessageBox::warning(this, tr("警告"), tr("IPアドレスが不正なためWeb設定画面を開けません。"), QMessageBox::Ok);
        return;
    }
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QString::fromStdString(host));
    TESS_DEBUG("%s", qUtf8Printable(url.toString()));
    if (!QDesktopServices::openUrl(url))
        TESS_DEBUG("%s ブラウザの起動に失敗", qUtf8Printable(url.toString()));
}

// ---- The desktop's network settings ----

void VRDmonitor::setIPAddressMenuClicked()
{
    const ProgramCommand command = FindNetworkSettingsProgram();
    if (!command.program.isEmpty() && StartDetachedProgram(command))
        return;
    TESS_DEBUG("no network settings program could be started (%s)", qUtf8Printable(command.program));
    QMessageBox::warning(this, tr("警告"),
                         tr("ネットワーク設定のプログラムが見つかりません。%1 のいずれかをインストールしてください。")
                             .arg(NetworkSettingsProgramNames().join(QStringLiteral(", "))),
                         QMessageBox::Ok);
}

// ---- About and legal notice ----

int VRDmonitor::GetVersionInfo(ModuleVersionInfo &info)
{
    const QString version = QStringLiteral(TESS_VERSION);
    info.fileVersion = version + QStringLiteral(".0");
    info.legalCopyright = QStringLiteral("Copyright (C) Kalvex Corporation. All rights reserved.");
    info.companyName = QString::fromLatin1(CModelInfo::kMakerName);
    info.fileDescription = QStringLiteral("Kalvex Tessaline");
    info.productName = QStringLiteral("Tessaline");
    info.productVersion = QStringLiteral("V") + version;
    return 0;
}

void VRDmonitor::aboutMenuClicked()
{
    ModuleVersionInfo info;
    GetVersionInfo(info);
    AboutDialog box(info, this);
    box.exec();
}

void VRDmonitor::aboutLegalClicked()
{
    auto *dialog = new LegalDialog(this);
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog->exec();
    delete dialog;
}
