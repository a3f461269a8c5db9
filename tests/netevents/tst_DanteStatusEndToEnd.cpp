// The Dante path of the monitoring core against the peers: the store's Dante
// queries and name job read a device through a real facade, and the device's
// unsolicited status changes reach its record and its cautions through the
// manager's monitor thread. The ConMon service peer and the scripted DNS-SD
// back end carry the statuses, a device peer on the loopback its flows.
#include "DanteDevicePeer.h"
#include "RoutingModels.h"

#include "DanteBridgeRig.h"

#include "CModelInfo.h"
#include "CNetworkManager.h"
#include "FakeMainWindow.h"
#include "aud_interface.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace bridge;

namespace {

constexpr int kMonitorPeriodS = 3;
#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer slows every step several times over: there the test checks
// the path, and the one-period bound is checked in the other builds.
constexpr qint64 kLimitMs = 5 * kMonitorPeriodS * 1000;
#else
constexpr qint64 kLimitMs = kMonitorPeriodS * 1000;
#endif

uint32_t LoopbackIndex()
{
    aud_interface lo;
    return aud_interface_get_loopback(&lo) == AUD_SUCCESS ? lo.index : 1;
}

QByteArray Key(const std::vector<uint8_t> &mac) { return QByteArray(reinterpret_cast<const char *>(mac.data()), 6); }

// Word clock with the mute flag set, locked or not.
Body ClockingStatus(bool locked)
{
    return std::move(Body(0x0704, 0x20, 80).Be16(8, 3).Be16(10, locked ? 3 : 1).Be16(46, 50).Be16(78, 1));
}

} // namespace

class tst_DanteStatusEndToEnd : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<Rig> m_rig;
    std::unique_ptr<DanteDevicePeer> m_device;
    std::unique_ptr<FakeMainWindow> m_window;
    std::unique_ptr<CModelInfo> m_info;
    std::unique_ptr<CNetworkManager> m_manager;
    const QByteArray m_first = Key(Mac(1, 1));
    const QByteArray m_second = Key(Mac(1, 2));

    DanteInfo Dante(const QByteArray &mac)
    {
        DanteInfo d;
        m_info->GetDanteInfo(mac, d);
        return d;
    }
    bool HasCaution(int code, const QByteArray &mac)
    {
        QList<NetworkCautionInfo> list;
        m_manager->GetNetowrkCautionInfo(list);
        for (const NetworkCautionInfo &c : qAsConst(list))
            if (c.GetKind() == code && c.GetMacAddr() == mac)
                return true;
        return false;
    }
    QList<int> HistoryCodes()
    {
        QList<NetworkEventInfo> list;
        m_manager->GetNetworkEventInfo(list);
        QList<int> codes;
        for (const NetworkEventInfo &e : qAsConst(list))
            codes << e.GetKind();
        return codes;
    }
    // Milliseconds until `done`, or -1 after twice the limit.
    qint64 MsUntil(const std::function<bool()> &done)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > 2 * kLimitMs)
                return -1;
            QThread::msleep(10);
        }
        return t.elapsed();
    }

private slots:
    void initTestCase()
    {
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (m_home.path() + "/data").toUtf8());
        QStandardPaths::setTestModeEnabled(true);

        m_rig = std::make_unique<Rig>();
        QVERIFY(m_rig->Ok());
        QVERIFY(m_rig->AddDevice("devA", 1, 2));
        for (uint16_t type : {0x104, 0x105, 0x106})
            QCOMPARE(m_rig->peer.Command("status devA " + Body(0x0100, type, 8).Hex()), std::string("ok"));
        m_rig->Build();
        QCOMPARE(m_rig->facade->Start(), 0);
        QVERIFY(m_rig->Publish("devA", 1));
        QVERIFY(m_rig->WaitForMacs("devA", 2));
        m_device = std::make_unique<DanteDevicePeer>(routing::StageA());
        std::string error;
        QVERIFY2(m_device->Start(0x7F000001u, 0, &error), error.c_str());
        m_rig->dnssd.AnswerResolves("devA", LoopbackIndex(), "devA.local.", m_device->Port(),
                                    ScriptedDnsSd::Txt({"arcp_vers=2.7.1", "router_vers=4.2.3"}));

        m_window = std::make_unique<FakeMainWindow>();
        m_window->SetBasicSettings(kMonitorPeriodS, 3, 1800);
        m_info = std::make_unique<CModelInfo>();
        m_manager = std::make_unique<CNetworkManager>();
        m_window->SetNetworkController(m_rig->facade.get());
        m_window->SetModelInfo(m_info.get());
        m_window->SetNetworkManager(m_manager.get());
        // The device hangs on a switch port in the comparison: its events
        // pass the device filter.
        const QByteArray sw = QByteArray::fromHex("a4c1e0000001");
        m_manager->SetCompareMatchInfoListForTest(
            {CompareMatchInfo(sw, 1, m_first, 0), CompareMatchInfo(sw, 2, m_second, 0)});
        m_info->StartAllThread();
        QCOMPARE(m_manager->StartAllThread(), 0);
    }

    void cleanupTestCase()
    {
        if (m_manager && m_info) {
            m_info->EndAllThread();
            m_manager->EndAllThread();
            QTRY_VERIFY_WITH_TIMEOUT(m_info->IsFinishAllThread() && m_manager->IsFinishAllThread(), 5000);
        }
        if (m_rig && m_rig->facade) {
            m_rig->facade->Stop();
            QTRY_VERIFY_WITH_TIMEOUT(m_rig->facade->AreThreadsStopped(), 5000);
        }
        if (m_window) {
            m_window->SetNetworkManager(nullptr);
            m_window->SetModelInfo(nullptr);
            m_window->SetNetworkController(nullptr);
        }
        m_manager.reset();
        m_info.reset();
        m_window.reset();
        m_rig.reset();
        m_device.reset();
    }

    // The name job and the full read fill the device's record; the product
    // type the job learnt survives the full read.
    void queriesFillTheRecord()
    {
        QCOMPARE(m_info->StartDanteDevNameUpdateThread(m_first), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_info->HasDanteDevNameJobs(), 5000);
        QCOMPARE(Dante(m_first).GetDeviceName(), QStringLiteral("devA"));
        QCOMPARE(Dante(m_first).GetProductType(), QStringLiteral("DX-8"));
        ModelLabelInfo label;
        m_info->GetModelLabelInfo(m_first, label);
        QCOMPARE(label.GetMaker(), QStringLiteral("Kalvex"));
        QCOMPARE(label.GetModelName(), QStringLiteral("DX-8"));
        QCOMPARE(m_info->GetModelType(m_first), ModelTypeDante);

        QCOMPARE(m_info->GetDanteCommonInfo(nullptr, nullptr, m_second), 0);
        QCOMPARE(Dante(m_second).GetDeviceName(), QStringLiteral("devA"));

        QCOMPARE(m_info->GetDanteDetailInfo(nullptr, nullptr, m_first), 0);
        const DanteInfo d = Dante(m_first);
        const routing::Expected a = routing::ExpectedA();
        QCOMPARE(QVector<int>({d.GetRxFlowMax(), d.GetRxFlowNum(), d.GetRxFlowMulticast(), d.GetRxFlowUnicast()}),
                 QVector<int>(a.rx.begin(), a.rx.end()));
        QCOMPARE(QVector<int>({d.GetTxFlowMax(), d.GetTxFlowNum(), d.GetTxFlowMulticast(), d.GetTxFlowUnicast()}),
                 QVector<int>(a.tx.begin(), a.tx.end()));
        QCOMPARE(d.GetLatency(), a.latency);
        QCOMPARE(d.GetSampleRate(), 48000);
        QCOMPARE(d.GetBitDepth(), 24);
        QCOMPARE(d.GetPullUpDown(), 2);
        QCOMPARE(QVector<int>({d.GetInterfaceMode(), d.GetPriIfSpeed(), d.GetPriIfLink(), d.GetSecIfSpeed(),
                               d.GetSecIfLink()}),
                 QVector<int>({1, 100, 1, 200, 2}));
        QCOMPARE(QVector<int>({d.GetTxUtilization(), d.GetTxErrors(), d.GetRxUtilization(), d.GetRxErrors()}),
                 QVector<int>({11, 33, 22, 44}));
        QVERIFY(d.GetMuted());
        QVERIFY(d.GetClockLocked());
        QCOMPARE(d.GetProductType(), QStringLiteral("DX-8"));
    }

    // A sample-rate change the device reports on its own reaches both
    // interfaces' records within one monitor period, and is no caution or
    // history entry.
    void sampleRateChangeReachesTheRecord()
    {
        const QList<int> history = HistoryCodes();
        QCOMPARE(m_rig->peer.Command("status devA " + SampleRate(96000).Hex()), std::string("ok"));
        QCOMPARE(m_rig->peer.Command("notify devA 0x80"), std::string("ok"));
        const qint64 ms = MsUntil([&] {
            return Dante(m_first).GetSampleRate() == 96000 && Dante(m_second).GetSampleRate() == 96000;
        });
        QVERIFY2(ms >= 0 && ms <= kLimitMs, qPrintable(QString::number(ms)));
        QCOMPARE(HistoryCodes(), history);
        QVERIFY(!HasCaution(0x28, m_first));
    }

    // Word clock unlocked: the caution and its history on the first
    // interface's MAC, the record of both interfaces; locked again: the
    // caution goes, the history says so. Each step waits for the last thing
    // its event writes (the history entry, then the second interface's
    // record), never on which of the monitor thread and a detail read
    // stores the device's clock state first.
    void clockUnlockRaisesItsCaution()
    {
        QCOMPARE(m_rig->peer.Command("status devA " + ClockingStatus(false).Hex()), std::string("ok"));
        QCOMPARE(m_rig->peer.Command("notify devA 0x20"), std::string("ok"));
        const qint64 ms = MsUntil([&] { return HistoryCodes().count(0x28) == 1; });
        QVERIFY2(ms >= 0 && ms <= kLimitMs, qPrintable(QString::number(ms)));
        QTRY_VERIFY_WITH_TIMEOUT(!Dante(m_second).GetClockLocked(), int(kLimitMs));
        QVERIFY(HasCaution(0x28, m_first));
        QVERIFY(!Dante(m_first).GetClockLocked());
        QVERIFY(!HasCaution(0x28, m_second));
        QCOMPARE(HistoryCodes().count(0x28), 1);

        QCOMPARE(m_rig->peer.Command("status devA " + ClockingStatus(true).Hex()), std::string("ok"));
        QCOMPARE(m_rig->peer.Command("notify devA 0x20"), std::string("ok"));
        QTRY_VERIFY_WITH_TIMEOUT(HistoryCodes().count(0x29) == 1, int(kLimitMs));
        QTRY_VERIFY_WITH_TIMEOUT(Dante(m_second).GetClockLocked(), int(kLimitMs));
        QVERIFY(!HasCaution(0x28, m_first));
        QVERIFY(Dante(m_first).GetClockLocked());
        QCOMPARE(HistoryCodes().count(0x28), 1);
        QCOMPARE(HistoryCodes().count(0x29), 1);
    }
};

QTEST_GUILESS_MAIN(tst_DanteStatusEndToEnd)
#include "tst_DanteStatusEndToEnd.moc"
