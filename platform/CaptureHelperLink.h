#pragma once

#include "CaptureLink.h"

#include <sys/types.h>

#include <memory>
#include <string>

// A capture helper process (tools/capture-helper/) for one adapter and one
// use, and the window's end of its socket pair. The helper is started with
// an argument list and an empty environment (no shell); it ends when this
// end closes, which the destructor does before it reaps the process.
class CaptureHelperLink : public CaptureLink
{
public:
    // Null, with the reason, when the helper is missing, may not be run, or
    // refused the adapter.
    static std::unique_ptr<CaptureHelperLink> Start(const char *device, Use use, std::string &reason);
    ~CaptureHelperLink() override;
    CaptureHelperLink(const CaptureHelperLink &) = delete;
    CaptureHelperLink &operator=(const CaptureHelperLink &) = delete;

    int Descriptor() const override { return m_fd; }
    int Read(unsigned char *frame, int capacity) override;
    SendResult Send(const unsigned char *frame, int length) override;
    std::string Reason() const override { return m_reason; }

    pid_t HelperPid() const { return m_pid; }

private:
    CaptureHelperLink(int fd, pid_t pid) : m_fd(fd), m_pid(pid) {}
    bool Ended(const char *reason);

    int m_fd = -1;
    pid_t m_pid = -1;
    std::string m_reason;
};
