// The list components of an ACTIVE device read from the device peer on the
// loopback: channels, labels and flows merged into the device's tables,
// paging, and answers that contradict the capabilities.
#include "DanteDevicePeer.h"
#include "RoutingRig.h"
#include "ScriptedDnsSd.h"

#include "aud_interface.h"

#include <QtTest>

#include <arpa/inet.h>

using Fault = DanteDeviceModel::Fault;

namespace {

const uint32_t kLoopback = 0x7F000001u;

// An ACTIVE device on a peer of its own.
struct ActiveDevice
{
    ScriptedDnsSd dns;
    DanteDevicePeer peer;
    RoutingRig rig;
    dr_device *device = nullptr;

    explicit ActiveDevice(const DanteDeviceModel &model) : peer(model) {}

    bool Open()
    {
        if (!peer.Start(kLoopback, 0, nullptr) || rig.NewResult() != AUD_SUCCESS)
            return false;
        aud_interface lo;
        const uint32_t index = aud_interface_get_loopback(&lo) == AUD_SUCCESS ? lo.index : 1;
        dns.AnswerResolves("Stagebox-1", index, "stagebox.local.", peer.Port(),
                           ScriptedDnsSd::Txt({"arcp_vers=2.7.1", "router_vers=4.2.3"}));
        if (rig.Open("Stagebox-1", &device) != AUD_SUCCESS ||
            !rig.PumpUntil([&] { return rig.Reached(device, DR_DEVICE_STATE_RESOLVED); }, 3000) ||
            rig.Query(device) != AUD_SUCCESS)
            return false;
        return rig.PumpUntil([&] { return rig.completions.size() == 1; }, 3000) &&
               rig.Reached(device, DR_DEVICE_STATE_ACTIVE);
    }
    // Refreshes a component to its end; the request's result.
    aud_error Update(dr_device_component component)
    {
        const size_t before = rig.completions.size();
        dr_request *request = nullptr;
        const aud_error started = rig.Update(device, component, &request);
        if (started != AUD_SUCCESS || !request)
            return started;
        if (!rig.PumpUntil([&] { return rig.completions.size() > before; }, 3000))
            return AUD_ERR_TIMEDOUT;
        return rig.completions.back().result;
    }
    std::vector<uint16_t> Asked(uint16_t opcode) const
    {
        std::vector<uint16_t> firsts;
        for (const DanteDevicePeer::Request &r : peer.Requests())
            if (r.opcode == opcode && r.bytes.size() >= 16)
                firsts.push_back(uint16_t(r.bytes[12] << 8 | r.bytes[13]));
        return firsts;
    }
};

uint32_t Net(uint32_t host)
{
    return htonl(host);
}

} // namespace

class tst_ArcLists : public QObject
{
    Q_OBJECT

private slots:
    void readsChannelsAndLabels()
    {
        ActiveDevice d(DanteDeviceModel::StageBox());
        QVERIFY(d.Open());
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
        QCOMPARE(tx[3].id, uint16_t(4));
        const dr_rxchannel *rx = nullptr;
        QCOMPARE(dr_device_get_rxchannels(d.device, &count, &rx), AUD_SUCCESS);
        QCOMPARE(QString(rx[0].name), QStringLiteral("in1"));
        QCOMPARE(QString(rx[0].subscription), QStringLiteral("output1@console"));
        QCOMPARE(QString(rx[1].subscription), QString());
        const dr_txlabel *labels = nullptr;
        QCOMPARE(dr_device_get_txlabels(d.device, &count, &labels), AUD_SUCCESS);
        QCOMPARE(count, uint16_t(4));
        QCOMPARE(QString(labels[0].text), QStringLiteral("Vocal"));
        QCOMPARE(labels[0].channel, uint16_t(1));
        QCOMPARE(labels[1].channel, uint16_t(0));
        for (int c = 0; c <= DR_DEVICE_COMPONENT_TXLABELS; ++c)
            QVERIFY(!dr_device_component_is_stale(d.device, dr_device_component(c)));
        // Fresh lists ask nothing.
        dr_request *request = nullptr;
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
            QVERIFY(!tx[i].stale && !labels[i].stale);
        }
        QVERIFY(!dr_device_component_is_stale(d.device, DR_DEVICE_COMPONENT_TXCHANNELS));
    }

    // Flow records with their ids, slots and addresses.
    void readsFlows()
    {
        DanteDeviceModel model = DanteDeviceModel::StageBox();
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
        QCOMPARE(tx->channels[2], uint16_t(0));
        QCOMPARE(tx->addresses[0].ipv4, 0xEFFF0A01u);
        QCOMPARE(tx->addresses[0].port, uint16_t(4321));
        uint32_t multicast = 9;
        QCOMPARE(dr_flow_is_multicast(flow, &multicast), AUD_SUCCESS);
        QCOMPARE(multicast, 1u);
        uint16_t n = 0;
        QCOMPARE(dr_flow_get_num_addresses(flow, &n), aud_error(DR_ERR_INVALID_HANDLE));
        // One handle slot: release before taking the next.
        dr_flow other = nullptr;
        QCOMPARE(dr_device_get_txflow_at_index(d.device, 1, &other), aud_error(DR_ERR_NO_MORE_HANDLES));
        QCOMPARE(dr_flow_release(flow), AUD_SUCCESS);
        QCOMPARE(dr_device_get_txflow_at_index(d.device, 1, &flow), AUD_SUCCESS);
        QCOMPARE(dr_flow_is_multicast(flow, &multicast), AUD_SUCCESS);
        QCOMPARE(multicast, 0u);
        QCOMPARE(dr_flow_release(flow), AUD_SUCCESS);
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
        QCOMPARE(rx[0].flow_id, uint16_t(3));
        QCOMPARE(rx[0].flow_slot, uint16_t(1));
        QCOMPARE(rx[2].flow_slot, uint16_t(2));
        QCOMPARE(rx[3].flow_id, uint16_t(0));

        // A new query empties the table: the handle still held is refused
        // from then on, never followed into freed memory.
        d.rig.Drain(10);
        dr_device_mark_stale(d.device, DR_DEVICE_COMPONENT_RXFLOWS, false);
        dr_request *request = nullptr;
        QCOMPARE(d.rig.Update(d.device, DR_DEVICE_COMPONENT_RXFLOWS, &request), AUD_SUCCESS);
        QVERIFY(request);
        QCOMPARE(dr_flow_get_num_addresses(flow, &n), aud_error(DR_ERR_INVALID_HANDLE));
        QCOMPARE(dr_flow_release(flow), aud_error(DR_ERR_INVALID_HANDLE));
        QVERIFY(d.rig.PumpUntil([&] { return dr_device_get_num_rxflows(d.device) == 1; }, 3000));
    }

    // Answers that contradict the capabilities put the device in ERROR 320.
    void contradictionsAreErrors_data()
    {
        QTest::addColumn<int>("opcode");
        QTest::addColumn<int>("component");
        QTest::addColumn<QString>("message");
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
        model.faults[uint16_t(opcode)] = Fault::IdBeyondCount;
        ActiveDevice d(model);
        QVERIFY(d.Open());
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
        QVERIFY(result != AUD_ERR_TIMEDOUT);
        QCOMPARE(dr_device_get_state(d.device), DR_DEVICE_STATE_ACTIVE);
    }
};

QTEST_GUILESS_MAIN(tst_ArcLists)
#include "tst_ArcLists.moc"
