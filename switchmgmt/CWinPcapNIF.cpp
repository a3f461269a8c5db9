#include "CWinPcapNIF.h"

#include "CFrameCodec.h"
#include "CaptureDeviceMatch.h"
#include "DebugLog.h"
#include "IMainWindow.h"
#include "ManagementGroup.h"
#include "TrapConversion.h"
#include "WakeEvent.h"

#include "CaptureHelperWire.h"
#include "CaptureLink.h"

#include <pcap/pcap.h>

#include <algorithm>
#include <chrono>
#include <cstring>


namespace {

// How long the receive thread waits in poll() with nothing to read. Every
// frame makes the helper's socket readable and everyone who needs the thread
// (a capture reopen or close, a stop) writes the wake-up descriptor, so this
// is only a backstop: an idle monitor must not wake twenty times a second.
constexpr int kIdlePollMs = 1000;
constexpr int kHeaderLength = 14;
// How long the receive thread stays away from the capture after a requesting
// thread last read it. The frames of that moment wait in the socket or are
// read by the next request.
constexpr int kStepAsideMs = 2;
// How long a requesting thread that cannot read the capture itself waits for
// its reply before it looks at stop, cancel and the capture again.
constexpr int kOtherReaderSliceMs = 1;
constexpr int kFrameCapacity = kHeaderLength + CWinPcapNIF::MaxPayload;
const char *const kKeepsStopping = "the capture helper keeps stopping";

// The capture helper includes no library of ours and keeps its own copy of
// what it checks each frame against: a larger payload here would have it
// refuse our frames and cut the switches' replies without a word.
static_assert(CaptureHelperWire::HeaderLength == kHeaderLength && CaptureHelperWire::MaxFrame == kFrameCapacity,
              "the capture helper's frame size is the protocol's");
static_assert(CaptureHelperWire::EtherType0 == ManagementEtherType[0]
                  && CaptureHelperWire::EtherType1 == ManagementEtherType[1],
              "the capture helper's EtherType is the protocol's");
static_assert(CaptureHelperWire::Destination[0] == ManagementGroupPrefix[0]
                  && CaptureHelperWire::Destination[1] == ManagementGroupPrefix[1]
                  && CaptureHelperWire::Destination[2] == ManagementGroupPrefix[2]
                  && CaptureHelperWire::Destination[3] == 0x00 && CaptureHelperWire::Destination[4] == 0xE8
                  && CaptureHelperWire::Destination[5] == ManagementGroupToSwitches,
              "the capture helper sends only where the protocol sends");

bool IsAcceptedGroup(const unsigned char *destination)
{
    return std::memcmp(destination, ManagementGroupPrefix, 3) == 0 && destination[3] == 0x00
           && destination[4] == 0xE8
           && (destination[5] == ManagementGroupReplies || destination[5] == ManagementGroupTraps);
}

} // namespace

class CWinPcapNIF::CaptureAccess
{
public:
    explicit CaptureAccess(CWinPcapNIF &nif) : m_nif(nif)
    {
        ++m_nif.m_captureWaiters;
        m_nif.WakeCaptureReader();
        m_lock = std::unique_lock<std::mutex>(m_nif.m_captureMutex);
    }
    ~CaptureAccess()
    {
        m_lock.unlock();
        --m_nif.m_captureWaiters;
    }

private:
    CWinPcapNIF &m_nif;
    std::unique_lock<std::mutex> m_lock;
};

CWinPcapNIF::CWinPcapNIF() = default;

CWinPcapNIF::~CWinPcapNIF()
{
    StopRequestThread();
    if (m_thread.joinable())
        m_thread.join();
    CloseCapture();
    {
        std::lock_guard<std::mutex> lock(m_sendMutex);
        CloseSendHandle();
    }
}

// Once per helper: a reopen starts another, which may say so again.
void CWinPcapNIF::CaptureEnded()
{
    if (m_captureEnded)
        return;
    m_captureEnded = true;
    TESS_DEBUG("[ERR] capture on %s ended: %s", m_captureDevice.constData(), m_capture->Reason().c_str());
    bool keepsStopping = false;
    {
        std::lock_guard<std::mutex> lock(m_restartMutex);
        m_restarts.Ended(CaptureRestartSchedule::Clock::now(), m_capture->StoppedAnswering());
        keepsStopping = m_restarts.KeepsStopping();
    }
    // Its link ended a helper that stopped answering: the searches would go on
    // through a send helper, so only the window can say the capture was lost.
    // The adapter watch's reopen ends the telling, unless helpers keep
    // stopping: that is said once, and ends once a capture holds.
    if (keepsStopping)
        TellOpenFailed("capture", m_captureDevice.constData(), kKeepsStopping, CaptureLink::Failure::KeepsStopping);
    else if (m_capture->StoppedAnswering())
        TellOpenFailed("capture", m_captureDevice.constData(), m_capture->Reason(),
                       CaptureLink::Failure::StoppedAnswering);
    NoteReopenOwed(m_captureDevice.constData());
}

void CWinPcapNIF::NoteReopenOwed(const char *device)
{
    long long delay = 0;
    {
        std::lock_guard<std::mutex> lock(m_restartMutex);
        delay = m_restarts.OwedDelay().count();
    }
    TESS_DEBUG("capture on %s tried again in %lld ms", device, delay);
    if (m_reopenOwedCall)
        m_reopenOwedCall();
}

bool CWinPcapNIF::ReopenOwed(CaptureRestartSchedule::Clock::time_point *dueAt)
{
    std::lock_guard<std::mutex> lock(m_restartMutex);
    if (dueAt)
        *dueAt = m_restarts.DueAt();
    return m_restarts.Owed();
}

void CWinPcapNIF::ResetRestartDelay()
{
    std::lock_guard<std::mutex> lock(m_restartMutex);
    m_restarts.Reset();
}

void CWinPcapNIF::SetRestartDelays(std::chrono::milliseconds first, std::chrono::milliseconds longest)
{
    std::lock_guard<std::mutex> lock(m_restartMutex);
    m_restarts.SetDelays(first, longest);
}

void CWinPcapNIF::NoteCaptureHolds()
{
    {
        std::lock_guard<std::mutex> lock(m_restartMutex);
        if (!m_restarts.Holds(CaptureRestartSchedule::Clock::now()))
            return;
    }
    const QByteArray device = CaptureDevice();
    if (!device.isEmpty())
        TellCaptureOpened(device.constData(), true);
}

namespace {

IMainWindow::CaptureProblem ProblemOf(CaptureLink::Failure failure)
{
    switch (failure) {
    case CaptureLink::Failure::NoRight:
        return IMainWindow::CaptureProblem::NoRight;
    case CaptureLink::Failure::NewLoginNeeded:
        return IMainWindow::CaptureProblem::NewLoginNeeded;
    case CaptureLink::Failure::NoHelper:
        return IMainWindow::CaptureProblem::NoHelper;
    case CaptureLink::Failure::OtherBuild:
        return IMainWindow::CaptureProblem::OtherBuild;
    case CaptureLink::Failure::NoAdapter:
        return IMainWindow::CaptureProblem::NoAdapter;
    case CaptureLink::Failure::StoppedAnswering:
        return IMainWindow::CaptureProblem::HelperStopped;
    case CaptureLink::Failure::KeepsStopping:
        return IMainWindow::CaptureProblem::HelperKeepsStopping;
    case CaptureLink::Failure::Other:
        break;
    }
    return IMainWindow::CaptureProblem::Other;
}

} // namespace

// The searches and requests try a send helper at every turn while none
// opens: without this the same line would come twice a second and the
// window would never hear of it.
void CWinPcapNIF::TellOpenFailed(const char *what, const char *device, const std::string &reason,
                                 CaptureLink::Failure failure)
{
    const std::string told = std::string(device) + '\n' + reason;
    std::lock_guard<std::mutex> lock(m_toldMutex);
    if (told == m_toldFailure)
        return;
    m_toldFailure = told;
    m_toldKind = failure;
    TESS_DEBUG("[ERR] %s device %s: %s", what, device, reason.c_str());
    if (const auto window = IMainWindow::GetMainWindow())
        window->ReportCaptureProblem(ProblemOf(failure), QByteArray(device), QString::fromStdString(reason));
}

void CWinPcapNIF::TellCaptureOpened(const char *device, bool evenKeepsStopping)
{
    std::lock_guard<std::mutex> lock(m_toldMutex);
    if (m_toldFailure.empty() || (m_toldKind == CaptureLink::Failure::KeepsStopping && !evenKeepsStopping))
        return;
    m_toldFailure.clear();
    TESS_DEBUG("capture device %s open", device);
    if (const auto window = IMainWindow::GetMainWindow())
        window->ReportCaptureProblem(IMainWindow::CaptureProblem::None, QByteArray(device), QString());
}

int CWinPcapNIF::GetNetworkIFList(QList<PcapDeviceInfo> &list)
{
    char error[PCAP_ERRBUF_SIZE] = {};
    pcap_if_t *devices = nullptr;
    if (pcap_findalldevs(&devices, error) != 0) {
        TESS_DEBUG("[ERR] capture device list: %s", error);
        return 3;
    }
    for (pcap_if_t *d = devices; d; d = d->next) {
        // Linux lists "any", nflog, nfqueue, usbmon and other pseudo devices;
        // the management protocol runs on Ethernet adapters only.
        if (!d->name || (d->flags & PCAP_IF_LOOPBACK) || !IsEthernetCaptureDevice(QByteArray(d->name)))
            continue;
        PcapDeviceInfo info;
        info.name = QByteArray(d->name);
        info.description = d->description ? QString::fromLocal8Bit(d->description) : QString();
        list.append(info);
    }
    pcap_freealldevs(devices);
    return list.isEmpty() ? VRD_ERR_GENERAL : 0;
}

int CWinPcapNIF::OpenCapture(const char *deviceName)
{
    if (!deviceName)
        return VRD_ERR_INVALID_ARG;
    CloseCapture();
    std::shared_ptr<CaptureLink> opened;
    bool keepsStopping = false;
    {
        CaptureAccess access(*this);
        std::string reason;
        CaptureLink::Failure failure = CaptureLink::Failure::Other;
        opened = OpenCaptureLink(deviceName, CaptureLink::Use::Capture, reason, &failure);
        if (opened) {
            m_capture = opened;
            m_captureFd = m_capture->Descriptor();
            m_captureEnded = false;
            m_captureDevice = QByteArray(deviceName);
        } else {
            TellOpenFailed("capture", deviceName, reason, failure);
        }
        // Under the capture lock, so that an end the receive thread meets
        // at once is counted after this open.
        std::lock_guard<std::mutex> lock(m_restartMutex);
        if (opened)
            m_restarts.Opened(CaptureRestartSchedule::Clock::now());
        else
            m_restarts.OpenFailed(CaptureRestartSchedule::Clock::now());
        keepsStopping = m_restarts.KeepsStopping();
    }
    if (!opened) {
        // Tried again, later each time, until a helper starts.
        NoteReopenOwed(deviceName);
        return VRD_ERR_GENERAL;
    }
    TellCaptureOpened(deviceName, !keepsStopping);
    // Sends go through the capture's helper: a request and its reply then
    // meet one process. A close or another open in the meantime left that
    // helper ended; the first send then finds it failed and opens its own.
    std::lock_guard<std::mutex> lock(m_sendMutex);
    CloseSendHandle();
    m_sendLink = std::move(opened);
    m_sendDevice = QByteArray(deviceName);
    return 0;
}

int CWinPcapNIF::CloseCapture()
{
    {
        CaptureAccess access(*this);
        if (m_capture) {
            m_capture.reset();   // its helper ends with the socket
            m_captureFd = -1;
            m_captureEnded = false;
        }
        m_captureDevice.clear();
        std::lock_guard<std::mutex> lock(m_restartMutex);
        m_restarts.Closed();
    }
    // The next send opens its handle anew, on whatever adapter is chosen then.
    std::lock_guard<std::mutex> lock(m_sendMutex);
    CloseSendHandle();
    return 0;
}

bool CWinPcapNIF::IsCaptureOpen()
{
    CaptureAccess access(*this);
    return m_capture != nullptr;
}

QByteArray CWinPcapNIF::CaptureDevice()
{
    CaptureAccess access(*this);
    return m_captureDevice;
}

void CWinPcapNIF::CloseSendHandle()
{
    m_sendLink.reset();
    m_sendDevice.clear();
}

int CWinPcapNIF::SendFrame(const unsigned char *payload, int length, bool replyAwaited)
{
    if (!payload || length < 0 || length > MaxPayload)
        return VRD_ERR_SEND;
    std::lock_guard<std::mutex> lock(m_sendMutex);
    unsigned char frame[kHeaderLength + MaxPayload];
    ManagementGroupAddress(ManagementGroupToSwitches, frame);
    QByteArray deviceName;
    {
        const auto window = IMainWindow::GetMainWindow();
        if (!window || window->GetNetworkIFMacAddressRaw(frame + 6) != 0)
            return VRD_ERR_GENERAL;
        deviceName = window->GetNetworkIFDeviceName();
    }
    if (deviceName.isEmpty())
        return VRD_ERR_GENERAL;
    frame[12] = ManagementEtherType[0];
    frame[13] = ManagementEtherType[1];
    std::memcpy(frame + kHeaderLength, payload, size_t(length));

    // The capture's link, or while none is open on this adapter a send
    // helper of its own; kept between sends (starting one costs far more
    // than a request's round trip) and renewed when the adapter changes or a
    // send fails. A frame the helper refuses (the adapter's MAC changed
    // under it) is a failed send.
    if (m_sendLink && m_sendDevice != deviceName)
        CloseSendHandle();
    if (!m_sendLink) {
        std::string reason;
        CaptureLink::Failure failure = CaptureLink::Failure::Other;
        m_sendLink = OpenCaptureLink(deviceName.constData(), CaptureLink::Use::Send, reason, &failure);
        if (!m_sendLink) {
            TellOpenFailed("send", deviceName.constData(), reason, failure);
            return VRD_ERR_SEND;
        }
        m_sendDevice = deviceName;
    }
    // A frame whose reply is awaited is not waited on where the link has a
    // reader: its reply says it went, and the capture's readers take it back
    // should it not. The link knows which it is.
    const CaptureLink::SendResult sent = replyAwaited ? m_sendLink->SendAwaitingReply(frame, length + kHeaderLength)
                                                      : m_sendLink->Send(frame, length + kHeaderLength);
    if (sent == CaptureLink::SendResult::Failed)
        CloseSendHandle();
    return sent == CaptureLink::SendResult::Sent ? 0 : VRD_ERR_SEND;
}

int CWinPcapNIF::StartReceiveThread()
{
    // A thread asked to stop is ending: it is waited for and started anew.
    if (m_running.load() && !m_stop.load())
        return 0;
    if (m_thread.joinable())
        m_thread.join();   // an earlier run that has ended or is ending
    m_stop = false;
    m_running = true;
    m_thread = std::thread(&CWinPcapNIF::ReceiveThread, this);
    return 0;
}

void CWinPcapNIF::StopRequestThread()
{
    {
        std::lock_guard<std::mutex> lock(m_asideMutex);
        m_stop = true;
    }
    m_asideWake.notify_all();
    WakeCaptureReader();
}

void CWinPcapNIF::WakeWaiters()
{
    // Only the request that reads the capture waits long; the others wait in
    // slices on the answered condition, whose predicate a notify would not
    // change, and look at stop and cancel after each.
    WakeCaptureReader();
}

void CWinPcapNIF::WakeCaptureReader() { m_wake.Signal(); }

void CWinPcapNIF::WaitForWake(int timeoutMs) { m_wake.Wait(std::chrono::milliseconds(timeoutMs)); }

// One frame under the capture lock: taken from the library if one is there,
// else after waiting for the capture (at most the read time-out) or a wake-up.
// The bytes are copied before the lock goes.
bool CWinPcapNIF::ReadOneFrame(unsigned char *frame, int &length)
{
    std::unique_lock<std::mutex> lock(m_captureMutex);
    if (!m_capture || m_captureEnded) {
        lock.unlock();
        WaitForWake(kIdlePollMs);
        return false;
    }
    int got = ReadCapture(frame);
    if (got == 0 && m_wake.WaitWith(m_captureFd, std::chrono::milliseconds(kIdlePollMs)).descriptor)
        got = ReadCapture(frame);
    if (got > 0) {
        length = got;
        return true;
    }
    if (got < 0) {
        // The helper died, or the interface went down or away. Say so once;
        // the adapter watch reopens the capture, and until then this thread
        // does not spin.
        CaptureEnded();
        lock.unlock();
        WaitForWake(kIdlePollMs);
    }
    return false;
}

void CWinPcapNIF::ReceiveThread()
{
    m_running = true;
    unsigned char frame[kHeaderLength + MaxPayload];
    while (!m_stop.load()) {
        if (m_captureWaiters.load() > 0) {
            // Someone opens or closes the capture; let them have the lock.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        // Announced before the check, so that a requesting thread that starts
        // reading either is seen here or sees this and wakes the poll.
        m_receiverPolling = true;
        if (m_requesterReading.load()) {
            m_receiverPolling = false;
            StepAside();
            continue;
        }
        int length = 0;
        const bool got = ReadOneFrame(frame, length);
        m_receiverPolling = false;
        // A requesting thread may have come while this frame was on its way
        // here; if the frame was its reply, it waits on the capture for it.
        if (got && ProcessFrame(frame, length) && m_requesterReading.load())
            WakeCaptureReader();
    }
    m_running = false;
}

void CWinPcapNIF::StepAside()
{
    std::unique_lock<std::mutex> lock(m_asideMutex);
    unsigned seen = m_requesterReads.load();
    for (;;) {
        m_asideWake.wait_for(lock, std::chrono::milliseconds(kStepAsideMs),
                             [this] { return m_stop.load() || m_captureWaiters.load() > 0; });
        if (m_stop.load() || m_captureWaiters.load() > 0)
            return;
        const unsigned reads = m_requesterReads.load();
        if (!m_requesterReading.load() && reads == seen)
            return;
        seen = reads;
    }
}

bool CWinPcapNIF::IsAnswered(int32_t sequence)
{
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    return IsAnsweredLocked(sequence);
}

bool CWinPcapNIF::IsAnsweredLocked(int32_t sequence) const
{
    for (const PendingRequest &p : m_pending)
        if (p.sequence == sequence)
            return p.received != 0 || p.unsent != 0;
    return false;
}

bool CWinPcapNIF::ReadForPending(int32_t sequence, int timeoutMs)
{
    std::unique_lock<std::mutex> reader(m_readerMutex, std::try_to_lock);
    if (!reader.owns_lock())
        return false;   // another requesting thread reads, and completes ours too
    m_requesterReading = true;
    ++m_requesterReads;
    if (m_receiverPolling.load())
        WakeCaptureReader();   // it holds the capture lock in its poll
    // The request sleeps in the poll until its reply (or anything else) makes
    // the capture readable: the kernel wakes it. Looking for the reply
    // instead would buy microseconds against an emulator on loopback and
    // nothing against a switch, which answers in milliseconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    unsigned char frame[kHeaderLength + MaxPayload];
    bool read = true;
    while (!IsAnswered(sequence)) {
        if (m_captureWaiters.load() > 0) {
            read = false;   // an open or close comes first
            break;
        }
        int length = 0;
        int got = 0;
        {
            std::lock_guard<std::mutex> lock(m_captureMutex);
            if (!m_capture || m_captureEnded) {
                read = false;
                break;
            }
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::nanoseconds(0))
                break;
            got = ReadCapture(frame);
            if (got == 0) {
                const WakeEvent::Ready ready =
                    m_wake.WaitWith(m_captureFd, std::chrono::duration_cast<std::chrono::nanoseconds>(left));
                // A stop, a cancel, an open or close of the capture, or our
                // reply taken by the receive thread: the caller looks at what
                // changed.
                if (ready.woken)
                    break;
                if (ready.descriptor)
                    got = ReadCapture(frame);
            }
            if (got > 0) {
                length = got;
            } else if (got < 0) {
                // Left to the receive thread's handling and the adapter watch.
                CaptureEnded();
                read = false;
                break;
            }
        }
        if (got > 0)
            ProcessFrame(frame, length);
    }
    m_requesterReading = false;
    return read;
}

bool CWinPcapNIF::ProcessFrame(const unsigned char *frame, int capturedLength)
{
    if (!frame || capturedLength < kHeaderLength)
        return false;
    if (!IsAcceptedGroup(frame) || frame[12] != ManagementEtherType[0] || frame[13] != ManagementEtherType[1])
        return false;
    const int payloadLength = std::min(capturedLength - kHeaderLength, MaxPayload);
    if (payloadLength <= 0)
        return false;
    ManagementMessage message{};
    if (CFrameCodec().DecodeMessage(&message, frame + kHeaderLength, payloadLength) != 0)
        return false;
    switch (message.version) {
    case MessageVersionBase:
        if (message.type == PduSearchReply) {
            if (message.sequence == m_searchSequence.load())
                AppendSearchReply(message);
        }
        else if (message.type == PduFirmwareStartReply || message.type == PduFirmwareBlockReply
                 || message.type == PduParamResponse)
            return CompletePending(message);
        else if (message.type >= PduTrap20 && message.type <= PduTrap23)
            ConvertTrapToEvent(message);
        break;
    case MessageVersionTrap2:
        if (message.type >= PduTrap24 && message.type <= PduTrap26)
            ConvertTrapToEvent(message);
        break;
    case MessageVersionNotification:
        if (message.type == PduNotification)
            ConvertTrapToEvent(message);
        break;
    default:
        break;
    }
    return false;
}

int CWinPcapNIF::ReadCapture(unsigned char *frame)
{
    const int got = m_capture->Read(frame, kFrameCapacity);
    // As for a reply the receive thread takes: the request's own thread may
    // be about to wait on the capture for it.
    if (TakeUnsentFrames() && m_requesterReading.load())
        WakeCaptureReader();
    return got;
}

bool CWinPcapNIF::TakeUnsentFrames()
{
    unsigned char frame[kFrameCapacity];
    bool ended = false;
    for (;;) {
        const int got = m_capture->TakeUnsent(frame, kFrameCapacity);
        if (got <= 0)
            return ended;
        ManagementMessage request{};
        if (got > kHeaderLength
            && CFrameCodec().DecodeEnvelope(&request, frame + kHeaderLength, std::min(got - kHeaderLength, MaxPayload))
                   == 0)
            ended = FailPending(request) || ended;
    }
}

PendingRequest *CWinPcapNIF::AwaitingReply(int32_t sequence, const uint8_t *switchMac)
{
    auto it = std::find_if(m_pending.begin(), m_pending.end(),
                           [&](const PendingRequest &p) { return p.sequence == sequence; });
    if (it == m_pending.end() || it->received || std::memcmp(it->switchMac, switchMac, MacLength) != 0)
        return nullptr;
    return &*it;
}

bool CWinPcapNIF::FailPending(const ManagementMessage &request)
{
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        PendingRequest *const it = AwaitingReply(request.sequence, request.destination);
        if (!it)
            return false;
        it->unsent = 1;
    }
    m_pendingAnswered.notify_all();
    return true;
}

void CWinPcapNIF::AddPending(int32_t sequence, const unsigned char *switchMac)
{
    PendingRequest entry{};
    entry.sequence = sequence;
    entry.received = 0;
    if (switchMac)
        std::memcpy(entry.switchMac, switchMac, MacLength);
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    m_pending.push_back(entry);
}

int CWinPcapNIF::GetPending(int32_t sequence, PendingRequest &entry)
{
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    for (const PendingRequest &p : m_pending) {
        if (p.sequence == sequence) {
            entry = p;
            return 0;
        }
    }
    return VRD_ERR_GENERAL;
}

void CWinPcapNIF::RemovePending(int32_t sequence)
{
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (it->sequence == sequence) {
            m_pending.erase(it);
            return;
        }
    }
}

bool CWinPcapNIF::WaitPending(int32_t sequence, int timeoutMs)
{
    if (ReadForPending(sequence, timeoutMs))
        return IsAnswered(sequence);
    // Someone else reads the capture or it is being opened or closed; a stop
    // or cancel does not reach this wait, so it is kept short.
    timeoutMs = std::min(timeoutMs, kOtherReaderSliceMs);
    std::unique_lock<std::mutex> lock(m_pendingMutex);
    return m_pendingAnswered.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                      [&] { return IsAnsweredLocked(sequence); });
}

bool CWinPcapNIF::CompletePending(const ManagementMessage &message)
{
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        PendingRequest *const it = AwaitingReply(message.sequence, message.source);
        if (!it)
            return false;
        it->received = 1;
        it->reply = message;
    }
    m_pendingAnswered.notify_all();
    return true;
}

int CWinPcapNIF::PopSearchReply(ManagementMessage &message, int32_t sequence)
{
    std::lock_guard<std::mutex> lock(m_searchMutex);
    while (!m_searchReplies.empty()) {
        const bool match = m_searchReplies.front().sequence == sequence;
        if (match)
            message = m_searchReplies.front();
        m_searchReplies.pop_front();
        if (match)
            return VRD_SEARCH_REPLY;
    }
    m_searchOverflowLogged = false;
    return VRD_SEARCH_REPLY_NONE;
}

size_t CWinPcapNIF::QueuedSearchReplies()
{
    std::lock_guard<std::mutex> lock(m_searchMutex);
    return m_searchReplies.size();
}

void CWinPcapNIF::AppendSearchReply(const ManagementMessage &message)
{
    std::lock_guard<std::mutex> lock(m_searchMutex);
    if (int(m_searchReplies.size()) >= MaxSearchReplies) {
        m_searchReplies.pop_front();
        if (!m_searchOverflowLogged) {
            m_searchOverflowLogged = true;
            TESS_DEBUG("[WARN] search reply queue full (%d); dropping the oldest replies", MaxSearchReplies);
        }
    }
    m_searchReplies.push_back(message);
}

void CWinPcapNIF::ClearLists()
{
    {
        std::lock_guard<std::mutex> lock(m_searchMutex);
        m_searchReplies.clear();
        m_searchOverflowLogged = false;
    }
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    m_pending.clear();
}
