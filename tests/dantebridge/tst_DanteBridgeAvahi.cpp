// The Dante bridge as the program runs it: the ConMon service peer on port
// 8900 of the test's own network namespace (the bridge's default), avahi
// with published devices in a namespace of its own.
#include "AvahiNamespace.h"
#include "DanteBridgeRig.h"

#include <QtTest>

using namespace bridge;

class tst_DanteBridgeAvahi : public QObject
{
    Q_OBJECT

    AvahiNamespace m_net{QStringLiteral("dbav")};
    AvahiDaemon &m_avahi = m_net.Daemon();

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_net.StartOrSkip(&error), qPrintable(error));
    }
    void cleanupTestCase()
    {
        m_net.Stop();
    }

    // A device found by avahi gets its MACs and capabilities from the
    // service, one keepalive subscription, and answers the facade's getters;
    // a safe-mode device is one event with a zero MAC and its name.
    void publishedDevicesThroughTheBridge()
    {
        ConmonServicePeer peer;
        std::string peerError;
        QVERIFY2(peer.Start(8900, &peerError), peerError.c_str());
        QCOMPARE(peer.Command("device dev1 001dc1fffe000001 1"), std::string("ok"));
        for (const Body &b : {InterfaceStatus(1, 2), SampleRate(48000), Versions()})
            QCOMPARE(peer.Command("status dev1 " + b.Hex()), std::string("ok"));

        AvahiPublisher media(m_avahi), conmon(m_avahi), safe(m_avahi);
        QString error;
        QVERIFY(media.StartService("dev1", "_netaudio-arc._udp", 4440, {"arcp_vers=2.7.1"}, &error));
        QVERIFY(conmon.StartService("dev1", "_netaudio-cmc._udp", 8800, {"id=001dc1fffe000001", "process=1"}, &error));
        QVERIFY(safe.StartService("dev-safe", "_dante-safe._udp", 8700, {"id=001dc1fffe0000aa", "safe=1"}, &error));
        for (AvahiPublisher *p : {&media, &conmon, &safe})
            QVERIFY2(p->WaitEstablished(&error), qPrintable(error));

        CNetworkController facade;   // the bridge's own port, 8900
        CDanteManager &dante = *facade.GetDanteManager();
        QCOMPARE(dante.Start(), 0);
        auto macs = [&] {
            int n = 0;
            static const uint8_t zero[6] = {};
            for (const DanteDeviceEntry &e : dante.GetDanteBrowse()->Devices())
                n += e.name == "dev1" && std::memcmp(e.mac, zero, 6) != 0 && e.capabilities == 0xFu;
            return n;
        };
        QVERIFY2(Eventually([&] { return macs() == 2; }, 20000), qPrintable(m_avahi.Log()));
        QVERIFY(peer.WaitFor("rx Subscribe .*type=6 .*name=dev1$", 1, 3000));
        int32_t rate = 0;
        QCOMPARE(facade.GetDanteSampleRate(Mac(1, 2).data(), &rate), 0);
        QCOMPARE(rate, 48000);

        EventData safeEvent{};
        QVERIFY(Eventually([&] {
            EventData e{};
            while (facade.GetEventData(&e) == VRD_EVENT_DATA)
                if (e.code == 0x10000009)
                    safeEvent = e;
            return safeEvent.code != 0;
        }, 5000));
        QCOMPARE(QString(safeEvent.name), QString("dev-safe"));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(safeEvent.mac), 6), QByteArray(6, '\0'));

        facade.Stop();
        QVERIFY(Eventually([&] { return facade.AreThreadsStopped(); }, 2000));
    }
};

QTEST_GUILESS_MAIN(tst_DanteBridgeAvahi)
#include "tst_DanteBridgeAvahi.moc"
