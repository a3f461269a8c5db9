#include "VRDmonitor.h"

#include "SingleInstance.h"

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutexLocker>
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

    setWindowTitle(QStringLiteral("Kalvex Tessaline"));
    IMainWindow::SetMainWindow(this);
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
    setGeometry(dw / 2, dh - dw / 2, 1200 - dw, 700 - dh);
    return 0;
}

VRDmonitor::~VRDmonitor() = default;

QByteArray VRDmonitor::GetNetworkIFDeviceName()
{
    QMutexLocker lock(&m_shareMutex);
    return m_networkIFDeviceName;
}

int VRDmonitor::GetNetworkIFMacAddress(QByteArray &mac)
{
    QMutexLocker lock(&m_shareMutex);
    mac = m_networkIFMacAddress;
    return 0;
}

int VRDmonitor::GetNetworkIFMacAddressRaw(unsigned char *mac)
{
    QMutexLocker lock(&m_shareMutex);
    if (m_networkIFMacAddress.size() != 6)
        return kNoAdapterMac;
    std::memcpy(mac, m_networkIFMacAddress.constData(), 6);
    return 0;
}

QByteArray VRDmonitor::GetSelectMACAddress()
{
    QMutexLocker lock(&m_shareMutex);
    return m_selectMACAddress;
}

int VRDmonitor::GetMoniTimeIntSlave()
{
    QMutexLocker lock(&m_shareMutex);
    return m_moniTimeIntSlave;
}

int VRDmonitor::GetMoniNumTimeLossDetectSlave()
{
    QMutexLocker lock(&m_shareMutex);
    return m_moniNumTimeLossDetectSlave;
}

int VRDmonitor::GetMoniTimeIntTermInfo()
{
    QMutexLocker lock(&m_shareMutex);
    return m_moniTimeIntTermInfo;
}
