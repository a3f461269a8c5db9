#pragma once

#include "CaptureLink.h"

#include <sys/types.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A capture helper process (tools/capture-helper/) for one adapter and one
// use, and the window's ends of its socket pairs: frames come on one, and
// sends go and are answered on the other (the one socket of a send helper),
// so that a reader and a sender never take each other's messages. The
// helper is started with an argument list and an empty environment (no
// shell); it ends when these ends close, which the destructor does before
// it reaps the process.
class CaptureHelperLink : public CaptureLink
{
public:
    // Null, with the reason (and in `failure`, when given, what the user can
    // mend), when the helper is missing, may not be run, or refused the
    // adapter.
    static std::unique_ptr<CaptureHelperLink> Start(const char *device, Use use, std::string &reason,
                                                    Failure *failure = nullptr);
    ~CaptureHelperLink() override;
    CaptureHelperLink(const CaptureHelperLink &) = delete;
    CaptureHelperLink &operator=(const CaptureHelperLink &) = delete;

    int Descriptor() const override { return m_frameFd; }
    int Read(unsigned char *frame, int capacity) override;
    SendResult Send(const unsigned char *frame, int length) override;
    SendResult SendAwaitingReply(const unsigned char *frame, int length) override;
    int TakeUnsent(unsigned char *frame, int capacity) override;
    std::string Reason() const override;
    bool StoppedAnswering() const override { return m_stoppedAnswering.load(); }

    pid_t HelperPid() const { return m_pid; }

private:
    CaptureHelperLink(int frameFd, int sendFd, pid_t pid) : m_frameFd(frameFd), m_sendFd(sendFd), m_pid(pid) {}
    void Ended(const std::string &reason);
    // Ends a helper that did not take or answer a send in time.
    void EndStalled();
    bool HandOver(unsigned char answer, const unsigned char *frame, int length);
    // The next frame of the Frames message last received; 0 once it has none.
    int NextOfBatch(unsigned char *frame, int capacity);

    int m_frameFd = -1;   // -1 for a send helper
    int m_sendFd = -1;
    pid_t m_pid = -1;
    std::mutex m_sendMutex;   // one send and its answer at a time
    // The reading thread's: the last Frames message, as far as it is read,
    // and the Unsent frames met among the frames, for TakeUnsent.
    std::vector<unsigned char> m_batch;
    size_t m_batchLength = 0;
    size_t m_batchAt = 0;
    std::deque<std::vector<unsigned char>> m_unsent;
    mutable std::mutex m_reasonMutex;
    std::string m_reason;   // the first, under m_reasonMutex
    std::atomic<bool> m_stoppedAnswering{false};
};
