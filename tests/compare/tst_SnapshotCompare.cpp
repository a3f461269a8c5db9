/*
 * Feeds live connections, terminals and a snapshot to the comparison and checks each resulting
 * entry with the number of the pass that decided it. Passes run in order and take what they decide
 * out of the working lists, so a later pass sees only leftovers; the expected pass numbers
 * therefore pin down the order as well as the status. Most cases are rows of scenarios_data(), run
 * by scenarios(); the other tests cover parents that could not be read, what happens to the
 * caller's lists, and the debug log of the passes.
 */
#include "CompareTestSupport.h"
#include "FakeMainWindow.h"

#include <QtTest>

using Connects = QList<ConnectInfo>;
using Terms = QList<TermConnectInfo>;

namespace {

// One comparison entry as text: "<pass> <parent>/<port>/<device> <status>".
QString Entry(int pass, const QByteArray &parent, int port, const QByteArray &mac, int status)
{
    // The pass number is part of the text because the status alone does not tell the rules apart:
    // UNKNOW can come from pass 5, 6 or 8, and LACK from pass 7 or 9.
    return QStringLiteral("%1 %2/%3/%4 %5")
        .arg(pass)
        .arg(MacBytesToHex(parent))
        .arg(port)
        .arg(MacBytesToHex(mac))
        .arg(CNetworkManager::CompareStatusName(status));
}

QStringList Entries(const QList<CompareMatchInfo> &matches)
{
    QStringList out;
    for (const CompareMatchInfo &m : matches)
        out << Entry(m.GetPass(), m.GetParentMacAddr(), m.GetPort(), m.GetMacAddr(), m.GetStatus());
    return out;
}

ConnectInfo C(const QByteArray &parent, int port, const QByteArray &mac)
{
    return ConnectInfo(parent, port, mac);
}

// With a count of 0 the terminal is unconfirmed and takes no part in the comparison; the rows use
// 1 for a confirmed one.
TermConnectInfo T(const QByteArray &parent, int port, const QByteArray &mac, int count)
{
    return TermConnectInfo(parent, port, mac, count);
}

} // namespace

class tst_SnapshotCompare : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void scenarios_data();
    void scenarios();
    void unreadParentsNotCompared_data();
    void unreadParentsNotCompared();
    void snapshotCopyConsumedLiveListsKept();
    void passesLogTheirSizes();

private:
    FakeMainWindow m_window;
};

void tst_SnapshotCompare::init()
{
    // Names kPc as the PC's own address. The rows rely on it: the live PC entry is settled as OK
    // in pass 1, whatever the snapshot says about that port.
    m_window.SetNetworkIF("eth0", kPc);
}

void tst_SnapshotCompare::scenarios_data()
{
    QTest::addColumn<Connects>("connects");
    QTest::addColumn<Terms>("terms");
    QTest::addColumn<Connects>("snapshot");
    QTest::addColumn<QStringList>("expected");

    // The live network most rows start from: the PC on port 1 of S1, S2 on
    // port 3, D1 on port 2 of S1 and D2 on port 1 of S2.
    const Connects live{C(kS1, 1, kPc), C(kS1, 2, kD1), C(kS1, 3, kS2), C(kS2, 1, kD2)};
    // Has no entry for the PC, which still comes out as OK in the rows that use it.
    const Connects snap{C(kS1, 2, kD1), C(kS1, 3, kS2), C(kS2, 1, kD2)};
    const QStringList allOk{Entry(1, kS1, 1, kPc, COMPARE_OK), Entry(3, kS1, 2, kD1, COMPARE_OK),
                            Entry(3, kS1, 3, kS2, COMPARE_OK), Entry(3, kS2, 1, kD2, COMPARE_OK)};

    // Without a snapshot everything live is OK in pass 0, the PC included. Of the three terminals
    // only D3 adds an entry: W1 has count 0, and D1 already stands in the connections at the same
    // place.
    QTest::newRow("empty snapshot")
        << live << Terms{T(kS2, 4, kD3, 1), T(kS2, 5, kW1, 0), T(kS1, 2, kD1, 1)} << Connects{}
        << QStringList{Entry(0, kS1, 1, kPc, COMPARE_OK), Entry(0, kS1, 2, kD1, COMPARE_OK),
                       Entry(0, kS1, 3, kS2, COMPARE_OK), Entry(0, kS2, 1, kD2, COMPARE_OK),
                       Entry(0, kS2, 4, kD3, COMPARE_OK)};
    QTest::newRow("identical state") << live << Terms{} << snap << allOk;
    QTest::newRow("terminal that is also a connection counts once")
        << live << Terms{T(kS2, 1, kD2, 1)} << snap << allOk;
    // D1 is on S1 in both lists but on port 5 instead of 2, so pass 4 pairs the two and gives a
    // single entry at the live port. No LACK entry is left for port 2.
    QTest::newRow("device moved to another port")
        << Connects{C(kS1, 1, kPc), C(kS1, 5, kD1), C(kS1, 3, kS2), C(kS2, 1, kD2)} << Terms{} << snap
        << QStringList{Entry(1, kS1, 1, kPc, COMPARE_OK), Entry(3, kS1, 3, kS2, COMPARE_OK),
                       Entry(4, kS1, 5, kD1, COMPARE_PORT_UNMATCH), Entry(3, kS2, 1, kD2, COMPARE_OK)};
    // Both ports are taken by a different device, which would also fit pass 5. Pass 4 comes first
    // and finds each device elsewhere on the same switch, so the result is two moved devices and
    // no replaced ones.
    QTest::newRow("two devices swapped")
        << Connects{C(kS1, 1, kPc), C(kS1, 2, kD2), C(kS1, 3, kD1)} << Terms{}
        << Connects{C(kS1, 2, kD1), C(kS1, 3, kD2)}
        << QStringList{Entry(1, kS1, 1, kPc, COMPARE_OK), Entry(4, kS1, 2, kD2, COMPARE_PORT_UNMATCH),
                       Entry(4, kS1, 3, kD1, COMPARE_PORT_UNMATCH)};
    // Pass 4 pairs devices only within one parent, so D1 stays in both working lists up to the
    // end. The last pass then reports the live place as 8 and the snapshot place as 9.
    QTest::newRow("device moved to another switch")
        << Connects{C(kS1, 1, kPc), C(kS1, 3, kS2), C(kS2, 1, kD2), C(kS2, 4, kD1)} << Terms{} << snap
        << QStringList{Entry(1, kS1, 1, kPc, COMPARE_OK), Entry(9, kS1, 2, kD1, COMPARE_LACK),
                       Entry(3, kS1, 3, kS2, COMPARE_OK), Entry(3, kS2, 1, kD2, COMPARE_OK),
                       Entry(8, kS2, 4, kD1, COMPARE_UNKNOW)};
    // D3 on port 2 makes pass 5 use up D1's snapshot entry. When D1 on S2 is looked at, the
    // snapshot no longer holds it, so it is simply new in pass 6 rather than in pass 8 as in the
    // row above.
    QTest::newRow("device moved to another switch, old port taken")
        << Connects{C(kS1, 1, kPc), C(kS1, 2, kD3), C(kS1, 3, kS2), C(kS2, 1, kD2), C(kS2, 4, kD1)} << Terms{}
        << snap
        << QStringList{Entry(1, kS1, 1, kPc, COMPARE_OK), Entry(5, kS1, 2, kD1, COMPARE_MODEL_UNMATCH),
                       Entry(5, kS1, 2, kD3, COMPARE_UNKNOW), Entry(3, kS1, 3, kS2, COMPARE_OK),
                       Entry(3, kS2, 1, kD2, COMPARE_OK), Entry(6, kS2, 4, kD1, COMPARE_UNKNOW)};
    QTest::newRow("port taken by another device")
        << Connects{C(kS1, 1, kPc), C(kS1, 2, kD3), C(kS1, 3, kS2), C(kS2, 1, kD2)} << Terms{} << snap
        << QStringList{Entry(1, kS1, 1, kPc, COMPARE_OK), Entry(5, kS1, 2, kD1, COMPARE_MODEL_UNMATCH),
                       Entry(5, kS1, 2, kD3, COMPARE_UNKNOW), Entry(3, kS1, 3, kS2, COMPARE_OK),
                       Entry(3, kS2, 1, kD2, COMPARE_OK)};
    // One live device can stand against several snapshot entries of its port: D1 and D2 both give
    // MODEL_UNMATCH, while D3 is listed once.
    QTest::newRow("two snapshot devices on a port taken by a third")
        << Connects{C(kS1, 1, kPc), C(kS1, 2, kD3)} << Terms{} << Connects{C(kS1, 2, kD1), C(kS1, 2, kD2)}
        << QStringList{Entry(1, kS1, 1, kPc, COMPARE_OK), Entry(5, kS1, 2, kD1, COMPARE_MODEL_UNMATCH),
                       Entry(5, kS1, 2, kD2, COMPARE_MODEL_UNMATCH), Entry(5, kS1, 2, kD3, COMPARE_UNKNOW)};
    QTest::newRow("device gone")
        << Connects{C(kS1, 1, kPc), C(kS1, 3, kS2), C(kS2, 1, kD2)} << Terms{} << snap
        << QStringList{Entry(1, kS1, 1, kPc, COMPARE_OK), Entry(7, kS1, 2, kD1, COMPARE_LACK),
                       Entry(3, kS1, 3, kS2, COMPARE_OK), Entry(3, kS2, 1, kD2, COMPARE_OK)};
    // D1 is seen exactly where the snapshot has it, but with count 0, so it is still reported
    // missing.
    QTest::newRow("unconfirmed terminal does not take part")
        << Connects{C(kS1, 1, kPc), C(kS1, 3, kS2), C(kS2, 1, kD2)} << Terms{T(kS1, 2, kD1, 0)} << snap
        << QStringList{Entry(1, kS1, 1, kPc, COMPARE_OK), Entry(7, kS1, 2, kD1, COMPARE_LACK),
                       Entry(3, kS1, 3, kS2, COMPARE_OK), Entry(3, kS2, 1, kD2, COMPARE_OK)};
    QTest::newRow("new device")
        << live << Terms{T(kS2, 6, kD3, 1)} << snap
        << QStringList{Entry(1, kS1, 1, kPc, COMPARE_OK), Entry(3, kS1, 2, kD1, COMPARE_OK),
                       Entry(3, kS1, 3, kS2, COMPARE_OK), Entry(3, kS2, 1, kD2, COMPARE_OK),
                       Entry(6, kS2, 6, kD3, COMPARE_UNKNOW)};
    // Pass 1 has already taken the live PC, so its snapshot entry on port 4 finds no partner and
    // ends as missing in pass 7.
    QTest::newRow("the PC on another port")
        << live << Terms{} << (Connects{C(kS1, 4, kPc)} + snap)
        << QStringList{Entry(1, kS1, 1, kPc, COMPARE_OK), Entry(3, kS1, 2, kD1, COMPARE_OK),
                       Entry(3, kS1, 3, kS2, COMPARE_OK), Entry(7, kS1, 4, kPc, COMPARE_LACK),
                       Entry(3, kS2, 1, kD2, COMPARE_OK)};
    // W1 is new on the wireless side and W2 has left it: the wireless side is
    // never compared, so W1 is OK and W2's snapshot entry is missing. A
    // device on a wired port of the access point is compared as usual.
    QTest::newRow("access-point entries")
        << Connects{C(kS1, 1, kPc), C(kS1, 4, kAp)} << Terms{T(kAp, -1, kW1, 1), T(kAp, 2, kD3, 1)}
        << Connects{C(kS1, 4, kAp), C(kAp, -1, kW2)}
        << QStringList{Entry(1, kS1, 1, kPc, COMPARE_OK), Entry(3, kS1, 4, kAp, COMPARE_OK),
                       Entry(6, kAp, 2, kD3, COMPARE_UNKNOW), Entry(2, kAp, -1, kW1, COMPARE_OK),
                       Entry(7, kAp, -1, kW2, COMPARE_LACK)};
    // The wireless entry of W2 is accepted in pass 2 without using up the snapshot entry for the
    // same place. That entry and W2's live entry on S1 port 5 are then left for the last pass, so
    // W2 appears three times.
    QTest::newRow("access-point device also elsewhere live")
        << Connects{C(kS1, 1, kPc), C(kS1, 4, kAp), C(kS1, 5, kW2)} << Terms{T(kAp, -1, kW2, 1)}
        << Connects{C(kS1, 4, kAp), C(kAp, -1, kW2)}
        << QStringList{Entry(1, kS1, 1, kPc, COMPARE_OK), Entry(3, kS1, 4, kAp, COMPARE_OK),
                       Entry(8, kS1, 5, kW2, COMPARE_UNKNOW), Entry(2, kAp, -1, kW2, COMPARE_OK),
                       Entry(9, kAp, -1, kW2, COMPARE_LACK)};
}

void tst_SnapshotCompare::scenarios()
{
    QFETCH(Connects, connects);
    QFETCH(Terms, terms);
    QFETCH(Connects, snapshot);
    QFETCH(QStringList, expected);

    CNetworkManager manager;
    manager.SetCompareServices(TestCompareServices({{kS1, ModelTypeSwitch}, {kS2, ModelTypeSwitch},
                                                    {kAp, ModelTypeWlap}}));
    // A result from an earlier run must be replaced, not added to; this entry appears in no
    // expected list.
    QList<CompareMatchInfo> matches{CompareMatchInfo(kS3, 9, kD3, COMPARE_LACK)};   // stale result
    QCOMPARE(manager.CompareNetworkInfo(connects, terms, snapshot, matches), 0);
    QCOMPARE(Entries(matches), expected);
}

using Parents = QSet<QByteArray>;

// Entries below an unread parent are accepted as OK in pass 2 without a look at the snapshot, so a
// switch that did not answer produces neither new nor missing devices.
void tst_SnapshotCompare::unreadParentsNotCompared_data()
{
    QTest::addColumn<Parents>("unread");
    QTest::addColumn<Connects>("snapshot");   // without the unread parents' entries, as the caller leaves it
    QTest::addColumn<QStringList>("expected");

    // S2's confirmed terminal D3 is not in the snapshot: only a comparison
    // of S2 would make it new.
    QTest::newRow("one parent unread")
        << Parents{kS2} << Connects{C(kS1, 2, kD1), C(kS1, 3, kS2)}
        << QStringList{Entry(1, kS1, 1, kPc, COMPARE_OK), Entry(3, kS1, 2, kD1, COMPARE_OK),
                       Entry(3, kS1, 3, kS2, COMPARE_OK), Entry(2, kS2, 1, kD2, COMPARE_OK),
                       Entry(2, kS2, 4, kD3, COMPARE_OK)};
    // Nothing of the snapshot is left to compare with, yet there is one:
    // the entries are taken as they are, not as without a snapshot.
    QTest::newRow("every parent unread")
        << Parents{kS1, kS2} << Connects{}
        << QStringList{Entry(2, kS1, 1, kPc, COMPARE_OK), Entry(2, kS1, 2, kD1, COMPARE_OK),
                       Entry(2, kS1, 3, kS2, COMPARE_OK), Entry(2, kS2, 1, kD2, COMPARE_OK),
                       Entry(2, kS2, 4, kD3, COMPARE_OK)};
}

void tst_SnapshotCompare::unreadParentsNotCompared()
{
    QFETCH(Parents, unread);
    QFETCH(Connects, snapshot);
    QFETCH(QStringList, expected);

    CNetworkManager manager;
    manager.SetCompareServices(TestCompareServices({{kS1, ModelTypeSwitch}, {kS2, ModelTypeSwitch}}));
    Connects connects{C(kS1, 1, kPc), C(kS1, 2, kD1), C(kS1, 3, kS2), C(kS2, 1, kD2)};
    Terms terms{T(kS2, 4, kD3, 1)};
    QList<CompareMatchInfo> matches;
    // The set of unread parents is what tells an emptied snapshot from one that never existed. In
    // the second row even the PC comes out in pass 2 instead of 1, because its parent S1 is
    // unread.
    manager.CompareNetworkInfo(connects, terms, snapshot, matches, UnreadParents(unread));
    QCOMPARE(Entries(matches), expected);
}

void tst_SnapshotCompare::snapshotCopyConsumedLiveListsKept()
{
    CNetworkManager manager;
    manager.SetCompareServices(TestCompareServices({}));
    const Connects live{C(kS1, 1, kPc), C(kS1, 2, kD1)};
    const Terms terms{T(kS1, 3, kD2, 1)};
    Connects connects = live;
    Terms t = terms;
    // One entry matches and one does not: D3 on port 7 has no live partner, so the list becomes
    // empty only if missing entries are consumed too.
    Connects snapshot{C(kS1, 2, kD1), C(kS1, 7, kD3)};
    QList<CompareMatchInfo> matches;
    manager.CompareNetworkInfo(connects, t, snapshot, matches);
    QCOMPARE(connects, live);
    QCOMPARE(t, terms);
    // The passes consume the snapshot copy.
    QCOMPARE(snapshot, Connects{});
    // The PC is OK, D1 matches, D2 is new and D3 is missing.
    QCOMPARE(matches.size(), 4);
}

void tst_SnapshotCompare::passesLogTheirSizes()
{
    CNetworkManager manager;
    manager.SetCompareServices(TestCompareServices({}));
    // D1 stands in both copies at different places: only the last pass
    // decides it, and its leftovers stay counted after it.
    Connects connects{C(kS1, 1, kPc), C(kS2, 4, kD1)};
    Terms terms;
    Connects snapshot{C(kS1, 2, kD1)};
    QList<CompareMatchInfo> matches;
    QStringList sizes;
    for (int pass = 1; pass <= 7; ++pass)
        sizes << QStringLiteral("[%1] Cnct:1  Snap:1  Match:1").arg(pass);
    // The last pass adds an UNKNOW and a LACK entry, which raises the matches from 1 to 3, but
    // does not remove D1 from either list.
    sizes << "[8] Cnct:1  Snap:1  Match:3";
    for (const QString &line : sizes)
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QRegularExpression::escape(line) + "$"));
    // A message registered this way must really be logged, or the test fails. The first number
    // tells the live leftovers (1) from the snapshot leftovers (2), the second is the pass.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("\\[1\\]\\[8\\] Parent:00:a0:de:00:00:02  Port:04  "
                                                        "MacAddr:00:00:00:00:00:d1  StatusFlg:UNKNOW$"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("\\[2\\]\\[9\\] Parent:00:a0:de:00:00:01  Port:02  "
                                                        "MacAddr:00:00:00:00:00:d1  StatusFlg:LACK$"));
    // The list dump is off unless a rule turns it on.
    QLoggingCategory::setFilterRules(QStringLiteral("tessaline.dump.debug=true"));
    manager.CompareNetworkInfo(connects, terms, snapshot, matches);
    // Filter rules apply to the whole process, so they are reset to keep the dump out of later
    // tests.
    QLoggingCategory::setFilterRules(QString());
}

QTEST_GUILESS_MAIN(tst_SnapshotCompare)
#include "tst_SnapshotCompare.moc"
