// The periodic re-check against the scripted facade: the fan and backup-route
// cautions end only when the switch reads the condition as gone or has left
// the known switches; loop and PoE-supply cautions end when a period passes
// without a report; port cautions go with the last device on their port.

#include "NetEventsTestSupport.h"

#include <QtTest>

namespace {

enum class Switch { Known, Gone };

// Makes A a known switch (its search reply applied), with a device on port 4.
void MakeKnown(EventFixture &f)
{
    f.facade.AddSwitch(DevMac('A'), "KMT420-8G", "sw-a");
    f.facade.SetNeighbour(DevMac('A'), 4, DevMac('B'));
    const NetworkSearchReply reply = f.facade.MakeSearchReply(DevMac('A'));
    f.manager.UpdateNetworkInfo(&reply);
    QList<SlaveConnectInfo> slaves;
    f.manager.GetSlaveConnectInfoList(slaves);
    QCOMPARE(slaves.size(), 1);
}

} // namespace

Q_DECLARE_METATYPE(Switch)

class tst_CautionRecheck : public QObject
{
    Q_OBJECT

private slots:
    // status: the value the switch reads (-2: none scripted), fail: the read's error.
    void readBackChecks_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("port");
        QTest::addColumn<Switch>("known");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("fail");
        QTest::addColumn<int>("mask");
        QTest::addColumn<QString>("cautions");
        QTest::addColumn<QString>("history");
        QTest::addColumn<int>("reads");
        QTest::addColumn<QString>("errorLine");

        const QString fanErr = QStringLiteral("[ERR][CNetworkManager::CheckEventFanTrap][");
        const QString bkErr = QStringLiteral("[ERR][CNetworkManager::CheckEventBkupTrapBlocking][");
        QTest::newRow("fan still stopped") << 1 << 0 << Switch::Known << 1 << 0 << 0 << "1 A {0}" << "1 A {0}" << 1
                                           << "";
        QTest::newRow("fan without a value") << 1 << 0 << Switch::Known << -1 << 0 << 0 << "1 A {0}" << "1 A {0}"
                                             << 1 << "";
        QTest::newRow("fan nothing scripted") << 1 << 0 << Switch::Known << -2 << 0 << 0 << "1 A {0}" << "1 A {0}"
                                              << 1 << "";
        QTest::newRow("fan runs again") << 1 << 0 << Switch::Known << 0 << 0 << 6 << "" << "1 A {0} | 1 A {}" << 1
                                        << "";
        QTest::newRow("fan read times out") << 1 << 0 << Switch::Known << 0 << 0x50000002 << 0 << "1 A {0}"
                                            << "1 A {0}" << 1
                                            << fanErr + "%1] GetFanStatus Failed. (code:0x50000002)";
        QTest::newRow("fan read refused") << 1 << 0 << Switch::Known << 0 << -1 << 0 << "1 A {0}" << "1 A {0}" << 1
                                          << fanErr + "%1] GetFanStatus Failed. (code:0xFFFFFFFF)";
        QTest::newRow("fan switch gone") << 1 << 0 << Switch::Gone << 1 << 0 << 6 << "" << "1 A {0} | 1 A {}" << 0
                                         << "";
        QTest::newRow("backup route held") << 0x13 << 5 << Switch::Known << 2 << 0 << 0 << "13 A {5}" << "13 A {5}"
                                           << 1 << "";
        QTest::newRow("backup route status 4") << 0x13 << 5 << Switch::Known << 4 << 0 << 0 << "13 A {5}"
                                               << "13 A {5}" << 1 << "";
        QTest::newRow("master route status 1") << 0x13 << 5 << Switch::Known << 1 << 0 << 6 << ""
                                               << "13 A {5} | 14 A {5}" << 1 << "";
        QTest::newRow("master route status 0") << 0x13 << 5 << Switch::Known << 0 << 0 << 6 << ""
                                               << "13 A {5} | 14 A {5}" << 1 << "";
        QTest::newRow("backup read times out") << 0x13 << 5 << Switch::Known << 1 << 0x50000002 << 0 << "13 A {5}"
                                               << "13 A {5}" << 1
                                               << bkErr + "%1] GetBackupPortStatus Failed. (code:0x50000002)";
        QTest::newRow("backup switch gone") << 0x13 << 5 << Switch::Gone << 2 << 0 << 6 << ""
                                            << "13 A {5} | 14 A {5}" << 0 << "";
    }

    void readBackChecks()
    {
        QFETCH(int, code);
        QFETCH(int, port);
        QFETCH(Switch, known);
        QFETCH(int, status);
        QFETCH(int, fail);
        QFETCH(int, mask);
        QFETCH(QString, cautions);
        QFETCH(QString, history);
        QFETCH(int, reads);
        QFETCH(QString, errorLine);

        EventFixture f;
        if (known == Switch::Known)
            MakeKnown(f);
        const QString op = code == 1 ? QStringLiteral("GetFanStatus") : QStringLiteral("GetBackupPortStatus");
        if (status != -2)
            f.facade.SetValue(DevMac('A'), op, code == 1 ? 0 : port, status);
        if (fail)
            f.facade.SetFailure(DevMac('A'), op, fail);
        QCOMPARE(f.Event('A', code, port), 6);
        f.facade.ClearCalls();

        DebugLines log(DebugLines::Quiet);
        QCOMPARE(f.manager.UpdateEventInfo(), mask);
        QCOMPARE(f.Cautions(), cautions);
        QCOMPARE(f.History(), history);
        QCOMPARE(f.facade.CallCount(op, DevMac('A')), reads);
        if (!errorLine.isEmpty()) {
            const QString head = errorLine.left(errorLine.indexOf(QLatin1String("%1")));
            const QString tail = errorLine.mid(errorLine.indexOf(QLatin1String("%1")) + 2);
            QCOMPARE(log.Count(head), 1);
            QCOMPARE(log.Count(tail), 1);
        }
        // Still held: the next period asks again and keeps it again.
        if (!cautions.isEmpty() && known == Switch::Known) {
            QCOMPARE(f.manager.UpdateEventInfo(), 0);
            QCOMPARE(f.Cautions(), cautions);
        }
    }

    void loopEndsWithoutReports()
    {
        EventFixture f;
        QCOMPARE(f.Event('A', 2, 3), 6);
        QCOMPARE(f.Event('A', 2, 5), 6);
        QCOMPARE(f.Event('A', 2, 3), 0);
        QCOMPARE(f.Cautions(), QStringLiteral("2 A {3,5}"));
        QCOMPARE(f.History(), QStringLiteral("2 A {3} | 2 A {3,5}"));
        f.TakeStoreCalls();

        // Reported during this period: both stay; the marks are cleared.
        QCOMPARE(f.manager.UpdateEventInfo(), 0);
        QCOMPARE(f.Cautions(), QStringLiteral("2 A {3,5}"));
        const NetworkCautionInfo cleared = f.CautionList().first();
        QVERIFY(!cleared.GetRenewed());
        QVERIFY(cleared.GetRenewedPortList().isEmpty());

        // Only port 5 is reported in the next period.
        QCOMPARE(f.Event('A', 2, 5), 0);
        QCOMPARE(f.TakeStoreCalls(), QStringList{QStringLiteral("loop A 5 1")});
        QCOMPARE(f.manager.UpdateEventInfo(), 7);
        QCOMPARE(f.Cautions(), QStringLiteral("2 A {5}"));
        QCOMPARE(f.History(), QStringLiteral("2 A {3} | 2 A {3,5} | 2 A {5}"));
        QCOMPARE(f.TakeStoreCalls(), QStringList{QStringLiteral("loop A 3 0")});

        // A period without reports ends the loop.
        QCOMPARE(f.manager.UpdateEventInfo(), 7);
        QCOMPARE(f.Cautions(), QString());
        QCOMPARE(f.History(), QStringLiteral("2 A {3} | 2 A {3,5} | 2 A {5} | 2 A {}"));
        QCOMPARE(f.TakeStoreCalls(), QStringList{QStringLiteral("loop A 5 0")});
    }

    void poeSupplyEndsWithoutReports()
    {
        EventFixture f;
        f.Event('A', 0x10, 0);
        f.Event('A', 0x11, 0);
        f.Event('B', 0x12, 0);
        QCOMPARE(f.manager.UpdateEventInfo(), 0);   // all created in this period
        f.Event('A', 0x11, 0);                      // reported again
        QCOMPARE(f.manager.UpdateEventInfo(), 6);
        QCOMPARE(f.Cautions(), QStringLiteral("11 A {0}"));
        QCOMPARE(f.History(), QStringLiteral("10 A {0} | 11 A {0} | 12 B {0} | 10 A {} | 12 B {}"));
    }

    void otherCautionsAreLeftAlone()
    {
        EventFixture f;
        MakeKnown(f);   // B hangs on port 4 of A
        // D on port 5 of A, so that the comparison result lets its events in.
        f.facade.SetNeighbour(DevMac('A'), 5, DevMac('D'));
        const NetworkSearchReply withD = f.facade.MakeSearchReply(DevMac('A'));
        f.manager.UpdateNetworkInfo(&withD);
        f.Event('A', 0x2f, 4);
        f.Event('Z', 0x1c, 0);
        f.Event('Z', 0x25, 0);
        f.Event('D', 0x28, 0);
        f.Event('A', 0x18, 3);
        f.Event('A', 0x33, 4, 1);
        const QString cautions = f.Cautions();
        const QString history = f.History();
        for (int period = 0; period < 3; ++period)
            QCOMPARE(f.manager.UpdateEventInfo(), 0);
        QCOMPARE(f.Cautions(), cautions);
        QCOMPARE(f.History(), history);
        QCOMPARE(f.facade.CallCount(QStringLiteral("GetFanStatus")), 0);
        QCOMPARE(f.facade.CallCount(QStringLiteral("GetBackupPortStatus")), 0);

        // The device leaves port 4 (its next reply shows the port empty): the
        // comparison step of that reply drops both port cautions of port 4,
        // and, as no snapshot is loaded, the comparison caution; nothing else.
        f.facade.SetNeighbour(DevMac('A'), 4, QByteArray());
        const NetworkSearchReply reply = f.facade.MakeSearchReply(DevMac('A'));
        QCOMPARE(f.manager.UpdateNetworkInfo(&reply) & 2, 2);
        QCOMPARE(f.manager.UpdateEventInfo(), 0);
        QCOMPARE(f.Cautions(), QStringLiteral("1c Z {0} | 25 Z {0} | 28 D {0}"));
        QCOMPARE(f.History(), history);
    }

    void portCautionsFollowTheDevicesOnTheirPorts()
    {
        EventFixture f;
        f.Event('A', 0x32, 7, 1);
        f.Event('A', 0x2f, 4);
        f.Event('B', 0x30, 2);
        f.Event('A', 0x33, 9, 2);
        f.Event('A', 0x13, 7);
        f.Event('Z', 0x1c, 0);
        const QString history = f.History();
        const QList<ConnectInfo> connects{ConnectInfo(DevMac('A'), 4, DevMac('B'))};
        // B's port 2 carries only a terminal; the terminal on A's port 9 is
        // of another parent.
        const QList<TermConnectInfo> terms{TermConnectInfo(DevMac('B'), 2, QByteArray::fromHex("00aa00000001"), 1),
                                           TermConnectInfo(DevMac('B'), 9, QByteArray::fromHex("00aa00000002"), 1)};
        QCOMPARE(f.manager.UpdatePortEventInfo(connects, terms), 2);
        QCOMPARE(f.Cautions(), QStringLiteral("2f A {4} | 30 B {2} | 13 A {7} | 1c Z {0}"));
        QCOMPARE(f.manager.UpdatePortEventInfo(connects, terms), 0);
        QCOMPARE(f.manager.UpdatePortEventInfo({}, {}), 2);
        QCOMPARE(f.Cautions(), QStringLiteral("13 A {7} | 1c Z {0}"));
        QCOMPARE(f.History(), history);

        // A caution with several ports keeps its place and its time when
        // some of them go.
        f.manager.RegistNetworkCautionInfoListCmn(DevMac('A'), 0x32, 3, 1);
        f.manager.RegistNetworkCautionInfoListCmn(DevMac('A'), 0x32, 6, 1);
        f.Event('Z', 0x22, 0);
        const QDateTime stamp = f.CautionList().at(2).GetDateTime();
        QCOMPARE(f.manager.UpdatePortEventInfo({ConnectInfo(DevMac('A'), 6, DevMac('B'))}, {}), 2);
        QCOMPARE(f.Cautions(), QStringLiteral("13 A {7} | 1c Z {0} | 32 A {6} q1 | 22 Z {0}"));
        QCOMPARE(f.CautionList().at(2).GetDateTime(), stamp);
    }
};

QTEST_GUILESS_MAIN(tst_CautionRecheck)
#include "tst_CautionRecheck.moc"
