// The Dante bridge as the program runs it: the ConMon service peer on port
// 8900 of the test's own network namespace (the bridge's default), avahi
// with published devices in a namespace of its own.
#include "AvahiNamespace.h"
#include "DanteBridgeRig.h"
#include "DebugLines.h"
#include "TerminalControls.h"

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

    // avahi stops, a device goes away meanwhile, avahi starts again: the
    // browse starts anew, finds the device still there, and the one that
    // went is dropped within the resolve time, as if it had been withdrawn.
    // The one that goes has a name a terminal would act on: the line that
    // tells of its drop holds it spelt out.
    void devicesGoneWhileAvahiWasDownAreDropped()
    {
        ConmonServicePeer peer;
        std::string peerError;
        QVERIFY2(peer.Start(8900, &peerError), peerError.c_str());
        const char *const goes = "goes\x01\x07\x1b[31mRED\xc2\x9b" "2J\xe2\x80\xae" "close";
        const std::pair<const char *, uint8_t> devices[] = {{"stays", 1}, {goes, 2}};
        for (const auto &d : devices) {
            const std::string id = "001dc1fffe00000" + std::to_string(d.second);
            QCOMPARE(peer.Command(std::string("device ") + d.first + " " + id + " 1"), std::string("ok"));
            for (const Body &b : {InterfaceStatus(d.second, 2), Versions()})
                QCOMPARE(peer.Command(std::string("status ") + d.first + " " + b.Hex()), std::string("ok"));
        }
        auto publish = [&](std::vector<std::unique_ptr<AvahiPublisher>> &publishers, const char *name, uint8_t n) {
            publishers.push_back(m_net.Publisher());
            publishers.push_back(m_net.Publisher());
            QString error;
            const bool ok = PublishDanteDevice(*publishers[publishers.size() - 2], *publishers.back(), name, 4440,
                                               QStringLiteral("001dc1fffe00000%1").arg(n), &error);
            if (!ok)
                qWarning("%s", qPrintable(error));
            return ok;
        };
        std::vector<std::unique_ptr<AvahiPublisher>> publishers;
        for (const auto &d : devices)
            QVERIFY(publish(publishers, d.first, d.second));

        CNetworkController facade;
        CDanteManager &dante = *facade.GetDanteManager();
        QCOMPARE(dante.Start(), 0);
        auto macs = [&](const std::string &name) {
            int n = 0;
            static const uint8_t zero[6] = {};
            for (const DanteDeviceEntry &e : dante.GetDanteBrowse()->Devices())
                n += e.name == name && std::memcmp(e.mac, zero, 6) != 0;
            return n;
        };
        QVERIFY2(Eventually([&] { return macs("stays") == 2 && macs(goes) == 2; }, 20000),
                 qPrintable(m_avahi.Log()));

        const DebugLines lines;
        publishers.clear();
        m_avahi.Stop();
        QString error;
        QVERIFY2(m_avahi.Start(m_net.Pair().Namespace(), {QStringLiteral("lo")}, &error), qPrintable(error));
        QElapsedTimer sinceRestart;
        sinceRestart.start();
        QVERIFY(publish(publishers, "stays", 1));

        // The resolve time is 30 s; the browse's back-off after the failure
        // adds at most a few seconds.
        QVERIFY2(Eventually([&] { return macs(goes) == 0 && dante.GetDanteBrowse()->Devices().size() == 2; },
                            45000),
                 qPrintable(QString::number(sinceRestart.elapsed())));
        const QStringList dropped = lines.Matching(QStringLiteral("was not found again by the new browse"));
        QCOMPARE(dropped.size(), 1);
        QVERIFY2(TerminalControlsIn(dropped.first()).isEmpty(), qPrintable(dropped.first()));
        QVERIFY2(dropped.first().contains(QStringLiteral("goes\\x01\\x07\\x1b[31mRED\\u009b2J\\u202eclose")),
                 qPrintable(dropped.first()));
        QCOMPARE(macs("stays"), 2);
        QString name;
        QCOMPARE(facade.GetDanteDeviceName(Mac(2, 1).data(), &name), -1);
        QCOMPARE(int(facade.GetDanteLinkState(Mac(2, 1).data())), 0);
        QCOMPARE(facade.GetDanteDeviceName(Mac(1, 2).data(), &name), 0);
        QCOMPARE(name, QStringLiteral("stays"));

        facade.Stop();
        QVERIFY(Eventually([&] { return facade.AreThreadsStopped(); }, 2000));
    }
};

QTEST_GUILESS_MAIN(tst_DanteBridgeAvahi)
#include "tst_DanteBridgeAvahi.moc"
