#pragma once

#include <QApplication>

class QLocalServer;
class QLocalSocket;

// The application object. When another instance of this user runs, the
// constructor passes it the wake-up block and ends the process with code 0.
// Without a private folder for the sockets there is no check: every start runs.
class VrdSingleApplication : public QApplication
{
    Q_OBJECT

public:
    VrdSingleApplication(int &argc, char **argv);
    ~VrdSingleApplication() override;

private slots:
    void slotConnectionEstablished();

private:
    QLocalSocket *m_localSocket = nullptr;
    QLocalServer *m_localServer = nullptr;
};
