#pragma once

#include "ConmonRetry.h"
#include "conmon_client.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <vector>

class CDanteBrowse;

// The Dante query client: asks one Dante device at a time for one status
// through its own ConMon client ("VRD_DanteController") and returns the
// answer synchronously. It has no thread; it runs in its callers' threads and
// serialises them. The answer does not arrive on this client: the status
// listener receives it, sees that it answers the pending query, stores a
// reply record here and sets the reply flag. A client the service lost is
// connected again by the next query.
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

    // One query; see the .cpp. option: the statistics query's option byte.
    int Query(uint32_t kind, const std::string &name, int option = 0);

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

    // ---- For the status listener ----
    // A status of one of these kinds from this device: when it answers the
    // pending query it is stored as its reply (of the pending kind) and the
    // reply flag set, all under the lock that the query's start and end
    // take, so a status that comes as its query ends cannot answer the next
    // query of another device. False when it answers nothing.
    bool OfferStatusReply(const std::string &name, uint32_t kind, uint32_t otherKind, StatusReply reply);
    bool OfferVersionsReply(const std::string &name, const VersionsReply &reply);
    void PushStatusReply(const StatusReply &reply);
    void PushVersionsReply(const VersionsReply &reply);

    // For tests: how many status replies wait, and how many requests of
    // the client wait for their answer (call between queries).
    size_t PendingStatusReplies();
    unsigned RequestsInUse() const { return conmon_client_get_requests_in_use(m_client); }
    // For tests: holds the reply lists, so that a hand-over waits until the
    // lock is dropped.
    std::unique_lock<std::mutex> HoldRepliesForTest() { return std::unique_lock<std::mutex>(m_statusMutex); }
    // For tests: the pause after the next connect that fails.
    std::chrono::milliseconds NextRetryDelayForTest()
    {
        std::lock_guard<std::mutex> query(m_queryMutex);
        return m_retry.Upcoming();
    }

private:
    static void OnSendComplete(conmon_client *client, conmon_request_id id, aud_error result);
    void ResetPending();
    void CancelPendingRequest();
    bool Wait(const std::atomic<bool> &done, bool untilTrue, int timeoutMs);
    // Under the query mutex: true when the client is connected, or its
    // first Connect is still within its time; otherwise connects again once
    // the retry's pause is over and waits for the answer.
    bool EnsureConnected();
    void ProcessWaiting();

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_replyReceived{false};
    std::atomic<bool> m_waitingSend{false};
    int m_sendResult = 0;            // written by the callback on the querying thread
    std::mutex m_queryMutex;         // held for the whole of a query
    std::mutex m_pendingMutex;       // the pending name and kind
    std::string m_pendingName;
    uint32_t m_pendingKind = KindNone;
    conmon_request_id m_connectId = nullptr;
    // Under the query mutex (the callbacks run inside it): the service
    // refused us, did not answer or no longer knows us; connect again.
    bool m_lost = false;
    ConmonRetry m_retry;
    ConmonRetry::Clock::time_point m_connectDeadline;
    ConmonRetry::Clock::time_point m_nextConnect;
    conmon_request_id m_pendingId = nullptr;
    std::mutex m_statusMutex;
    std::list<StatusReply> m_statusReplies;
    std::mutex m_versionsMutex;
    std::list<VersionsReply> m_versionsReplies;
    aud_env *m_env = nullptr;
    conmon_client *m_client = nullptr;
    CDanteController **m_box = nullptr;   // the client's context
    CDanteBrowse *m_browse;
    uint16_t m_servicePort;
};
