#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

// Answers management frames on one Ethernet interface as N configurable
// switches: search replies, parameter get and set from a table, multi-part
// tables, firmware start and blocks, traps on command, and injected faults.
// Commands come as text lines (see HandleCommand); every decoded request is
// written as one line to the log so tests can assert on what was on the wire,
// until "log off".
class SwitchEmulator
{
public:
    using Bytes = std::vector<uint8_t>;
    using Clock = std::chrono::steady_clock;

    SwitchEmulator(int socketFd, FILE *log);

    // One command line; returns "ok" or "error: <why>".
    std::string HandleCommand(const std::string &line);
    // One received frame (Ethernet header included).
    void HandleFrame(const uint8_t *frame, size_t length);
    // Sends the frames whose delay has run out; returns the milliseconds until
    // the next one is due, or -1 when none waits.
    int SendDue();
    bool QuitRequested() const { return m_quit; }

    static void SwitchMac(int index, uint8_t mac[6]);

private:
    struct Value
    {
        int kind = 2;       // 0 INTEGER, 1 OCTET STRING, 2 NULL
        int64_t integer = 0;
        Bytes octets;
        int status = 0;
        // A counter that grows by this much per second from `since` on.
        int64_t perSecond = 0;
        Clock::time_point since;
    };
    using Key = std::tuple<int, int64_t, int64_t>;   // parameter id, index 1, index 2

    struct Switch
    {
        uint8_t mac[6] = {};
        std::string model;
        std::string name;
        uint8_t neighbour[28][6] = {};
        int portCount = 0;
        std::map<Key, Value> params;
        std::map<Key, std::vector<Bytes>> parts;
        // faults
        bool silent = false;
        int drop = 0;
        int delayMs = 0;
        bool wrongType = false;
        bool wrongSeq = false;
        bool foreign = false;
        bool garbage = false;
        bool oversize = false;
        // firmware
        int fwStartBusy = 0;
        int fwStartStatus = 0;
        int fwBlockStatus = 0;
        int64_t fwBusyBlock = -1;   // this block number answers "busy" once
        Bytes image;
        // requests (SwitchEmulatorRequests.cpp)
        std::set<Key> endless;      // tables that answer "more" for ever
        int64_t dropPart = -1;      // requests for this part go unanswered
        int dropPartCount = 0;
        int fwEndStatus = 0;        // the answer to the end block
    };

    struct Scheduled
    {
        Clock::time_point due;
        Bytes frame;
    };

    Switch *Find(const std::string &index, std::string &error);
    void Reply(Switch &sw, const Bytes &pcMac, int64_t sequence, int pduType, const Bytes &pduContent,
               bool isParamReply);
    void SendTrap(Switch &sw, int64_t version, int type, const Bytes &content);
    void SendFrame(const uint8_t *etherSource, uint8_t groupSuffix, const Bytes &payload, int delayMs);
    void HandleParamRequest(Switch &sw, int index, const Bytes &pcMac, int64_t sequence, const uint8_t *pdu,
                            size_t pduLength);
    // Commands and answers of SwitchEmulatorRequests.cpp: generated tables,
    // endless tables, dropped parts, the firmware end block.
    bool HandleRequestCommand(const std::vector<std::string> &w, std::string &answer);
    // burst <count> <seed> (SwitchEmulatorBurst.cpp): hostile frames, 1 ms apart.
    std::string Burst(int count, uint32_t seed);
    bool DropPart(Switch &sw, int64_t part);
    // A set of the address setting, kept as the switch reports it.
    static void TakeAddressSetting(Switch &sw, Value &setting);
    int FirmwareEnd(Switch &sw, int64_t block);
    void Log(const char *format, ...) __attribute__((format(printf, 2, 3)));

    int m_socket;
    FILE *m_log;
    bool m_logOff = false;
    std::vector<Switch> m_switches;
    std::vector<Scheduled> m_scheduled;
    int m_searchDelayMs = 0;
    bool m_quit = false;
};
