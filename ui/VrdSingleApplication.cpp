#include "VrdSingleApplication.h"

#include "DebugLog.h"
#include "SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <cstdlib>

VrdSingleApplication::VrdSingleApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    const QString detection = SingleInstanceSocketPath(applicationName() + QStringLiteral("Multi-Start"));
    // Never a name in a folder others can reach: their socket there would end
    // this start silently. Without a private folder the program runs, unchecked.
    if (detection.isEmpty()) {
        TESS_DEBUG("[ERR] this start runs without the single-instance check");
        return;
    }

    m_localSocket = new QLocalSocket(this);
    m_localSocket->connectToServer(detection, QIODevice::ReadWrite);
    if (m_localSocket->waitForConnected(1000)) {
        m_localSocket->abort();
        m_localSocket->connectToServer(SingleInstanceSocketPath(WakeUpServerName()), QIODevice::ReadWrite);
        if (m_localSocket->waitForConnected(1000)) {
            m_localSocket->write(BuildWakeUpBlock());
            m_localSocket->flush();
            m_localSocket->waitForBytesWritten(1000);
        }
        // Another instance runs: this start ends here, whether the block got there or not.
        std::exit(0);
    }

    m_localServer = new QLocalServer();
    m_localServer->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(detection);
    m_localServer->listen(detection);
    connect(m_localServer, &QLocalServer::newConnection, this, &VrdSingleApplication::slotConnectionEstablished);
}

VrdSingleApplication::~VrdSingleApplication()
{
    if (m_localServer) {
        m_localServer->close();
        delete m_localServer;
    }
}

void VrdSingleApplication::slotConnectionEstablished()
{
    // The probe of a second start needs no answer.
    while (QLocalSocket *probe = m_localServer->nextPendingConnection()) {
        probe->close();
        delete probe;
    }
}
