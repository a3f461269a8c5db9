// Cost of one receive-flow page to the routing engine, for a device that
// claims 65534 receive channels: the worst page (every item on one flow
// record, every slot of it on one 2-byte slot record whose bits are all set)
// beside an ordinary page of the same size (23 flows of four slots, each with
// a slot record of its own), both timed in the same run on the same device.
// The worst page must cost at most 10 times the ordinary one and under 50 ms.

#include "ArcBytes.h"
#include "DanteDevicePeer.h"
#include "RoutingRig.h"
#include "ScriptedDnsSd.h"

#include "aud_interface.h"
#include "dr_devices_private.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kLoopback = 0x7F000001u;
constexpr uint16_t kChannels = 65534;
constexpr size_t kPage = 1400;
constexpr int kRounds = 101;
constexpr double kMaxRatio = 10.0;
constexpr double kMaxWorstUs = 50000.0;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One flow record at `at` with one interface: its address, slot records and
// extension follow it; returns the offset after them.
size_t FlowRecord(ArcBytes &m, size_t at, uint16_t id, const std::vector<uint16_t> &slotOffsets)
{
    const size_t ns = slotOffsets.size();
    m.put16(at, id).put16(at + 2, 1).put16(at + 12, 1).put16(at + 14, uint16_t(ns)).put16(at + 16, 2);
    const size_t address = at + 20 + 2 * ns + 2;
    m.put16(at + 18, uint16_t(address));
    m.put8(address + 1, 2).put16(address + 2, 14336).put32(address + 4, 0xC0A80105u);
    for (size_t s = 0; s < ns; ++s)
        m.put16(at + 20 + 2 * s, slotOffsets[s]);
    return address + 8;
}

std::vector<uint8_t> WorstPage(uint16_t sequence)
{
    ArcBytes m(0x2701, 0x3200, 0x0112, sequence);
    const size_t items = 255;
    const size_t record = 12 + 2 * items;
    // Record, address, the one slot record and the extension fill the rest.
    const size_t slots = (kPage - record - 22 - 8 - 2 - 12) / 2;
    const size_t slotRecord = record + 22 + 2 * slots + 8;
    const size_t ext = slotRecord + 2;
    m.items(uint8_t(items));
    for (size_t i = 0; i < items; ++i)
        m.put16(12 + 2 * i, uint16_t(record));
    const size_t end = FlowRecord(m, record, 1, std::vector<uint16_t>(slots, uint16_t(slotRecord)));
    m.put16(record + 20 + 2 * slots, uint16_t(ext));
    m.put16(end, 0xFFFF);
    m.put16(ext + 10, 0);
    return m.done();
}

std::vector<uint8_t> OrdinaryPage(uint16_t sequence)
{
    ArcBytes m(0x2701, 0x3200, 0x0112, sequence);
    const size_t flows = 23, perFlow = 30 + 8 + 8 + 12;
    m.items(uint8_t(flows));
    size_t at = 12 + 2 * flows;
    for (size_t f = 0; f < flows; ++f) {
        m.put16(12 + 2 * f, uint16_t(at));
        const size_t slotRecords = at + 30 + 8;
        std::vector<uint16_t> offsets;
        for (size_t s = 0; s < 4; ++s) {
            offsets.push_back(uint16_t(slotRecords + 2 * s));
            m.put16(slotRecords + 2 * s, uint16_t(1u << ((4 * f + s) % 16)));
        }
        FlowRecord(m, at, uint16_t(f + 1), offsets);
        const size_t ext = slotRecords + 8;
        m.put16(at + 28, uint16_t(ext));
        m.put16(ext + 10, 0);
        at += perFlow;
    }
    m.grow(kPage);
    return m.done();
}

// Microseconds the engine takes over one page answering a fresh receive-flow
// query, a page that says more follows (so the engine asks for the next, as
// it would for every page but the last); -1 when the page was not taken.
double TimePage(RoutingRig &rig, dr_device *device, const aud_socket_address &from, bool worst)
{
    dr_device_mark_stale(device, DR_DEVICE_COMPONENT_RXFLOWS, false);
    dr_request *request = nullptr;
    if (rig.Update(device, DR_DEVICE_COMPONENT_RXFLOWS, &request) != AUD_SUCCESS || !request)
        return -1;
    const std::vector<uint8_t> page = worst ? WorstPage(request->sequence) : OrdinaryPage(request->sequence);
    if (page.size() != kPage)
        return -1;
    const auto start = Clock::now();
    dr_devices_process_message(rig.Engine(), &from, page.data(), page.size());
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    const bool taken = request->in_use && dr_device_get_num_rxflows(device) == (worst ? 1 : 23) &&
                       dr_device_get_state(device) == DR_DEVICE_STATE_ACTIVE;
    // The next page is never answered: the query ends here.
    dr_devices_cancel_request(rig.Engine(), request);
    return taken ? us : -1;
}

} // namespace

int main()
{
    DanteDeviceModel model;
    model.interfaces = 1;
    model.maxRxFlows = 65535;
    model.maxRxFlowSlots = 65535;
    model.rx.resize(kChannels);
    // The pages are handed to the engine by the benchmark itself.
    model.faults[0x3200] = DanteDeviceModel::Fault::Silence;
    DanteDevicePeer peer(model);
    std::string error;
    if (!peer.Start(kLoopback, 0, &error)) {
        std::fprintf(stderr, "peer: %s\n", error.c_str());
        return 1;
    }
    ScriptedDnsSd dns;
    aud_interface lo;
    const uint32_t loIndex = aud_interface_get_loopback(&lo) == AUD_SUCCESS ? lo.index : 1;
    dns.AnswerResolves("Bench-Rx", loIndex, "bench.local.", peer.Port(),
                       ScriptedDnsSd::Txt({"arcp_vers=2.7.1", "router_vers=4.2.3"}));
    RoutingRig rig;
    dr_device *device = nullptr;
    if (rig.NewResult() != AUD_SUCCESS || rig.Open("Bench-Rx", &device) != AUD_SUCCESS ||
        !rig.PumpUntil([&] { return rig.Reached(device, DR_DEVICE_STATE_RESOLVED); }, 3000) ||
        rig.Query(device) != AUD_SUCCESS ||
        !rig.PumpUntil([&] { return rig.Reached(device, DR_DEVICE_STATE_ACTIVE); }, 3000)) {
        std::fprintf(stderr, "the device did not become ACTIVE\n");
        return 1;
    }
    aud_socket_address from;
    aud_socket_address_init(&from, RoutingRig::Net32(kLoopback), peer.Port());

    std::vector<double> ordinary, worst;
    for (int round = 0; round < kRounds; ++round) {
        ordinary.push_back(TimePage(rig, device, from, false));
        worst.push_back(TimePage(rig, device, from, true));
        if (ordinary.back() < 0 || worst.back() < 0) {
            std::fprintf(stderr, "round %d: a page was not taken whole\n", round);
            return 1;
        }
    }
    const double o = Median(ordinary), w = Median(worst);
    const double ratio = w / o;
    std::printf("ordinary receive-flow page, %zu bytes (reference): %9.1f us (median of %d)\n", kPage, o, kRounds);
    std::printf("worst receive-flow page, %zu bytes:                %9.1f us  ratio %.2f (limit %.0f, and %.0f us)\n",
                kPage, w, ratio, kMaxRatio, kMaxWorstUs);
    const bool ok = ratio <= kMaxRatio && w < kMaxWorstUs;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
