/*
 * Plays a set of switches on one raw socket, for tests that drive it with text commands.
 * HandleCommand changes the state kept per switch, and HandleFrame decodes a request, finds the
 * switch it is addressed to and answers from that state. Answers to requests pass through Reply,
 * which applies the faults set by command, and then through SendFrame, which sends at once or
 * queues the frame in m_scheduled. Queued frames leave only when SendDue is called, so the owner
 * has to keep calling it and can use its result as the next wait. The "switches" command has to
 * come before commands that name a switch by number.
 */
#include "SwitchEmulator.h"

#include "BerReader.h"
#include "BerWriter.h"
#include "PeerCommandWords.h"

#include <sys/socket.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>

namespace {

// Must equal the program's management group prefix; the emulator keeps its
// own copy so that a change on one side alone shows up in the tests.
const uint8_t kGroupPrefix[3] = {0x03, 0x4B, 0x58};
const uint8_t kEtherType[2] = {0xE8, 0x12};
const uint16_t kEchoEtherType = 0x88B5;   // raw round trip reference of the benchmark
// Last byte of the group address a frame goes to: the prefix, then 00 E8, then 13 for replies or
// 15 for traps. Requests are expected on the same address ending in 12.
const uint8_t kReplyGroup = 0x13;
const uint8_t kTrapGroup = 0x15;

std::string Hex(const uint8_t *data, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

std::string MacText(const uint8_t *mac)
{
    // Six pairs of digits and five colons make 17 characters, plus the terminating zero.
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4],
                  mac[5]);
    return text;
}

// "-" stands for no bytes.
bool ParseHex(const std::string &text, SwitchEmulator::Bytes &out)
{
    if (text != "-")
        return PeerCommandWords::Hex(text, out);
    out.clear();
    return true;
}

bool ParseMac(const std::string &text, uint8_t mac[6]) { return PeerCommandWords::Mac(text, mac); }

// "*" stands for any value.
bool ParseInt(const std::string &text, int64_t &value)
{
    if (text != "*")
        return PeerCommandWords::Integer(text, value);
    value = INT64_MIN;
    return true;
}

SwitchEmulator::Bytes Content(const BerWriter &w) { return w.Bytes(); }

// The address parameter: slot 0 the address in use, slot 1 the setting.
const int kAddressParameter = 0x1013;
const int64_t kAddressCurrentSlot = 0;
const int64_t kAddressSettingSlot = 1;

} // namespace

// Rewrites the setting in place, so it must run before the caller stores the value. An address
// with a prefix length gets "static " put in front, and the part before the slash is copied into
// the entry for slot 0.
void SwitchEmulator::TakeAddressSetting(Switch &sw, Value &setting)
{
    // A switch is set with "dhcp" or "192.0.2.50/24" and reports its
    // setting as a mode word, a blank and the address with its prefix, as
    // the address it then uses in slot 0.
    const std::string sent(setting.octets.begin(), setting.octets.end());
    // Stored as it was sent, and slot 0 keeps the address it had; the same goes for text without a
    // slash.
    if (sent == "dhcp")
        return;
    const size_t slash = sent.find('/');
    if (slash == std::string::npos)
        return;
    const std::string reported = "static " + sent;
    setting.octets.assign(reported.begin(), reported.end());
    // In the entry a read of slot 0 finds, so that a later "param" command
    // for that slot still decides what it says.
    Value *current = nullptr;
    // Tried from the exact key to the widest wildcard, in the order the lookup of
    // HandleParamRequest uses; INT64_MIN is what "*" was parsed to. If a wildcard entry is the one
    // found, its value changes for the other indices it serves too.
    for (const Key &k : {Key(kAddressParameter, kAddressCurrentSlot, 0),
                         Key(kAddressParameter, kAddressCurrentSlot, INT64_MIN),
                         Key(kAddressParameter, INT64_MIN, INT64_MIN)}) {
        auto it = sw.params.find(k);
        if (it != sw.params.end()) {
            current = &it->second;
            break;
        }
    }
    // Without an entry for slot 0, or with one preset to fail, there is no address to update, but
    // the setting has already been rewritten.
    if (!current || current->status != 0)
        return;
    current->kind = 1;
    current->octets.assign(sent.begin(), sent.begin() + long(slash));
}

SwitchEmulator::SwitchEmulator(int socketFd, FILE *log) : m_socket(socketFd), m_log(log) {}

// `index` counts from 1 and fills the last two bytes, high byte first, so switch 258 ends in
// 01:02. The "switches" command allows at most 1000, which fits into these 16 bits. The 0x02 in
// front marks a locally administered unicast address.
void SwitchEmulator::SwitchMac(int index, uint8_t mac[6])
{
    mac[0] = 0x02;
    mac[1] = 0x4B;
    mac[2] = 0x57;
    mac[3] = 0x00;
    mac[4] = uint8_t(index >> 8);
    mac[5] = uint8_t(index);
}

// Writes one line and flushes it, so that a test reading the log sees the line without waiting for
// a buffer to fill.
void SwitchEmulator::Log(const char *format, ...)
{
    if (m_logOff)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(m_log, format, args);
    va_end(args);
    std::fputc('\n', m_log);
    std::fflush(m_log);
}

// Turns the 1-based number of a command into a switch. Text left after the digits ("3x"), an empty
// word, 0 and numbers beyond the last switch set `error` and give nullptr. The pointer goes into
// m_switches, so it must not be kept across a "switches" command, which replaces the elements.
SwitchEmulator::Switch *SwitchEmulator::Find(const std::string &index, std::string &error)
{
    char *end = nullptr;
    const long i = std::strtol(index.c_str(), &end, 10);
    if (index.empty() || *end || i < 1 || size_t(i) > m_switches.size()) {
        error = "error: no switch " + index;
        return nullptr;
    }
    return &m_switches[size_t(i - 1)];
}

// Runs one command line and returns the answer line, "ok" or a text starting with "error: " for
// the commands handled here. A known command with the wrong number of words matches no branch and
// falls through to HandleRequestCommand, and ends as an unknown command if that does not take it
// either.
std::string SwitchEmulator::HandleCommand(const std::string &line)
{
    const std::vector<std::string> w = PeerCommandWords::Split(line);
    if (w.empty())
        return "ok";
    const std::string &cmd = w[0];
    std::string error;
    // Walks over the raw line and not over `w`. For "name 1 Hall  2" and 2 words to skip, pos
    // stops at the blanks at 4 and 6, then at 7, and the result is "Hall  2" with both blanks. A
    // line with no more words gives an empty string.
    auto rest = [&](size_t from) {
        // The text after the first `from` words, blanks inside kept.
        size_t pos = 0;
        for (size_t i = 0; i < from; ++i) {
            pos = line.find_first_not_of(' ', pos);
            pos = line.find(' ', pos);
            if (pos == std::string::npos)
                return std::string();
        }
        pos = line.find_first_not_of(' ', pos);
        return pos == std::string::npos ? std::string() : line.substr(pos);
    };

    if (cmd == "sync")
        return "ok";
    if (cmd == "quit") {
        m_quit = true;
        return "ok";
    }
    // The benchmarks time requests beside raw echoes, which write no line.
    if (cmd == "log" && w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
        m_logOff = w[1] == "off";
        return "ok";
    }
    if (cmd == "burst" && w.size() == 3)
        return Burst(std::atoi(w[1].c_str()), uint32_t(std::strtoul(w[2].c_str(), nullptr, 10)));
    if (cmd == "switches" && w.size() == 2) {
        const int n = std::atoi(w[1].c_str());
        if (n < 0 || n > 1000)
            return "error: count";
        // Starts over with fresh switches: parameters, parts, faults and neighbours set before are
        // gone, even when the count stays the same.
        m_switches.assign(size_t(n), Switch());
        for (int i = 0; i < n; ++i) {
            Switch &sw = m_switches[size_t(i)];
            SwitchMac(i + 1, sw.mac);
            sw.model = "KMT420-8G";
            sw.name = "switch-" + std::to_string(i + 1);
        }
        return "ok";
    }
    if (cmd == "searchdelay" && w.size() == 2) {
        m_searchDelayMs = std::atoi(w[1].c_str());
        return "ok";
    }
    if ((cmd == "model" || cmd == "name") && w.size() >= 2) {
        Switch *sw = Find(w[1], error);
        if (!sw)
            return error;
        (cmd == "model" ? sw->model : sw->name) = rest(2);
        return "ok";
    }
    if (cmd == "neighbour" && w.size() == 4) {
        Switch *sw = Find(w[1], error);
        const int port = std::atoi(w[2].c_str());
        if (!sw)
            return error;
        // The range test comes first, so that the address is not parsed into an element outside
        // the 28 ports.
        if (port < 1 || port > 28 || !ParseMac(w[3], sw->neighbour[port - 1]))
            return "error: port or mac";
        // The search reply lists ports from 1 up to portCount, so naming a neighbour on port 5
        // makes it list five. A later "ports" command can set the count lower again.
        sw->portCount = std::max(sw->portCount, port);
        return "ok";
    }
    if (cmd == "ports" && w.size() == 3) {
        Switch *sw = Find(w[1], error);
        if (!sw)
            return error;
        // Taken as given; the loop that writes the search reply stops at 28 whatever stands here.
        sw->portCount = std::atoi(w[2].c_str());
        return "ok";
    }
    if ((cmd == "param" || cmd == "parts") && w.size() >= 6) {
        std::vector<Switch *> targets;
        if (w[1] == "*") {
            for (Switch &s : m_switches)
                targets.push_back(&s);
        } else if (Switch *one = Find(w[1], error)) {
            targets.push_back(one);
        } else {
            return error;
        }
        int64_t id, i1, i2;
        if (!ParseInt(w[2], id) || !ParseInt(w[3], i1) || !ParseInt(w[4], i2))
            return "error: id or index";
        const Key key(int(id), i1, i2);
        if (cmd == "parts") {
            std::vector<Bytes> parts;
            for (size_t i = 5; i < w.size(); ++i) {
                Bytes b;
                if (!ParseHex(w[i], b))
                    return "error: hex";
                parts.push_back(b);
            }
            // Each hex word is one part of a multi-part answer, and the new list replaces the old
            // one under this key. On a read, parts are found before a "param" value for the same
            // indices.
            for (Switch *sw : targets)
                sw->parts[key] = parts;
            return "ok";
        }
        Value v;
        size_t next = 6;
        if (w[5] == "int" && w.size() >= 7) {
            v.kind = 0;
            if (!ParseInt(w[6], v.integer))
                return "error: value";
            next = 7;
        } else if (w[5] == "oct" && w.size() >= 7) {
            v.kind = 1;
            if (!ParseHex(w[6], v.octets))
                return "error: hex";
            next = 7;
        } else if (w[5] == "text") {
            v.kind = 1;
            const std::string t = rest(6);
            v.octets.assign(t.begin(), t.end());
            // The text runs to the end of the line, so words like "status" in it belong to the
            // text and are not read as options.
            next = w.size();
        } else if (w[5] == "null") {
            v.kind = 2;
        } else if (w[5] != "status") {
            return "error: value kind";
        } else {
            // The word "status" itself is the first option here: "param 1 5 0 0 status 6" starts
            // the option loop at word 5 and sets the status to 6 without giving a value.
            next = 5;
        }
        // Options after the value: status <s>, and persecond <n> for a
        // counter that grows by n every second from now on.
        for (; next + 1 < w.size(); next += 2) {
            if (w[next] == "status")
                v.status = std::atoi(w[next + 1].c_str());
            else if (w[next] == "persecond" && v.kind == 0 && ParseInt(w[next + 1], v.perSecond))
                v.since = Clock::now();
        }
        for (Switch *sw : targets)
            sw->params[key] = v;
        return "ok";
    }
    if (cmd == "fault" && w.size() >= 3) {
        std::vector<Switch *> targets;
        if (w[1] == "*") {
            for (Switch &s : m_switches)
                targets.push_back(&s);
        } else {
            Switch *sw = Find(w[1], error);
            if (!sw)
                return error;
            targets.push_back(sw);
        }
        const std::string &kind = w[2];
        const int arg = w.size() > 3 ? std::atoi(w[3].c_str()) : 0;
        // Faults add up over several commands until "none" clears the ones listed here. The number
        // after "drop" is how many requests go unanswered and the one after "delay" is in
        // milliseconds; without a number both become 0.
        for (Switch *sw : targets) {
            if (kind == "none") {
                sw->silent = sw->wrongType = sw->wrongSeq = sw->foreign = sw->garbage = sw->oversize = false;
                sw->drop = sw->delayMs = 0;
            } else if (kind == "silent") {
                sw->silent = true;
            } else if (kind == "drop") {
                sw->drop = arg;
            } else if (kind == "delay") {
                sw->delayMs = arg;
            } else if (kind == "wrongtype") {
                sw->wrongType = true;
            } else if (kind == "wrongseq") {
                sw->wrongSeq = true;
            } else if (kind == "foreign") {
                sw->foreign = true;
            } else if (kind == "garbage") {
                sw->garbage = true;
            } else if (kind == "oversize") {
                sw->oversize = true;
            } else {
                return "error: fault kind";
            }
        }
        return "ok";
    }
    if (cmd == "trap" && w.size() >= 4) {
        Switch *sw = Find(w[1], error);
        if (!sw)
            return error;
        const int64_t version = std::atoll(w[2].c_str());
        const int type = std::atoi(w[3].c_str());
        // The numbers from the fifth word on become the content of the trap as plain integers,
        // with no sequence around them.
        BerWriter body;
        for (size_t i = 4; i < w.size(); ++i)
            body.Integer(std::atoll(w[i].c_str()));
        SendTrap(*sw, version, type, Content(body));
        return "ok";
    }
    if (cmd == "notify" && w.size() >= 3) {
        Switch *sw = Find(w[1], error);
        if (!sw)
            return error;
        // Base 0 takes decimal as well as "0x" numbers. The code goes out as two bytes, high byte
        // first, followed by a sequence of the remaining numbers.
        const unsigned code = unsigned(std::strtoul(w[2].c_str(), nullptr, 0));
        BerWriter body;
        const uint8_t codeBytes[2] = {uint8_t(code >> 8), uint8_t(code)};
        body.Octets(codeBytes, 2);
        const size_t seq = body.Open(0x30);
        for (size_t i = 3; i < w.size(); ++i)
            body.Integer(std::atoll(w[i].c_str()));
        body.Close(seq);
        SendTrap(*sw, 4, 0, Content(body));
        return "ok";
    }
    if (cmd == "fwstart" && w.size() == 4) {
        Switch *sw = Find(w[1], error);
        if (!sw)
            return error;
        // First how many start requests are answered busy, then the status for the ones after
        // them: "fwstart 1 2 0" gives status 2 twice and then 0.
        sw->fwStartBusy = std::atoi(w[2].c_str());
        sw->fwStartStatus = std::atoi(w[3].c_str());
        return "ok";
    }
    if (cmd == "fwblock" && w.size() >= 3) {
        Switch *sw = Find(w[1], error);
        if (!sw)
            return error;
        sw->fwBlockStatus = std::atoi(w[2].c_str());
        // An optional block number is answered busy once; -1 stands for no such block.
        sw->fwBusyBlock = w.size() > 3 ? std::atoll(w[3].c_str()) : -1;
        return "ok";
    }
    // ---- tree ----
    // mac <switch> <mac>: the switch answers under another MAC (the maker's
    // prefix, so that the program takes it for one of the maker's switches).
    if (cmd == "mac" && w.size() == 3) {
        Switch *sw = Find(w[1], error);
        if (!sw)
            return error;
        // Parsed into a local copy, so that a bad address leaves the switch under its old one.
        uint8_t mac[6];
        if (!ParseMac(w[2], mac))
            return "error: mac";
        std::memcpy(sw->mac, mac, 6);
        return "ok";
    }
    // ---- end tree ----
    std::string answer;
    if (HandleRequestCommand(w, answer))
        return answer;
    return "error: unknown command " + cmd;
}

// Builds the Ethernet frame around the payload, addressed to a group and not to the requester.
// With a delay the finished frame is queued and later changes to the switch do not affect it;
// frames without a delay can overtake queued ones.
void SwitchEmulator::SendFrame(const uint8_t *etherSource, uint8_t groupSuffix, const Bytes &payload, int delayMs)
{
    Bytes frame;
    frame.insert(frame.end(), kGroupPrefix, kGroupPrefix + 3);
    frame.push_back(0x00);
    frame.push_back(0xE8);
    frame.push_back(groupSuffix);
    frame.insert(frame.end(), etherSource, etherSource + 6);
    frame.insert(frame.end(), kEtherType, kEtherType + 2);
    frame.insert(frame.end(), payload.begin(), payload.end());
    // 60 bytes is the shortest Ethernet frame without its checksum.
    if (frame.size() < 60)
        frame.resize(60, 0);
    if (delayMs > 0) {
        m_scheduled.push_back({Clock::now() + std::chrono::milliseconds(delayMs), frame});
        return;
    }
    if (send(m_socket, frame.data(), frame.size(), 0) < 0)
        Log("tx-error %s", std::strerror(errno));
}

// Sends the queued frames that are due and returns the milliseconds until the next one, or -1 when
// none is left, which as a poll timeout means waiting without limit.
int SwitchEmulator::SendDue()
{
    const Clock::time_point now = Clock::now();
    int next = -1;
    for (size_t i = 0; i < m_scheduled.size();) {
        if (m_scheduled[i].due <= now) {
            if (send(m_socket, m_scheduled[i].frame.data(), m_scheduled[i].frame.size(), 0) < 0)
                Log("tx-error %s", std::strerror(errno));
            // The next element moves to position i, so i must not advance here.
            m_scheduled.erase(m_scheduled.begin() + long(i));
            continue;
        }
        // The cast cuts off the fraction, so 2.7 ms would become 2 and wake the caller too early;
        // one more makes it 3.
        const int ms =
            int(std::chrono::duration_cast<std::chrono::milliseconds>(m_scheduled[i].due - now).count()) + 1;
        next = next < 0 ? ms : std::min(next, ms);
        ++i;
    }
    return next;
}

// Encodes the envelope shared by replies and traps: a sequence of version, sequence number,
// source, destination and the content under an application tag. The tag is 0x60 with the type in
// the low five bits, so type 9 becomes 0x69. The inner element is closed before the outer one.
static SwitchEmulator::Bytes Message(int64_t version, int64_t sequence, const uint8_t *source,
                                     const uint8_t *destination, int pduType, const SwitchEmulator::Bytes &content)
{
    BerWriter w;
    const size_t top = w.Open(0x30);
    w.Integer(version);
    w.Integer(sequence);
    w.Octets(source, 6);
    w.Octets(destination, 6);
    const size_t pdu = w.Open(uint8_t(0x60 | pduType));
    w.Raw(content.data(), content.size());
    w.Close(pdu);
    w.Close(top);
    return w.Bytes();
}

// Applies the faults of the switch to an otherwise correct answer and sends it. The frame goes to
// the reply group, while the message inside names the requester in `pcMac`. The faults work on
// copies, so the switch keeps its own address and state.
void SwitchEmulator::Reply(Switch &sw, const Bytes &pcMac, int64_t sequence, int pduType, const Bytes &pduContent,
                           bool isParamReply)
{
    uint8_t source[6];
    std::memcpy(source, sw.mac, 6);
    if (sw.foreign)
        source[5] ^= 0x80;   // an address no request went to
    if (sw.wrongSeq)
        sequence += 1000;
    int type = pduType;
    Bytes content = pduContent;
    // Replaces the answer to a parameter request with a well-formed message of type 3 holding
    // status 0; search and firmware replies are left alone.
    if (sw.wrongType && isParamReply) {
        type = 3;
        BerWriter status;
        status.Integer(0);
        content = Content(status);
    }
    Bytes payload = Message(0, sequence, source, pcMac.data(), type, content);
    if (sw.garbage) {
        // The first 20 bytes stay, so the message starts plausibly, and the rest up to 60 is
        // filled with 0xFF.
        payload.resize(20);
        payload.resize(60, 0xFF);
    }
    if (sw.oversize)
        payload.resize(2000, 0);
    Log("tx sw=%s pdu=%d seq=%lld len=%zu", MacText(sw.mac).c_str(), type, (long long)sequence, payload.size());
    SendFrame(source, kReplyGroup, payload, sw.delayMs);
}

// Traps do not pass through Reply, so the faults and the delay of the switch do not touch them.
// The sequence number is shared by the switches and starts at 1.
void SwitchEmulator::SendTrap(Switch &sw, int64_t version, int type, const Bytes &content)
{
    uint8_t group[6] = {kGroupPrefix[0], kGroupPrefix[1], kGroupPrefix[2], 0x00, 0xE8, kTrapGroup};
    static int64_t trapSequence = 0;
    const Bytes payload = Message(version, ++trapSequence, sw.mac, group, type, content);
    Log("tx trap sw=%s version=%lld pdu=%d", MacText(sw.mac).c_str(), (long long)version, type);
    SendFrame(sw.mac, kTrapGroup, payload, 0);
}

void SwitchEmulator::HandleFrame(const uint8_t *frame, size_t length)
{
    if (length < 14)
        return;
    // Echoed before the group check, with the two addresses swapped and the rest unchanged. No log
    // line is written, so that the benchmark does not time one.
    if (((frame[12] << 8) | frame[13]) == kEchoEtherType) {
        Bytes echo(frame, frame + length);
        std::memcpy(echo.data(), frame + 6, 6);
        std::memcpy(echo.data() + 6, frame, 6);
        send(m_socket, echo.data(), echo.size(), 0);
        return;
    }
    if (std::memcmp(frame + 12, kEtherType, 2) != 0)
        return;
    const uint8_t toSwitches[6] = {kGroupPrefix[0], kGroupPrefix[1], kGroupPrefix[2], 0x00, 0xE8, 0x12};
    if (std::memcmp(frame, toSwitches, 6) != 0) {
        Log("rx wrong-group dst=%s", MacText(frame).c_str());
        return;
    }
    BerReader top = BerReader(frame + 14, length - 14).Enter(0x30);
    int64_t version = -1, sequence = -1;
    Bytes source, destination;
    top.Integer(version);
    top.Integer(sequence);
    top.Octets(source);
    top.Octets(destination);
    const uint8_t tag = top.PeekTag();
    // The reads above are checked here together. The top three bits of the tag must mark a
    // constructed application element, and the low five are the type, so 0x68 is type 8.
    if (!top.Ok() || (tag & 0xE0) != 0x60 || source.size() != 6 || destination.size() != 6) {
        Log("rx undecodable len=%zu", length - 14);
        return;
    }
    const int type = tag & 0x1F;
    BerReader pdu = top.Enter(tag);
    if (!pdu.Ok()) {
        Log("rx undecodable len=%zu", length - 14);
        return;
    }
    // A difference is only logged; the request is still answered, to the address inside the
    // message.
    if (std::memcmp(frame + 6, source.data(), 6) != 0)
        Log("rx source-mismatch ether=%s ber=%s", MacText(frame + 6).c_str(), MacText(source.data()).c_str());

    if (type == 0) {
        int64_t value = 0;
        Bytes mac;
        pdu.Integer(value);
        pdu.Octets(mac);
        BerReader list = pdu.Enter(0x30);
        int count = 0;
        while (list.Ok() && list.Left() > 0) {
            Bytes entry;
            if (!list.Octets(entry))
                break;
            ++count;
        }
        if (!pdu.Ok() || !list.Ok() || mac.size() != 6) {
            Log("rx undecodable search len=%zu", length - 14);
            return;
        }
        Log("rx search version=%lld seq=%lld ether=%s src=%s dst=%s value=%lld mac=%s count=%d", (long long)version,
            (long long)sequence, MacText(frame + 6).c_str(), MacText(source.data()).c_str(),
            MacText(destination.data()).c_str(),
            (long long)value, MacText(mac.data()).c_str(), count);
        int delay = 0;
        // A search goes to the whole set, so every switch that is not silent answers. The "drop"
        // count is neither tested nor used up here.
        for (Switch &sw : m_switches) {
            if (sw.silent)
                continue;
            BerWriter body;
            body.Integer(0);
            body.Octets(sw.mac, 6);
            body.Integer(1);
            body.Octets(reinterpret_cast<const uint8_t *>(sw.model.data()), sw.model.size());
            body.Octets(reinterpret_cast<const uint8_t *>(sw.name.data()), sw.name.size());
            const size_t ports = body.Open(0x30);
            for (int p = 0; p < sw.portCount && p < 28; ++p)
                body.Octets(sw.neighbour[p], 6);
            body.Close(ports);
            const int saved = sw.delayMs;
            // Spaces the answers out on top of the switch's own delay: with a search delay of 10,
            // three answering switches add 0, 10 and 20 ms. Reply reads the delay from the switch,
            // so it is raised for this call and put back afterwards.
            sw.delayMs += delay;
            Reply(sw, source, sequence, 1, Content(body), false);
            sw.delayMs = saved;
            delay += m_searchDelayMs;
        }
        return;
    }

    Switch *target = nullptr;
    int index = 0;
    // Runs to the end of the list, so the last of several switches with the same address is the
    // one that answers. `index` is the number the commands use.
    for (size_t i = 0; i < m_switches.size(); ++i) {
        if (std::memcmp(m_switches[i].mac, destination.data(), 6) == 0) {
            target = &m_switches[i];
            index = int(i + 1);
        }
    }
    if (!target) {
        Log("rx unknown-switch dst=%s pdu=%d seq=%lld", MacText(destination.data()).c_str(), type,
            (long long)sequence);
        return;
    }
    Switch &sw = *target;
    const std::string swText = MacText(sw.mac);

    // Logged without an answer.
    if (type == 6) {
        Log("rx sw=%s index=%d pdu=6 seq=%lld", swText.c_str(), index, (long long)sequence);
        return;
    }
    if (type == 8) {
        HandleParamRequest(sw, index, source, sequence, frame + 14, length - 14);
        return;
    }
    if (type == 2) {
        Log("rx sw=%s index=%d pdu=2 seq=%lld", swText.c_str(), index, (long long)sequence);
        // The decrement yields the old count, which is above 0 here, so the request is dropped and
        // the count falls by one. A silent switch does not use up the count.
        if (sw.silent || (sw.drop > 0 && sw.drop--))
            return;
        BerWriter body;
        int status = sw.fwStartStatus;
        if (sw.fwStartBusy > 0) {
            --sw.fwStartBusy;
            status = 2;
        }
        // An accepted start empties the image, so the blocks that follow build a new one; a busy
        // or failed start keeps the old bytes.
        if (status == 0)
            sw.image.clear();
        body.Integer(status);
        Reply(sw, source, sequence, 3, Content(body), false);
        return;
    }
    if (type == 4) {
        int64_t block = -1;
        Bytes data;
        pdu.Integer(block);
        pdu.Octets(data);
        if (!pdu.Ok()) {
            Log("rx undecodable pdu=4 len=%zu", length - 14);
            return;
        }
        Log("rx sw=%s index=%d pdu=4 seq=%lld block=%lld len=%zu", swText.c_str(), index, (long long)sequence,
            (long long)block, data.size());
        if (sw.silent || (sw.drop > 0 && sw.drop--))
            return;
        // A block without data ends the transfer, and FirmwareEnd decides its status.
        int status = data.empty() ? FirmwareEnd(sw, block) : sw.fwBlockStatus;
        // Overrides the status once and then disarms itself, so the same block sent again gets its
        // normal answer.
        if (block == sw.fwBusyBlock) {
            sw.fwBusyBlock = -1;
            status = 2;
        }
        // Data is kept only with status 0, so a block answered busy and then repeated enters the
        // image once.
        if (status == 0)
            sw.image.insert(sw.image.end(), data.begin(), data.end());
        BerWriter body;
        body.Integer(status);
        Reply(sw, source, sequence, 5, Content(body), false);
        return;
    }
    Log("rx sw=%s index=%d pdu=%d seq=%lld unexpected", swText.c_str(), index, type, (long long)sequence);
}

// Decodes the message again from its outer sequence, passing over the four envelope fields
// HandleFrame has read, then logs the request and answers it. Logging comes before the faults, so
// a test also sees requests that get no answer.
void SwitchEmulator::HandleParamRequest(Switch &sw, int index, const Bytes &pcMac, int64_t sequence,
                                        const uint8_t *message, size_t messageLength)
{
    BerReader top = BerReader(message, messageLength).Enter(0x30);
    int64_t skip;
    Bytes skipBytes;
    top.Integer(skip);
    top.Integer(skip);
    top.Octets(skipBytes);
    top.Octets(skipBytes);
    BerReader pdu = top.Enter(0x68);
    int64_t part = -1, operation = -1, integer = 0;
    Bytes idBytes, octets;
    pdu.Integer(part);
    pdu.Integer(operation);
    pdu.Octets(idBytes);
    int valueKind = -1;
    // The numbers are those of Value::kind: 0 integer, 1 octets, 2 null. Another tag leaves -1,
    // which makes the request undecodable below.
    switch (pdu.PeekTag()) {
    case 0x02:
        valueKind = 0;
        pdu.Integer(integer);
        break;
    case 0x04:
        valueKind = 1;
        pdu.Octets(octets);
        break;
    case 0x05:
        valueKind = 2;
        pdu.Null();
        break;
    default:
        break;
    }
    BerReader indexSeq = pdu.Enter(0x30);
    std::vector<int64_t> idx;
    Bytes indexMac;
    // Integers are collected in order; an octet string among them is kept apart and serves the log
    // line here, not the lookup.
    while (indexSeq.Ok() && indexSeq.Left() > 0) {
        if (indexSeq.PeekTag() == 0x04) {
            indexSeq.Octets(indexMac);
        } else {
            int64_t v = 0;
            if (!indexSeq.Integer(v))
                break;
            idx.push_back(v);
        }
    }
    if (!top.Ok() || !pdu.Ok() || !indexSeq.Ok() || idBytes.size() != 2 || valueKind < 0) {
        Log("rx undecodable pdu=8 len=%zu", messageLength);
        return;
    }
    // High byte first: the bytes 10 13 give 0x1013.
    const int id = (idBytes[0] << 8) | idBytes[1];
    std::string value = valueKind == 0 ? "int:" + std::to_string(integer)
                        : valueKind == 1 ? "oct:" + Hex(octets.data(), octets.size())
                                         : std::string("null");
    std::string indexText;
    for (int64_t v : idx)
        indexText += (indexText.empty() ? "" : ",") + std::to_string(v);
    if (!indexMac.empty())
        indexText += (indexText.empty() ? "mac:" : ",mac:") + Hex(indexMac.data(), indexMac.size());
    Log("rx sw=%s index=%d pdu=8 seq=%lld part=%lld op=%lld id=0x%04x value=%s idx=%s", MacText(sw.mac).c_str(),
        index, (long long)sequence, (long long)part, (long long)operation, id, value.c_str(), indexText.c_str());

    if (sw.silent)
        return;
    if (sw.drop > 0) {
        --sw.drop;
        return;
    }
    if (DropPart(sw, part))
        return;
    // Missing indices count as 0, and those after the second are logged but take no part in the
    // lookup.
    const int64_t i1 = idx.size() > 0 ? idx[0] : 0;
    const int64_t i2 = idx.size() > 1 ? idx[1] : 0;
    // Finds the most specific entry of either table: both indices, then any second index, then any
    // index at all. An entry for "5 3 *" therefore wins over "5 * *" when the first index is 3.
    // The result points into the table, or is nullptr.
    auto lookup = [&](auto &table) -> decltype(&table.begin()->second) {
        for (const Key &k : {Key(id, i1, i2), Key(id, i1, INT64_MIN), Key(id, INT64_MIN, INT64_MIN)}) {
            auto it = table.find(k);
            if (it != table.end())
                return &it->second;
        }
        return nullptr;
    };

    BerWriter body;
    if (operation == 2) {
        const auto endless = lookup(sw.parts);
        // Returns the first part with the "more" flag set whatever part was asked for, so the
        // transfer does not come to an end.
        if (endless && sw.endless.count(Key(id, i1, INT64_MIN)) && !endless->empty()) {
            body.Integer(0);
            body.Integer(1);
            body.Octets(endless->front().data(), endless->front().size());
        } else if (std::vector<Bytes> *parts = lookup(sw.parts)) {
            // The integer after the status says whether more follows. With three parts, parts 0
            // and 1 carry 1, part 2 carries 0, and asking for part 3 gives status 8 with a null
            // value.
            if (part >= 0 && size_t(part) < parts->size()) {
                body.Integer(0);
                body.Integer(size_t(part) + 1 < parts->size() ? 1 : 0);
                body.Octets((*parts)[size_t(part)].data(), (*parts)[size_t(part)].size());
            } else {
                body.Integer(8);
                body.Integer(0);
                body.Null();
            }
        } else if (Value *v = lookup(sw.params)) {
            body.Integer(v->status);
            body.Integer(0);
            if (v->kind == 0 && v->perSecond != 0) {
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - v->since);
                // Worked out from the start time at each read, leaving the stored number alone:
                // 1000 growing by 50 a second reads 1125 after 2500 ms.
                body.Integer(v->integer + v->perSecond * int64_t(ms.count()) / 1000);
            } else if (v->kind == 0) {
                body.Integer(v->integer);
            } else if (v->kind == 1) {
                body.Octets(v->octets.data(), v->octets.size());
            } else {
                body.Null();
            }
        } else {
            body.Integer(6);   // not supported
            body.Integer(0);
            body.Null();
        }
    } else {
        Value *v = lookup(sw.params);
        const int status = v ? v->status : 0;
        // A preset status other than 0 refuses the write and leaves the table unchanged, while a
        // parameter without an entry is accepted. Operation 3 gets the same status but stores
        // nothing.
        if (operation != 3 && status == 0) {
            Value stored;
            stored.kind = valueKind;
            stored.integer = integer;
            stored.octets = octets;
            if (id == kAddressParameter && i1 == kAddressSettingSlot && valueKind == 1)
                TakeAddressSetting(sw, stored);
            // Stored under the exact indices even if a wildcard entry supplied the status, so
            // later reads of this index find the written value first and other indices keep the
            // wildcard's.
            sw.params[Key(id, i1, i2)] = stored;
        }
        body.Integer(status);
        body.Integer(0);
        body.Null();
    }
    Reply(sw, pcMac, sequence, 9, Content(body), true);
}
