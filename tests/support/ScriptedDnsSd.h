#pragma once

#include "dnssd.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// An in-process DNS-SD back end whose replies the test writes: what a real
// daemon will not produce on cue (error codes, a resolve that never answers,
// a 16-byte address answer, answers on the loopback interface). It installs
// itself while it lives. Every reference gets a socket pair; a scripted reply
// is queued on the reference it is meant for and makes that socket readable;
// dnssd_process_result takes one reply and runs the callback on the caller's
// thread. Replies may be scripted from any thread. Instances nest: the
// newest one takes the starts, each reference stays with the one that made it.
class ScriptedDnsSd
{
public:
    enum class Op { Browse, Resolve, QueryAddress, Deallocate, Reconfirm };

    struct Call {
        Op op;
        uint32_t flags = 0;
        uint32_t interfaceIndex = 0;
        std::string name; // instance name, host name or full name
        std::string type;
        std::string domain;
    };

    ScriptedDnsSd();
    ~ScriptedDnsSd();
    ScriptedDnsSd(const ScriptedDnsSd &) = delete;
    ScriptedDnsSd &operator=(const ScriptedDnsSd &) = delete;

    // A start of that kind fails with this code: the next one, or the one
    // after `after` more successful starts.
    void FailNext(Op op, dnssd_error error, int after = 0);
    // The next dnssd_process_result returns this code (its reply stays queued).
    void FailNextProcess(dnssd_error error);

    // Each returns false when no reference of that kind is open for it.
    bool BrowseReply(const std::string &type, uint32_t flags, uint32_t interfaceIndex, dnssd_error error,
                     const std::string &name, const std::string &domain = "local.");
    bool ResolveReply(const std::string &name, const std::string &type, uint32_t interfaceIndex, dnssd_error error,
                      const std::string &hostTarget, uint16_t port, const std::vector<uint8_t> &txt);
    bool QueryReply(const std::string &hostName, uint32_t interfaceIndex, dnssd_error error,
                    const std::vector<uint8_t> &rdata, uint32_t flags = DNSSD_FLAG_ADD);

    // Resolves of this instance are answered as soon as they start.
    void AnswerResolves(const std::string &name, uint32_t interfaceIndex, const std::string &hostTarget,
                        uint16_t port, const std::vector<uint8_t> &txt);

    std::vector<Call> Calls() const;
    int Count(Op op) const;
    int OpenReferences() const;
    // Whether a resolve of this instance is open.
    bool ResolveOpen(const std::string &name) const;

    // "key=value" (or a bare "key") entries as a TXT record.
    static std::vector<uint8_t> Txt(std::initializer_list<std::string> entries);

    struct Reference;
    struct Reply;

private:
    friend struct ScriptedDnsSdAccess;
    Reference *Find(Op op, const std::string &name, const std::string &type);
    bool Queue(Reference *ref, Reply reply);
    // Queues the reply on the newest open reference that matches; false if none.
    bool Deliver(Op op, const std::string &name, const std::string &type, Reply reply);

    ScriptedDnsSd *m_previous = nullptr;
    const struct dnssd_backend *m_previousBackend = nullptr;
    mutable std::mutex m_mutex;
    std::vector<Reference *> m_open;
    std::vector<Call> m_calls;
    struct Failure {
        dnssd_error error;
        int after;
    };
    std::map<Op, Failure> m_failNext;
    dnssd_error m_failProcess = DNSSD_OK;
    struct Answer {
        uint32_t interfaceIndex;
        std::string hostTarget;
        uint16_t port;
        std::vector<uint8_t> txt;
    };
    std::map<std::string, Answer> m_answers;
};
