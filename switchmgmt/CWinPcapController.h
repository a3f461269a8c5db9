#pragma once

#include "CWinPcapNIF.h"
#include "EVrdRet.h"
#include "ManagementMessage.h"
#include "ParameterInfo.h"
#include "PcapDeviceInfo.h"

#include <QList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class QByteArray;
class VlanIdInfo;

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
    // For tests that tell a request ended at once from one ended by its
    // time-out: that time-out made far longer than anything they wait for.
    void SetReplyTimeoutMs(int ms) { m_replyTimeoutMs = ms; }
    std::atomic<bool> &FirmwareAbort() { return m_firmwareAbort; }
    CWinPcapNIF &Link() { return m_nif; }

    // ---- One request function per parameter (MAC: 6 raw bytes) ----
    // A value the switch cannot supply, or that its model does not allow, is
    // reported with result 0 as -1, an empty text or a list of one unknown
    // entry. Texts go into a zero-filled buffer of at least TextBufferSize.
    static constexpr int TextBufferSize = 65;
    static constexpr int PortCount = 28;
    // A MAC table read that the switch keeps answering with "more" is
    // aborted after this many parts (10 addresses each) and fails.
    static constexpr int MaxMacTableParts = 1024;

    int GetAirlinkBandwidth(const unsigned char *mac, int radio, int *bandwidth);
    int GetAirlinkEnable(const unsigned char *mac, int radio, uint8_t *enable);
    int GetEnergySaving(const unsigned char *mac, int *value);
    int GetFirmwareRevision(const unsigned char *mac, char *buffer, int size);
    int GetApIpVlanAddress(const unsigned char *mac, std::string *text, int slot);
    int GetSerialNumber(const unsigned char *mac, char *buffer, int size);
    int GetStatusCounterOctetRx(const unsigned char *mac, int port, int64_t *octets);
    int GetStatusCounterOctetTx(const unsigned char *mac, int port, int64_t *octets);
    int GetStatusFan(const unsigned char *mac, int *value);
    int GetStatusFanRpm(const unsigned char *mac, int fan, int *rpm);
    int GetStatusMacaddressPort(const unsigned char *mac, int port, QList<QByteArray> *macs);
    int GetStatusPoeTemperature(const unsigned char *mac, int *value);
    int GetStatusPortSpeed(const unsigned char *mac, int port, int *speed);
    int GetStatusRoutebackupPort(const unsigned char *mac, int port, int *status);
    int GetSystemName(const unsigned char *mac, char *buffer, int size);
    int GetVlanAccess(const unsigned char *mac, int port, int *registerIndex);
    int GetVlanId(const unsigned char *mac, int registerIndex, int *vlanId);
    int GetPortVlanIdAll(const unsigned char *mac, int port, QList<VlanIdInfo> *list);
    int GetVlanPortMode(const unsigned char *mac, int port, int *mode);
    int GetApVlanRegisterNumber(const unsigned char *mac, int port, QList<int> *numbers);
    int GetVlanTrunk(const unsigned char *mac, int port, QList<int> *registerIndexes);
    // 0 only when the switch has taken the value; an address or mask that is
    // not valid gives VRD_ERR_INVALID_ARG and sends nothing.
    int SetApIpVlanAddress(const unsigned char *mac, const std::string &address, const std::string &mask, int slot,
                           bool dhcp);

    // ---- Firmware transfer (run on the caller's firmware thread) ----
    // Start request, again every FirmwareBusyWaitMs while the switch is busy.
    int StartFirmwareTransfer(const unsigned char *mac);
    // The image in blocks, then the end block. Progress goes to the host
    // after each acknowledged block; the image size only once the switch has
    // acknowledged the end block, otherwise -1 once.
    int TransferFirmwareData(const unsigned char *mac, const unsigned char *image, int size);
    static constexpr int FirmwareBusyWaitMs = 1000;

    // Finished passes of the adapter watch; the first one reopens the capture.
    int AdapterWatchPasses() const { return m_watchPasses.load(); }
    // For tests that watch a capture tried again and again: the delay before
    // the first retry, doubled at each next one up to `longest`, which is
    // also how long a capture must stay open to count as back for good.
    // Set before Start.
    void SetRestartDelays(std::chrono::milliseconds first, std::chrono::milliseconds longest)
    {
        m_nif.SetRestartDelays(first, longest);
    }

private:
    // One get of `name` under the request lock: the response when the
    // result is 0 (status 0 with the expected value kind, or status 6).
    int GetValue(const unsigned char *mac, const char *name, int indexKind, int index1, int index2,
                 ParamResponse &response);
    int GetInteger(const unsigned char *mac, const char *name, int indexKind, int index1, int64_t *value);
    // The value through `map`, or -1 when the switch cannot supply it.
    int GetMapped(const unsigned char *mac, const char *name, int indexKind, int index1, int *out,
                  int (*map)(int64_t));
    int GetText(const unsigned char *mac, const char *name, char *buffer, int size);
    int SendFirmwareMessage(const unsigned char *mac, ManagementMessage &message, int replyType, int &status);
    bool FirmwareStopped() const { return m_stop.load() || m_firmwareAbort.load(); }

private:
    void GetAdaptersAddresses();
    void ReopenCapture(bool keepIfOpenOnChosen);
    // Ends the watch's sleep: a reopen became owed, and may be due sooner.
    void WakeWatch();
    bool Interrupted() const { return m_stop.load() || m_cancel.load(); }

    std::atomic<bool> m_stop{false};
    int32_t m_sequence = 0;
    std::mutex m_sequenceMutex;
    std::atomic<int32_t> m_lastSearchSequence{-1};
    std::mutex m_linkMutex;
    // Before the link: its threads wake the watch until it is gone.
    std::mutex m_watchSleepMutex;   // a leaf lock
    std::condition_variable m_watchSleep;
    bool m_watchWoken = false;      // under m_watchSleepMutex
    CWinPcapNIF m_nif;
    std::atomic<bool> m_firmwareAbort{false};
    std::mutex m_requestMutex;
    std::atomic<int> m_replyTimeoutMs{ReplyTimeoutMs};
    std::thread m_watchThread;
    std::atomic<bool> m_watchRunning{false};
    std::atomic<int> m_watchPasses{0};
    std::atomic<bool> m_cancel{false};

};

// Turns a parameter response into a result: status 6 gives 0 (the value is
// then reported as unknown), 8 gives VRD_ERR_INVALID_ARG, any other non-zero
// status VRD_ERR_REPLY; status 0 gives 0 when the value kind is the expected
// one (the catalogue's for a get, NULL for a set or exec), else
// VRD_ERR_GENERAL.
int MapParamStatus(const ParamResponse &response, const ParameterInfo &row, int operation);
