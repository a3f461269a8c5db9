#pragma once

#include "CDanteManager.h"
#include "CNetworkController.h"
#include "ConmonServicePeer.h"
#include "ScriptedDnsSd.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QThread>
#include <QtGlobal>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The Dante bridge of a real facade against the ConMon service peer (on a
// free loopback port) and the scripted DNS-SD back end: devices are
// published by browse and resolve replies, their statuses are the peer's.
namespace bridge {

const char kArc[] = "_netaudio-arc._udp.";
const char kCmc[] = "_netaudio-cmc._udp.";
const char kSafe[] = "_dante-safe._udp.";
constexpr uint32_t kLan = 3;

// A platform status body: big-endian fields in a zeroed buffer.
class Body
{
public:
    Body(uint16_t version, uint16_t type, int size) : m_bytes(size, '\0') { Be16(0, version).Be16(2, type); }
    Body &Be16(int at, uint16_t v)
    {
        m_bytes[at] = char(v >> 8);
        m_bytes[at + 1] = char(v);
        return *this;
    }
    Body &Be32(int at, uint32_t v) { return Be16(at, uint16_t(v >> 16)).Be16(at + 2, uint16_t(v)); }
    Body &Raw(int at, const uint8_t *p, int n)
    {
        std::memcpy(m_bytes.data() + at, p, size_t(n));
        return *this;
    }
    Body &Text(int at, const char *s) { return Raw(at, reinterpret_cast<const uint8_t *>(s), int(std::strlen(s))); }
    std::string Hex() const { return m_bytes.toHex().toStdString(); }

private:
    QByteArray m_bytes;
};

inline std::vector<uint8_t> Mac(uint8_t device, uint8_t port) { return {0x00, 0x1d, 0xc1, 0x00, device, port}; }

// Interface status of `count` interfaces: word 100 * (n + 1), interface 0
// up, interface 1 down, the redundancy flag set.
inline Body InterfaceStatus(uint8_t device, int count)
{
    Body b(0x0602, 0x11, 16 + 28 * count + 4);
    b.Be16(8, uint16_t(count));
    for (int n = 0; n < count; ++n) {
        const int at = 12 + 28 * n;
        b.Be32(at, uint32_t(100 * (n + 1))).Be16(at + 4, n == 0 ? 1 : 0).Raw(at + 6, Mac(device, uint8_t(n + 1)).data(), 6);
    }
    b.Be16(16 + 28 * count, 1);
    return b;
}
inline Body SampleRate(uint32_t rate)
{
    return std::move(Body(0x0501, 0x80, 24).Be32(12, rate).Be32(16, 96000).Be16(20, 2));
}
inline Body Encoding(uint32_t enc) { return std::move(Body(0x0501, 0x82, 24).Be32(12, enc).Be16(20, 1)); }
inline Body PullUp(uint32_t v) { return std::move(Body(0x0501, 0x84, 20).Be32(12, v)); }
// Mute on, locked (3 and 3).
inline Body Clocking() { return std::move(Body(0x0704, 0x20, 80).Be16(8, 3).Be16(10, 3).Be16(46, 50).Be16(78, 1)); }
inline Body IfStats()
{
    return std::move(Body(0x0200, 0x40, 36).Be16(8, 1).Be32(12, 11).Be32(16, 22).Be32(20, 33).Be32(24, 44).Be32(32, 55));
}
inline Body ManfVersions() { return std::move(Body(0x0701, 0xC0, 308).Text(52, "Kalvex").Text(180, "DX-8")); }
// Capability bits 3, 4, 9 and 13: every query the bridge tests for.
inline Body Versions(uint32_t caps = (1u << 3) | (1u << 4) | (1u << 9) | (1u << 13))
{
    return std::move(Body(0x0200, 0x60, 32).Be32(28, caps));
}

// The events of one code, in the order they came.
inline std::vector<EventData> OfCode(const std::vector<EventData> &events, int32_t code)
{
    std::vector<EventData> out;
    for (const EventData &e : events)
        if (e.code == code)
            out.push_back(e);
    return out;
}

// A six-byte MAC as hex digits, for comparisons that print readably.
inline QByteArray MacText(const unsigned char *mac)
{
    return QByteArray(reinterpret_cast<const char *>(mac), 6).toHex();
}
inline QByteArray MacText(const std::vector<uint8_t> &mac) { return MacText(mac.data()); }

inline bool Eventually(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}

class Rig
{
public:
    Rig()
    {
        std::string error;
        m_ok = peer.Start(0, &error);
        if (!m_ok)
            qWarning("service peer: %s", error.c_str());
    }
    bool Ok() const { return m_ok; }

    // A device on the peer with every status, `count` interfaces.
    bool AddDevice(const std::string &name, uint8_t device, int count)
    {
        const std::string id = "001dc1fffe0000" + QByteArray(1, char(device)).toHex().toStdString();
        bool ok = peer.Command("device " + name + " " + id + " 1") == "ok";
        for (const Body &b : {InterfaceStatus(device, count), SampleRate(48000), Encoding(24), PullUp(2), Clocking(),
                              IfStats(), ManfVersions(), Versions()})
            ok = ok && peer.Command("status " + name + " " + b.Hex()) == "ok";
        return ok;
    }

    void Build() { facade = std::make_unique<CNetworkController>(peer.Port()); }
    CDanteManager &Dante() { return *facade->GetDanteManager(); }

    // Advertises the device's media and conmon services and answers their
    // resolves once the browse has opened them. The waits are long for a
    // sanitizer build on a loaded machine; they end as soon as the browse is
    // there.
    static constexpr int PublishWaitMs = 10000;
    bool Publish(const std::string &name, uint8_t device)
    {
        const std::string id = "id=001dc1fffe0000" + QByteArray(1, char(device)).toHex().toStdString();
        if (!Eventually([&] { return dnssd.BrowseReply(kArc, DNSSD_FLAG_ADD, kLan, DNSSD_OK, name); }, PublishWaitMs))
            return false;
        if (!Eventually([&] {
                return dnssd.ResolveReply(name, kArc, kLan, DNSSD_OK, name + ".local.", 4440,
                                          ScriptedDnsSd::Txt({"arcp_vers=2.7.1", "router_vers=4.0.2"}));
            }, PublishWaitMs))
            return false;
        if (!dnssd.BrowseReply(kCmc, DNSSD_FLAG_ADD, kLan, DNSSD_OK, name))
            return false;
        return Eventually([&] {
            return dnssd.ResolveReply(name, kCmc, kLan, DNSSD_OK, name + ".local.", 8800,
                                      ScriptedDnsSd::Txt({id, "process=1"}));
        }, PublishWaitMs);
    }

    // The device's entries once all `count` have their MAC.
    bool WaitForMacs(const std::string &name, int count, int timeoutMs = 15000)
    {
        return Eventually([&] {
            int n = 0;
            for (const DanteDeviceEntry &e : Dante().GetDanteBrowse()->Devices()) {
                static const uint8_t zero[6] = {};
                n += e.name == name && std::memcmp(e.mac, zero, 6) != 0;
            }
            return n == count;
        }, timeoutMs);
    }

    std::vector<DanteDeviceEntry> Entries(const std::string &name)
    {
        std::vector<DanteDeviceEntry> out;
        for (const DanteDeviceEntry &e : Dante().GetDanteBrowse()->Devices())
            if (e.name == name)
                out.push_back(e);
        return out;
    }

    std::vector<EventData> DrainEvents()
    {
        std::vector<EventData> out;
        EventData e{};
        while (facade->GetEventData(&e) == VRD_EVENT_DATA)
            out.push_back(e);
        return out;
    }

    // Declared first: the facade's threads use both while they run.
    ScriptedDnsSd dnssd;
    ConmonServicePeer peer;
    std::unique_ptr<CNetworkController> facade;

private:
    bool m_ok = false;
};

} // namespace bridge
