// Devices opened by name against the device peer program published through
// a real avahi-daemon: a bus and avahi of the test's own in a network
// namespace, the peer on the far end of a veth pair. The resolve names
// avahi's host, so the address comes from the A-record query.
#include "AvahiNamespace.h"
#include "DanteDeviceProcess.h"
#include "RoutingRig.h"

#include <QtTest>

#include <arpa/inet.h>

namespace {

const char kHostAddress[] = "10.233.0.1";
const char kPeerAddress[] = "10.233.0.2";

} // namespace

class tst_ArcAvahi : public QObject
{
    Q_OBJECT

    AvahiNamespace m_net{QStringLiteral("arca")};
    NetnsVethPair &m_pair = m_net.Pair();
    AvahiDaemon &m_avahi = m_net.Daemon();

    // A peer program in the namespace, published as a Dante device.
    bool StartDevice(DanteDeviceProcess &device, AvahiPublisher &arc, AvahiPublisher &conmon, const QString &name,
                     const QString &id, const QStringList &faults, QString *error)
    {
        return device.Start(kPeerAddress, error, m_pair.Namespace(), faults) &&
               PublishDanteDevice(arc, conmon, name, device.Port(), id, error);
    }

private slots:
    void initTestCase()
    {
        AvahiNamespaceLayout layout;
        layout.serveVeth = true;
        layout.hostAddress = QStringLiteral("%1/24").arg(kHostAddress);
        layout.peerAddress = QStringLiteral("%1/24").arg(kPeerAddress);
        QString error;
        QVERIFY2(m_net.StartOrSkip(&error, layout), qPrintable(error));
    }

    void cleanupTestCase()
    {
        m_net.Stop();
    }

    // Opened by name: resolved, its host's address queried, then the
    // exchange: a 10-byte capabilities request at the device's version, then
    // property availability, then names, and ACTIVE.
    void opensByNameToActive()
    {
        DanteDeviceProcess peer;
        AvahiPublisher arc(m_avahi), conmon(m_avahi);
        QString error;
        QVERIFY2(StartDevice(peer, arc, conmon, QStringLiteral("Stagebox-1"), QStringLiteral("001dc1fffe123456"), {},
                             &error),
                 qPrintable(error));

        RoutingRig rig;
        QCOMPARE(rig.NewResult(), AUD_SUCCESS);
        dr_device *device = nullptr;
        QCOMPARE(rig.Open("Stagebox-1", &device), AUD_SUCCESS);
        QVERIFY2(rig.PumpUntil([&] { return rig.Reached(device, DR_DEVICE_STATE_RESOLVED); }, 10000),
                 qPrintable(m_avahi.Log()));
        QCOMPARE(dr_device_get_arcp_version(device), uint16_t(0x2701));
        unsigned count = 1;
        dr_device_address address = {};
        QCOMPARE(dr_device_get_addresses(device, &count, &address), AUD_SUCCESS);
        QCOMPARE(address.ipv4, inet_addr(kPeerAddress));
        QCOMPARE(address.port, peer.Port());

        QCOMPARE(rig.Query(device), AUD_SUCCESS);
        QVERIFY(rig.PumpUntil([&] { return rig.Completed(device) == 1; }, 5000));
        QCOMPARE(rig.completions[0].result, AUD_SUCCESS);
        QCOMPARE(dr_device_get_state(device), DR_DEVICE_STATE_ACTIVE);
        QCOMPARE(QString(dr_device_get_default_name(device)), QStringLiteral("stagebox"));
        QCOMPARE(dr_device_get_num_txchannels(device), uint16_t(4));

        QVector<DanteDeviceProcess::Request> requests;
        QVERIFY(peer.Requests(&requests));
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[0].opcode, quint16(0x1000));
        QCOMPARE(requests[0].length, quint16(10));
        QCOMPARE(requests[0].version, quint16(0x2701));
        QCOMPARE(requests[1].opcode, quint16(0x1102));
        QCOMPARE(requests[2].opcode, quint16(0x1002));
    }

    // A device without capabilities data ends the exchange after its first
    // answer, with capability word 2.
    void noCapabilitiesThroughAvahi()
    {
        DanteDeviceProcess peer;
        AvahiPublisher arc(m_avahi), conmon(m_avahi);
        QString error;
        QVERIFY2(StartDevice(peer, arc, conmon, QStringLiteral("Mic-1"), QStringLiteral("001dc1fffe654321"),
                             {QStringLiteral("0x1000=no-capabilities")}, &error),
                 qPrintable(error));
        RoutingRig rig;
        dr_device *device = nullptr;
        QCOMPARE(rig.Open("Mic-1", &device), AUD_SUCCESS);
        QVERIFY(rig.PumpUntil([&] { return rig.Reached(device, DR_DEVICE_STATE_RESOLVED); }, 10000));
        QCOMPARE(rig.Query(device), AUD_SUCCESS);
        QVERIFY(rig.PumpUntil([&] { return rig.Completed(device) == 1; }, 5000));
        QCOMPARE(dr_device_get_state(device), DR_DEVICE_STATE_ACTIVE);
        uint32_t word = 0;
        QCOMPARE(dr_device_get_capabilities(device, &word), AUD_SUCCESS);
        QCOMPARE(word, 2u);
        QVector<DanteDeviceProcess::Request> requests;
        QVERIFY(peer.Requests(&requests));
        QCOMPARE(requests.size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_ArcAvahi)
#include "tst_ArcAvahi.moc"
