// The command lines of the ConMon service peer (see ConmonService.h).
#include "ConmonService.h"

#include "PeerCommandWords.h"

#include <algorithm>
#include <iterator>


using namespace ConmonServiceWire;

namespace {

// These wrappers give the shared word parsers short local names, so the conditions below stay
// readable.
bool ParseHex(const std::string &text, Bytes &out) { return PeerCommandWords::Hex(text, out); }
bool ParseMac(const std::string &text, uint8_t mac[6]) { return PeerCommandWords::Mac(text, mac); }

// Parses into 64 bits and checks the range, both ends included, before narrowing to long. On
// failure value keeps what it held, so callers can test several words in one condition and use the
// number only when the whole condition passes.
bool ParseNumber(const std::string &text, long min, long max, long &value)
{
    int64_t v = 0;
    if (!PeerCommandWords::Integer(text, v) || v < min || v > max)
        return false;
    value = long(v);
    return true;
}

// A name that fits the 32-byte fields of the protocol.
bool NameFits(const std::string &name) { return !name.empty() && name.size() <= 31; }

} // namespace

// Most branches test the first word and the word count together, so a known command with the wrong
// number of words drops through to the unknown command answer. Arguments are checked before state
// is changed, so an error answer leaves the service as it was. ConmonServicePeer makes this call
// with its mutex held.
std::string ConmonService::HandleCommand(const std::string &line)
{
    const std::vector<std::string> w = PeerCommandWords::Split(line);
    if (w.empty())
        return "error: empty command";
    const std::string &cmd = w[0];
    long n = 0;

    if (cmd == "quit") {
        m_quit = true;
        return "ok";
    }
    if ((cmd == "device" || cmd == "local") && w.size() == 4) {
        Bytes id;
        // The length test has to come before the copies below, which read eight bytes from id.
        if (!NameFits(w[1]) || !ParseHex(w[2], id) || id.size() != 8 || !ParseNumber(w[3], 0, 0xFFFF, n))
            return "error: usage: " + cmd + " NAME ID(16 hex digits) INSTANCE";
        if (cmd == "local") {
            m_localName = w[1];
            std::memcpy(m_localId, id.data(), 8);
            m_localInstance = uint16_t(n);
            return "ok";
        }
        // A name that is already known is updated in place and keeps the bodies stored by earlier
        // status commands.
        Device *d = FindDevice(w[1]);
        if (!d) {
            m_devices.emplace_back();
            d = &m_devices.back();
        }
        d->name = w[1];
        std::memcpy(d->id, id.data(), 8);
        d->instance = uint16_t(n);
        return "ok";
    }
    if (cmd == "status" && w.size() == 3) {
        Device *d = FindDevice(w[1]);
        Bytes body;
        if (!d)
            return "error: no device " + w[1];
        if (!ParseHex(w[2], body) || body.size() < 4 || body.size() > 1448)
            return "error: the body is 4 to 1448 bytes of hex";
        // The body is filed under its own big-endian type at offset 2: one that starts 00 01 00 20
        // goes under 0x0020 and replaces an earlier body of that type. The 4-byte minimum above
        // keeps this read in range.
        d->bodies[Be16(body.data() + 2)] = body;
        return "ok";
    }
    if (cmd == "notify" && w.size() == 3) {
        Device *d = FindDevice(w[1]);
        if (!d)
            return "error: no device " + w[1];
        // The lookup with count has to precede the operator[] below, which would insert an empty
        // body for an unknown type.
        if (!ParseNumber(w[2], 0, 0xFFFF, n) || !d->bodies.count(uint16_t(n)))
            return "error: the device has no body of type " + w[2];
        SendStatus(*d, d->bodies[uint16_t(n)], 0);
        return "ok";
    }
    // An odd word count means whole IFINDEX MAC pairs after the command. Nine words are four
    // pairs; the bare command is one word and empties the list.
    if (cmd == "networks" && w.size() % 2 == 1 && w.size() <= 9) {
        // Collected apart from m_networks, so that a bad pair halfway through changes nothing.
        std::vector<Network> nets;
        for (size_t i = 1; i + 1 < w.size(); i += 2) {
            Network net;
            if (!ParseNumber(w[i], 0, 0x7FFFFFFF, n) || !ParseMac(w[i + 1], net.mac))
                return "error: usage: networks [IFINDEX MAC]...";
            net.ifIndex = uint32_t(n);
            nets.push_back(net);
        }
        // The new list has to be in place before the event goes out, since the callback hands
        // WriteNetworks no list of its own.
        m_networks = nets;
        SendToConnected(OpNetworksChanged,
                        [this](Writer &m, uint16_t version) {
                            // From 0x1200 on: count at 10, entry size at 12,
                            // offset at 14, entries from 16; before, 88-byte
                            // entries from 12.
                            if (version >= 0x1200) {
                                m.Le16(12, 36);
                                m.Le16(14, 16);
                                // Grows the message to where the entries begin, so that its header
                                // is complete even when there are no networks.
                                m.Fit(16);
                            } else {
                                m.Fit(12);
                            }
                            WriteNetworks(m, version, 10);
                        },
                        "NetworksChanged count=" + std::to_string(nets.size()));
        return "ok";
    }
    if ((cmd == "name" || cmd == "domain") && w.size() == 2) {
        const bool isName = cmd == "name";
        // One less than the fixed field of 32 or 256 bytes, which leaves room for the NUL;
        // Writer::Text would silently cut a longer text.
        if (w[1].size() > (isName ? 31u : 255u))
            return "error: too long";
        (isName ? m_localName : m_domain) = w[1];
        SendToConnected(isName ? OpNameChanged : OpDomainChanged,
                        [&](Writer &m, uint16_t) { m.Text(10, w[1], isName ? 32 : 256); },
                        std::string(isName ? "NameChanged" : "DomainChanged") + " " + w[1]);
        return "ok";
    }
    if (cmd == "subscription" && w.size() == 4) {
        long status = 0;
        if (!ParseNumber(w[1], 1, 8, n) || !NameFits(w[2]) || !ParseNumber(w[3], 0, 0xFFFF, status))
            return "error: usage: subscription TYPE NAME STATUS";
        // Subscriptions are keyed by type and lower-case name, so the match ignores case, while
        // the message carries the name as typed.
        const std::pair<uint16_t, std::string> key(uint16_t(n), Lower(w[2]));
        for (auto &entry : m_clients) {
            const Client &client = entry.second;
            // A client without this subscription is passed over before m_eventSeq is raised, so it
            // uses up no event number. The answer is "ok" even when no client matches.
            if (!client.subscriptions.count(key))
                continue;
            Writer m = SubscriptionMessage(client.version, ++m_eventSeq, OpSubscriptionsChanged, KindEvent,
                                           {{uint16_t(n), w[2], uint16_t(status)}});
            Send(client.address, m, false, "SubscriptionsChanged " + w[2] + " client=" + client.name);
        }
        return "ok";
    }
    if (cmd == "flags" && w.size() == 2) {
        if (!ParseNumber(w[1], 0, 0xFFFF, n))
            return "error: usage: flags N";
        m_serverFlags = uint16_t(n);
        return "ok";
    }
    if (cmd == "subscriptions" && w.size() == 2 && (w[1] == "all" || w[1] == "requested")) {
        m_listAll = w[1] == "all";
        return "ok";
    }
    if (cmd == "held" && w.size() == 2) {
        std::string names;
        size_t count = 0;
        for (const auto &entry : m_clients) {
            // Names are compared exactly, case included. Should several clients share the name,
            // their subscriptions run together into one list and one count.
            if (entry.second.name != w[1])
                continue;
            for (const auto &sub : entry.second.subscriptions) {
                // count++ yields 0 for the first name, which therefore gets no comma: names a and
                // b give "a,b" and a count of 2.
                names += (count++ ? "," : "") + sub.first.second;
            }
        }
        // The result goes to the log, where a test can wait for it; the answer itself is just
        // "ok".
        Log("held client=%s count=%zu names=%s", w[1].c_str(), count, names.c_str());
        return "ok";
    }
    if (cmd == "fault")
        return FaultCommand(w);
    if (cmd == "silent")
        return SilentCommand(w);
    return "error: unknown command: " + line;
}

// Sets one fault per call. Faults add up in m_faults until "fault clear" puts back the defaults;
// the devices named by the silent command are held elsewhere and are not affected.
std::string ConmonService::FaultCommand(const std::vector<std::string> &w)
{
    long n = 0;
    const std::string name = w.size() > 1 ? w[1] : "";
    const bool hasArg = w.size() == 3;
    if (w.size() > 3 || name.empty())
        return "error: usage: fault NAME [ARG]";
    // Handled ahead of the numeric parse because its argument is a word, which ParseNumber would
    // reject.
    if (name == "broken-connect") {
        static const char *const kinds[] = {"count", "size0", "size1", "size-large", "offset", "no-name", "no-domain"};
        if (!hasArg || std::find(std::begin(kinds), std::end(kinds), w[2]) == std::end(kinds))
            return "error: usage: fault broken-connect count|size0|size1|size-large|offset|no-name|no-domain";
        m_faults.brokenConnect = w[2];
        // Emptied so that nothing recorded under an earlier kind carries over to the new one.
        m_faults.brokenSent.clear();
        Log("fault broken-connect %s", w[2].c_str());
        return "ok";
    }
    // From here on an argument has to be a number. Without one n stays 0, so the branches test
    // hasArg to tell a missing argument from a 0.
    if (hasArg && !ParseNumber(w[2], 0, 0xFFFF, n))
        return "error: bad argument " + w[2];
    Faults &f = m_faults;
    // Name and argument are tested together, so a known name whose argument is missing, unwanted
    // or out of range ends in the last else. For example, refuse-connect alone stores 8,
    // refuse-connect 5 stores 5, and refuse-connect 2 is an error.
    if (name == "clear" && !hasArg)
        f = Faults();
    else if (name == "downgrade" && hasArg && n >= 0x1000 && n <= 0x1FFF)
        f.downgrade = uint16_t(n);
    else if (name == "refuse-connect" && (!hasArg || (n >= 3 && n <= 0xFFF)))
        f.refuseConnect = hasArg ? int(n) : 8;
    else if (name == "no-ack" && !hasArg)
        f.noAck = true;
    else if (name == "ack-only" && !hasArg)
        f.ackOnly = true;
    else if (name == "late-status" && hasArg)
        f.lateStatusMs = int(n);
    else if (name == "wrong-length" && !hasArg)
        f.wrongLength = true;
    else if (name == "wrong-version")
        f.wrongVersion = hasArg ? uint16_t(n) : 0x2500;
    else if (name == "unknown-seq" && !hasArg)
        f.unknownSeq = true;
    else if (name == "handler-index")
        f.handlerIndex = hasArg ? int(n) : 2;
    else if (name == "conmon-length")
        f.conmonLength = hasArg ? int(n) : 20;
    else if (name == "pad-subscriptions" && hasArg && n <= 900)
        f.padSubscriptions = int(n);
    else if (name == "refuse-subscribe" && hasArg && n >= 3 && n <= 0xFFF)
        f.refuseSubscribe = int(n);
    else
        return "error: unknown fault or argument: " + name;
    Log("fault %s%s%s", name.c_str(), hasArg ? " " : "", hasArg ? w[2].c_str() : "");
    return "ok";
}

// Devices the service never answers for: their Send Message gets neither an
// acknowledgement nor a status (or, marked "acked", an acknowledgement and no
// status), while the other devices are served.
std::string ConmonService::SilentCommand(const std::vector<std::string> &w)
{
    const bool acked = w.size() == 3 && w[2] == "acked";
    if (w.size() != 2 && !acked)
        return "error: usage: silent NAME [acked] | silent clear";
    // The keyword is tested before names and empties both sets, whether or not "acked" follows.
    if (w[1] == "clear") {
        m_silent.clear();
        m_silentAcked.clear();
    } else if (NameFits(w[1])) {
        (acked ? m_silentAcked : m_silent).insert(Lower(w[1]));
    } else {
        return "error: bad name " + w[1];
    }
    Log("silent %s%s", w[1].c_str(), acked ? " acked" : "");
    return "ok";
}
