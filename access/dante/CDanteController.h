#pragma once

#include "ConmonRetry.h"
#include "conmon_client.h"

#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class CDanteBrowse;

// The Dante query client: asks Dante devices for their statuses through its
// own ConMon client ("VRD_DanteController"). Each query is a record of its
// own, numbered by a ticket: several may be in flight at once, so a device
// that never answers holds up nobody but its own caller. A query is
// answered in two steps: the service acknowledges the Send Message on this
// client, and the device's status comes through the status listener, which
// hands it over by the sender's name and the status's kind. The client has
// no thread: whoever waits for a query drives it (the getters in their
// callers' threads, the browser from its loop through Begin and Take). A
// client the service lost is connected again by the next query.
class CDanteController
{
public:
    enum Kind : uint32_t
    {
        KindInterfaceMacs = 0,
        KindInterfaceStatus = 1,
        KindSampleRate = 2,
        KindEncoding = 3,
        KindIfStats = 4,
        KindClocking = 5,
        KindManfVersions = 6,
        KindPullUp = 7,
        KindVersions = 8,
        KindNone = 9
    };

    // A decoded status answer. Interface status: macs, values {mode, count,
    // word 0, flags 0, word 1, flags 1}; the others their values in the
    // listener's order.
    struct StatusReply
    {
        uint32_t kind = KindNone;
        uint32_t values[9] = {};
        uint8_t macs[2][6] = {};
    };
    struct VersionsReply
    {
        uint32_t kind = KindNone;
        std::string first;
        std::string second;
    };

    using Mac = std::array<uint8_t, 6>;
    // One query; 0 is none.
    using Ticket = uint32_t;

    // Device names are at most 31 characters: the ConMon name field is 32
    // bytes with its NUL.
    static constexpr size_t MaxNameLength = 31;
    static constexpr int AckTimeoutMs = 3000;
    static constexpr int ReplyTimeoutMs = 3000;
    static constexpr int PollMs = 10;

    // servicePort 0: the ConMon service's own port (8900). The browse list
    // answers the capability tests; it may be null (then no device has any).
    explicit CDanteController(CDanteBrowse *browse, uint16_t servicePort = 0);
    ~CDanteController();
    CDanteController(const CDanteController &) = delete;
    CDanteController &operator=(const CDanteController &) = delete;

    // Sets up the environment and the client and sends Connect without
    // waiting for it. 0, or -1 when a step fails.
    int Init();
    // Every running and later query returns -1.
    int Stop();

    // One query, waited for; see the .cpp. option: the statistics query's
    // option byte.
    int Query(uint32_t kind, const std::string &name, int option = 0);

    // ---- Queries without waiting ----
    // Starts a query; its result is there for Take once it has ended (at
    // once for a query refused before sending). Nothing is sent until
    // Process runs.
    Ticket Begin(uint32_t kind, const std::string &name, int option = 0);
    // Sends the queries that wait, reads the service's answers and ends the
    // queries whose time is up. Any thread; a call while another thread is
    // at it returns at once.
    void Process();
    // True once the query has ended: its result, and its answer when it
    // succeeded, are copied out and the ticket is spent. False while it runs.
    bool Take(Ticket ticket, int *result, StatusReply *status = nullptr, VersionsReply *versions = nullptr);
    // Gives a query up; an answer that still comes goes the unsolicited way.
    void Cancel(Ticket ticket);

    // ---- Query and take, one per kind ----
    int QueryStatus(uint32_t kind, const std::string &name, StatusReply *out, int option = 0);
    int QueryVersions(const std::string &name, VersionsReply *out);

    // ---- Getters for the facade ----
    int GetDanteSampleRate(const std::string &name, int32_t *rate);
    int GetDanteBitDepth(const std::string &name, int32_t *encoding);
    int GetDantePullUpDown(const std::string &name, int32_t *pullUp);
    int GetDanteMode(const std::string &name, int32_t *mode, int32_t *status0, int32_t *link0, int32_t *status1,
                     int32_t *link1);
    int GetDanteMuteStatus(const std::string &name, bool *mute, bool *locked);
    int GetDantePortStatus(const std::string &name, int32_t *w0, int32_t *w1, int32_t *w2, int32_t *w3,
                           int32_t option);
    int GetDanteManufacturerName(const std::string &name, QString *first, QString *second);
    int GetInterfaceMacs(const std::string &name, std::vector<Mac> *macs);
    int GetCapabilities(const std::string &name, uint32_t *bits);

    // What the interface-MAC and versions answers mean: the real interface
    // MACs in order, and the capability bits the getters test.
    static void InterfaceMacsOf(const StatusReply &reply, std::vector<Mac> *macs);
    static uint32_t CapabilitiesOf(const StatusReply &reply);

    // ---- For the status listener ----
    // A status of one of these kinds from this device: it answers every
    // query of that device and kind that still runs (stored as the query's
    // reply, of the query's kind). A query whose time is up by now takes
    // nothing, so a status that comes as its query ends cannot answer a
    // later one. False when it answers nothing.
    bool OfferStatusReply(const std::string &name, uint32_t kind, uint32_t otherKind, StatusReply reply);
    bool OfferVersionsReply(const std::string &name, const VersionsReply &reply);

    // For tests: how many answers wait to be taken, and how many requests
    // of the client wait for their acknowledgement (call between queries).
    size_t PendingStatusReplies();
    unsigned RequestsInUse();
    // For tests: how many queries are held, from Begin until taken or
    // cancelled.
    size_t HeldQueries();
    // For tests: how many queries were acknowledged and wait for the
    // device's answer.
    size_t AcknowledgedQueries();
    // For tests: holds the hand-over of answers, so that one waits until
    // the lock is dropped.
    std::unique_lock<std::mutex> HoldRepliesForTest() { return std::unique_lock<std::mutex>(m_handOverMutex); }
    // For tests: the pause after the next connect that fails.
    std::chrono::milliseconds NextRetryDelayForTest()
    {
        std::lock_guard<std::mutex> lock(m_clientMutex);
        return m_retry.Upcoming();
    }

private:
    using Clock = std::chrono::steady_clock;
    // One query from Begin until it is taken.
    struct Pending
    {
        enum State { Unsent, Sent, Acked, Ended };
        State state = Unsent;
        Ticket ticket = 0;
        std::string name;
        uint32_t kind = KindNone;
        std::vector<uint8_t> body;
        conmon_request_id request = nullptr;   // while Sent
        Clock::time_point sentAt;
        // Sent: of the acknowledgement; Acked: of the device's answer.
        Clock::time_point deadline;
        bool answered = false;
        int result = 0;
        StatusReply status;
        VersionsReply versions;
    };

    static void OnSendComplete(conmon_client *client, conmon_request_id id, aud_error result);
    void ConnectComplete(aud_error result);
    void QueryComplete(conmon_request_id id, aud_error result);
    // The rest of Process, under the client mutex.
    void ProcessLocked();
    void ProcessWaiting();
    // Under the client mutex: true when queries may be sent now; false
    // while a Connect waits for its answer (*wait) or while the service is
    // out of reach.
    bool CanSend(bool *wait);
    void Reconnect(Clock::time_point now);
    void SendUnsent();
    void ExpireQueries(Clock::time_point now);
    // Under the table mutex.
    bool HasUnsent();
    void Finish(Pending &query, int result);
    void Forget(const Pending &query);
    // Ends every query in this state with this result.
    void FinishAll(Pending::State state, int result);
    Pending &NewQuery();
    Ticket Refused(int result);
    // Under no lock: stores an answer in every running query of the device
    // that it answers.
    bool Answer(const std::string &name, const std::function<bool(const Pending &)> &answers,
                const std::function<void(Pending &)> &store);
    int Await(Ticket ticket, StatusReply *status, VersionsReply *versions);

    std::atomic<bool> m_stop{false};
    // Guards the ConMon client and the connection state below; taken
    // before the other two, never after them.
    std::mutex m_clientMutex;
    conmon_request_id m_connectId = nullptr;
    // The service refused us, did not answer or no longer knows us;
    // connect again.
    bool m_lost = false;
    ConmonRetry m_retry;
    Clock::time_point m_connectDeadline;
    Clock::time_point m_nextConnect;
    // When the service last answered anything: a query whose
    // acknowledgement does not come although the service answered since it
    // was sent tells of its device, not of a lost connection.
    Clock::time_point m_lastAnswer;

    // Guards the index by device name that answers are handed over by;
    // taken before the table mutex. Sending, acknowledging and timing out
    // never wait for it, so a hand-over that stalls holds up no query.
    std::mutex m_handOverMutex;
    std::unordered_multimap<std::string, Ticket> m_running;   // until each is taken
    // Guards the queries, by ticket and by request; taken after the client
    // mutex.
    std::mutex m_tableMutex;
    Ticket m_lastTicket = 0;
    std::unordered_map<Ticket, Pending> m_queries;
    std::unordered_map<conmon_request_id, Ticket> m_byRequest;
    std::deque<Ticket> m_unsent;                               // in the order they came

    aud_env *m_env = nullptr;
    conmon_client *m_client = nullptr;
    CDanteController **m_box = nullptr;   // the client's context
    CDanteBrowse *m_browse;
    uint16_t m_servicePort;
};
