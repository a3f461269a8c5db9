#pragma once

#include "ConmonServiceWire.h"

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Takes the place of the ConMon service on the PC: answers the control
// messages of ConMon clients on one UDP socket (Connect, Register, Subscribe,
// Send Message, Disconnect, the keepalive), forwards the status bodies of a
// table of Dante devices as Channel Message events to the clients registered
// for them, and sends the service's own events on command. Faults are
// switched on by command (see HandleCommand). Every datagram it decodes, and
// every one it sends, is one line of its log, so tests can assert on what was
// on the wire.
//
// It is not thread-safe: one thread drives it (ConmonServicePeer serialises
// its loop and the test's commands with a mutex).
class ConmonService
{
public:
    using Bytes = ConmonServiceWire::Bytes;
    using Clock = std::chrono::steady_clock;
    using LogFunction = std::function<void(const std::string &)>;

    // socketFd: a bound UDP socket the service answers on (it only sends on
    // it; the owner reads and passes each datagram in).
    ConmonService(int socketFd, LogFunction log);

    // One command line; returns "ok" or "error: <why>". The commands:
    //   device NAME ID INSTANCE      add or replace a device (ID 16 hex digits)
    //   status NAME HEXBODY          the device's status body of the type the body names
    //   notify NAME TYPE             send that body unsolicited to the status clients
    //   local NAME ID INSTANCE       the PC's own Dante device
    //   networks [IFINDEX MAC]...    the PC's networks (at most 4); connected clients get Networks Changed
    //   name NAME                    the local device name; connected clients get Dante Device Name Changed
    //   domain NAME                  the DNS domain; connected clients get DNS_DOMAIN_NAME_CHANGED
    //   subscription TYPE NAME STATUS  Subscriptions Changed to the clients subscribed to (TYPE, NAME)
    //   flags N                      server flags of the Connect response
    //   subscriptions all|requested  what a Subscribe response lists: every subscription of
    //                                the client, as the real service does, or the one asked
    //                                for (the default)
    //   held CLIENT                  logs "held client=CLIENT count=N names=A,B,..." (the
    //                                lower-case names the client holds subscribed, sorted)
    //   fault NAME [ARG] | fault clear
    //   silent NAME [acked] | silent clear
    //                                Send Message to that device gets no answer at all
    //                                (acked: it is acknowledged, and no status follows)
    //   quit
    // Faults (each stays on until "fault clear"):
    //   downgrade V        a Connect above version V is answered with status 4 and version V
    //   refuse-connect [S] Connect is answered with status S (default 8)
    //   no-ack             Send Message gets neither acknowledgement nor status
    //   ack-only           Send Message is acknowledged, no status follows
    //   late-status MS     the status follows the acknowledgement after MS milliseconds
    //   wrong-length       every datagram sent carries a length field 2 too large
    //   wrong-version V    every datagram sent carries version V (default 0x2500)
    //   unknown-seq        responses carry a sequence number no request used
    //   handler-index N    Channel Message events carry handler index N (default 2)
    //   conmon-length N    the conmon message's length word in events is N (default 20)
    //   pad-subscriptions N a Subscribe response lists N made-up subscriptions more
    //   refuse-subscribe S  Subscribe is answered with status S and nothing is subscribed
    //   broken-connect HOW each client's first Connect (from version 0x1200 on) is answered
    //                      with one field spoilt, HOW one of: count (65535 networks), size0,
    //                      size1, size-large (entry size past the datagram), offset (entries
    //                      past the datagram), no-name, no-domain (no NUL in the field)
    // A NULL or Send Message from a client that has not connected (to this
    // run of the service) is answered with status 11, as Register,
    // Subscribe and Unsubscribe are. Each Subscribe or Unsubscribe response
    // is logged with the number of subscriptions the client holds (held=N).
    std::string HandleCommand(const std::string &line);

    // One received datagram and its sender.
    void HandleDatagram(const uint8_t *data, size_t size, const sockaddr_in &from);

    // Sends what is due; returns the milliseconds until the next scheduled
    // datagram, or -1 when none waits.
    int SendDue();

    bool QuitRequested() const { return m_quit; }

    // The service ran again on a new socket: it has forgotten its clients
    // and what it had yet to send; its devices and faults stay.
    void Restarted(int socketFd);

    // The interface index of the loopback, which the default networks carry.
    static uint32_t LoopbackIndex();

private:
    struct Device
    {
        std::string name;
        uint8_t id[8] = {};
        uint16_t instance = 0;
        uint16_t sequence = 0;
        std::map<uint16_t, Bytes> bodies;   // by status type
    };
    struct Network
    {
        uint32_t ifIndex = 0;
        uint8_t mac[6] = {};
    };
    struct Client
    {
        sockaddr_in address = {};
        std::string name;
        uint16_t version = 0;
        std::set<std::pair<uint16_t, uint16_t>> handlers;   // (channel type, index)
        // (channel type, lower-case name) -> the name as subscribed
        std::map<std::pair<uint16_t, std::string>, std::string> subscriptions;
    };
    struct SubscriptionRecord
    {
        uint16_t channelType = 0;
        std::string name;
        uint16_t status = 0;
    };
    struct Faults
    {
        uint16_t downgrade = 0;
        int refuseConnect = 0;
        bool noAck = false;
        bool ackOnly = false;
        int lateStatusMs = 0;
        bool wrongLength = false;
        uint16_t wrongVersion = 0;
        bool unknownSeq = false;
        int handlerIndex = -1;
        int conmonLength = -1;
        int padSubscriptions = 0;
        int refuseSubscribe = 0;
        std::string brokenConnect;          // how the first Connect response is spoilt
        std::set<std::string> brokenSent;   // the clients that had theirs
    };
    struct Scheduled
    {
        Clock::time_point due;
        sockaddr_in to;
        Bytes bytes;
        std::string what;
    };
    using Key = std::pair<uint32_t, uint16_t>;   // client address and port

    static Key KeyOf(const sockaddr_in &a) { return {a.sin_addr.s_addr, a.sin_port}; }
    static std::string Lower(std::string s);
    Device *FindDevice(const std::string &name);

    void OnConnect(const uint8_t *m, size_t n, const sockaddr_in &from);
    void OnRegister(const uint8_t *m, size_t n, const sockaddr_in &from);
    void OnSubscribe(const uint8_t *m, size_t n, const sockaddr_in &from);
    void OnSendMessage(const uint8_t *m, size_t n, const sockaddr_in &from);

    // The head of a message to send: version, length (set by Send), sequence,
    // opcode, kind or status.
    static ConmonServiceWire::Writer Head(uint16_t version, uint16_t seq, uint16_t op, uint16_t kind);
    void Respond(const sockaddr_in &to, uint16_t version, uint16_t seq, uint16_t op, uint16_t status);
    void Send(const sockaddr_in &to, ConmonServiceWire::Writer message, bool response, const std::string &what,
              int delayMs = 0);
    void SendConnectResponse(const Client &client, uint16_t seq);
    void BreakConnectResponse(ConmonServiceWire::Writer &w);
    void WriteNetworks(ConmonServiceWire::Writer &w, uint16_t version, size_t countAt);
    ConmonServiceWire::Writer SubscriptionMessage(uint16_t version, uint16_t seq, uint16_t op, uint16_t kind,
                                                  const std::vector<SubscriptionRecord> &records);
    void WriteSubscriptionRecord(ConmonServiceWire::Writer &w, uint16_t version, size_t at,
                                 const SubscriptionRecord &record);
    // The list a Subscribe or Unsubscribe response carries.
    std::vector<SubscriptionRecord> ResponseRecords(const Client &client, uint16_t op, uint16_t channelType,
                                                    const std::string &name, uint16_t status);
    // A Channel Message event with the device's status body.
    ConmonServiceWire::Writer StatusEvent(const Client &client, Device &device, const Bytes &body);
    void SendStatus(Device &device, const Bytes &body, int delayMs);
    void SendToConnected(uint16_t op, const std::function<void(ConmonServiceWire::Writer &, uint16_t)> &fill,
                         const std::string &what);
    std::string FaultCommand(const std::vector<std::string> &w);
    std::string SilentCommand(const std::vector<std::string> &w);
    void Log(const char *format, ...) __attribute__((format(printf, 2, 3)));

    int m_socket;
    LogFunction m_log;
    std::vector<Device> m_devices;
    std::map<Key, Client> m_clients;
    std::vector<Network> m_networks;
    std::vector<Scheduled> m_scheduled;
    Faults m_faults;
    std::set<std::string> m_silent;        // lower-case device names
    std::set<std::string> m_silentAcked;   // the same, acknowledged
    std::string m_localName = "tess-pc";
    std::string m_domain = "local.";
    uint8_t m_localId[8] = {0x02, 0x54, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
    uint16_t m_localInstance = 1;
    uint16_t m_serverFlags = 0;
    uint16_t m_eventSeq = 0;
    bool m_quit = false;
    // As the real service does, a Subscribe response lists every
    // subscription the client holds (and an Unsubscribe response those
    // left); otherwise only the one asked for, and no list after
    // Unsubscribe.
    bool m_listAll = false;
};
