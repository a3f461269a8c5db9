#pragma once

#include "CFrameCodec.h"
#include "CaptureLink.h"
#include "CaptureRestartSchedule.h"
#include "EVrdRet.h"
#include "ManagementMessage.h"
#include "PcapDeviceInfo.h"
#include "PendingRequest.h"
#include "WakeEvent.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The attachment to the chosen adapter: lists the capture devices, holds the
// capture link (a capture helper process holds the rights; this holds its
// socket), runs the receive thread that sorts management frames into
// search replies, replies to pending requests and traps, and sends frames.
class CWinPcapNIF
{
public:
    static constexpr int MaxPayload = CFrameCodec::MaxPayload;
    // Bounds that keep a host flooding the segment from eating the memory.
    static constexpr int MaxSearchReplies = 4096;

    CWinPcapNIF();
    ~CWinPcapNIF();
    CWinPcapNIF(const CWinPcapNIF &) = delete;
    CWinPcapNIF &operator=(const CWinPcapNIF &) = delete;

    int GetNetworkIFList(QList<PcapDeviceInfo> &list);
    int OpenCapture(const char *deviceName);
    int CloseCapture();
    bool IsCaptureOpen();
    // The adapter the capture is open on; empty when it is closed.
    QByteArray CaptureDevice();
    // 0 once sent. A frame whose reply the caller awaits (`replyAwaited`) is
    // 0 once handed over: should it then not go out, its pending entry says
    // so (unsent) and its wait ends at once.
    int SendFrame(const unsigned char *payload, int length, bool replyAwaited = false);

    int StartReceiveThread();
    void StopRequestThread();
    bool IsThreadRunning() const { return m_running.load(); }

    void AddPending(int32_t sequence, const unsigned char *switchMac);
    int GetPending(int32_t sequence, PendingRequest &entry);
    void RemovePending(int32_t sequence);
    // Waits at most `timeoutMs` for the entry to be answered; true once it is.
    // The waiting thread reads the capture itself while nobody else does, so
    // its reply does not wait for the receive thread to wake and hand it over.
    // It returns early, unanswered, on WakeWaiters, and after a millisecond
    // when another thread has the capture.
    bool WaitPending(int32_t sequence, int timeoutMs);
    // Ends the WaitPending that reads the capture, so its caller sees a stop
    // or cancel; a wait beside it ends within its millisecond anyway.
    void WakeWaiters();

    int PopSearchReply(ManagementMessage &message, int32_t sequence);
    // For tests: how many search replies wait to be taken.
    size_t QueuedSearchReplies();
    // The sequence number of the search whose replies are awaited (-1 for
    // none); a search reply of any other number is dropped as it arrives, so
    // that a flood of stale or replayed ones never pushes a real one out.
    void SetSearchSequence(int32_t sequence) { m_searchSequence = sequence; }
    void AppendSearchReply(const ManagementMessage &message);
    // True when the reply answered a waiting request.
    bool CompletePending(const ManagementMessage &message);
    void ClearLists();

    // A reopen is owed while the capture that should be open is not: its
    // open failed, or it ended (the helper died or stopped answering, the
    // adapter went away or down). The adapter watch reopens it from `dueAt`
    // on (CaptureRestartSchedule), even if the interface list looks as before.
    bool ReopenOwed(CaptureRestartSchedule::Clock::time_point *dueAt);
    // Called, on whichever thread found it, when a reopen becomes owed; set
    // before the capture opens.
    void SetReopenOwedCall(std::function<void()> call) { m_reopenOwedCall = std::move(call); }
    // The user chose the adapter: the next failure is tried again after the
    // first delay.
    void ResetRestartDelay();
    void SetRestartDelays(std::chrono::milliseconds first, std::chrono::milliseconds longest);
    // For the adapter watch's every pass: a capture that has held ends the
    // helper-keeps-stopping notice, and the delays start from the first again.
    void NoteCaptureHolds();

    // Filters, decodes and dispatches one captured frame (header included);
    // true when it answered a waiting request.
    bool ProcessFrame(const unsigned char *frame, int capturedLength);

private:
    void ReceiveThread();
    bool ReadOneFrame(unsigned char *frame, int &length);
    // Its reply came, or its frame did not go out; the second under
    // m_pendingMutex.
    bool IsAnswered(int32_t sequence);
    bool IsAnsweredLocked(int32_t sequence) const;
    // WaitPending on the capture, until the reply, the time-out or a wake-up;
    // false when the capture could not be read here (none open, or an open or
    // close wants it).
    bool ReadForPending(int32_t sequence, int timeoutMs);
    // The receive thread leaves the capture to requesting threads while they
    // read, and for a moment after, since a switch is read in bursts.
    void StepAside();
    void WaitForWake(int timeoutMs);
    // Wakes the thread that waits on the capture, the receive thread or a
    // requesting one: only one of them polls it at a time.
    void WakeCaptureReader();
    void CloseSendHandle();
    // One Read of the capture (its length, 0 or -1 as Read), and then the
    // frames handed over for a reply that the Read met coming back unsent:
    // their requests are ended now rather than at their time-out, under a
    // flood too, since they come among the frames. Under the capture lock.
    int ReadCapture(unsigned char *frame);
    // True when one of them ended a request still waiting.
    bool TakeUnsentFrames();
    // True when the request was still waiting.
    bool FailPending(const ManagementMessage &request);
    // The entry of this request while its reply from this switch is still
    // awaited; null otherwise. Under m_pendingMutex.
    PendingRequest *AwaitingReply(int32_t sequence, const unsigned char *switchMac);
    // The capture's helper ended or its capture failed: under the capture lock.
    void CaptureEnded();
    // An open of the capture or of a send helper (`what`) failed, or the
    // capture's helper stopped answering: told in the log and to the window
    // once per adapter and reason, not at every retry.
    // A capture that opens again ends the telling (said to the window), so
    // that the next failure is told again.
    void TellOpenFailed(const char *what, const char *device, const std::string &reason,
                        CaptureLink::Failure failure);
    // A told KeepsStopping stays unless `evenKeepsStopping`: the capture
    // must hold before that notice ends.
    void TellCaptureOpened(const char *device, bool evenKeepsStopping);
    // Says in the log when the reopen is due, and wakes the adapter watch.
    void NoteReopenOwed(const char *device);

    // A thread that wants the capture lock announces itself, so the receive
    // thread gives it up at once instead of finishing its wait.
    class CaptureAccess;

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::shared_ptr<CaptureLink> m_capture;   // under m_captureMutex
    int m_captureFd = -1;
    bool m_captureEnded = false;              // under m_captureMutex
    QByteArray m_captureDevice;            // under m_captureMutex
    std::deque<ManagementMessage> m_searchReplies;
    std::vector<PendingRequest> m_pending;
    std::mutex m_searchMutex;
    std::mutex m_pendingMutex;
    std::mutex m_sendMutex;
    std::mutex m_captureMutex;

    std::condition_variable m_pendingAnswered;
    std::atomic<int> m_captureWaiters{0};
    std::mutex m_readerMutex;                   // one requesting thread reads at a time
    std::atomic<bool> m_requesterReading{false};
    std::atomic<unsigned> m_requesterReads{0};  // counts slices read by requesters
    std::atomic<bool> m_receiverPolling{false};
    std::mutex m_asideMutex;
    std::condition_variable m_asideWake;
    std::mutex m_restartMutex;                  // a leaf lock
    CaptureRestartSchedule m_restarts;          // under m_restartMutex
    std::function<void()> m_reopenOwedCall;
    std::mutex m_toldMutex;                     // a leaf lock
    std::string m_toldFailure;                  // adapter and reason last told; empty: none
    CaptureLink::Failure m_toldKind = CaptureLink::Failure::Other;   // under m_toldMutex
    WakeEvent m_wake;
    bool m_searchOverflowLogged = false;   // under m_searchMutex
    std::atomic<int32_t> m_searchSequence{-1};
    // The capture's own link while it is open on the adapter sends go to,
    // else a send helper of its own.
    std::shared_ptr<CaptureLink> m_sendLink;   // under m_sendMutex
    QByteArray m_sendDevice;               // under m_sendMutex
};
