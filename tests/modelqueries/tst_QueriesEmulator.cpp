// The selected switch's record filled in by the model store's own workers,
// through the real facade, from the switch emulator on a veth pair: model and
// port count from the network search, then common information and port
// records at once, then a detail pass every period: the traffic levels come
// with the third reading of a port, a port that went down loses its record.
// Needs root.

#include "DebugLines.h"
#include "EmulatorRig.h"
#include "TestSkip.h"

#include <QtTest>

namespace {

constexpr int kDetailPeriodMs = 3000;
constexpr int kPorts = 8;
// A tx counter step that fills a 1 Gbit/s link over any elapsed time
// under 5 s: traffic level 10 whatever the exact period.
constexpr qint64 kFullLinkStep = 1048576000LL / 8 * 5;

} // namespace

class tst_QueriesEmulator : public QObject
{
    Q_OBJECT

private:
    // The window signals go out on the workers' threads; their debug lines
    // (under a std::mutex) tell of them without a spy racing there. Made
    // before the first thread of the test starts, gone after the last ended.
    std::unique_ptr<DebugLines> m_log;
    EmulatorRig m_rig{QStringLiteral("mqe")};

private slots:
    void initTestCase()
    {
        RequireRootOrSkip();
        m_log = std::make_unique<DebugLines>();
        QString error;
        QVERIFY2(m_rig.Start(2, &error), qPrintable(error));
        QVERIFY(m_rig.Emu(QStringLiteral("model 2 KMT420-8PoE")));
        for (int sw = 1; sw <= 2; ++sw) {
            QVERIFY(m_rig.Emu(QStringLiteral("ports %1 %2").arg(sw).arg(kPorts)));
            QVERIFY(m_rig.SetText(sw, "system-name", QStringLiteral("stage-left-%1").arg(sw)));
            QVERIFY(m_rig.SetText(sw, "serial-number", QStringLiteral("K4208G-%1").arg(sw)));
            QVERIFY(m_rig.SetText(sw, "firmware-revision", QStringLiteral("V1.0%1").arg(sw)));
            QVERIFY(m_rig.SetInt(sw, "energy-saving", 0, 1));
            QVERIFY(m_rig.SetInt(sw, "status-fan", 0, 1));
            QVERIFY(m_rig.SetInt(sw, "status-fan-rpm", 1, 3000));
            QVERIFY(m_rig.SetInt(sw, "status-fan-rpm", 2, 3100));
            QVERIFY(m_rig.SetInt(sw, "status-poe-temperature", 0, 45));
            // Ports 1 to 3 up at 1 Gbit/s, the others down.
            for (int port = 1; port <= kPorts; ++port) {
                QVERIFY(m_rig.SetInt(sw, "status-port-speed", port, port <= 3 ? 6 : 0));
                QVERIFY(m_rig.SetInt(sw, "status-counter-octet-tx", port, 1000));
                QVERIFY(m_rig.SetInt(sw, "status-counter-octet-rx", port, 2000));
            }
        }
        const QList<NetworkSearchReply> replies = m_rig.Search(2, 3000);
        QCOMPARE(replies.size(), 2);
        for (const NetworkSearchReply &r : replies)
            m_rig.info->SetModelDataInfoList(r);
    }

    void cleanupTestCase()
    {
        if (m_rig.info) {
            m_rig.info->EndAllThread();
            QTRY_VERIFY_WITH_TIMEOUT(m_rig.info->IsFinishAllThread(), 5000);
        }
        m_rig.Stop();
        m_log.reset();
    }

    void selectedSwitchFillsInWithinOneDetailPeriod_data()
    {
        QTest::addColumn<int>("sw");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QList<int>>("fans");
        QTest::addColumn<int>("temperature");
        // This model has neither fan speeds nor a temperature: the switch
        // layer answers "none" itself, without a frame.
        QTest::newRow("KMT420-8G") << 1 << "KMT420-8G" << QList<int>{} << -1;
        QTest::newRow("KMT420-8PoE") << 2 << "KMT420-8PoE" << QList<int>{3000, 3100} << 45;
    }

    void selectedSwitchFillsInWithinOneDetailPeriod()
    {
        QFETCH(int, sw);
        QFETCH(QString, model);
        QFETCH(QList<int>, fans);
        QFETCH(int, temperature);
        CModelInfo &info = *m_rig.info;
        const QByteArray mac = EmulatorRig::MakerSwitchMac(sw);
        ModelDataInfo record;
        info.GetModelDataInfo(mac, record);
        QCOMPARE(record.GetModelName(), model);
        QCOMPARE(record.GetPortNum(), kPorts);
        QCOMPARE(info.GetModelType(mac), ModelTypeSwitch);
        m_rig.emulator.MarkLog();

        DebugLines &log = *m_log;
        log.Clear();
        QElapsedTimer clock;
        clock.start();
        m_rig.window.SetSelectMACAddress(mac);
        info.UpdateSelectModelInfo();

        // The first passes run at once: common information and port records.
        auto portsRead = [&] {
            QList<ModelPortInfo> list;
            info.GetModelPortInfo(mac, list);
            return list.size() == 3;
        };
        QTRY_VERIFY_WITH_TIMEOUT(portsRead(), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(log.Count(QStringLiteral("** [Emit] ModelCmnInfoUpdateThread *****")) >= 1, 2000);
        info.GetModelDataInfo(mac, record);
        const ModelDetailInfo d = record.GetDetailInfo();
        QCOMPARE(record.GetSystemName(), QStringLiteral("stage-left-%1").arg(sw));
        QCOMPARE(d.GetSerialNo(), QStringLiteral("K4208G-%1").arg(sw));
        QCOMPARE(d.GetFirmRevision(), QStringLiteral("V1.0%1").arg(sw));
        QCOMPARE(d.GetEnergySaving(), 1);
        QCOMPARE(d.GetFanStatus(), 1);
        QCOMPARE(d.GetFanRpmList(), fans);
        QCOMPARE(d.GetTemperature(), temperature);
        if (fans.isEmpty()) {
            const QRegularExpression fanRequest(
                QStringLiteral("id=0x%1").arg(EmulatorRig::ParamId("status-fan-rpm"), 4, 16, QLatin1Char('0')));
            QCOMPARE(m_rig.emulator.Count(fanRequest), 0);
        }

        // A port's levels come from its third reading: the first makes the
        // record, the second is the first timed sample. After that sample,
        // traffic on port 1 out and none in; port 3 goes down.
        const QRegularExpression txRead(QStringLiteral("rx sw=%1 .*id=0x%2 .*idx=1$")
                                            .arg(SwitchEmulatorProcess::MacText(mac))
                                            .arg(EmulatorRig::ParamId("status-counter-octet-tx"), 4, 16,
                                                 QLatin1Char('0')));
        QVERIFY(m_rig.emulator.WaitFor(txRead, 2, kDetailPeriodMs + 1500));
        QVERIFY(m_rig.SetInt(sw, "status-counter-octet-tx", 1, 1000 + kFullLinkStep));
        QVERIFY(m_rig.SetInt(sw, "status-port-speed", 3, 0));
        auto levelsRead = [&] {
            QList<ModelPortInfo> list;
            info.GetModelPortInfo(mac, list);
            for (const ModelPortInfo &p : qAsConst(list))
                if (p.GetPortNo() == 1)
                    return list.size() == 2 && p.GetTxLevel() == 10;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(levelsRead(), kDetailPeriodMs + 1500);
        QVERIFY2(clock.elapsed() < 2 * kDetailPeriodMs + 1500, qPrintable(QString::number(clock.elapsed())));
        QList<ModelPortInfo> list;
        info.GetModelPortInfo(mac, list);
        for (const ModelPortInfo &p : qAsConst(list)) {
            QCOMPARE(p.GetSpeed(), 6);
            QCOMPARE(p.GetRxLevel(), 0);
        }
        // The third pass tells the window once its port records are all
        // written, a moment after the levels show.
        QTRY_VERIFY_WITH_TIMEOUT(log.Count(QStringLiteral("** [Emit] NotifyConnectPortInfoUpdate *****")) >= 3, 2000);
        info.CancelModelCmnDetailInfoUpdateThread();
        // Port 3 up again for the next row's switch.
        QVERIFY(m_rig.SetInt(sw, "status-port-speed", 3, 6));
    }
};

QTEST_GUILESS_MAIN(tst_QueriesEmulator)
#include "tst_QueriesEmulator.moc"
