#include "VRDmonitor.h"

#include "CModelInfo.h"
#include "CNetworkController.h"
#include "CNetworkManager.h"
#include "CNotifyAddrChangeThread.h"
#include "CSnapshot.h"
#include "CoreServiceWiring.h"
#include "DebugLog.h"
#include "FolderPath.h"
#include "NetworkIFMatch.h"
#include "PlainMessageBox.h"
#include "RegularFile.h"
#include "SingleInstance.h"
#include "SnapshotSaveWarning.h"
#include "WindowModelStore.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <cstring>

// How long a wake-up connection may take to deliver its block. A peer that
// connects and sends nothing is dropped after this, without blocking the window.
static const int kWakeUpReadTimeoutMs = 2000;

// How long the address-change watcher may take to end; it ends at once.
static const int kAddrWatchStopMs = 2000;

VRDmonitor::VRDmonitor(QWidget *parent) : VRDmonitor(std::make_unique<CNetworkController>(), parent) {}

VRDmonitor::VRDmonitor(std::unique_ptr<CNetworkController> facade, QWidget *parent)
    : QMainWindow(parent), m_networkController(std::move(facade))
{
    Construct();
}

void VRDmonitor::Construct()
{
    // The wake-up server of the single-instance check, in the user's own
    // runtime folder.
    m_localServer = new QLocalServer();
    m_localServer->setSocketOptions(QLocalServer::UserAccessOption);
    const QString wakeUp = SingleInstanceSocketPath(WakeUpServerName());
    QLocalServer::removeServer(wakeUp);
    m_localServer->listen(wakeUp);
    connect(m_localServer, &QLocalServer::newConnection, this, &VRDmonitor::slotConnectionEstablished);

    ui.setupUi(this);
    QCoreApplication::setOrganizationName(QStringLiteral("Kalvex"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessavo"));
    IMainWindow::SetMainWindow(this);
    InstallWindowModelStore();

    // Their constructors make the worker threads without starting them.
    m_modelInfo = new CModelInfo();
    m_networkManager = new CNetworkManager();
    m_snapshot = new CSnapshot();
    WireCoreServices(*m_networkManager.load(), *m_snapshot.load());
    CModelInfo::SetFwStatusEmitter(&VRDmonitor::EmitFwUpdateStatus);

    // The menu commands start off; each is turned on where it is connected
    // to its work (ConnectFileCommands, ConnectProgramCommands below), so
    // that none can be chosen before its slot is there.
    connect(ui.actionExit, &QAction::triggered, this, &QWidget::close);
    for (QAction *pending : {ui.actionNew, ui.actionOpen, ui.actionSaveAs, ui.actionSetIPAddress, ui.actionImport,
                             ui.actionExport, ui.actionAbout, ui.actionLegal})
        pending->setEnabled(false);
    connect(ui.actionBasicSetting, &QAction::triggered, this, &VRDmonitor::basicSettingClicked);
    m_processNetworkSetting = new QProcess(this);
    m_processDANTE = new QProcess();

    ui.frameMessage->hide();
    InitMessageTable();
    ui.frameDeviceDetail->setStyleSheet(
        QStringLiteral(".QFrame{background-color:rgb(40, 40, 40); border-radius:4px; color:white;}"));
    ui.pushButtonBaseSetting->hide();
    ui.pushButtonWebSetting->hide();
    ui.pushButtonDANTEController->hide();
    m_processWebSetting = new QProcess();
    InitTabWidgetSlaveImage();
    InitWidgetDANTEImage();

    const QString panel = QStringLiteral(".QFrame{background-color:rgb(40, 40, 40); border-radius:4px;}");
    ui.frameTree->setStyleSheet(panel);
    ui.frameConnectDevice->setStyleSheet(panel);
    ui.frameConnectDevice_2->setStyleSheet(QStringLiteral(".QFrame{background-color:rgb(76, 76, 76); border-radius:0px}"));
    ui.treeWidget->clear();
    ui.treeWidget->setColumnWidth(0, 150);
    ui.treeWidget->resizeColumnToContents(1);
    InitConnectDeviceTable();
    ui.tableWidget->installEventFilter(this);

    ConnectFileCommands();
    ConnectProgramCommands();

    connect(this, &VRDmonitor::NotifyDetailDevInfoUpdate, this, &VRDmonitor::updateDetailDevInfo);
    connect(this, &VRDmonitor::NotifyNetworkStateUpdate, this, &VRDmonitor::updateNetworkState);
    connect(this, &VRDmonitor::NotifyConnectPortInfoUpdate, this, &VRDmonitor::updateConnectPortInfo);
    connect(this, &VRDmonitor::NotifyDANTEInfoUpdate, this, &VRDmonitor::updateDANTEInfo);
    connect(this, &VRDmonitor::NotifyWirelessAPInfoUpdate, this, &VRDmonitor::updateWirelessAPInfo);
    connect(this, &VRDmonitor::NotifySnapshotFileSaveComplete, this, &VRDmonitor::completeSnapshotFileSave);
    connect(this, &VRDmonitor::NotifyNotifyMessageDispRequest, this, &VRDmonitor::requestNotifyMessageDisp);
    connect(this, &VRDmonitor::NotifyHistoryMessageDispRequest, this, &VRDmonitor::requestHistoryMessageDisp);
    connect(this, &VRDmonitor::NotifyListUpdateRequest, this, &VRDmonitor::requestListUpdate);
    connect(this, &VRDmonitor::NotifyIpAddrTebleUpdate, this, &VRDmonitor::updateIpAddrDisp);

    // The per-user data folder, and a snapshot file given on the command line.
    const QString dataFolder = GetFolderPath(FolderUserData);
    if (!QDir(dataFolder).exists()) {
        TESS_DEBUG("アプリケーションデータフォルダなし");
        if (!QDir().mkpath(dataFolder))
            QMessageBox::critical(this, tr("エラー"), tr("データフォルダを作成できませんでした。"), QMessageBox::Ok);
    }
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 2) {
        TESS_DEBUG("スナップショットファイルから起動した");
        if (QDir(dataFolder).exists()) {
            QString why;
            if (!CopySnapshotFile(arguments.at(1), CSnapshot::GetSnapshotFilePath(), &why)) {
                QMessageBox box(QMessageBox::Critical, tr("エラー"),
                                tr("指定されたスナップショットファイルからの起動に失敗しました。"), QMessageBox::Ok, this);
                box.setInformativeText(why);
                MakeMessageBoxPlain(box);
                box.exec();
            }
        } else {
            TESS_DEBUG("%s データフォルダがないのでスナップショットファイルをコピー出来ない", qUtf8Printable(dataFolder));
        }
    }

    readSettings();
    StartMonitoring();
    updateIpAddrDisp();
    m_addrChangeThread = std::make_unique<CNotifyAddrChangeThread>();
    m_addrChangeThread->start(QThread::InheritPriority);
}

int VRDmonitor::StartMonitoring()
{
    const QList<NetworkIFInfo> list = UpdateNetworkIFList(QNetworkInterface::allInterfaces());
    if (list.isEmpty())
        QMessageBox::warning(this, tr("警告"), tr("PCにネットワークインターフェースがありません。"), QMessageBox::Ok);

    init();
    m_networkController->Start();
    m_modelInfo.load()->StartAllThread();
    m_networkManager.load()->StartAllThread();

    SetNetworkIFComboBox(list);
    const int found = FindSavedNetworkIF(list, m_savedNetworkIFName, m_savedNetworkIF);
    if (found >= 0) {
        {
            const QSignalBlocker blocker(ui.comboBoxNetworkIF);
            ui.comboBoxNetworkIF->setCurrentIndex(found);
        }
        ProcChangeNewtworkIF(found, m_savedNetworkIF);
    } else if (!list.isEmpty()) {
        ui.comboBoxNetworkIF->setCurrentIndex(0);
        ProcChangeNewtworkIF(0, list.first().macAddress);
    }

    connect(&m_configManager, &QNetworkConfigurationManager::configurationAdded, this,
            &VRDmonitor::configurationAdded);
    connect(&m_configManager, &QNetworkConfigurationManager::configurationRemoved, this,
            &VRDmonitor::configurationRemoved);
    connect(&m_configManager, &QNetworkConfigurationManager::configurationChanged, this,
            &VRDmonitor::configurationChanged);
    return 0;
}

int VRDmonitor::init()
{
    m_networkController->ClearSwitchData();
    if (m_modelInfo.load()->InitModelInfo() == CModelInfo::kOuiFileOpenError)
        QMessageBox::critical(this, tr("エラー"),
                              tr("OUIファイルがありません。必要な情報をバックアップし、インストールし直してください。"),
                              QMessageBox::Ok);
    const int read = m_snapshot.load()->InitSnapshot();
    if (read == CSnapshot::kFileOpenFailed || read == CSnapshot::kFileHeaderInvalid) {
        const QString path = CSnapshot::GetSnapshotFilePath();
        const RegularFileError kind = CheckRegularFile(path, CSnapshot::kMaxFileBytes);
        SetUnreadableFileAside(path,
                               kind != RegularFileError::None ? ReadProblemText(kind, CSnapshot::kMaxFileBytes)
                                                              : tr("スナップショットファイルではありません。"),
                               tr("スナップショットファイルを読み込めないため、スナップショットなしで起動します。"));
    }
    return 0;
}

void VRDmonitor::slotConnectionEstablished()
{
    QLocalSocket *connection = m_localServer->nextPendingConnection();
    if (!connection)
        return;
    // Read the block as it arrives instead of waiting in the GUI thread: any
    // block of 8 bytes or more activates the window; less, or nothing within
    // the time-out, and the connection is dropped.
    auto readBlock = [this, connection]() {
        if (connection->bytesAvailable() < 8)
            return;
        QDataStream in(connection);
        in.setVersion(QDataStream::Qt_5_5);
        qint64 count = 0;
        QByteArray text;
        in >> count >> text;
        QObject::disconnect(connection, nullptr, this, nullptr);
        connection->close();
        connection->deleteLater();
        activateWindow();
    };
    connect(connection, &QLocalSocket::readyRead, this, readBlock);
    connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
    QTimer::singleShot(kWakeUpReadTimeoutMs, connection, [connection]() {
        connection->abort();
        connection->deleteLater();
    });
    readBlock();
}

void VRDmonitor::completeSnapshotFileSave()
{
    TESS_DEBUG_STREAM();
    WarnSnapshotNotSaved(this, GetSnapshot());
}

int VRDmonitor::ApplyWindowGeometry()
{
    const int dw = frameGeometry().width() - width();
    const int dh = frameGeometry().height() - height();
    setMinimumSize(1200 - dw, 700 - dh);
    if (!m_geometry.isEmpty()) {
        restoreGeometry(m_geometry);
        restoreState(m_windowState, 0);
        return 0;
    }
    setGeometry(dw / 2, dh - dw / 2, 1200 - dw, 700 - dh);
    return 0;
}

int VRDmonitor::DispMessageQuestion(const QString &text)
{
    return ExecPlainMessageBox(this, QMessageBox::Information, tr("Kalvex Tessaline"), text,
                               QMessageBox::Yes | QMessageBox::No);
}

// ---- Shutdown ----

void VRDmonitor::RequestStopAllThreads()
{
    if (!m_exitClock.isValid())
        m_exitClock.start();
    // Cancel first: a worker waiting for a switch's reply ends that wait at
    // once and sees its stop request, instead of running out its time-out.
    m_networkController->SetCancel(true);
    if (CModelInfo *info = GetModelInfo())
        info->EndAllThread();
    if (CSnapshot *snapshot = GetSnapshot())
        snapshot->EndSnapshotSaveThread();
    if (CNetworkManager *manager = GetNetworkManager())
        manager->EndAllThread();
    m_networkController->Stop();
}

int VRDmonitor::PollThreadsEnded(int mask)
{
    // A group that reported its end once counts as ended.
    if (m_networkController->AreThreadsStopped())
        mask |= 0x10;
    if (CModelInfo *info = GetModelInfo(); info && info->IsFinishAllThread())
        mask |= 0x1;
    if (CSnapshot *snapshot = GetSnapshot(); snapshot && snapshot->IsFinishAllThread())
        mask |= 0x1000;
    if (CNetworkManager *manager = GetNetworkManager(); manager && manager->IsFinishAllThread())
        mask |= 0x100;
    return mask;
}

void VRDmonitor::closeEvent(QCloseEvent *event)
{
    if (m_closeDone) {
        QMainWindow::closeEvent(event);
        return;
    }
    CSnapshot *snapshot = GetSnapshot();
    if (snapshot && snapshot->GetSnapshotSaveThreadRunning()) {
        if (DispMessageQuestion(tr("スナップショット機能が動作中です。アプリを終了してもよろしいですか？"))
            != QMessageBox::Yes) {
            event->ignore();
            return;
        }
    }

    RequestStopAllThreads();
    QElapsedTimer clock;
    clock.start();
    int mask = 0;
    for (;;) {
        mask = PollThreadsEnded(mask);
        TESS_DEBUG("0x%04X", mask);
        if (mask == kAllThreadsEnded)
            break;
        QThread::msleep(kClosePollMs);
        if (clock.elapsed() > kCloseWaitMs) {
            TESS_DEBUG("3秒超えたので強制終了");
            m_closeDone = true;
            emit quit();
            QMainWindow::closeEvent(event);
            return;
        }
    }
    m_closeDone = true;
    QMainWindow::closeEvent(event);
}

VRDmonitor::~VRDmonitor()
{
    writeSettings();

    // It only asks the window to refresh; its wait ends at once.
    if (m_addrChangeThread) {
        m_addrChangeThread->RequestStop();
        if (m_addrChangeThread->wait(kAddrWatchStopMs))
            m_addrChangeThread.reset();
        else
            LeaveToExit(m_addrChangeThread.release());
    }

    delete m_localServer;
    m_localServer = nullptr;
    delete m_processDANTE;
    m_processDANTE = nullptr;

    // A window that was never closed stops its workers here. The threads that
    // did not end while closing get the rest of the exit's time: the device
    // access threads call the store and the window, the workers call the
    // facade, so none of those may go while one of them still runs.
    if (!m_closeDone)
        RequestStopAllThreads();
    int mask = PollThreadsEnded(0);
    while (mask != kAllThreadsEnded && m_exitClock.elapsed() < kExitWaitMs) {
        QThread::msleep(10);
        mask = PollThreadsEnded(mask);
    }

    // From here on no thread finds the window, and one that found it just
    // before has finished its call when this returns.
    IMainWindow::ClearMainWindow(this);
    if (mask != kAllThreadsEnded) {
        // Deleting what a running thread uses would crash the exit, and
        // waiting for it would hang it; leaving it to the process end does
        // neither.
        TESS_DEBUG("threads still run (0x%04X); the monitoring objects are left to the exit", mask);
        LeaveToExit(m_modelInfo.exchange(nullptr));
        LeaveToExit(m_networkManager.exchange(nullptr));
        LeaveToExit(m_snapshot.exchange(nullptr));
        LeaveToExit(m_networkController.release());
    }
    delete m_modelInfo.exchange(nullptr);
    delete m_networkManager.exchange(nullptr);
    delete m_snapshot.exchange(nullptr);
    delete m_processWebSetting;
    m_processWebSetting = nullptr;
    // The facade member, when still here, ends last and joins its ended threads.
}

void VRDmonitor::LeaveToExit(void *object)
{
    // Kept reachable until the process ends, so a leak check does not count
    // what was left on purpose. A few objects per exit at most.
    static std::atomic<void *> s_leftToExit[16];
    static std::atomic<int> s_count{0};
    const int slot = s_count.fetch_add(1);
    if (object && slot < 16)
        s_leftToExit[slot].store(object);
}

// ---- Settings ----

// A basic setting outside its range, or stored as something that is no
// number (which reads as 0), falls back to the default.
static int ReadRangedInt(QSettings &settings, const QString &key, const BasicSettingLimit &limit)
{
    const int value = settings.value(key, limit.defaultValue).toInt();
    return limit.Holds(value) ? value : limit.defaultValue;
}

int VRDmonitor::readSettings()
{
    SetUnreadableSettingsAside(true);
    QSettings settings;
    m_geometry = settings.value(QStringLiteral("geometry")).toByteArray();
    m_windowState = settings.value(QStringLiteral("windowState")).toByteArray();
    m_savedNetworkIF = settings.value(QStringLiteral("NetworkIF")).toByteArray();
    m_savedNetworkIFName = settings.value(QStringLiteral("NetworkIFName")).toString();
    ui.splitter->setSizes({settings.value(QStringLiteral("splitter1"), 280).toInt(),
                           settings.value(QStringLiteral("splitter2"), 905).toInt()});
    ui.splitter_2->setSizes({settings.value(QStringLiteral("splitter3"), 180).toInt(),
                             settings.value(QStringLiteral("splitter4"), 365).toInt()});

    settings.beginGroup(QStringLiteral("BasicConfigInfo"));
    const int slave = ReadRangedInt(settings, QStringLiteral("MoniTimeIntSlave"), kMoniTimeIntSlaveLimit);
    const int loss =
        ReadRangedInt(settings, QStringLiteral("MoniNumTimeLossDetectSlave"), kMoniNumTimeLossDetectSlaveLimit);
    const int term = ReadRangedInt(settings, QStringLiteral("MoniTimeIntTermInfo"), kMoniTimeIntTermInfoLimit);
    const bool comp = settings.value(QStringLiteral("CompTargetDevice"), kCompTargetDeviceDefault).toBool();
    settings.endGroup();

    std::lock_guard<std::mutex> lock(m_shareMutex);
    m_moniTimeIntSlave = slave;
    m_moniNumTimeLossDetectSlave = loss;
    m_moniTimeIntTermInfo = term;
    m_compTargetDevice = comp;
    return 0;
}

int VRDmonitor::writeSettings()
{
    // The store reads its file again before it writes.
    SetUnreadableSettingsAside(false);
    QSettings settings;
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.setValue(QStringLiteral("windowState"), saveState(0));
    const int current = ui.comboBoxNetworkIF->currentIndex();
    settings.setValue(QStringLiteral("NetworkIF"),
                      current >= 0 ? ui.comboBoxNetworkIF->itemData(current, Qt::UserRole).toByteArray()
                                   : QByteArray());
    // Beside the MAC, which a VLAN, a bridge or a bond shares with its parent.
    settings.setValue(QStringLiteral("NetworkIFName"),
                      current >= 0 ? ui.comboBoxNetworkIF->itemData(current, Qt::UserRole + 1).toString() : QString());
    const QList<int> sizes1 = ui.splitter->sizes();
    const QList<int> sizes2 = ui.splitter_2->sizes();
    settings.setValue(QStringLiteral("splitter1"), sizes1.value(0));
    settings.setValue(QStringLiteral("splitter2"), sizes1.value(1));
    settings.setValue(QStringLiteral("splitter3"), sizes2.value(0));
    settings.setValue(QStringLiteral("splitter4"), sizes2.value(1));
    settings.beginGroup(QStringLiteral("BasicConfigInfo"));
    settings.setValue(QStringLiteral("MoniTimeIntSlave"), m_moniTimeIntSlave);
    settings.setValue(QStringLiteral("MoniNumTimeLossDetectSlave"), m_moniNumTimeLossDetectSlave);
    settings.setValue(QStringLiteral("MoniTimeIntTermInfo"), m_moniTimeIntTermInfo);
    settings.setValue(QStringLiteral("CompTargetDevice"), m_compTargetDevice);
    settings.endGroup();
    return 0;
}

// ---- Values for the lower layers ----

QByteArray VRDmonitor::GetNetworkIFDeviceName()
{
    std::lock_guard<std::mutex> lock(m_shareMutex);
    return m_networkIFDeviceName;
}

int VRDmonitor::GetNetworkIFMacAddress(QByteArray &mac)
{
    std::lock_guard<std::mutex> lock(m_shareMutex);
    mac = m_networkIFMacAddress;
    return 0;
}

int VRDmonitor::GetNetworkIFMacAddressRaw(unsigned char *mac)
{
    std::lock_guard<std::mutex> lock(m_shareMutex);
    if (m_networkIFMacAddress.size() != 6)
        return kNoAdapterMac;
    std::memcpy(mac, m_networkIFMacAddress.constData(), 6);
    return 0;
}

QByteArray VRDmonitor::GetSelectMACAddress()
{
    // Until a switch of the VRD1 series has been seen, no device counts as
    // selected for the workers.
    CNetworkManager *manager = GetNetworkManager();
    if (!manager || manager->GetVrd1SeriesStatus() != 0)
        return QByteArray();
    std::lock_guard<std::mutex> lock(m_shareMutex);
    return m_selectMacAddress;
}

void VRDmonitor::SetSelectMACAddress(const QByteArray &mac)
{
    std::lock_guard<std::mutex> lock(m_shareMutex);
    m_selectMacAddress = mac;
}

int VRDmonitor::GetMoniTimeIntSlave()
{
    std::lock_guard<std::mutex> lock(m_shareMutex);
    return m_moniTimeIntSlave;
}

int VRDmonitor::GetMoniNumTimeLossDetectSlave()
{
    std::lock_guard<std::mutex> lock(m_shareMutex);
    return m_moniNumTimeLossDetectSlave;
}

int VRDmonitor::GetMoniTimeIntTermInfo()
{
    std::lock_guard<std::mutex> lock(m_shareMutex);
    return m_moniTimeIntTermInfo;
}

SlaveSettingDialog *VRDmonitor::GetSlaveSettingDialog()
{
    std::lock_guard<std::mutex> lock(m_shareMutex);
    return m_slaveSettingDialog;
}

void VRDmonitor::SetSlaveSettingDialogObject(SlaveSettingDialog *dialog, QObject *object)
{
    // Waits for an emit under way on the old dialog; after this returns none
    // reaches it any more and the caller may delete it.
    std::lock_guard<std::mutex> emitting(m_fwStatusMutex);
    std::lock_guard<std::mutex> lock(m_shareMutex);
    m_slaveSettingDialog = dialog;
    m_slaveSettingDialogObject = object;
}

void VRDmonitor::EmitFwUpdateStatus(SlaveSettingDialog *dialog, int status)
{
    const auto seam = IMainWindow::GetMainWindow();
    auto *window = dynamic_cast<VRDmonitor *>(seam.get());
    if (!window || !dialog)
        return;
    // The store's copy of the pointer may be stale by now: emit only on the
    // dialog that still runs, and hold it there while the signal is queued.
    std::lock_guard<std::mutex> emitting(window->m_fwStatusMutex);
    QObject *target = nullptr;
    {
        std::lock_guard<std::mutex> lock(window->m_shareMutex);
        if (window->m_slaveSettingDialog == dialog)
            target = window->m_slaveSettingDialogObject;
    }
    if (target)
        QMetaObject::invokeMethod(target, "NotifyStatusFWUpdate", Qt::DirectConnection, Q_ARG(int, status));
}
