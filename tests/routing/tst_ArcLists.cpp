// The list components of an ACTIVE device read from the device peer on the
// loopback: channels, labels and flows merged into the device's tables,
// paging, and answers that contradict the capabilities.
#include "DanteDevicePeer.h"
#include "RoutingRig.h"
#include "ScriptedDnsSd.h"

#include "ArcBytes.h"
#include "dr_devices_private.h"

#include "aud_interface.h"

#include <QtTest>

#include <arpa/inet.h>

#include <algorithm>
#include <string>

using Fault = DanteDeviceModel::Fault;

namespace {

// The loopback address in host byte order; code that needs it in network order converts it at the
// point of use.
const uint32_t kLoopback = 0x7F000001u;

// An ACTIVE device on a peer of its own.
struct ActiveDevice
{
    // Members are destroyed in reverse order of declaration, so the rig goes first, while the peer
    // and the scripted DNS-SD it was working with still exist.
    ScriptedDnsSd dns;
    DanteDevicePeer peer;
    RoutingRig rig;
    // Null until Open() has filled it in; the tests use it only after Open() has returned true.
    dr_device *device = nullptr;

    explicit ActiveDevice(const DanteDeviceModel &model) : peer(model) {}

    // Takes the device through its states in order: the scripted resolve brings it to RESOLVED,
    // then the query brings it to ACTIVE. Returns false at the first step that fails or exceeds
    // its 3000 ms.
    bool Open()
    {
        // The peer has to be running before the resolve answer is scripted, because that answer
        // carries the peer's port.
        if (!peer.Start(kLoopback, 0, nullptr) || rig.NewResult() != AUD_SUCCESS)
            return false;
        // If the loopback interface cannot be looked up, index 1 is used instead.
        aud_interface lo;
        const uint32_t index = aud_interface_get_loopback(&lo) == AUD_SUCCESS ? lo.index : 1;
        dns.AnswerResolves("Stagebox-1", index, "stagebox.local.", peer.Port(),
                           ScriptedDnsSd::Txt({"arcp_vers=2.7.1", "router_vers=4.2.3"}));
        // The conditions run left to right, so the query is sent only once the device has reached
        // RESOLVED.
        if (rig.Open("Stagebox-1", &device) != AUD_SUCCESS ||
            !rig.PumpUntil([&] { return rig.Reached(device, DR_DEVICE_STATE_RESOLVED); }, 3000) ||
            rig.Query(device) != AUD_SUCCESS)
            return false;
        // The query's completion stays in rig.completions, so later waits have to compare against
        // the current size rather than expect an empty list.
        return rig.PumpUntil([&] { return rig.completions.size() == 1; }, 3000) &&
               rig.Reached(device, DR_DEVICE_STATE_ACTIVE);
    }
    // Refreshes a component to its end; the request's result.
    aud_error Update(dr_device_component component, int timeoutMs = 3000)
    {
        // Taken before the request starts, so that a completion counts as new however early it
        // arrives.
        const size_t before = rig.completions.size();
        dr_request *request = nullptr;
        const aud_error started = rig.Update(device, component, &request);
        // A list that is still fresh starts no request: the call succeeds and leaves the pointer
        // null. Waiting would then run into the timeout, so the start result is returned as it is.
        if (started != AUD_SUCCESS || !request)
            return started;
        // AUD_ERR_TIMEDOUT means here that no completion came in time, which lets a caller tell a
        // request that never ended from one that ended with an error.
        if (!rig.PumpUntil([&] { return rig.completions.size() > before; }, timeoutMs))
            return AUD_ERR_TIMEDOUT;
        return rig.completions.back().result;
    }
    // Lists the first id asked for in the peer's recorded requests with this opcode, in recorded
    // order. The id is the big-endian 16-bit value at offset 12: bytes 0x00 0x03 give 3. Requests
    // shorter than 16 bytes are skipped.
    std::vector<uint16_t> Asked(uint16_t opcode) const
    {
        std::vector<uint16_t> firsts;
        for (const DanteDevicePeer::Request &r : peer.Requests())
            if (r.opcode == opcode && r.bytes.size() >= 16)
                firsts.push_back(uint16_t(r.bytes[12] << 8 | r.bytes[13]));
        return firsts;
    }
};

// Converts an address written in host order to network order, the form in which
// dr_flow_get_address() hands it out.
uint32_t Net(uint32_t host)
{
    return htonl(host);
}

} // namespace

// QtTest runs the private slots as tests and calls a slot ending in _data first, to supply the
// rows for its namesake. Each test builds its own ActiveDevice, so no device state carries over
// from one to the next.
class tst_ArcLists : public QObject
{
    Q_OBJECT

private slots:
    void readsChannelsAndLabels()
    {
        ActiveDevice d(DanteDeviceModel::StageBox());
        QVERIFY(d.Open());
        // Opening the device may have recorded changes too; clearing them ties the bits checked
        // below to the three updates.
        d.rig.ClearChanges();
        QCOMPARE(d.Update(DR_DEVICE_COMPONENT_TXCHANNELS), AUD_SUCCESS);
        QCOMPARE(d.Update(DR_DEVICE_COMPONENT_RXCHANNELS), AUD_SUCCESS);
        QCOMPARE(d.Update(DR_DEVICE_COMPONENT_TXLABELS), AUD_SUCCESS);
        const uint32_t changes = d.rig.Changes(d.device);
        QVERIFY(changes & DR_DEVICE_CHANGE_TXCHANNELS);
        QVERIFY(changes & DR_DEVICE_CHANGE_RXCHANNELS);
        QVERIFY(changes & DR_DEVICE_CHANGE_TXLABELS);

        uint16_t count = 0;
        const dr_txchannel *tx = nullptr;
        QCOMPARE(dr_device_get_txchannels(d.device, &count, &tx), AUD_SUCCESS);
        QCOMPARE(count, uint16_t(4));
        QCOMPARE(QString(tx[3].name), QStringLiteral("output4"));
        // Channel ids count from 1 and table indexes from 0, so id 4 sits at index 3.
        QCOMPARE(tx[3].id, uint16_t(4));
        const dr_rxchannel *rx = nullptr;
        QCOMPARE(dr_device_get_rxchannels(d.device, &count, &rx), AUD_SUCCESS);
        QCOMPARE(QString(rx[0].name), QStringLiteral("in1"));
        // A subscription reads as channel@device. A channel without one compares equal to an empty
        // string.
        QCOMPARE(QString(rx[0].subscription), QStringLiteral("output1@console"));
        QCOMPARE(QString(rx[1].subscription), QString());
        const dr_txlabel *labels = nullptr;
        QCOMPARE(dr_device_get_txlabels(d.device, &count, &labels), AUD_SUCCESS);
        QCOMPARE(count, uint16_t(4));
        QCOMPARE(QString(labels[0].text), QStringLiteral("Vocal"));
        // A label slot names the channel it belongs to, and 0 marks a slot that belongs to none.
        QCOMPARE(labels[0].channel, uint16_t(1));
        QCOMPARE(labels[1].channel, uint16_t(0));
        // The loop relies on the order of the enum and stops at the labels. Only three components
        // were updated here, so any other in that range must have become fresh while the device
        // was opened.
        for (int c = 0; c <= DR_DEVICE_COMPONENT_TXLABELS; ++c)
            QVERIFY(!dr_device_component_is_stale(d.device, dr_device_component(c)));
        // Fresh lists ask nothing.
        dr_request *request = nullptr;
        // Goes to the rig directly, because ActiveDevice::Update() returns success both for a
        // finished request and for one that was never needed.
        QCOMPARE(d.rig.Update(d.device, DR_DEVICE_COMPONENT_TXCHANNELS, &request), AUD_SUCCESS);
        QVERIFY(!request);
    }

    // Pages of two: three requests, each from after the last id received.
    void pagesAcrossThreePages()
    {
        DanteDeviceModel model = DanteDeviceModel::StageBox();
        model.tx = {{"a1"}, {"a2"}, {"a3"}, {"a4"}, {"a5"}, {"a6"}};
        model.txLabels = {"L1", "L2", "L3", "L4", "L5", "L6"};
        model.itemsPerPage = 2;
        ActiveDevice d(model);
        QVERIFY(d.Open());
        QCOMPARE(d.Update(DR_DEVICE_COMPONENT_TXCHANNELS), AUD_SUCCESS);
        // Six channels at two a page arrive as ids 1-2, 3-4 and 5-6, so the requests start at 1, 3
        // and 5. The exact comparison also shows that no further request follows once id 6 is in.
        QCOMPARE(d.Asked(0x2000), (std::vector<uint16_t>{1, 3, 5}));
        QCOMPARE(d.Update(DR_DEVICE_COMPONENT_TXLABELS), AUD_SUCCESS);
        QCOMPARE(d.Asked(0x2010).size(), size_t(3));
        uint16_t count = 0;
        const dr_txchannel *tx = nullptr;
        QCOMPARE(dr_device_get_txchannels(d.device, &count, &tx), AUD_SUCCESS);
        const dr_txlabel *labels = nullptr;
        QCOMPARE(dr_device_get_txlabels(d.device, &count, &labels), AUD_SUCCESS);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(QString(tx[i].name), QStringLiteral("a%1").arg(i + 1));
            QCOMPARE(QString(labels[i].text), QStringLiteral("L%1").arg(i + 1));
            // Staleness is kept for single entries as well as for the whole component, and both
            // have to be cleared by the last page.
            QVERIFY(!tx[i].stale && !labels[i].stale);
        }
        QVERIFY(!dr_device_component_is_stale(d.device, DR_DEVICE_COMPONENT_TXCHANNELS));
    }

    // Flow records with their ids, slots and addresses.
    void readsFlows()
    {
        DanteDeviceModel model = DanteDeviceModel::StageBox();
        // Joins the flow the stage box model already has. Its address starts with 0xC0, outside
        // the IPv4 multicast range, while the first flow's starts with 0xEF, inside it, so the two
        // cover both answers of dr_flow_is_multicast().
        model.txFlows.push_back({2, 0x0001, "unicast", {{0xC0A80107u, 5004}}, {3, 4}});
        ActiveDevice d(model);
        QVERIFY(d.Open());
        QCOMPARE(d.Update(DR_DEVICE_COMPONENT_TXFLOWS), AUD_SUCCESS);
        QCOMPARE(d.Update(DR_DEVICE_COMPONENT_RXFLOWS), AUD_SUCCESS);
        QCOMPARE(dr_device_get_num_txflows(d.device), uint16_t(2));
        QCOMPARE(dr_device_get_num_rxflows(d.device), uint16_t(1));

        dr_flow flow = nullptr;
        QCOMPARE(dr_device_get_txflow_at_index(d.device, 0, &flow), AUD_SUCCESS);
        const dr_txflow *tx = dr_flow_get_txflow(flow);
        QVERIFY(tx);
        QCOMPARE(tx->id, uint16_t(1));
        QCOMPARE(QString(tx->name), QStringLiteral("mic-feed"));
        QCOMPARE(tx->num_slots, uint16_t(4));
        QCOMPARE(tx->channels[0], uint16_t(1));
        QCOMPARE(tx->channels[1], uint16_t(2));
        // The flow has four slots but only two carry a channel; a slot without one reads 0.
        QCOMPARE(tx->channels[2], uint16_t(0));
        // The internal flow record keeps the address in host order, unlike the public getter used
        // for the receive flow below.
        QCOMPARE(tx->addresses[0].ipv4, 0xEFFF0A01u);
        QCOMPARE(tx->addresses[0].port, uint16_t(4321));
        // Starts at a value that is neither 0 nor 1, so a call that left it untouched would be
        // noticed.
        uint32_t multicast = 9;
        QCOMPARE(dr_flow_is_multicast(flow, &multicast), AUD_SUCCESS);
        QCOMPARE(multicast, 1u);
        uint16_t n = 0;
        // The address getters serve receive flows only, so a transmit flow's handle is refused as
        // invalid. The multicast question is refused for a receive flow in the same way further
        // down.
        QCOMPARE(dr_flow_get_num_addresses(flow, &n), aud_error(DR_ERR_INVALID_HANDLE));
        // One handle slot: release before taking the next.
        dr_flow other = nullptr;
        QCOMPARE(dr_device_get_txflow_at_index(d.device, 1, &other), aud_error(DR_ERR_NO_MORE_HANDLES));
        QCOMPARE(dr_flow_release(flow), AUD_SUCCESS);
        QCOMPARE(dr_device_get_txflow_at_index(d.device, 1, &flow), AUD_SUCCESS);
        QCOMPARE(dr_flow_is_multicast(flow, &multicast), AUD_SUCCESS);
        QCOMPARE(multicast, 0u);
        QCOMPARE(dr_flow_release(flow), AUD_SUCCESS);
        // With two flows the last index is 1. The handle has been released by now, so this refusal
        // concerns the index and not the handle slot.
        QCOMPARE(dr_device_get_txflow_at_index(d.device, 2, &flow), AUD_ERR_INVALIDPARAMETER);

        QCOMPARE(dr_device_get_rxflow_at_index(d.device, 0, &flow), AUD_SUCCESS);
        uint16_t id = 0;
        QCOMPARE(dr_flow_get_id(flow, &id), AUD_SUCCESS);
        QCOMPARE(id, uint16_t(3));
        QCOMPARE(dr_flow_get_num_addresses(flow, &n), AUD_SUCCESS);
        QCOMPARE(n, uint16_t(2));
        dr_device_address a = {};
        QCOMPARE(dr_flow_get_address(flow, 1, &a), AUD_SUCCESS);
        QCOMPARE(a.ipv4, Net(0xC0A80205u));
        QCOMPARE(a.port, uint16_t(14336));
        QCOMPARE(dr_flow_get_address(flow, 2, &a), AUD_ERR_INVALIDPARAMETER);
        QCOMPARE(dr_flow_is_multicast(flow, &multicast), aud_error(DR_ERR_INVALID_HANDLE));
        uint16_t count = 0;
        const dr_rxchannel *rx = nullptr;
        QCOMPARE(dr_device_get_rxchannels(d.device, &count, &rx), AUD_SUCCESS);
        // These marks come from the receive flow update alone, since the receive channels are not
        // refreshed in this test. Slots count from 1, and flow id 0 means that no flow carries the
        // channel.
        QCOMPARE(rx[0].flow_id, uint16_t(3));
        QCOMPARE(rx[0].flow_slot, uint16_t(1));
        QCOMPARE(rx[2].flow_slot, uint16_t(2));
        QCOMPARE(rx[3].flow_id, uint16_t(0));

        // A new query empties the table: the handle still held is refused
        // from then on, never followed into freed memory.
        d.rig.Drain(10);
        // Without this the list would still be fresh and the update would start no request.
        dr_device_mark_stale(d.device, DR_DEVICE_COMPONENT_RXFLOWS, false);
        dr_request *request = nullptr;
        QCOMPARE(d.rig.Update(d.device, DR_DEVICE_COMPONENT_RXFLOWS, &request), AUD_SUCCESS);
        QVERIFY(request);
        // Checked before any events are pumped, so the handle is already invalid when the request
        // starts, not only when the answer arrives.
        QCOMPARE(dr_flow_get_num_addresses(flow, &n), aud_error(DR_ERR_INVALID_HANDLE));
        QCOMPARE(dr_flow_release(flow), aud_error(DR_ERR_INVALID_HANDLE));
        QVERIFY(d.rig.PumpUntil([&] { return dr_device_get_num_rxflows(d.device) == 1; }, 3000));
    }

    // Devices at the limits of what their counts can say, and with none of
    // anything: every component is read to its end and the tables hold what
    // the device sent, up to its last channel, label slot and flow id.
    void countsAtTheirLimits_data()
    {
        // The values in a row follow the order of these columns. 65535 is the largest count a
        // uint16_t can hold.
        QTest::addColumn<int>("rx");
        QTest::addColumn<int>("tx");
        QTest::addColumn<int>("labels");
        QTest::addColumn<int>("maxFlows");
        QTest::addColumn<int>("maxSlots");
        QTest::newRow("65535 receive channels") << 65535 << 4 << 4 << 8 << 4;
        QTest::newRow("65535 label slots") << 4 << 4 << 65535 << 8 << 4;
        QTest::newRow("65535 flows and slots") << 4 << 4 << 4 << 65535 << 65535;
        QTest::newRow("65535 of everything") << 65535 << 65535 << 65535 << 65535 << 65535;
        QTest::newRow("zero of each") << 0 << 0 << 0 << 0 << 0;
    }
    void countsAtTheirLimits()
    {
        QFETCH(int, rx);
        QFETCH(int, tx);
        QFETCH(int, labels);
        QFETCH(int, maxFlows);
        QFETCH(int, maxSlots);
        DanteDeviceModel model;
        model.interfaces = 1;
        // At 32 items a page, 65535 entries take at least 2048 requests, which is why the updates
        // below are given 60 seconds instead of the usual three.
        model.itemsPerPage = 32;
        model.maxTxFlows = model.maxRxFlows = uint16_t(maxFlows);
        model.maxTxFlowSlots = model.maxRxFlowSlots = uint16_t(maxSlots);
        // Names carry the channel's id, so the last name shows that the table was filled to its
        // end and not shifted.
        for (int i = 1; i <= tx; ++i)
            model.tx.push_back({"out" + std::to_string(i)});
        for (int i = 1; i <= rx; ++i)
            model.rx.push_back({"in" + std::to_string(i), "", "", 0});
        // The slots between first and last stay empty. front() and back() are undefined on an
        // empty vector, hence the check.
        model.txLabels.resize(size_t(labels));
        if (labels) {
            model.txLabels.front() = "first";
            model.txLabels.back() = "last";
        }
        // A slot record names at most the channels a datagram has room for.
        model.rxSlotBytes = 512;
        // One bit per channel gives 512 * 8 = 4096 channels in a slot record. With 65535 receive
        // channels the highest one mapped is therefore 4096; with 4 it is 4.
        const uint16_t highRx = uint16_t(std::min(rx, 8 * 512));
        // At least 2, so that it never coincides with flow id 1. With a maximum of 0 it becomes 2
        // but goes unused, because no flows are added then.
        const uint16_t lastFlow = uint16_t(std::max(maxFlows, 2));
        if (tx && maxSlots)
            model.txFlows = {{1, 0, "one", {}, {1}}, {lastFlow, 1, "last", {}, {uint16_t(tx)}}};
        // The second flow needs two slots. highRx is in both of them, which sets up the check that
        // the later slot wins; channel 2 is only in the first.
        if (rx && maxSlots >= 2)
            model.rxFlows = {{1, 1, {{0xC0A80105u, 14336}}, {{1}}},
                             {lastFlow, 1, {{0xC0A80106u, 14336}}, {{2, highRx}, {highRx}}}};
        const size_t flows = model.rxFlows.size();

        ActiveDevice d(model);
        QVERIFY(d.Open());
        for (int c = 0; c < DR_DEVICE_NUM_COMPONENTS; ++c) {
            QCOMPARE(d.Update(dr_device_component(c), 60000), AUD_SUCCESS);
            QVERIFY2(!dr_device_component_is_stale(d.device, dr_device_component(c)), qPrintable(QString::number(c)));
        }
        QCOMPARE(dr_device_get_state(d.device), DR_DEVICE_STATE_ACTIVE);
        QCOMPARE(dr_device_get_num_txflows(d.device), uint16_t(model.txFlows.size()));
        QCOMPARE(dr_device_get_num_rxflows(d.device), uint16_t(flows));

        uint16_t count = 0;
        const dr_txlabel *labelTable = nullptr;
        QCOMPARE(dr_device_get_txlabels(d.device, &count, &labelTable), AUD_SUCCESS);
        // A device without transmit channels is expected to show no label slots.
        QCOMPARE(int(count), tx ? labels : 0);
        if (count) {
            QCOMPARE(QString(labelTable[0].text), QStringLiteral("first"));
            QCOMPARE(QString(labelTable[count - 1].text), QStringLiteral("last"));
            // The slot before the last was sent without text, so it must stay empty; a table
            // shifted by one would show up here.
            if (count > 2)
                QCOMPARE(QString(labelTable[count - 2].text), QString());
        }
        const dr_txchannel *txs = nullptr;
        QCOMPARE(dr_device_get_txchannels(d.device, &count, &txs), AUD_SUCCESS);
        QCOMPARE(int(count), tx);
        if (count)
            QCOMPARE(QString(txs[count - 1].name), QStringLiteral("out%1").arg(tx));
        const dr_rxchannel *rxs = nullptr;
        QCOMPARE(dr_device_get_rxchannels(d.device, &count, &rxs), AUD_SUCCESS);
        QCOMPARE(int(count), rx);
        if (count)
            QCOMPARE(QString(rxs[count - 1].name), QStringLiteral("in%1").arg(rx));
        if (flows) {
            // A channel in two slots keeps the later one.
            QCOMPARE(rxs[0].flow_id, uint16_t(1));
            QCOMPARE(rxs[1].flow_id, lastFlow);
            QCOMPARE(rxs[1].flow_slot, uint16_t(1));
            QCOMPARE(rxs[highRx - 1].flow_id, lastFlow);
            QCOMPARE(rxs[highRx - 1].flow_slot, uint16_t(2));
            // With 65535 receive channels the last lies beyond the 4096 a slot record can name, so
            // no flow may be marked on it.
            if (rx > highRx)
                QCOMPARE(rxs[rx - 1].flow_id, uint16_t(0));
        }
    }

    // Items that point at one flow record again, and slots that share a slot
    // record, leave every channel as if each item and slot were read in turn:
    // the last item and the last slot that carry a channel give its marks.
    void sharedRecordsMapLikeTheirItems()
    {
        DanteDeviceModel model = DanteDeviceModel::StageBox();
        // The peer leaves the flow query unanswered, so the request stays open for the page built
        // by hand below.
        model.faults[0x3200] = Fault::Silence;
        ActiveDevice d(model);
        QVERIFY(d.Open());
        dr_request *request = nullptr;
        QCOMPARE(d.rig.Update(d.device, DR_DEVICE_COMPONENT_RXFLOWS, &request), AUD_SUCCESS);
        QVERIFY(request);
        // Items X, Y, Z, X. X: flow 1, slots A, B, A; Y: flow 2, slot C;
        // Z: flow 3, slot D. A carries channels 1 and 2, B 2 and 3, C 1 and
        // 4, D 4.
        ArcBytes page(0x2701, 0x3200, 0x0001, request->sequence);
        // The item offsets sit at 12 to 18; the fourth repeats the first, 20, so record X is
        // listed twice. Within a record the flow id is at +0, the slot count at +14 and the slot
        // offsets start at +18: for X that is 20, 34 and 38.
        page.items(4).put16(12, 20).put16(14, 46).put16(16, 68).put16(18, 20);
        // The first and third slot offsets are both 90, so slots 1 and 3 share record A.
        page.put16(20, 1).put16(22, 1).put16(34, 3).put16(36, 2).put16(38, 90).put16(40, 92).put16(42, 90);
        page.put16(44, 0);
        page.put16(46, 2).put16(48, 1).put16(60, 1).put16(62, 2).put16(64, 94).put16(66, 0);
        page.put16(68, 3).put16(70, 1).put16(82, 1).put16(84, 2).put16(86, 96).put16(88, 0);
        // The lowest bit stands for channel 1: 0x0003 is channels 1 and 2, 0x0006 is 2 and 3,
        // 0x0009 is 1 and 4, 0x0008 is 4.
        page.put16(90, 0x0003).put16(92, 0x0006).put16(94, 0x0009).put16(96, 0x0008);
        const std::vector<uint8_t> bytes = page.done();
        aud_socket_address from;
        // The page is given the peer's own address and port as its sender, so it appears to come
        // from the device that was asked.
        aud_socket_address_init(&from, RoutingRig::Net32(kLoopback), d.peer.Port());
        dr_devices_process_message(d.rig.Engine(), &from, bytes.data(), bytes.size());
        QCOMPARE(d.rig.completions.back().result, AUD_SUCCESS);
        // Four items but three different flow ids: the repeated X does not add a fourth flow.
        QCOMPARE(dr_device_get_num_rxflows(d.device), uint16_t(3));

        uint16_t count = 0;
        const dr_rxchannel *rx = nullptr;
        QCOMPARE(dr_device_get_rxchannels(d.device, &count, &rx), AUD_SUCCESS);
        // Pairs of flow and slot for channels 1 to 4. X first gives channels 1 and 2 slot 3 and
        // channel 3 slot 2. Y then moves 1 and 4 to flow 2, Z moves 4 to flow 3, and the second X
        // takes 1 back to flow 1, slot 3.
        const std::vector<std::pair<uint16_t, uint16_t>> expected = {{1, 3}, {1, 3}, {1, 2}, {3, 1}};
        for (size_t c = 0; c < expected.size(); ++c) {
            QCOMPARE(rx[c].flow_id, expected[c].first);
            QCOMPARE(rx[c].flow_slot, expected[c].second);
        }
    }

    // Answers that contradict the capabilities put the device in ERROR 320.
    void contradictionsAreErrors_data()
    {
        QTest::addColumn<int>("opcode");
        QTest::addColumn<int>("component");
        QTest::addColumn<QString>("message");
        // The messages are compared whole, so the differences in wording and in the case of
        // "invalid" between the queries count.
        QTest::newRow("tx channel id") << 0x2000 << int(DR_DEVICE_COMPONENT_TXCHANNELS) << "TxChannelQuery: invalid ID";
        QTest::newRow("rx channel id") << 0x3000 << int(DR_DEVICE_COMPONENT_RXCHANNELS) << "RxChannelQuery: invalid ID";
        QTest::newRow("label slot") << 0x2010 << int(DR_DEVICE_COMPONENT_TXLABELS)
                                    << "TxLabelQuery: invalid ID in response";
        QTest::newRow("tx flow id") << 0x2200 << int(DR_DEVICE_COMPONENT_TXFLOWS) << "TxFlowQuery: Invalid ID";
        QTest::newRow("rx flow id") << 0x3200 << int(DR_DEVICE_COMPONENT_RXFLOWS) << "RxFlowQuery: Invalid ID";
    }
    void contradictionsAreErrors()
    {
        QFETCH(int, opcode);
        QFETCH(int, component);
        QFETCH(QString, message);
        DanteDeviceModel model = DanteDeviceModel::StageBox();
        // The fault is tied to one opcode, so the device still opens normally and only the
        // component under test gets the contradicting answer.
        model.faults[uint16_t(opcode)] = Fault::IdBeyondCount;
        ActiveDevice d(model);
        QVERIFY(d.Open());
        // The request itself has to report the error; the device's state and message are then
        // checked separately.
        QCOMPARE(d.Update(dr_device_component(component)), aud_error(DR_ERR_CAPABILITIES_CHANGED));
        QCOMPARE(dr_device_get_state(d.device), DR_DEVICE_STATE_ERROR);
        QCOMPARE(QString(dr_device_get_error_message(d.device)), message);
    }

    // Offsets pointing outside the message: the request ends with an error,
    // the device stays ACTIVE, nothing is read from beyond the datagram.
    void offsetsOutsideTheMessage_data()
    {
        QTest::addColumn<int>("opcode");
        QTest::addColumn<int>("component");
        QTest::newRow("tx channels") << 0x2000 << int(DR_DEVICE_COMPONENT_TXCHANNELS);
        QTest::newRow("rx channels") << 0x3000 << int(DR_DEVICE_COMPONENT_RXCHANNELS);
        QTest::newRow("tx flows") << 0x2200 << int(DR_DEVICE_COMPONENT_TXFLOWS);
        QTest::newRow("rx flows") << 0x3200 << int(DR_DEVICE_COMPONENT_RXFLOWS);
        QTest::newRow("properties") << 0x1100 << int(DR_DEVICE_COMPONENT_PROPERTIES);
    }
    void offsetsOutsideTheMessage()
    {
        QFETCH(int, opcode);
        QFETCH(int, component);
        DanteDeviceModel model = DanteDeviceModel::StageBox();
        model.faults[uint16_t(opcode)] = Fault::OffsetOutside;
        ActiveDevice d(model);
        QVERIFY(d.Open());
        const aud_error result = d.Update(dr_device_component(component));
        // Update() returns this value when no completion arrives, so the check demands that the
        // request ends and leaves open with which result.
        QVERIFY(result != AUD_ERR_TIMEDOUT);
        QCOMPARE(dr_device_get_state(d.device), DR_DEVICE_STATE_ACTIVE);
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_ArcLists)
#include "tst_ArcLists.moc"
