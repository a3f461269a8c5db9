#include "VRDmonitor.h"

#include "SingleInstance.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSettings>
#include <QTimer>
#include <cstring>

// How long a wake-up connection may take to deliver its block. A peer that
// connects and sends nothing is dropped after this, without blocking the window.
static const int kWakeUpReadTimeoutMs = 2000;

VRDmonitor::VRDmonitor(QWidget *parent) : QMainWindow(parent)
{
    m_localServer = new QLocalServer(this);
    m_localServer->setSocketOptions(QLocalServer::UserAccessOption);
    const QString wakeUp = SingleInstanceSocketPath(WakeUpServerName());
    QLocalServer::removeServer(wakeUp);
    m_localServer->listen(wakeUp);
    connect(m_localServer, &QLocalServer::newConnection, this, &VRDmonitor::slotConnectionEstablished);

    ui.setupUi(this);
    QCoreApplication::setOrganizationName(QStringLiteral("Kalvex"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessavo"));
    IMainWindow::SetMainWindow(this);
    readSettings();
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

VRDmonitor::~VRDmonitor()
{
    writeSettings();
}

// A basic setting outside its range, or stored as something that is no
// number (which reads as 0), falls back to the default.
static int ReadRangedInt(QSettings &settings, const QString &key, int min, int max, int def)
{
    const int value = settings.value(key, def).toInt();
    return (value < min || value > max) ? def : value;
}

int VRDmonitor::readSettings()
{
    QSettings settings;
    m_geometry = settings.value(QStringLiteral("geometry")).toByteArray();
    m_windowState = settings.value(QStringLiteral("windowState")).toByteArray();
    m_savedNetworkIF = settings.value(QStringLiteral("NetworkIF")).toByteArray();
    ui.splitter->setSizes({settings.value(QStringLiteral("splitter1"), 280).toInt(),
                           settings.value(QStringLiteral("splitter2"), 905).toInt()});
    ui.splitter_2->setSizes({settings.value(QStringLiteral("splitter3"), 180).toInt(),
                             settings.value(QStringLiteral("splitter4"), 365).toInt()});

    settings.beginGroup(QStringLiteral("BasicConfigInfo"));
    const int slave = ReadRangedInt(settings, QStringLiteral("MoniTimeIntSlave"), 2, 10, 3);
    const int loss = ReadRangedInt(settings, QStringLiteral("MoniNumTimeLossDetectSlave"), 2, 10, 3);
    const int term = ReadRangedInt(settings, QStringLiteral("MoniTimeIntTermInfo"), 1800, 86400, 1800);
    const bool comp = settings.value(QStringLiteral("CompTargetDevice"), true).toBool();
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
    QSettings settings;
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.setValue(QStringLiteral("windowState"), saveState(0));
    settings.setValue(QStringLiteral("NetworkIF"), m_savedNetworkIF);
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
    std::lock_guard<std::mutex> lock(m_shareMutex);
    return m_selectMACAddress;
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
