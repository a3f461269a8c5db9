#pragma once

// The link controller on one end of a veth pair and the switch emulator on
// the other, for the request and firmware tests. Needs root.

#include "AdapterWatchWait.h"
#include "CWinPcapController.h"
#include "FakeMainWindow.h"
#include "NetnsVethPair.h"
#include "SwitchEmulatorProcess.h"
#include "TestSkip.h"
#include "FakeSwitchHost.h"

#include <QtTest>

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

// The test host, also keeping every firmware progress value.
class RequestTestHost : public FakeSwitchHost
{
public:
    void NotifyFwProgress(int bytes) override
    {
        std::lock_guard<std::mutex> lock(m_progressMutex);
        m_progress.push_back(bytes);
    }
    std::vector<int> Progress()
    {
        std::lock_guard<std::mutex> lock(m_progressMutex);
        return m_progress;
    }
    void ClearProgress()
    {
        std::lock_guard<std::mutex> lock(m_progressMutex);
        m_progress.clear();
    }

private:
    std::mutex m_progressMutex;
    std::vector<int> m_progress;
};

class RequestFixture
{
public:
    explicit RequestFixture(const QString &tag) : pair(tag) {}

    // Creates the pair, starts the emulator and the controller; QVERIFY-style
    // failures leave `ok` false.
    bool Start(QString *error)
    {
        if (!pair.Create(error) || !emulator.Start(pair, error))
            return false;
        window = std::make_unique<FakeMainWindow>();
        window->SetNetworkIF(pair.HostInterface().toLatin1(), pair.HostMac());
        host = std::make_unique<RequestTestHost>();
        controller = std::make_unique<CWinPcapController>();
        if (controller->OpenNetworkIF(pair.HostInterface().toLatin1().constData()) != 0) {
            *error = QStringLiteral("capture did not open");
            return false;
        }
        controller->Start();
        // The adapter watch's first pass reopens the capture once; a request
        // in flight meanwhile could lose its reply. Waited for, not guessed.
        if (!WaitForAdapterWatch(*controller, 10000)) {
            *error = QStringLiteral("the adapter watch made no pass");
            return false;
        }
        return true;
    }

    static QByteArray Sw(int i) { return SwitchEmulatorProcess::SwitchMac(i); }
    static QString SwText(int i) { return SwitchEmulatorProcess::MacText(Sw(i)); }
    static const unsigned char *Raw(const QByteArray &mac)
    {
        return reinterpret_cast<const unsigned char *>(mac.constData());
    }
    static QRegularExpression Re(const QString &pattern) { return QRegularExpression(pattern); }

    // Parameter requests (pdu 8) and aborts (pdu 6) that reached switch `sw`.
    int Requests(int sw, const QString &detail = QString()) const
    {
        return emulator.Count(Re(QStringLiteral("^rx sw=%1 index=\\d+ pdu=8 .*%2").arg(SwText(sw), detail)));
    }
    int Aborts(int sw) const { return emulator.Count(Re(QStringLiteral("^rx sw=%1 index=\\d+ pdu=6 ").arg(SwText(sw)))); }

    ~RequestFixture()
    {
        if (controller)
            controller->Stop();
        controller.reset();
        host.reset();
        window.reset();
        emulator.Stop();
        pair.Remove();
    }

    NetnsVethPair pair;
    SwitchEmulatorProcess emulator;
    std::unique_ptr<FakeMainWindow> window;
    std::unique_ptr<RequestTestHost> host;
    std::unique_ptr<CWinPcapController> controller;
};
