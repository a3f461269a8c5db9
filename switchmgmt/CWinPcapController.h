#pragma once

#include "CWinPcapNIF.h"
#include "ManagementMessage.h"
#include "ParameterInfo.h"
#include "PcapDeviceInfo.h"

#include <QList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// The switch link controller: numbers outgoing messages, sends them through
// the capture link, waits for replies with a time-out and one retry, maps
// reply statuses to results, serialises parameter requests, sends the network
// search, and reopens the capture when the PC's adapters change.
class CWinPcapController
{
public:
    static constexpr int ReplyTimeoutMs = 3000;
    static constexpr int AdapterWatchPeriodMs = 1000;
    static constexpr int SearchValue = 30;

    CWinPcapController();
    ~CWinPcapController();
    CWinPcapController(const CWinPcapController &) = delete;
    CWinPcapController &operator=(const CWinPcapController &) = delete;

    int32_t NextSequence();
    int SendMessage(ManagementMessage &message, const unsigned char *destination, bool registerPending,
                    int32_t *outSequence, bool useGiven, int32_t givenSequence);
    int SendAndWait(ManagementMessage &message, const unsigned char *destination, bool wait, int retries,
                    bool useGiven, int32_t givenSequence);
    // The caller holds RequestLock().
    int SendParamRequest(const ParamRequest &request, ParamResponse &response, const unsigned char *switchMac);
    int SendAbort(const unsigned char *switchMac);

    int OpenNetworkIF(const char *deviceName);
    int CloseNetworkIF();
    int Start();
    int Stop();
    int SetCancel(bool cancel);
    bool IsAnyThreadRunning() const;
    int GetNetworkIFList(QList<PcapDeviceInfo> *list);
    int ClearSwitchData();
    bool IsVlanModel(const unsigned char *switchMac);

    int NetworkSearch();
    int GetNetworkSearchReply(ManagementMessage &message);

    // One parameter request of this controller on the wire at a time.
    std::mutex &RequestLock() { return m_requestMutex; }
    std::atomic<bool> &FirmwareAbort() { return m_firmwareAbort; }
    CWinPcapNIF &Link() { return m_nif; }

private:
    void GetAdaptersAddresses();
    void ReopenCapture();
    bool Interrupted() const { return m_stop.load() || m_cancel.load(); }

    std::atomic<bool> m_stop{false};
    int32_t m_sequence = 0;
    std::mutex m_sequenceMutex;
    std::atomic<int32_t> m_lastSearchSequence{-1};
    std::mutex m_linkMutex;
    CWinPcapNIF m_nif;
    std::atomic<bool> m_firmwareAbort{false};
    std::mutex m_requestMutex;
    std::thread m_watchThread;
    std::atomic<bool> m_watchRunning{false};
    std::atomic<bool> m_cancel{false};

    std::mutex m_watchSleepMutex;
    std::condition_variable m_watchSleep;
};

// Turns a parameter response into a result: status 6 gives 0 (the value is
// then reported as unknown), 8 gives 2, any other non-zero status 0x50000003;
// status 0 gives 0 when the value kind is the expected one (the catalogue's
// for a get, NULL for a set or exec), else -1.
int MapParamStatus(const ParamResponse &response, const ParameterInfo &row, int operation);
