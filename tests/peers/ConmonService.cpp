/*
 * Decodes the control datagrams the owner passes in and builds the responses and events that go
 * back. HandleDatagram checks the ten-byte head and picks a handler by opcode; the handler
 * validates the body, updates the client's entry and answers through Respond or a message begun
 * with Head. Outgoing messages pass through Send, which fills in the length, applies the wire
 * faults and either transmits at once or queues for SendDue, so the owner has to keep calling
 * SendDue for delayed datagrams to leave. Client entries are keyed by address and port and are
 * created only by a successful Connect; without one, Register, Subscribe and Send Message end in
 * status 11. Request offsets depend on the protocol version in the request, and events use the
 * version the client connected with.
 */
#include "ConmonService.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>

using namespace ConmonServiceWire;

namespace {

// The MAC the service reports for the loopback network; the loopback itself
// has none, and the clients only compare and store it.
const uint8_t kLoopbackNetworkMac[6] = {0x02, 0x54, 0x00, 0x00, 0x80, 0x01};
// Exactly eight characters with no terminating NUL, so it may only be used with an explicit
// length, as memcmp and Raw do here.
const char kPlatform[8] = {'P', 'l', 'a', 't', 'f', 'o', 'r', 'm'};

std::string AddressText(const sockaddr_in &a)
{
    char ip[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(ntohs(a.sin_port));
}

} // namespace

// Starts with the loopback as the single network, so a Connect response has one entry to list
// before any command changes the table.
ConmonService::ConmonService(int socketFd, LogFunction log) : m_socket(socketFd), m_log(std::move(log))
{
    Network lo;
    lo.ifIndex = LoopbackIndex();
    std::memcpy(lo.mac, kLoopbackNetworkMac, 6);
    m_networks.push_back(lo);
}

// The old descriptor is not closed here. The event counter and the device sequences run on, and so
// does the record of clients that had their spoilt Connect response: after a restart they get a
// whole one.
void ConmonService::Restarted(int socketFd)
{
    m_socket = socketFd;
    m_clients.clear();
    m_scheduled.clear();
    Log("restarted");
}

uint32_t ConmonService::LoopbackIndex()
{
    const unsigned index = if_nametoindex("lo");
    // if_nametoindex returns 0 when no interface has that name, and 0 is not a valid index, so 1
    // stands in.
    return index ? index : 1;
}

void ConmonService::Log(const char *format, ...)
{
    // vsnprintf cuts a longer line at 2047 characters and still terminates it.
    char line[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // Calling an empty std::function would throw, so a service without a log function stays quiet.
    if (m_log)
        m_log(line);
}

std::string ConmonService::Lower(std::string s)
{
    // tolower is undefined for negative values other than EOF, which a plain char above 0x7F can
    // be; hence the cast to unsigned char.
    for (char &c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Compares without regard to case. The pointer leads into m_devices, so it must not be kept across
// a change to that vector; null means the name is not in the table.
ConmonService::Device *ConmonService::FindDevice(const std::string &name)
{
    const std::string key = Lower(name);
    for (Device &d : m_devices)
        if (Lower(d.name) == key)
            return &d;
    return nullptr;
}

// ---------------------------------------------------------------- receiving

void ConmonService::HandleDatagram(const uint8_t *m, size_t n, const sockaddr_in &from)
{
    const std::string peer = AddressText(from);
    // The head is ten bytes. Below that the sequence and opcode a response has to echo may be
    // absent, so the datagram is only logged.
    if (n < 10) {
        Log("rx bad short size=%zu from=%s", n, peer.c_str());
        return;
    }
    const uint16_t version = Le16(m + 0);
    const uint16_t length = Le16(m + 2);
    const uint16_t seq = Le16(m + 4);
    const uint16_t op = Le16(m + 6);
    const uint16_t kind = Le16(m + 8);
    // The top four bits must be 1: 0x1400 passes, while 0x2500 gives 2 and is refused with status
    // 3. That response carries 0x1500, not the version received.
    if ((version >> 12) != 1) {
        Log("rx bad version=0x%04x op=0x%04x seq=%u from=%s", version, op, seq, peer.c_str());
        Respond(from, 0x1500, seq, op, 3);
        return;
    }
    // The length field must match the datagram size exactly. The handlers rely on this and check
    // only n from here on.
    if (length != n) {
        Log("rx bad length=%u size=%zu op=0x%04x seq=%u from=%s", length, n, op, seq, peer.c_str());
        Respond(from, version, seq, op, 4);
        return;
    }
    // The low twelve bits hold the kind. Responses and events that arrive here are dropped
    // unanswered, so two ends cannot keep answering each other.
    if ((kind & 0x0FFF) != KindRequest) {
        Log("rx %s kind=%u seq=%u ignored from=%s", OpName(op), kind & 0x0FFF, seq, peer.c_str());
        return;
    }
    // A top nibble of 0xF asks for no answer. Register and Send Message then leave out only the
    // acknowledgement and still send refusals; Connect and Subscribe do not look at it.
    const bool wantsAnswer = (kind & 0xF000) != 0xF000;
    switch (op) {
    case OpConnect:
        OnConnect(m, n, from);
        return;
    case OpDisconnect:
        Log("rx Disconnect seq=%u from=%s", seq, peer.c_str());
        // No response is sent. Handlers and subscriptions go with the entry, and the client has to
        // connect again before it can register.
        m_clients.erase(KeyOf(from));
        return;
    case OpNull:
        Log("rx NULL seq=%u from=%s", seq, peer.c_str());
        // A client this service has not seen connect (it connected to the
        // service before a restart) is told so.
        if (wantsAnswer)
            Respond(from, version, seq, op, m_clients.count(KeyOf(from)) ? KindResponse : 11);
        return;
    case OpRegister:
    case OpDeregister:
        OnRegister(m, n, from);
        return;
    case OpSubscribe:
    case OpUnsubscribe:
        OnSubscribe(m, n, from);
        return;
    case OpSendMessage:
        OnSendMessage(m, n, from);
        return;
    default:
        Log("rx %s op=0x%04x seq=%u size=%zu from=%s", OpName(op), op, seq, n, peer.c_str());
        if (wantsAnswer)
            Respond(from, version, seq, op, 9);
        return;
    }
}

void ConmonService::OnConnect(const uint8_t *m, size_t n, const sockaddr_in &from)
{
    const uint16_t version = Le16(m + 0);
    const uint16_t seq = Le16(m + 4);
    std::string name;
    // From 0x1400 on the request is 44 bytes: a 32-byte name field at 10 and
    // the auto-connection word at 42; before, the bare name and its NUL.
    if (version >= 0x1400 ? (n != 44 || !FieldText(m, n, 10, 32, name)) : !FieldText(m, n, 10, n - 10, name)) {
        Log("rx Connect bad body size=%zu version=0x%04x seq=%u", n, version, seq);
        // Only the fixed-size request can have a wrong size (4); a name that cannot be read is 7
        // in both layouts.
        Respond(from, version, seq, OpConnect, version >= 0x1400 && n != 44 ? 4 : 7);
        return;
    }
    const unsigned autoWord = version >= 0x1400 ? Le16(m + 42) : 0;
    Log("rx Connect seq=%u version=0x%04x name=%s auto=%u size=%zu from=%s", seq, version, name.c_str(), autoWord,
        n, AddressText(from).c_str());
    // Both faults return before the client is stored, so a refused newcomer stays unknown and its
    // next Register gets 11.
    if (m_faults.refuseConnect) {
        Respond(from, version, seq, OpConnect, uint16_t(m_faults.refuseConnect));
        return;
    }
    // With downgrade at 0x1200, a Connect at 0x1400 is answered with status 4 and version 0x1200;
    // a retry at 0x1200 is not above the limit and goes through.
    if (m_faults.downgrade && version > m_faults.downgrade) {
        Respond(from, m_faults.downgrade, seq, OpConnect, 4);
        return;
    }
    // A second Connect from the same address and port starts afresh: the assignment drops the
    // earlier handlers and subscriptions, and the client has to set them up again.
    Client &client = m_clients[KeyOf(from)];
    client = Client();
    client.address = from;
    client.name = name;
    client.version = version;
    SendConnectResponse(client, seq);
}

void ConmonService::OnRegister(const uint8_t *m, size_t n, const sockaddr_in &from)
{
    const uint16_t version = Le16(m + 0);
    const uint16_t seq = Le16(m + 4);
    const uint16_t op = Le16(m + 6);
    const bool wantsAnswer = (Le16(m + 8) & 0xF000) != 0xF000;
    // From 0x1100 on a two-byte port follows type and index, making 16 bytes instead of 14. The
    // port is logged and not stored.
    const size_t expected = version >= 0x1100 ? 16 : 14;
    if (n != expected) {
        Log("rx %s bad size=%zu seq=%u", OpName(op), n, seq);
        Respond(from, version, seq, op, 4);
        return;
    }
    const uint16_t type = Le16(m + 10);
    const uint16_t index = Le16(m + 12);
    const uint16_t port = version >= 0x1100 ? Le16(m + 14) : 0;
    Log("rx %s seq=%u type=%u index=%u port=%u", OpName(op), seq, type, index, port);
    if (type < 1 || type > 8 || index > 1) {
        Respond(from, version, seq, op, 7);
        return;
    }
    auto it = m_clients.find(KeyOf(from));
    if (it == m_clients.end()) {
        Respond(from, version, seq, op, 11);
        return;
    }
    // Handlers form a set, so registering twice or deregistering something absent changes nothing
    // and still counts as success. The pair (2, 1) is the one SendStatus looks for.
    if (op == OpRegister)
        it->second.handlers.insert({type, index});
    else
        it->second.handlers.erase({type, index});
    if (wantsAnswer)
        Respond(from, version, seq, op, KindResponse);
}

// Subscribe and Unsubscribe carry the same body: channel type at 10, from
// 0x1100 on a port at 12 and the name at 14, before the name at 12.
void ConmonService::OnSubscribe(const uint8_t *m, size_t n, const sockaddr_in &from)
{
    const uint16_t version = Le16(m + 0);
    const uint16_t seq = Le16(m + 4);
    const uint16_t op = Le16(m + 6);
    const size_t nameAt = version >= 0x1100 ? 14 : 12;
    std::string name;
    // The name and its NUL must end the datagram exactly: at 0x1400 the name "abc" needs 14 + 3 +
    // 1 = 18 bytes. An empty name passes with 15. Testing n first keeps FieldText from starting
    // past the end, and tells status 4 (no room for a name) from 7.
    if (n <= nameAt || !FieldText(m, n, nameAt, 32, name) || nameAt + name.size() + 1 != n) {
        Log("rx %s bad body size=%zu seq=%u", OpName(op), n, seq);
        Respond(from, version, seq, op, n <= nameAt ? 4 : 7);
        return;
    }
    // Reading offsets 10 and 12 is within bounds only because n > nameAt was established above.
    const uint16_t type = Le16(m + 10);
    const uint16_t port = version >= 0x1100 ? Le16(m + 12) : 0;
    Log("rx %s seq=%u type=%u port=%u name=%s", OpName(op), seq, type, port, name.c_str());
    if (type < 1 || type > 8) {
        Respond(from, version, seq, op, 7);
        return;
    }
    auto it = m_clients.find(KeyOf(from));
    if (it == m_clients.end()) {
        Respond(from, version, seq, op, 11);
        return;
    }
    // Comes before the subscription table is touched, so a refused Subscribe leaves nothing
    // behind.
    if (op == OpSubscribe && m_faults.refuseSubscribe) {
        Respond(from, version, seq, op, uint16_t(m_faults.refuseSubscribe));
        return;
    }
    Client &client = it->second;
    // The lower-case key makes "Mixer" and "mixer" one subscription. The stored value keeps the
    // spelling of the latest Subscribe, and Unsubscribe may use either.
    const std::pair<uint16_t, std::string> key(type, Lower(name));
    if (op == OpSubscribe) {
        client.subscriptions[key] = name;
    } else if (!client.subscriptions.erase(key)) {
        // Unlike Deregister, removing something that is not held is an error, status 13.
        Respond(from, version, seq, op, 13);
        return;
    }
    // Status 17 goes to a name in the device table and 16 to one that is not, or to an empty name.
    // The subscription is held either way.
    const Device *device = name.empty() ? nullptr : FindDevice(name);
    // Built after the table has changed, so a full list already contains a new subscription and no
    // longer contains a removed one.
    const std::vector<SubscriptionRecord> records =
        ResponseRecords(client, op, type, name, device ? 17 : 16);
    Writer w = SubscriptionMessage(version, seq, op, KindResponse, records);
    char what[128];
    std::snprintf(what, sizeof what, "Response op=%s status=1 client=%s held=%zu records=%zu", OpName(op),
                  client.name.c_str(), client.subscriptions.size(), records.size());
    Send(from, w, true, what);
}

std::vector<ConmonService::SubscriptionRecord> ConmonService::ResponseRecords(const Client &client, uint16_t op,
                                                                              uint16_t channelType,
                                                                              const std::string &name,
                                                                              uint16_t status)
{
    std::vector<SubscriptionRecord> records;
    // In the full listing the status is worked out again for each name and the status argument
    // goes unused. In the other mode an Unsubscribe or an empty name yields no record.
    if (m_listAll) {
        for (const auto &sub : client.subscriptions) {
            const Device *device = sub.second.empty() ? nullptr : FindDevice(sub.second);
            records.push_back({sub.first.first, sub.second, uint16_t(device ? 17 : 16)});
        }
    } else if (op == OpSubscribe && !name.empty()) {
        records.push_back({channelType, name, status});
    }
    // Padding follows the real records in both listing modes; a value of 2 adds pad0 and pad1 with
    // status 16.
    if (op == OpSubscribe)
        for (int i = 0; i < m_faults.padSubscriptions; ++i)
            records.push_back({channelType, "pad" + std::to_string(i), 16});
    return records;
}

void ConmonService::OnSendMessage(const uint8_t *m, size_t n, const sockaddr_in &from)
{
    const uint16_t version = Le16(m + 0);
    const uint16_t seq = Le16(m + 4);
    const bool wantsAnswer = (Le16(m + 8) & 0xF000) != 0xF000;
    // 36 is the 12 bytes before the conmon message plus its 24-byte head. A message to a named
    // device needs 52 + 24 = 76, checked below.
    if (n < 36) {
        Log("rx SendMessage bad size=%zu seq=%u", n, seq);
        Respond(from, version, seq, OpSendMessage, 4);
        return;
    }
    const uint16_t type = Le16(m + 10);
    std::string target;
    size_t at = 12;
    if (type == 0) {
        // To one named device: its 8-byte id at 12, its name at 20, the
        // conmon message at 52.
        if (n < 76 || !FieldText(m, n, 20, 32, target)) {
            Log("rx SendMessage bad target size=%zu seq=%u", n, seq);
            Respond(from, version, seq, OpSendMessage, n < 76 ? 4 : 7);
            return;
        }
        at = 52;
    } else if (type > 8) {
        Log("rx SendMessage bad type=%u seq=%u", type, seq);
        Respond(from, version, seq, OpSendMessage, 7);
        return;
    }
    const uint8_t *cm = m + at;
    // The conmon message is big-endian, unlike the control head around it, and its length counts
    // its own 24-byte head.
    const size_t cmLength = Be16(cm + 2);
    // The lower bound keeps bodySize from wrapping below zero, the upper one keeps the body inside
    // the datagram. With the message at 52 and a length of 32, n must be at least 84; extra bytes
    // after it are accepted.
    if (cmLength < 24 || at + cmLength > n) {
        Log("rx SendMessage bad conmon length=%zu size=%zu seq=%u", cmLength, n, seq);
        Respond(from, version, seq, OpSendMessage, 4);
        return;
    }
    const uint8_t *body = cm + 24;
    const size_t bodySize = cmLength - 24;
    const bool platform = std::memcmp(cm + 16, kPlatform, 8) == 0;
    // The second 16-bit word of the body names the query; a body under four bytes counts as 0.
    const uint16_t query = bodySize >= 4 ? Be16(body + 2) : 0;
    // Sixteen hex digits and a NUL. Every snprintf writes two digits and a NUL, which the next
    // pair overwrites. Without a target device there is no id, and zeros are shown.
    char id[17];
    for (int i = 0; i < 8; ++i)
        std::snprintf(id + 2 * i, 3, "%02x", type == 0 ? m[12 + i] : 0);
    // The vendor field has no NUL, so %.8s must bound the print. Logging comes before the client
    // check, so requests from unknown clients show up too.
    Log("rx SendMessage seq=%u type=%u device=%s id=%s first=0x%04x vendor=%.8s query=0x%04x body=%zu", seq, type,
        target.c_str(), id, Be16(cm), reinterpret_cast<const char *>(cm + 16), query, bodySize);
    if (!m_clients.count(KeyOf(from))) {
        Respond(from, version, seq, OpSendMessage, 11);
        return;
    }
    // Messages to channel types 1 to 8 are acknowledged and go no further; only a message to a
    // named device can lead to a status.
    if (type != 0) {
        if (wantsAnswer)
            Respond(from, version, seq, OpSendMessage, KindResponse);
        return;
    }
    // The device is looked up by name alone; the id in the request serves only the log line.
    Device *device = FindDevice(target);
    if (!device) {
        Respond(from, version, seq, OpSendMessage, 13);
        return;
    }
    // The ways of staying quiet are tested in order: no-ack and silent come before the
    // acknowledgement, silent-acked and ack-only after it. Refusals for a bad request, an unknown
    // client or an unknown device have already gone out by then.
    if (m_faults.noAck) {
        Log("fault no-ack seq=%u", seq);
        return;
    }
    if (m_silent.count(Lower(device->name))) {
        Log("silent no answer device=%s seq=%u", device->name.c_str(), seq);
        return;
    }
    // Sent before the status, so without a delay the acknowledgement leaves first.
    if (wantsAnswer)
        Respond(from, version, seq, OpSendMessage, KindResponse);
    if (m_silentAcked.count(Lower(device->name))) {
        Log("silent no status device=%s seq=%u", device->name.c_str(), seq);
        return;
    }
    // A message with a vendor id other than kPlatform is acknowledged but never gets a status.
    if (m_faults.ackOnly || !platform)
        return;
    const auto it = device->bodies.find(AnswerType(query));
    if (it == device->bodies.end()) {
        Log("no status device=%s query=0x%04x", device->name.c_str(), query);
        return;
    }
    // The status goes to the clients registered for it, not just to the one that asked; an asker
    // that has not registered sees only the acknowledgement.
    SendStatus(*device, it->second, m_faults.lateStatusMs);
}

// ---------------------------------------------------------------- sending

Writer ConmonService::Head(uint16_t version, uint16_t seq, uint16_t op, uint16_t kind)
{
    // Bytes 2 and 3 are left to Send, because the final size is not known until the body has been
    // added.
    Writer w(10);
    w.Le16(0, version);
    w.Le16(4, seq);
    w.Le16(6, op);
    w.Le16(8, kind);
    return w;
}

// Sends a bare ten-byte head. The status travels in the word that holds the kind in a request, so
// KindResponse passed here means success.
void ConmonService::Respond(const sockaddr_in &to, uint16_t version, uint16_t seq, uint16_t op, uint16_t status)
{
    char what[96];
    std::snprintf(what, sizeof what, "Response op=%s seq=%u status=%u version=0x%04x", OpName(op), seq, status,
                  version);
    Send(to, Head(version, seq, op, status), true, what);
}

// The message is taken by value, so the faults change this copy and not the caller's. Its head
// must be complete, as offsets 0, 2 and 4 may be rewritten.
void ConmonService::Send(const sockaddr_in &to, Writer message, bool response, const std::string &what, int delayMs)
{
    // A reference into message: the changes made below are what gets queued or sent.
    Bytes &b = message.Data();
    const uint16_t size = uint16_t(b.size());
    message.Le16(2, m_faults.wrongLength ? uint16_t(size + 2) : size);
    if (m_faults.wrongVersion)
        message.Le16(0, m_faults.wrongVersion);
    // Flipping the top bit turns request 5 into 0x8005. Request 0x8000 would become 0, so 0x8001
    // is used instead. Events are left alone, as they carry numbers of their own.
    if (response && m_faults.unknownSeq) {
        const uint16_t seq = uint16_t(Le16(b.data() + 4) ^ 0x8000);
        message.Le16(4, seq ? seq : 0x8001);
    }
    if (delayMs > 0) {
        Log("tx later %dms %s size=%zu to=%s", delayMs, what.c_str(), b.size(), AddressText(to).c_str());
        // The bytes are queued with the faults already applied, so clearing a fault later does not
        // alter a waiting datagram.
        m_scheduled.push_back({Clock::now() + std::chrono::milliseconds(delayMs), to, b, what});
        return;
    }
    // Logged before sending, so the line is there by the time the receiver can react.
    Log("tx %s size=%zu to=%s", what.c_str(), b.size(), AddressText(to).c_str());
    sendto(m_socket, b.data(), b.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
}

int ConmonService::SendDue()
{
    // One reading of the clock serves the whole pass. The queue is in order of arrival, not of due
    // time, so it is scanned to the end for the nearest deadline.
    const Clock::time_point now = Clock::now();
    int next = -1;
    for (auto it = m_scheduled.begin(); it != m_scheduled.end();) {
        if (it->due <= now) {
            Log("tx %s size=%zu to=%s", it->what.c_str(), it->bytes.size(), AddressText(it->to).c_str());
            sendto(m_socket, it->bytes.data(), it->bytes.size(), 0, reinterpret_cast<const sockaddr *>(&it->to),
                   sizeof it->to);
            it = m_scheduled.erase(it);
            continue;
        }
        // The cast drops the fraction, so one is added: 2.7 ms left gives 3 and 0.4 ms gives 1.
        // Without it the caller would wake too early, or spin on a wait of 0.
        const int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(it->due - now).count()) + 1;
        next = next < 0 ? ms : std::min(next, ms);
        ++it;
    }
    return next;
}

void ConmonService::SendConnectResponse(const Client &client, uint16_t seq)
{
    const uint16_t version = client.version;
    Writer w = Head(version, seq, OpConnect, KindResponse);
    if (version >= 0x1200) {
        // Server flags at 10, name at 12, domain at 44, identity at 300 and
        // 308, then count, entry size and entry offset at 310, 312, 314; from
        // 0x1400 on two words at 316 and 320. The entries start at 324.
        w.Le16(10, m_serverFlags);
        w.Text(12, m_localName, 32);
        w.Text(44, m_domain, 256);
        w.Raw(300, m_localId, 8);
        w.Le16(308, m_localInstance);
        // Must agree with the 36 bytes WriteNetworks adds per entry at these versions, as 324
        // below must agree with where the first entry starts.
        w.Le16(312, 36);
        w.Le16(314, 324);
        // WriteNetworks appends at the current end, so the message has to reach 324 first, also
        // below 0x1400 where the two words are not written. One network then gives 360 bytes.
        w.Fit(324);
        if (version >= 0x1400) {
            w.Le32(316, 0x00000001);
            w.Le32(320, 0x00000000);
        }
        WriteNetworks(w, version, 310);
        // insert reports true only the first time a client name is seen, so a later Connect under
        // that name gets a whole response. Spoiling comes after WriteNetworks, which would
        // otherwise overwrite the count, and because two variants depend on the final size.
        if (!m_faults.brokenConnect.empty() && m_faults.brokenSent.insert(client.name).second) {
            BreakConnectResponse(w);
            Log("fault broken-connect %s client=%s", m_faults.brokenConnect.c_str(), client.name.c_str());
        }
    } else {
        // Name at 12, identity at 44 and 52, count at 54, 88-byte entries from 56.
        w.Text(12, m_localName, 32);
        w.Raw(44, m_localId, 8);
        w.Le16(52, m_localInstance);
        // The older layout has no offset word, so the entries must begin at exactly 56; one
        // network makes 56 + 88 = 144 bytes.
        w.Fit(56);
        WriteNetworks(w, version, 54);
    }
    char what[96];
    std::snprintf(what, sizeof what, "Response op=Connect seq=%u status=1 version=0x%04x networks=%zu", seq, version,
                  m_networks.size());
    Send(client.address, w, true, what);
}

// Spoils one field of a long Connect response as the broken-connect fault
// names it; the datagram keeps its size.
void ConmonService::BreakConnectResponse(Writer &w)
{
    // A value that matches none of the names below leaves the message as it is.
    const std::string &how = m_faults.brokenConnect;
    if (how == "count") {
        w.Le16(310, 0xFFFF);
    } else if (how == "size0" || how == "size1" || how == "size-large") {
        // For a 360-byte response, size-large claims entries of 361 bytes, and offset below places
        // the first one at 364.
        w.Le16(312, how == "size0" ? 0 : how == "size1" ? 1 : uint16_t(w.Size() + 1));
    } else if (how == "offset") {
        w.Le16(314, uint16_t(w.Size() + 4));
    } else if (how == "no-name" || how == "no-domain") {
        // Fills the field to its last byte, 12 to 43 for the name or 44 to 299 for the domain, so
        // no NUL is left inside it.
        const std::string unterminated(how == "no-name" ? 32 : 256, 'x');
        w.Raw(how == "no-name" ? 12 : 44, unterminated.data(), unterminated.size());
    }
}

// Appends the network entries at the end of w and writes their count.
void ConmonService::WriteNetworks(Writer &w, uint16_t version, size_t countAt)
{
    w.Le16(countAt, uint16_t(m_networks.size()));
    for (const Network &net : m_networks) {
        // The end of the message is the start of the next entry; Fit moves it on in every round.
        const size_t e = w.Size();
        if (version >= 0x1200) {
            // ifindex at 0, a word at 4, a half-word at 8, MAC at 10, 20
            // address bytes at 16: the loopback's address and mask.
            w.Fit(e + 36);
            w.Le32(e + 0, net.ifIndex);
            w.Le32(e + 4, 0);
            w.Le16(e + 8, 1);
            w.Raw(e + 10, net.mac, 6);
            const uint8_t address[8] = {127, 0, 0, 1, 255, 0, 0, 0};
            w.Raw(e + 16, address, sizeof address);
        } else {
            // The older 88-byte entry: ifindex at 64, MAC at 68, the
            // half-word at 74, 12 address bytes at 76.
            w.Fit(e + 88);
            w.Le32(e + 64, net.ifIndex);
            w.Raw(e + 68, net.mac, 6);
            w.Le16(e + 74, 1);
            const uint8_t address[8] = {127, 0, 0, 1, 255, 0, 0, 0};
            w.Raw(e + 76, address, sizeof address);
        }
    }
}

Writer ConmonService::SubscriptionMessage(uint16_t version, uint16_t seq, uint16_t op, uint16_t kind,
                                          const std::vector<SubscriptionRecord> &records)
{
    Writer w = Head(version, seq, op, kind);
    w.Le16(10, uint16_t(records.size()));
    const bool current = version >= 0x1100;
    if (current)
        w.Le16(12, 1);   // remote records
    // 72-byte records from 16 from 0x1100 on, 48-byte records from 12 before.
    const size_t first = current ? 16 : 12, size = current ? 72 : 48;
    // Brings the head to its full size even when there are no records, so an empty list is still
    // 16 bytes, or 12 before 0x1100.
    w.Fit(first);
    for (size_t i = 0; i < records.size(); ++i)
        WriteSubscriptionRecord(w, version, first + i * size, records[i]);
    return w;
}

void ConmonService::WriteSubscriptionRecord(Writer &w, uint16_t version, size_t r, const SubscriptionRecord &record)
{
    // A record is resolved when its status is 17, 18 or 2 and the device is in the table.
    // Otherwise the status is still written as given, but without identity or address.
    const Device *device = record.name.empty() ? nullptr : FindDevice(record.name);
    const uint16_t status = record.status;
    const bool resolved = device && (status == 17 || status == 18 || status == 2);
    const bool current = version >= 0x1100;
    // Both records begin alike: flags at 0, type at 2, name at 4,
    // connection block at 36, status at 46. The 72-byte record of 0x1100 on
    // goes on with the index at 48, the state words at 50 and 51 (from
    // 0x1300 on) and the address block at 52; its flags also tell of the
    // address block.
    w.Fit(r + (current ? 72 : 48));
    // Bit 0 announces the connection block, bit 1 the address block that only the longer record
    // has. Writing through Data() needs the Fit above, since indexing does not grow the message.
    w.Data()[r] = resolved ? (current ? 0x03 : 0x01) : 0x00;
    w.Le16(r + 2, record.channelType);
    w.Text(r + 4, record.name, 32);
    if (resolved) {
        w.Raw(r + 36, device->id, 8);
        w.Le16(r + 44, device->instance);
    }
    w.Le16(r + 46, status);
    if (!current)
        return;
    w.Le16(r + 48, 0);
    if (version >= 0x1300) {
        w.Data()[r + 50] = 1;
        w.Data()[r + 51] = 0;
    }
    if (resolved) {
        // One address: 127.0.0.1 port 8800, both in network order.
        w.Le16(r + 52, 1);
        w.Le16(r + 54, 1);
        const uint8_t address[4] = {127, 0, 0, 1};
        w.Raw(r + 56, address, 4);
        w.Be16(r + 60, 8800);
    }
}

Writer ConmonService::StatusEvent(const Client &client, Device &device, const Bytes &body)
{
    // Both counters advance per call, so two clients told of the same status get different event
    // and conmon sequence numbers.
    Writer w = Head(client.version, ++m_eventSeq, OpChannelMessage, KindEvent);
    w.Le16(10, 2);   // status channel
    // Index 1 by default, matching the (2, 1) registration SendStatus requires.
    w.Le16(12, uint16_t(m_faults.handlerIndex >= 0 ? m_faults.handlerIndex : 1));
    w.Le16(14, 0);
    // The device's conmon message at 16: first word, length, sequence,
    // instance, device id, vendor id, body.
    const size_t cm = 16;
    w.Be16(cm + 0, 0x0000);
    // Normally head plus body, so 32 for a body of 8 bytes. The fault changes this word alone: the
    // body is still sent whole and the outer length stays with Send.
    w.Be16(cm + 2, uint16_t(m_faults.conmonLength >= 0 ? m_faults.conmonLength : int(24 + body.size())));
    w.Be16(cm + 4, ++device.sequence);
    w.Be16(cm + 6, device.instance);
    w.Raw(cm + 8, device.id, 8);
    w.Raw(cm + 16, kPlatform, 8);
    // Keeps the 24-byte conmon head complete even when the body is empty.
    w.Fit(cm + 24);
    w.Raw(cm + 24, body.data(), body.size());
    return w;
}

void ConmonService::SendStatus(Device &device, const Bytes &body, int delayMs)
{
    // Used only for the log line; a body too short to name its type shows as 0.
    const uint16_t type = body.size() >= 4 ? Be16(body.data() + 2) : 0;
    for (auto &entry : m_clients) {
        const Client &client = entry.second;
        if (!client.handlers.count({2, 1}))
            continue;
        char what[128];
        std::snprintf(what, sizeof what, "ChannelMessage type=2 device=%s status=0x%04x body=%zu client=%s",
                      device.name.c_str(), type, body.size(), client.name.c_str());
        // The event is built now even if it is delayed, so its sequence numbers are those of the
        // moment of queueing.
        Send(client.address, StatusEvent(client, device, body), false, what, delayMs);
    }
}

void ConmonService::SendToConnected(uint16_t op, const std::function<void(Writer &, uint16_t)> &fill,
                                    const std::string &what)
{
    // Goes to every connected client whatever it registered for. fill runs once per client because
    // the body layout may depend on the version; it adds to a finished head, whose length Send
    // sets afterwards.
    for (auto &entry : m_clients) {
        const Client &client = entry.second;
        Writer w = Head(client.version, ++m_eventSeq, op, KindEvent);
        fill(w, client.version);
        Send(client.address, w, false, what + " client=" + client.name);
    }
}
