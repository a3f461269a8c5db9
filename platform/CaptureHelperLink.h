#pragma once

#include "CaptureLink.h"

#include <sys/types.h>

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
    int AnswerDescriptor() const override { return m_sendFd; }
    int TakeUnsent(unsigned char *frame, int capacity) override;
    std::string Reason() const override;

    pid_t HelperPid() const { return m_pid; }

private:
    CaptureHelperLink(int frameFd, int sendFd, pid_t pid) : m_frameFd(frameFd), m_sendFd(sendFd), m_pid(pid) {}
    void Ended(const std::string &reason);
    bool HandOver(unsigned char answer, const unsigned char *frame, int length);
    // One Unsent frame from the send socket into `frame`, under m_answerMutex;
    // Sent answers that come late (after their send gave up) are dropped.
    int ReceiveUnsent(unsigned char *frame, int capacity);

    int m_frameFd = -1;   // -1 for a send helper
    int m_sendFd = -1;
    pid_t m_pid = -1;
    // The send socket's answers are read by the sender and by whoever waits
    // for replies; Unsent frames a sender meets wait here for TakeUnsent.
    std::mutex m_answerMutex;
    std::deque<std::vector<unsigned char>> m_unsent;   // under m_answerMutex
    mutable std::mutex m_reasonMutex;
    std::string m_reason;   // the first, under m_reasonMutex
};
