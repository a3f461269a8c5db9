// The hostile burst: thousands of frames that a real segment may carry on a
// bad day (noise, damaged and cut replies, odd and lying lengths, deep
// nesting, foreign senders, traps of every kind), sent 1 ms apart from the
// emulated switches' addresses and others, while the emulator keeps
// answering requests in between.

#include "BerWriter.h"
#include "SwitchEmulator.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace {

constexpr uint8_t kReplyGroup = 0x13;
constexpr uint8_t kTrapGroup = 0x15;

// Nests the message from outside in: a sequence with version, sequence number, sender and group,
// then the PDU, whose tag is 0x60 with the type in the low five bits, so type 1 becomes 0x61 and
// type 24 becomes 0x78. The group field holds the reply group even when the caller sends the frame
// to the trap group.
SwitchEmulator::Bytes Wrap(int64_t version, int64_t sequence, const uint8_t *source, int pduType,
                           const SwitchEmulator::Bytes &content)
{
    static const uint8_t group[6] = {0x03, 0x4B, 0x58, 0x00, 0xE8, kReplyGroup};
    BerWriter w;
    const size_t top = w.Open(0x30);
    w.Integer(version);
    w.Integer(sequence);
    w.Octets(source, 6);
    w.Octets(group, 6);
    const size_t pdu = w.Open(uint8_t(0x60 | pduType));
    w.Raw(content.data(), content.size());
    w.Close(pdu);
    w.Close(top);
    return w.Bytes();
}

} // namespace

std::string SwitchEmulator::Burst(int count, uint32_t seed)
{
    // An empty switch list must stop here, since pick(0) would divide by zero. The upper bound
    // also limits the schedule: 100000 frames take 100 seconds.
    if (m_switches.empty() || count < 1 || count > 100000)
        return "error: burst";
    std::mt19937 rng(seed);
    // Gives 0 to n - 1, and n must be positive. A plain remainder keeps the draws the same for a
    // seed on every standard library, which the library's distributions do not promise.
    auto pick = [&rng](int n) { return int(rng() % uint32_t(n)); };
    // The sender goes only into the outer message; the body keeps the switch's own address, so the
    // two can be made to disagree.
    auto searchReply = [&](const Switch &sw, const uint8_t *sender) {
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
        return Wrap(0, int64_t(rng() & 0x7FFFFFFF), sender, 1, body.Bytes());
    };

    for (int i = 0; i < count; ++i) {
        Switch &sw = m_switches[size_t(pick(int(m_switches.size())))];
        uint8_t source[6];
        std::memcpy(source, sw.mac, 6);
        uint8_t group = kReplyGroup;
        Bytes payload;
        // Cases 0 to 6 get one draw in nine each; 7 and 8 both fall to the default, so traps get
        // two.
        switch (pick(9)) {
        case 0:   // noise
            payload.resize(size_t(pick(1600)));
            for (uint8_t &b : payload)
                b = uint8_t(rng());
            group = pick(2) ? kReplyGroup : kTrapGroup;
            break;
        case 1: {   // a reply with flipped bytes
            payload = searchReply(sw, sw.mac);
            // One to four changes. The XOR value is never 0, so each step alters its byte, though
            // a second hit on the same byte can undo the first.
            for (int f = 1 + pick(4); f > 0; --f)
                payload[size_t(pick(int(payload.size())))] ^= uint8_t(1 + pick(255));
            break;
        }
        case 2:   // a reply cut short
            payload = searchReply(sw, sw.mac);
            // The new length runs from 0 to one less than the full size, so at least the last byte
            // is lost and the payload may be empty.
            payload.resize(size_t(pick(int(payload.size()))));
            break;
        case 3: {   // long-form lengths, some of them lying
            // 0x84 announces four length bytes: 32, then 0x7FFFFFFF, then 0xFFFFFFFF, which is -1
            // if read as signed. The last form has three, giving 1600, and its final 0x00 already
            // counts as content.
            static const uint8_t forms[][6] = {{0x30, 0x84, 0x00, 0x00, 0x00, 0x20}, {0x30, 0x84, 0x7F, 0xFF, 0xFF, 0xFF},
                                               {0x30, 0x84, 0xFF, 0xFF, 0xFF, 0xFF}, {0x30, 0x83, 0x00, 0x06, 0x40, 0x00}};
            const uint8_t *form = forms[pick(4)];
            payload.assign(form, form + 6);
            const Bytes reply = searchReply(sw, sw.mac);
            payload.insert(payload.end(), reply.begin() + 4, reply.end());
            break;
        }
        case 4: {   // an element longer than the frame
            BerWriter body;
            body.Integer(0);
            // The inner octet string claims 0x7FFF (32767) bytes but only six follow. Wrap
            // computes the outer lengths from the real content, so this one alone lies. The
            // explicit 6 is needed because the literal contains zero bytes.
            body.Raw(reinterpret_cast<const uint8_t *>("\x04\x84\x00\x00\x7F\xFF"), 6);
            body.Raw(sw.mac, 6);
            payload = Wrap(0, 1, sw.mac, 1, body.Bytes());
            break;
        }
        case 5: {   // deep nesting
            const int depth = 100 + pick(600);
            // Each level is a sequence of indefinite length that is never closed; 100 to 699
            // levels make 200 to 1398 bytes.
            for (int d = 0; d < depth; ++d) {
                payload.push_back(0x30);
                payload.push_back(0x80);
            }
            payload.resize(std::min<size_t>(payload.size(), 1600));
            break;
        }
        case 6:   // a sender no request went to
            // Changes both the Ethernet source and the sender inside the message, while the body
            // still names the real switch.
            source[5] ^= 0x80;
            payload = searchReply(sw, source);
            break;
        default: {   // traps and notifications with random codes and ports
            BerWriter body;
            int64_t version = 0;
            int type = 20 + pick(4);
            if (pick(3) == 0) {
                version = 1;
                type = 24 + pick(3);
            }
            // Drawn after the version 1 choice and overrides it, so one in five of these frames is
            // version 4 whatever came before.
            if (pick(5) == 0) {
                version = 4;
                type = 0;
                const uint8_t code[2] = {uint8_t(pick(2) ? 0x02 : 0x05), uint8_t(pick(3))};
                body.Octets(code, 2);
                const size_t seq = body.Open(0x30);
                for (int v = 0; v < 3; ++v)
                    body.Integer(pick(40) - 5);
                body.Close(seq);
            } else {
                // Ports run from -2 to 31 and the code after them from -1 to 13.
                body.Integer(pick(34) - 2);   // port (some outside 1 to 28)
                body.Integer(pick(15) - 1);
            }
            payload = Wrap(version, int64_t(rng() & 0x7FFFFFFF), sw.mac, type, body.Bytes());
            group = kTrapGroup;
            break;
        }
        }
        // Frame i is due i + 1 ms from now, so the frames wait in the queue for SendDue and the
        // command is answered before the burst has gone out.
        SendFrame(source, group, payload, 1 + i);
    }
    Log("burst count=%d seed=%u", count, seed);
    return "ok";
}
