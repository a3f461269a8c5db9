#include "CWinPcapController.h"

#include "CFrameCodec.h"
#include "DebugLog.h"
#include "IMainWindow.h"
#include "ISwitchHost.h"
#include "ManagementGroup.h"
#include "ModelTable.h"
#include "NetworkInterfaceList.h"
#include "ParameterCatalogue.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

QByteArray MacBytes(const unsigned char *mac) { return QByteArray(reinterpret_cast<const char *>(mac), MacLength); }

} // namespace

CWinPcapController::CWinPcapController() { m_nif.SetReopenOwedCall([this] { WakeWatch(); }); }

CWinPcapController::~CWinPcapController()
{
    Stop();
    if (m_watchThread.joinable())
        m_watchThread.join();
    // m_nif's destructor joins the receive thread.
}

int32_t CWinPcapController::NextSequence()
{
    std::lock_guard<std::mutex> lock(m_sequenceMutex);
    const int32_t sequence = m_sequence;
    m_sequence = sequence == 0x7FFFFFFF ? 0 : sequence + 1;
    return sequence;
}

int CWinPcapController::SendMessage(ManagementMessage &message, const unsigned char *destination,
                                    bool registerPending, int32_t *outSequence, bool useGiven,
                                    int32_t givenSequence)
{
    if (!destination)
        return VRD_ERR_INVALID_ARG;
    message.version = MessageVersionBase;
    message.sequence = useGiven ? givenSequence : NextSequence();
    // Without an adapter MAC the source stays zero and the frame send fails.
    if (const auto window = IMainWindow::GetMainWindow())
        window->GetNetworkIFMacAddressRaw(message.source);
    std::memmove(message.destination, destination, MacLength);

    unsigned char buffer[CWinPcapNIF::MaxPayload];
    int length = 0;
    if (CFrameCodec().EncodeMessage(buffer, &length, message, int(sizeof buffer)) != 0)
        return VRD_ERR_SEND;

    std::lock_guard<std::mutex> lock(m_linkMutex);
    if (registerPending)
        m_nif.AddPending(message.sequence, message.destination);
    if (m_nif.SendFrame(buffer, length, registerPending) != 0) {
        if (registerPending)
            m_nif.RemovePending(message.sequence);
        return VRD_ERR_SEND;
    }
    if (outSequence)
        *outSequence = message.sequence;
    return 0;
}

int CWinPcapController::SendAndWait(ManagementMessage &message, const unsigned char *destination, bool wait,
                                    int retries, bool useGiven, int32_t givenSequence)
{
    if (Interrupted() || retries < 0)
        return VRD_ERR_GENERAL;
    unsigned char switchMac[MacLength] = {};
    if (destination)
        std::memcpy(switchMac, destination, MacLength);
    int attempts = 0;
    for (;;) {
        int32_t sequence = 0;
        const int sent = SendMessage(message, destination, wait, &sequence, useGiven, givenSequence);
        if (sent != 0 || !wait)
            return sent;
        // Every later attempt goes out with this same number.
        useGiven = true;
        givenSequence = sequence;

        // The wait ends with the reply, or early on a stop or cancel (both
        // wake it), so the loop looks at them before it waits again.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_replyTimeoutMs.load());
        int outcome = 1;   // 0 answered, VRD_ERR_GENERAL interrupted, 1 timed out
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (m_nif.WaitPending(sequence, int(std::max<long long>(left.count(), 1)))) {
                PendingRequest entry{};
                const bool known = m_nif.GetPending(sequence, entry) == 0;
                if (known && entry.received) {
                    message = entry.reply;
                    outcome = 0;
                    break;
                }
                if (known && entry.unsent) {
                    // Its frame did not go out: failed as a send, as at once.
                    m_nif.RemovePending(sequence);
                    return VRD_ERR_SEND;
                }
            }
            if (Interrupted()) {
                outcome = VRD_ERR_GENERAL;
                break;
            }
            if (std::chrono::steady_clock::now() > deadline)
                break;
        }
        m_nif.RemovePending(sequence);
        if (outcome <= 0)
            return outcome;

        if (message.type == PduParamRequest) {
            SendAbort(switchMac);
            if (message.body.paramRequest.part != 0)
                return VRD_ERR_TIMEOUT;   // later parts of a multi-part read are not retried
        }
        if (++attempts > retries)
            return VRD_ERR_TIMEOUT;
        if (Interrupted())
            return VRD_ERR_GENERAL;
    }
}

int CWinPcapController::SendParamRequest(const ParamRequest &request, ParamResponse &response,
                                         const unsigned char *switchMac)
{
    if (!switchMac)
        return VRD_ERR_INVALID_ARG;
    const QByteArray mac = MacBytes(switchMac);
    ISwitchHost *host = ISwitchHost::Get();
    if (host && host->IsFwUpdateRunning(mac))
        return VRD_ERR_GENERAL;
    if (!CheckCapability(mac, request.parameterId, request.operation)) {
        response = ParamResponse{};
        response.status = StatusNotSupported;
        return 0;
    }
    ManagementMessage message{};
    message.type = PduParamRequest;
    message.body.paramRequest = request;
    const int result = SendAndWait(message, switchMac, true, 1, true, NextSequence());
    if (result != 0)
        return result;
    if (message.type != PduParamResponse)
        return VRD_ERR_REPLY;
    response = message.body.paramResponse;
    return 0;
}

int MapParamStatus(const ParamResponse &response, const ParameterInfo &row, int operation)
{
    if (response.status == StatusNotSupported)
        return 0;
    if (response.status == StatusBadArgument)
        return VRD_ERR_INVALID_ARG;
    if (response.status != StatusOk)
        return VRD_ERR_REPLY;
    if (operation == OperationGet)
        return response.valueKind == row.valueKind ? 0 : VRD_ERR_GENERAL;
    return response.valueKind == ValueNull ? 0 : VRD_ERR_GENERAL;
}

int CWinPcapController::SendAbort(const unsigned char *switchMac)
{
    if (!switchMac)
        return VRD_ERR_INVALID_ARG;
    ManagementMessage message{};
    message.type = PduAbort;
    return SendMessage(message, switchMac, false, nullptr, false, 0);
}

int CWinPcapController::OpenNetworkIF(const char *deviceName)
{
    std::lock_guard<std::mutex> lock(m_linkMutex);
    // The user's choice is tried at once, and should it fail, soon again.
    m_nif.ResetRestartDelay();
    return m_nif.OpenCapture(deviceName);
}

int CWinPcapController::CloseNetworkIF()
{
    std::lock_guard<std::mutex> lock(m_linkMutex);
    return m_nif.CloseCapture();
}

int CWinPcapController::Start()
{
    // After a Stop its threads end first; then the flag goes, so that the
    // link works again (searches, requests, the adapter watch).
    if (m_stop.load()) {
        if (m_watchThread.joinable())
            m_watchThread.join();
        std::lock_guard<std::mutex> lock(m_watchSleepMutex);
        m_stop = false;
    }
    m_nif.StartReceiveThread();
    if (!m_watchRunning.load()) {
        if (m_watchThread.joinable())
            m_watchThread.join();
        m_watchRunning = true;
        m_watchThread = std::thread(&CWinPcapController::GetAdaptersAddresses, this);
    }
    return 0;
}

int CWinPcapController::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_watchSleepMutex);
        m_stop = true;
    }
    m_watchSleep.notify_all();
    m_nif.StopRequestThread();   // wakes a request's wait as well
    return 0;
}

int CWinPcapController::SetCancel(bool cancel)
{
    m_cancel = cancel;
    if (cancel)
        m_nif.WakeWaiters();
    return 0;
}

bool CWinPcapController::IsAnyThreadRunning() const { return m_nif.IsThreadRunning() || m_watchRunning.load(); }

int CWinPcapController::GetNetworkIFList(QList<PcapDeviceInfo> *list)
{
    if (!list)
        return VRD_ERR_INVALID_ARG;
    return m_nif.GetNetworkIFList(*list);
}

int CWinPcapController::ClearSwitchData()
{
    m_nif.ClearLists();
    return 0;
}

bool CWinPcapController::IsVlanModel(const unsigned char *switchMac)
{
    ISwitchHost *host = ISwitchHost::Get();
    if (!switchMac || !host)
        return false;
    const ModelRow *row = ModelRowOf(host->GetModelNo(MacBytes(switchMac)));
    return row && row->vlan != VlanNone;
}

int CWinPcapController::NetworkSearch()
{
    if (m_stop.load())
        return VRD_ERR_GENERAL;
    ManagementMessage message{};
    message.type = PduSearchRequest;
    SearchRequestBody &body = message.body.searchRequest;
    body.value = SearchValue;
    if (const auto window = IMainWindow::GetMainWindow()) {
        if (window->GetNetworkIFMacAddressRaw(body.mac) != 0)
            return VRD_ERR_GENERAL;
    } else {
        return VRD_ERR_GENERAL;
    }
    body.count = 0;
    unsigned char group[MacLength];
    ManagementGroupAddress(ManagementGroupToSwitches, group);
    // The replies may come before the send returns: they are awaited from
    // the moment the number is taken.
    const int32_t sequence = NextSequence();
    m_nif.SetSearchSequence(sequence);
    const int result = SendMessage(message, group, false, nullptr, true, sequence);
    if (result == 0)
        m_lastSearchSequence = sequence;
    else
        m_nif.SetSearchSequence(m_lastSearchSequence.load());
    return result;
}

int CWinPcapController::GetNetworkSearchReply(ManagementMessage &message)
{
    return m_nif.PopSearchReply(message, m_lastSearchSequence.load());
}

// The name is read under the link lock: a change of adapter sets the
// window's name first and then opens the capture under this lock, so a
// reopen either comes before it or sees the new name, never reopens the old.
// `keepIfOpenOnChosen` leaves a capture already open on the chosen adapter
// alone: closing it would drop the replies of a search sent just then.
void CWinPcapController::ReopenCapture(bool keepIfOpenOnChosen)
{
    std::lock_guard<std::mutex> lock(m_linkMutex);
    const auto window = IMainWindow::GetMainWindow();
    const QByteArray deviceName = window ? window->GetNetworkIFDeviceName() : QByteArray();
    if (keepIfOpenOnChosen && !deviceName.isEmpty() && m_nif.CaptureDevice() == deviceName)
        return;
    m_nif.CloseCapture();
    if (!deviceName.isEmpty())
        m_nif.OpenCapture(deviceName.constData());
}

void CWinPcapController::WakeWatch()
{
    {
        std::lock_guard<std::mutex> lock(m_watchSleepMutex);
        m_watchWoken = true;
    }
    m_watchSleep.notify_all();
}

// The adapter watch. Where the Windows program compared the size of the
// adapter-address table, this compares a fingerprint of the interface list:
// names, up and running flags, addresses and MACs. A capture that could not
// open or ended is opened again when its delay has passed (the link's
// restart schedule); an adapter change reopens it at once.
void CWinPcapController::GetAdaptersAddresses()
{
    using Clock = CaptureRestartSchedule::Clock;
    m_watchRunning = true;
    QByteArray last;
    bool firstPass = true;
    while (!m_stop.load()) {
        {
            std::lock_guard<std::mutex> lock(m_watchSleepMutex);
            m_watchWoken = false;
        }
        const QByteArray print = NetworkInterfaceFingerprint();
        Clock::time_point dueAt;
        const bool owed = m_nif.ReopenOwed(&dueAt);
        if (!print.isEmpty() && print != last) {
            // The first pass has nothing to compare with: it only makes sure
            // the capture is open on the chosen adapter.
            TESS_DEBUG("@@ CWinPcapController::GetAdaptersAddresses() Change @@@@@");
            if (const auto window = IMainWindow::GetMainWindow())
                window->RefreshNetworkIFMacAddress();
            ReopenCapture(firstPass && !owed);
            last = print;
        } else if (owed && Clock::now() >= dueAt) {
            TESS_DEBUG("@@ CWinPcapController::GetAdaptersAddresses() capture owed, reopening @@@@@");
            ReopenCapture(false);
        } else {
            m_nif.NoteCaptureHolds();
        }
        firstPass = false;
        ++m_watchPasses;
        auto wakeAt = Clock::now() + std::chrono::milliseconds(AdapterWatchPeriodMs);
        if (m_nif.ReopenOwed(&dueAt))
            wakeAt = std::min(wakeAt, dueAt);
        std::unique_lock<std::mutex> lock(m_watchSleepMutex);
        m_watchSleep.wait_until(lock, wakeAt, [this] { return m_stop.load() || m_watchWoken; });
    }
    m_watchRunning = false;
}
