// Event records in, cautions, history and the change mask out: every code
// family with its filters, the gathering of loop ports, the list cap, the
// removals by code, and the model store's label-file events reaching the
// manager.

#include "CModelInfo.h"
#include "EventCode.h"
#include "NetEventsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// "<code hex> <device letter> <value>[ q<queue>][ '<name>']", events separated by ";".
int RunEvents(EventFixture &f, const QString &events)
{
    // The masks of the separate events are ORed together, so a sequence returns 6 as soon as one
    // event gave 2 and another gave 4.
    int mask = 0;
    // Empty parts are dropped, so an empty string runs no event and returns 0. That is how rows
    // without a starting state work.
    for (const QString &one : events.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // simplified() removes the blank that follows a ";". Without it the second part of "13 A
        // 5; 13 A 6" would split into an empty first word, and its code would read as 0.
        const QStringList w = one.simplified().split(QLatin1Char(' '));
        const int code = int(w.at(0).toUInt(nullptr, 16));
        const char device = w.at(1).at(0).toLatin1();
        const int value = w.at(2).toInt();
        int queue = 0;
        QByteArray name;
        // The optional words are told apart by their first character, so their order is free. A
        // name starts with its quote and is never mistaken for a queue, but it must not contain a
        // blank, since the split would cut it in two.
        for (int i = 3; i < w.size(); ++i) {
            if (w.at(i).startsWith(QLatin1Char('q')))
                queue = w.at(i).mid(1).toInt();
            else
                name = w.at(i).mid(1, w.at(i).size() - 2).toLatin1();
        }
        // A name that was not given is passed as a null pointer, not as an empty string.
        mask |= f.Event(device, code, value, queue, name.isEmpty() ? nullptr : name.constData());
    }
    return mask;
}

} // namespace

// Each test function builds its own EventFixture, and the table test builds one per row, so no
// list or recorded store call carries over from one case to the next.
class tst_EventHandling : public QObject
{
    Q_OBJECT

private slots:
    // Each row starts from the state that "before" produces and describes what "event" alone does
    // to it. The lists are written in full and oldest first, with entries separated by " | " and
    // the gathered ports in braces, so a row also fixes the order of the entries and shows that
    // the others were left alone.
    void codeTable_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("event");
        // Bit 2 stands for a changed caution list and bit 4 for a changed history. 6 means both,
        // and 0 means that the event left the two lists as they were.
        QTest::addColumn<int>("mask");
        QTest::addColumn<QString>("cautions");
        QTest::addColumn<QString>("history");
        // Calls made on the model store by the event under test, as call name, device, port and
        // state. An empty text demands that no call was made.
        QTest::addColumn<QString>("store");

        // Fan and the switch-wide PoE supply codes: a caution and the gathering history.
        QTest::newRow("fan") << "" << "1 A 0" << 6 << "1 A {0}" << "1 A {0}" << "";
        // A repeated report of a standing condition adds nothing to either list, hence mask 0.
        // Without this a trap sent periodically would fill the history.
        QTest::newRow("fan again") << "1 A 0" << "1 A 0" << 0 << "1 A {0}" << "1 A {0}" << "";
        QTest::newRow("poe over temperature") << "" << "10 A 0" << 6 << "10 A {0}" << "10 A {0}" << "";
        QTest::newRow("power supply") << "" << "11 B 0" << 6 << "11 B {0}" << "11 B {0}" << "";
        QTest::newRow("over supply from an access point") << "" << "12 W 0" << 6 << "12 W {0}" << "12 W {0}" << "";
        // Loop: the port's loop state first.
        QTest::newRow("loop") << "" << "2 A 3" << 6 << "2 A {3}" << "2 A {3}" << "loop A 3 1";
        // The caution grows in place of a second one, while the history gains a new entry holding
        // the whole port set, and the older {3} stays as it was. The store hears of the new port 5
        // only.
        QTest::newRow("loop second port") << "2 A 3" << "2 A 5" << 6 << "2 A {3,5}" << "2 A {3} | 2 A {3,5}"
                                         << "loop A 5 1";
        // Ports gather per device: the same port number on another switch makes a caution of its
        // own.
        QTest::newRow("loop on two switches") << "2 A 3" << "2 B 3" << 6 << "2 A {3} | 2 B {3}"
                                             << "2 A {3} | 2 B {3}" << "loop B 3 1";
        // PoE port events: history only, one more at every trap.
        QTest::newRow("poe stopped") << "" << "3 A 4" << 4 << "" << "3 A {4}" << "";
        // Unlike the gathering codes, these entries are not merged, so two equal traps leave two
        // equal history entries and the mask is 4 again.
        QTest::newRow("poe stopped twice") << "3 A 4" << "3 A 4" << 4 << "" << "3 A {4} | 3 A {4}" << "";
        QTest::newRow("poe class 0 started") << "" << "4 A 1" << 4 << "" << "4 A {1}" << "";
        QTest::newRow("poe class 4 started") << "" << "8 A 28" << 4 << "" << "8 A {28}" << "";
        QTest::newRow("poe overcurrent") << "" << "b A 6" << 4 << "" << "b A {6}" << "";
        QTest::newRow("poe power failure") << "" << "f W 2" << 4 << "" << "f W {2}" << "";
        // Backup route and its end.
        QTest::newRow("backup route") << "" << "13 A 5" << 6 << "13 A {5}" << "13 A {5}" << "";
        // 0x14 is never a caution here. It takes away the 0x13 caution of the same device and port
        // (2) and writes its own history entry (4), which makes 6.
        QTest::newRow("master route again") << "13 A 5" << "14 A 5" << 6 << "" << "13 A {5} | 14 A {5}" << "";
        QTest::newRow("master route without caution") << "" << "14 A 5" << 4 << "" << "14 A {5}" << "";
        // The port belongs to the match: ending the backup route on port 5 must leave the caution
        // of port 6 standing.
        QTest::newRow("master route of another port") << "13 A 5; 13 A 6" << "14 A 5" << 6 << "13 A {6}"
                                                      << "13 A {5} | 13 A {6} | 14 A {5}" << "";
        // Link up and down make nothing.
        QTest::newRow("link up") << "" << "15 A 3" << 0 << "" << "" << "";
        QTest::newRow("link down") << "" << "16 A 3" << 0 << "" << "" << "";
        // Snapshot comparison codes through the same entry point.
        QTest::newRow("matches snapshot again") << "" << "17 A 0" << 4 << "" << "17 A {0}" << "";
        QTest::newRow("device on another port") << "" << "18 A 3" << 6 << "18 A {3}" << "18 A {3}" << "";
        QTest::newRow("missing from the snapshot port") << "" << "1b B 2" << 6 << "1b B {2}" << "1b B {2}" << "";
        // Program events: the null MAC passes the device filter.
        QTest::newRow("no snapshot file") << "" << "1c Z 0" << 2 << "1c Z {0}" << "" << "";
        QTest::newRow("no snapshot file again") << "1c Z 0" << "1c Z 0" << 0 << "1c Z {0}" << "" << "";
        QTest::newRow("snapshot save started") << "" << "1d Z 0" << 4 << "" << "1d Z {0}" << "";
        QTest::newRow("snapshot save failed") << "" << "21 Z 0" << 4 << "" << "21 Z {0}" << "";
        QTest::newRow("snapshot save running") << "" << "1f Z 0" << 0 << "" << "" << "";
        QTest::newRow("snapshot file invalid") << "" << "22 Z 0" << 2 << "22 Z {0}" << "" << "";
        QTest::newRow("label file invalid") << "" << "25 Z 0" << 2 << "25 Z {0}" << "" << "";
        // The two codes stand side by side as separate cautions although both come from the null
        // MAC, because the code is part of what identifies a caution.
        QTest::newRow("label file duplicate") << "26 Z 0" << "27 Z 0" << 2 << "26 Z {0} | 27 Z {0}" << "" << "";
        // Dante word clock and safe mode.
        QTest::newRow("clock unlocked") << "" << "28 D 0" << 6 << "28 D {0}" << "28 D {0}" << "";
        // The end code removes the 0x28 caution and is itself recorded in the history, following
        // the same pattern as 0x13 and 0x14.
        QTest::newRow("clock locked again") << "28 D 0" << "29 D 0" << 6 << "" << "28 D {0} | 29 D {0}" << "";
        QTest::newRow("safe mode") << "" << "2e Z 0 'Stage-Box'" << 4 << "" << "2e Z {0} 'Stage-Box'" << "";
        // Optical receive level: one caution per port, the state in the record.
        QTest::newRow("rx too weak") << "" << "2f A 4" << 6 << "2f A {4}" << "2f A {4}" << "recv A 4 1";
        // Two ports give two cautions here, where loop reports would have given one caution with
        // {1,2}.
        QTest::newRow("rx weak on two ports") << "2f A 1" << "2f A 2" << 6 << "2f A {1} | 2f A {2}"
                                             << "2f A {1} | 2f A {2}" << "recv A 2 1";
        // Weak and strong exclude each other on a port, so 0x30 takes the place of the 0x2f
        // caution instead of joining it. The state given to the store moves from 1 to 2.
        QTest::newRow("rx weak to strong") << "2f A 4" << "30 A 4" << 6 << "30 A {4}" << "2f A {4} | 30 A {4}"
                                          << "recv A 4 2";
        // The standing caution is unchanged, so bit 2 is missing, but the repeated report is still
        // written to the history and passed to the store.
        QTest::newRow("rx weak again") << "2f A 4" << "2f A 4" << 4 << "2f A {4}" << "2f A {4} | 2f A {4}"
                                      << "recv A 4 1";
        // The normal level ends whichever level caution the port has, here 0x30 on port 4, and
        // sets the port's state to 0. The weak caution of port 5 is not touched.
        QTest::newRow("rx normal") << "30 A 4; 2f A 5" << "31 A 4" << 6 << "2f A {5}"
                                  << "30 A {4} | 2f A {5} | 31 A {4}" << "recv A 4 0";
        // Send load per port and queue; the port shows the highest level left.
        QTest::newRow("send load high") << "" << "32 A 7 q2" << 6 << "32 A {7} q2" << "32 A {7} q2" << "send A 7 1";
        // The raised level takes the list position of the old one: 0x33 stands before the optical
        // caution, although that one was raised before it.
        QTest::newRow("send load at the limit in place") << "32 A 7 q2; 2f A 1" << "33 A 7 q2" << 6
                                                        << "33 A {7} q2 | 2f A {1}"
                                                        << "32 A {7} q2 | 2f A {1} | 33 A {7} q2" << "send A 7 2";
        QTest::newRow("send load high again") << "32 A 7 q2" << "32 A 7 q2" << 4 << "32 A {7} q2"
                                             << "32 A {7} q2 | 32 A {7} q2" << "send A 7 1";
        // The queue is part of the identity, so q2 and q3 have separate cautions. The event itself
        // is level 1, yet the store gets 2, because q3 is still at its limit.
        QTest::newRow("send load on two queues") << "33 A 7 q3" << "32 A 7 q2" << 6 << "33 A {7} q3 | 32 A {7} q2"
                                                << "33 A {7} q3 | 32 A {7} q2" << "send A 7 2";
        // With q3 back to normal, the highest level left on port 7 is the 1 of q2, so the store
        // gets 1 and not 0.
        QTest::newRow("send load normal on one queue") << "33 A 7 q3; 32 A 7 q2" << "34 A 7 q3" << 6
                                                      << "32 A {7} q2"
                                                      << "33 A {7} q3 | 32 A {7} q2 | 34 A {7} q3" << "send A 7 1";
        // Even with no caution to remove, the history entry is written and the store is told state
        // 0.
        QTest::newRow("send load normal without caution") << "" << "34 A 7 q1" << 4 << "" << "34 A {7} q1"
                                                         << "send A 7 0";
        // Device filter: in the comparison as device or as parent, or the null MAC.
        QTest::newRow("unknown device") << "" << "1 X 0" << 0 << "" << "" << "";
        QTest::newRow("unknown device snapshot code") << "" << "18 X 3" << 0 << "" << "" << "";
        QTest::newRow("parent only") << "" << "13 P 9" << 6 << "13 P {9}" << "13 P {9}" << "";
        // Kind filter: switch traps from switches and access points only.
        QTest::newRow("loop from a Dante device") << "" << "2 D 3" << 0 << "" << "" << "";
        // Passing the device filter is not enough: the null MAC has no switch kind, so a switch
        // trap code under it is dropped by the second filter.
        QTest::newRow("fan with the null MAC") << "" << "1 Z 0" << 0 << "" << "" << "";
        QTest::newRow("rx level from a Dante device") << "" << "2f D 1" << 0 << "" << "" << "";
        QTest::newRow("loop from an access point") << "" << "2 W 2" << 6 << "2 W {2}" << "2 W {2}" << "loop W 2 1";
        // Ports the switch cannot have.
        QTest::newRow("loop port 0") << "" << "2 A 0" << 0 << "" << "" << "";
        QTest::newRow("loop port 29") << "" << "2 A 29" << 0 << "" << "" << "";
        QTest::newRow("poe port -1") << "" << "3 A -1" << 0 << "" << "" << "";
        QTest::newRow("rx level port 1000") << "" << "2f A 1000" << 0 << "" << "" << "";
        // A valid queue does not rescue an impossible port, and the store must not be called for
        // it either.
        QTest::newRow("send load port 29") << "" << "33 A 29 q1" << 0 << "" << "" << "";
        QTest::newRow("backup route port 0") << "" << "13 A 0" << 0 << "" << "" << "";
        // The upper edge of the range: 28 is accepted and reaches the store, while 29 in the row
        // further up is dropped.
        QTest::newRow("loop port 28") << "" << "2 A 28" << 6 << "2 A {28}" << "2 A {28}" << "loop A 28 1";
        // No meaning.
        QTest::newRow("code 0") << "" << "0 A 0" << 0 << "" << "" << "";
        // The number is derived from the table's last code, so the row stays just past the end
        // when codes are added. It is written in base 16 because RunEvents parses it as hex.
        QTest::newRow("code past the last") << "" << QString::number(kEventLastEntryCode + 1, 16) + " A 1" << 0 << "" << "" << "";
        // This value still fits a positive int, so it reaches the handling unchanged and has to be
        // refused there as a whole.
        QTest::newRow("code 0x10000000") << "" << "10000000 A 1" << 0 << "" << "" << "";
        QTest::newRow("code 0x1000000a") << "" << "1000000a A 1" << 0 << "" << "" << "";
    }

    void codeTable()
    {
        QFETCH(QString, before);
        QFETCH(QString, event);
        QFETCH(int, mask);
        QFETCH(QString, cautions);
        QFETCH(QString, history);
        QFETCH(QString, store);

        EventFixture f;
        RunEvents(f, before);
        // Drops the store calls made while the starting state was built. Otherwise "loop second
        // port" would also show the call for port 3.
        f.TakeStoreCalls();
        // The event has to run before the lists are read, and its mask is compared first, so a
        // wrong mask is reported ahead of the list it belongs to.
        QCOMPARE(RunEvents(f, event), mask);
        QCOMPARE(f.Cautions(), cautions);
        QCOMPARE(f.History(), history);
        QCOMPARE(f.TakeStoreCalls().join(QStringLiteral(", ")), store);
    }

    void outOfRangePortLeavesOneDebugLine()
    {
        EventFixture f;
        DebugLines log(DebugLines::Quiet);
        QCOMPARE(f.Event('A', 2, 29), 0);
        QCOMPARE(log.Count(QStringLiteral("port out of range")), 1);
        // A filtered device says nothing.
        QCOMPARE(f.Event('X', 2, 29), 0);
        // The count covers the whole life of the log, so a count still at 1 means that the second
        // event added no line. The device filter therefore has to come before the port check.
        QCOMPARE(log.Count(QStringLiteral("port out of range")), 1);
    }

    void entryFields()
    {
        EventFixture f;
        // Taken before the event, so that the entry's time can be bracketed between this moment
        // and the check below.
        const QDateTime before = QDateTime::currentDateTime();
        f.Event('A', 0x30, 4);
        const QList<NetworkCautionInfo> cautions = f.CautionList();
        QCOMPARE(cautions.size(), 1);
        const NetworkCautionInfo &c = cautions.first();
        QCOMPARE(c.GetMacAddr(), DevMac('A'));
        QCOMPARE(c.GetSubMacAddr(), DevMac('A'));
        QCOMPARE(c.GetMacPortInfo().GetMacAddr(), DevMac('A'));
        QCOMPARE(c.GetMacPortInfo().GetPort(), 4);
        QVERIFY(c.GetRenewed());
        // A fresh caution counts as renewed, and its renewed ports are those of the report itself.
        // The periodic re-check relies on such marks to tell live conditions from ended ones.
        QCOMPARE(c.GetRenewedPortList(), QList<int>{4});
        QVERIFY(c.GetDateTime() >= before && c.GetDateTime() <= QDateTime::currentDateTime());
        const NetworkEventInfo h = f.HistoryList().first();
        QCOMPARE(h.GetSubMacAddr(), DevMac('A'));
        QCOMPARE(h.GetMacPortInfo().GetPort(), 4);

        f.Event('Z', 0x2e, 0, 0, "Stage-Box");
        const NetworkEventInfo safe = f.HistoryList().last();
        // An event without a device carries an empty address in its port pair, not six zero bytes,
        // and port 0.
        QVERIFY(safe.GetMacPortInfo().GetMacAddr().isEmpty());
        QCOMPARE(safe.GetMacPortInfo().GetPort(), 0);
    }

    void loopPortsGatherInOneCaution()
    {
        EventFixture f;
        QCOMPARE(f.Event('A', 2, 3), 6);
        const QDateTime first = f.CautionList().last().GetDateTime();
        f.Event('A', 0x2f, 1);   // a later caution, which the grown loop entry passes
        QCOMPARE(f.Event('A', 2, 5), 6);
        // Port 3 is already in the gathered set, so the report changes neither list, even though
        // another port joined in between.
        QCOMPARE(f.Event('A', 2, 3), 0);
        const QList<NetworkCautionInfo> cautions = f.CautionList();
        // Growing the loop entry moves it to the end of the list, behind the optical caution that
        // was raised after it.
        QCOMPARE(CautionText(cautions), QStringLiteral("2f A {1} | 2 A {3,5}"));
        const NetworkCautionInfo &loop = cautions.last();
        QCOMPARE(loop.GetRenewedPortList(), QList<int>({3, 5}));
        QCOMPARE(loop.GetMacPortInfo().GetPort(), 3);   // the first report's pair stays
        // Not a strict comparison, because both reports can fall into the same clock tick.
        QVERIFY(loop.GetDateTime() >= first);
        QCOMPARE(f.History(), QStringLiteral("2 A {3} | 2f A {1} | 2 A {3,5}"));

        // The loop ends on port 3, then on port 5.
        QCOMPARE(f.manager.DeleteEventInfo(DevMac('A'), 2, 3), 6);
        // Ending one port shrinks the caution in its place. It disappears only when its last port
        // ends, and each of the two steps writes the remaining ports to the history.
        QCOMPARE(f.Cautions(), QStringLiteral("2f A {1} | 2 A {5}"));
        QCOMPARE(f.manager.DeleteEventInfo(DevMac('A'), 2, 5), 6);
        QCOMPARE(f.Cautions(), QStringLiteral("2f A {1}"));
        QCOMPARE(f.History(), QStringLiteral("2 A {3} | 2f A {1} | 2 A {3,5} | 2 A {5} | 2 A {}"));
        // Ended already: nothing more.
        QCOMPARE(f.manager.DeleteEventInfo(DevMac('A'), 2, 5), 0);
        // A new loop starts a new gathering from the empty entry.
        QCOMPARE(f.Event('A', 2, 7), 6);
        // The empty entry closes the old gathering: the new one holds {7} alone, without the 3 and
        // 5 of the loop that has ended.
        QVERIFY(f.History().endsWith(QStringLiteral("2 A {} | 2 A {7}")));
    }

    void listsKeepTheNewestThousand()
    {
        EventFixture f;
        // One entry more than the cap of 1000: i runs from 0 to 1000, so the entry with port 0 has
        // to be pushed out and ports 1 to 1000 remain.
        for (int i = 0; i < 1001; ++i) {
            // The counter is appended to make every address different. With one address, the
            // repeated 0x1c would count as the same caution and the list would not grow.
            const QByteArray mac = QByteArray::fromHex("020000000000") + QByteArray::number(i);
            QCOMPARE(f.manager.RegistNetworkCautionInfoListCmn(mac, 0x1c, i, 0), 2);
            // Code 3 never merges, so a single device is enough to fill the history. These direct
            // calls also take ports far beyond 28, which the event entry point would refuse.
            QCOMPARE(f.manager.RegistNetworkEventInfoListCmn(DevMac('A'), 3, i, 0), 4);
        }
        const QList<NetworkCautionInfo> cautions = f.CautionList();
        const QList<NetworkEventInfo> history = f.HistoryList();
        QCOMPARE(cautions.size(), 1000);
        QCOMPARE(history.size(), 1000);
        QCOMPARE(cautions.first().GetPortList(), QList<int>{1});
        QCOMPARE(cautions.last().GetPortList(), QList<int>{1000});
        QCOMPARE(history.first().GetPortList(), QList<int>{1});
        QCOMPARE(history.last().GetPortList(), QList<int>{1000});

        // The static appends keep the cap on any list.
        QList<NetworkEventInfo> list = history;
        // The copy is already full, so appending one entry drops its oldest, port 1, and port 2
        // becomes the first.
        CNetworkManager::AddNetworkEventInfoList(list, NetworkEventInfo());
        QCOMPARE(list.size(), 1000);
        QCOMPARE(list.first().GetPortList(), QList<int>{2});
    }

    void removalByCode()
    {
        EventFixture f;
        // 0x13 without a caution still writes the master route's history.
        QCOMPARE(f.manager.DeleteEventInfo(DevMac('A'), 0x13, 5), 4);
        QCOMPARE(f.History(), QStringLiteral("14 A {5}"));
        // Optical cautions are one per port.
        f.Event('A', 0x2f, 1);
        f.Event('A', 0x2f, 2);
        // The mask is 2 because removing an optical caution by its code writes no history, unlike
        // the 0x13 removal above.
        QCOMPARE(f.manager.DeleteEventInfo(DevMac('A'), 0x2f, 2), 2);
        QCOMPARE(f.Cautions(), QStringLiteral("2f A {1}"));
        // Codes without removal change nothing.
        f.Event('Z', 0x1c, 0);
        const QString cautions = f.Cautions();
        const QString history = f.History();
        // The list includes end codes such as 0x14, 0x29, 0x31 and 0x34. As events they end a
        // caution, but as removal codes they do nothing.
        for (int code : {0, 3, 0x14, 0x16, 0x17, 0x1f, 0x29, 0x31, 0x34, kEventLastEntryCode + 1}) {
            QCOMPARE(f.manager.DeleteEventInfo(DevMac('Z'), code, 0), 0);
            // Port 1 of A holds a 0x2f caution at this point, so a 0x31 that wrongly cleared it
            // would be noticed.
            QCOMPARE(f.manager.DeleteEventInfo(DevMac('A'), code, 1), 0);
        }
        QCOMPARE(f.Cautions(), cautions);
        QCOMPARE(f.History(), history);
        QCOMPARE(f.manager.DeleteEventInfo(DevMac('Z'), 0x1c, 0), 2);
        QCOMPARE(f.Cautions(), QStringLiteral("2f A {1}"));
    }

    // Codes 0x18, 0x1a and 0x1b are removed in one call whatever their device or port. 0x1c,
    // raised in between, is not one of them and has to survive.
    void snapshotCompareCautionsLeaveTogether()
    {
        EventFixture f;
        f.Event('A', 0x18, 3);
        f.Event('Z', 0x1c, 0);
        f.Event('B', 0x1b, 2);
        f.Event('A', 0x1a, 4);
        QList<NetworkCautionInfo> removed;
        QCOMPARE(f.manager.DeleteNetworkCautionInfoListSnapEvent(&removed), 2);
        // The removed cautions are handed out in list order, which is the order they were raised
        // in and not the order of their codes.
        QCOMPARE(CautionText(removed), QStringLiteral("18 A {3} | 1b B {2} | 1a A {4}"));
        QCOMPARE(f.Cautions(), QStringLiteral("1c Z {0}"));
        // The output list is optional, and with nothing left to remove the mask is 0.
        QCOMPARE(f.manager.DeleteNetworkCautionInfoListSnapEvent(nullptr), 0);
        f.manager.DeleteAllNetworkEventInfo();
        QCOMPARE(f.History(), QString());
    }

    // The store raises its label-file events itself; they must reach this
    // manager's handling and be removed by it again.
    void labelFileEventsReachTheManager()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QCoreApplication::setOrganizationName(QStringLiteral("Kalvex"));
        QCoreApplication::setApplicationName(QStringLiteral("Tessavo"));
        // Points the data folder at the temporary directory, so the import reads the file written
        // here and not one of the user's. The folder below it is built from the organization and
        // application names set above.
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        const QString folder = home.path() + QStringLiteral("/Kalvex/Tessavo");
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/label_setting.tsl"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a label file\n");
        // Closing flushes the text to disk, which has to happen before the store opens the same
        // file by its path.
        file.close();

        EventFixture f;
        CModelInfo store;
        // The store has to be attached before the import, since the import is what raises the
        // events.
        f.window.SetModelInfo(&store);
        QSignalSpy shown(&f.window, &FakeMainWindow::NotifyNotifyMessageDispRequest);
        // Both imports in this test return 0, so the result does not tell the bad file from the
        // good one. The caution does.
        QCOMPARE(store.ImportLabelSettingFile(), 0);
        QCOMPARE(f.Cautions(), QStringLiteral("25 Z {0}"));
        // As a caution's device, the null MAC is six zero bytes and not an empty array.
        QCOMPARE(f.CautionList().first().GetMacAddr(), QByteArray(6, '\0'));
        QCOMPARE(f.History(), QString());
        QCOMPARE(shown.count(), 1);

        // Truncate discards the bad text, so none of it can remain behind the valid header.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[FORMAT]\nTYPE=TOPOLA_LABEL\nVERSION=1.0\n[USER_SETTING]\n");
        file.close();
        QCOMPARE(store.ImportLabelSettingFile(), 0);
        QCOMPARE(f.Cautions(), QString());
        // Removing the caution asks for a display update as well, which brings the count from 1 to
        // 2.
        QCOMPARE(shown.count(), 2);
        // The store is declared after the fixture and so is destroyed first. Clearing the pointer
        // keeps the window from holding a dead store while the fixture is torn down.
        f.window.SetModelInfo(nullptr);
    }
};

// Creates a QCoreApplication without a GUI, so the tests run without a display. The moc include
// after it is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_EventHandling)
#include "tst_EventHandling.moc"
