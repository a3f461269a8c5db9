// Flows and latency through the facade as the program reads them: the ConMon
// service peer on port 8900 of the test's own network namespace (the
// bridge's default), two Dante device peers on the far end of a veth pair,
// published by an avahi of the test's own in that namespace. Each read
// resolves the device through avahi and asks its address over the veth.
#include "DanteDevicePeer.h"
#include "RoutingModels.h"

#include "AvahiNamespace.h"
#include "DanteBridgeRig.h"
#include "InNamespace.h"
#include "NetnsVethPair.h"
#include "TestSkip.h"

#include <QtTest>

#include <arpa/inet.h>

using namespace bridge;
using namespace routing;

namespace {

const char kHostAddress[] = "10.233.26.1";
const char kPeerAddress[] = "10.233.26.2";

std::vector<int32_t> Words(const int32_t (&w)[4]) { return std::vector<int32_t>(w, w + 4); }

} // namespace

class tst_DanteRoutingAvahi : public QObject
{
    Q_OBJECT

    AvahiNamespace m_net{QStringLiteral("drav")};
    NetnsVethPair &m_pair = m_net.Pair();
    AvahiDaemon &m_avahi = m_net.Daemon();

    // A device peer in the namespace, published as a Dante device.
    bool StartDevice(DanteDevicePeer &device, AvahiPublisher &arc, AvahiPublisher &conmon, const QString &name,
                     const QString &id, const QString &arcp, QString *error)
    {
        std::string failure;
        if (!InNamespace(m_pair.Namespace(), [&] { return device.Start(ntohl(inet_addr(kPeerAddress)), 0, &failure); },
                         error)) {
            if (error->isEmpty())
                *error = QString::fromStdString(failure);
            return false;
        }
        return PublishDanteDevice(arc, conmon, name, device.Port(), id, error, arcp);
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_net.StartOrSkip(&error, {true, QStringLiteral("%1/24").arg(kHostAddress),
                                            QStringLiteral("%1/24").arg(kPeerAddress)}),
                 qPrintable(error));
    }
    void cleanupTestCase() { m_net.Stop(); }

    // Two devices read through the facade by their interface MACs; one goes
    // silent (-1 for flows and latency) and comes back when it answers again.
    void flowsAndLatencyOfTwoDevices()
    {
        ConmonServicePeer service;
        std::string serviceError;
        QVERIFY2(service.Start(8900, &serviceError), serviceError.c_str());
        struct Device {
            const char *name;
            uint8_t number;
            int interfaces;
        };
        for (const Device &d : {Device{"devA", 1, 2}, Device{"devB", 2, 1}}) {
            const std::string id = "001dc1fffe0000" + QByteArray(1, char(d.number)).toHex().toStdString();
            QCOMPARE(service.Command(std::string("device ") + d.name + " " + id + " 1"), std::string("ok"));
            for (const Body &b : {InterfaceStatus(d.number, d.interfaces), SampleRate(48000), Versions()})
                QCOMPARE(service.Command(std::string("status ") + d.name + " " + b.Hex()), std::string("ok"));
        }

        DanteDevicePeer devA(StageA()), devB(RenamedB());
        AvahiPublisher arcA(m_avahi), conmonA(m_avahi), arcB(m_avahi), conmonB(m_avahi);
        QString error;
        QVERIFY2(StartDevice(devA, arcA, conmonA, "devA", "001dc1fffe000001", "2.7.1", &error), qPrintable(error));
        QVERIFY2(StartDevice(devB, arcB, conmonB, "devB", "001dc1fffe000002", "2.7.4", &error), qPrintable(error));

        CNetworkController facade;   // the bridge's own service port, 8900
        QCOMPARE(facade.Start(), 0);
        auto known = [&](const std::vector<uint8_t> &mac) {
            QString name;
            return facade.GetDanteDeviceName(mac.data(), &name) == 0;
        };
        QVERIFY2(Eventually([&] { return known(Mac(1, 1)) && known(Mac(1, 2)) && known(Mac(2, 1)); }, 20000),
                 qPrintable(m_avahi.Log()));

        struct Read {
            std::vector<uint8_t> mac;
            Expected expected;
        };
        for (const Read &r : {Read{Mac(1, 1), ExpectedA()}, Read{Mac(1, 2), ExpectedA()}, Read{Mac(2, 1), ExpectedB()}}) {
            const QByteArray which = QByteArray(reinterpret_cast<const char *>(r.mac.data()), 6).toHex();
            int32_t w[4] = {-7, -7, -7, -7};
            QVERIFY2(facade.GetDanteInputFlow(r.mac.data(), &w[0], &w[1], &w[2], &w[3]) == 0, which.constData());
            QCOMPARE(Words(w), r.expected.rx);
            QVERIFY2(facade.GetDanteOutputFlow(r.mac.data(), &w[0], &w[1], &w[2], &w[3]) == 0, which.constData());
            QCOMPARE(Words(w), r.expected.tx);
            int32_t latency = -7;
            QVERIFY2(facade.GetDanteLatency(r.mac.data(), &latency) == 0, which.constData());
            QCOMPARE(latency, r.expected.latency);
        }

        devA.SetFault(0x1000, DanteDeviceModel::Fault::Silence);
        int32_t w[4] = {};
        int32_t latency = 0;
        QCOMPARE(facade.GetDanteInputFlow(Mac(1, 1).data(), &w[0], &w[1], &w[2], &w[3]), -1);
        QCOMPARE(facade.GetDanteLatency(Mac(1, 1).data(), &latency), -1);
        // The other device is not held up by it.
        QCOMPARE(facade.GetDanteLatency(Mac(2, 1).data(), &latency), 0);
        QCOMPARE(latency, ExpectedB().latency);
        devA.SetFault(0x1000, DanteDeviceModel::Fault::None);
        QCOMPARE(facade.GetDanteInputFlow(Mac(1, 1).data(), &w[0], &w[1], &w[2], &w[3]), 0);
        QCOMPARE(Words(w), ExpectedA().rx);

        facade.Stop();
        QVERIFY(Eventually([&] { return facade.AreThreadsStopped(); }, 2000));
    }
};

QTEST_GUILESS_MAIN(tst_DanteRoutingAvahi)
#include "tst_DanteRoutingAvahi.moc"
