/*
 * Runs the network comparison one step at a time and checks what each step reports: the return
 * bits, the caution list and the history. A test loads a snapshot and calls Run() with live lists;
 * Cautions() and History() then turn the manager's lists into text that is matched against
 * Expect(), order included. In the expected returns, 0x1 stands for a comparison done, 0x2 for a
 * caution list that was renewed or emptied and 0x4 for new history. The snapshot and the manager
 * are built anew before each test and each data row, so history does not carry over.
 */
#include "CompareTestSupport.h"
#include "FakeMainWindow.h"

#include <QtTest>

#include <memory>

namespace {

ConnectInfo C(const QByteArray &parent, int port, const QByteArray &mac)
{
    return ConnectInfo(parent, port, mac);
}

// "<code> <mac>/<second mac> <ports> (<pair mac>,<pair port>)"
QString Text(int kind, const QByteArray &mac, const QByteArray &subMac, const QList<int> &ports,
             const MacPortInfo &pair)
{
    QStringList p;
    for (int port : ports)
        p << QString::number(port);
    // The kind is written in hex without a prefix: Expect(0x18, kS1, kD1, {5}, kD1, 3) reads "18
    // S1/D1 {5} (D1,3)" with the addresses in hex. Date and renewed flag are not part of the text,
    // so entries that differ only there compare equal.
    return QStringLiteral("%1 %2/%3 {%4} (%5,%6)")
        .arg(kind, 0, 16)
        .arg(MacBytesToHex(mac), MacBytesToHex(subMac), p.join(','), MacBytesToHex(pair.GetMacAddr()))
        .arg(pair.GetPort());
}

// Expected entries pass through the same Text() as the real ones, so a change of the text form
// affects both sides alike.
QString Expect(int kind, const QByteArray &mac, const QByteArray &subMac, const QList<int> &ports,
               const QByteArray &pairMac, int pairPort)
{
    return Text(kind, mac, subMac, ports, MacPortInfo(pairMac, pairPort));
}

} // namespace

class tst_CompareEvents : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void deviceMovedAndPutBack();
    void persistingDifferencesWriteHistoryOnce();
    void newSwitchesSeeingEachOther_data();
    void newSwitchesSeeingEachOther();
    void pcNeverGivesAnEntry();
    void emptySnapshotRemovesCautionsSilently();
    void onlyANetworkChangeRecomputes();
    void comparedDevicesGetRecords();

private:
    // One comparison step on these live lists against the loaded snapshot.
    int Run(const QList<ConnectInfo> &connects, const QList<TermConnectInfo> &terms = {});
    QStringList Cautions();
    QStringList History();

    FakeMainWindow m_window;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<CSnapshot> m_snap;
    std::unique_ptr<CNetworkManager> m_manager;
    // Handed to each Run() by reference, so a comparison starts with the result of the one before
    // it.
    QList<CompareMatchInfo> m_matches;
};

void tst_CompareEvents::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    m_snap = std::make_unique<CSnapshot>();
    m_manager = std::make_unique<CNetworkManager>();
    m_manager->SetCompareServices(TestCompareServices({{kS1, ModelTypeSwitch}, {kS2, ModelTypeSwitch},
                                                       {kS3, ModelTypeSwitch}}));
    m_window.SetNetworkIF("eth0", kPc);
    m_window.SetSnapshot(m_snap.get());
    m_window.SetNetworkManager(m_manager.get());
    m_matches.clear();
}

void tst_CompareEvents::cleanup()
{
    // The window lives as long as the test object, the snapshot and the manager only for one test.
    // Its pointers are cleared first, or it would be left pointing at deleted objects.
    m_window.SetSnapshot(nullptr);
    m_window.SetNetworkManager(nullptr);
    m_manager.reset();
    m_snap.reset();
    m_home.reset();
}

int tst_CompareEvents::Run(const QList<ConnectInfo> &connects, const QList<TermConnectInfo> &terms)
{
    // The step takes its lists by reference and the comparison empties the snapshot list it is
    // given. Working on copies lets a test pass the same live list again and keeps the loaded
    // snapshot whole.
    QList<ConnectInfo> c = connects;
    QList<TermConnectInfo> t = terms;
    QList<ConnectInfo> snapshot = m_snap->GetSnapConnectInfoList();
    return m_manager->UpdateNetworkCompareInfo(CNetworkManager::kNotifyNetworkState, c, t, snapshot, m_matches);
}

QStringList tst_CompareEvents::Cautions()
{
    QList<NetworkCautionInfo> list;
    m_manager->GetNetowrkCautionInfo(list);
    QStringList out;
    for (const NetworkCautionInfo &c : list)
        out << Text(c.GetKind(), c.GetMacAddr(), c.GetSubMacAddr(), c.GetPortList(), c.GetMacPortInfo());
    return out;
}

QStringList tst_CompareEvents::History()
{
    QList<NetworkEventInfo> list;
    m_manager->GetNetworkEventInfo(list);
    QStringList out;
    for (const NetworkEventInfo &e : list)
        out << Text(e.GetKind(), e.GetMacAddr(), e.GetSubMacAddr(), e.GetPortList(), e.GetMacPortInfo());
    return out;
}

void tst_CompareEvents::deviceMovedAndPutBack()
{
    QCOMPARE(LoadSnapshot(*m_snap, m_home->path(), {C(kS1, 3, kD1)}), 0);

    QCOMPARE(Run({C(kS1, 1, kPc), C(kS1, 5, kD1)}), 0x7);
    // The port list holds the live port 5, the pair holds D1 with its snapshot port 3. The PC on
    // port 1 is not in the snapshot either, yet it adds no entry.
    const QString moved = Expect(0x18, kS1, kD1, {5}, kD1, 3);
    QCOMPARE(Cautions(), QStringList{moved});
    QCOMPARE(History(), QStringList{moved});
    QList<NetworkCautionInfo> cautions;
    m_manager->GetNetowrkCautionInfo(cautions);
    QVERIFY(cautions.first().GetRenewed());
    QVERIFY(cautions.first().GetDateTime().isValid());

    QCOMPARE(Run({C(kS1, 1, kPc), C(kS1, 3, kD1)}), 0x7);
    QCOMPARE(Cautions(), QStringList{});
    // Matching again adds one 0x17 entry that names S1 twice and carries port 5, where the
    // difference was, not the snapshot port 3. The earlier entry stays in the history although its
    // caution is gone.
    QCOMPARE(History(), (QStringList{moved, Expect(0x17, kS1, kS1, {5}, kS1, 5)}));

    // Matching again is told once.
    QCOMPARE(Run({C(kS1, 1, kPc), C(kS1, 3, kD1)}), 0x1);
    QCOMPARE(History().size(), 2);
}

void tst_CompareEvents::persistingDifferencesWriteHistoryOnce()
{
    QCOMPARE(LoadSnapshot(*m_snap, m_home->path(),
                          {C(kS1, 3, kD1), C(kS1, 2, kD2), C(kS1, 4, kW2), C(kS1, 8, kS2), C(kS2, 1, kD3)}),
             0);
    // D1 moved from 3 to 5, D3 took D2's port 2, W1 is new, W2 is gone; S2
    // and its own port stay as they were.
    const QList<ConnectInfo> live{C(kS1, 1, kPc), C(kS1, 5, kD1), C(kS1, 2, kD3), C(kS1, 6, kW1), C(kS1, 8, kS2)};
    // In the order of the tree: by switch, then by port.
    const QStringList differences{Expect(0x19, kS1, kD2, {2}, kD2, 2), Expect(0x1a, kS1, kD3, {2}, kD3, 2),
                                  Expect(0x1b, kS1, kW2, {4}, kW2, 4), Expect(0x18, kS1, kD1, {5}, kD1, 3),
                                  Expect(0x1a, kS1, kW1, {6}, kW1, 6), Expect(0x1b, kS2, kD3, {1}, kD3, 1)};
    // D3 left S2 for S1, so it is told twice, as new on S1 port 2 and as missing on S2 port 1.
    // Only D1, which changed ports within one switch, gives 0x18.
    QCOMPARE(Run(live), 0x7);
    QCOMPARE(Cautions(), differences);
    QCOMPARE(History(), differences);

    for (int pass = 0; pass < 5; ++pass) {
        QCOMPARE(Run(live), 0x3);   // the cautions are renewed, the history is not
        QCOMPARE(Cautions(), differences);
    }
    QCOMPARE(History(), differences);

    // A difference that changes is news again; S1 still differs, so no 0x17.
    QList<ConnectInfo> changed = live;
    // Index 1 is D1's entry. Its live port goes from 5 to 7 while the pair keeps snapshot port 3,
    // and that alone makes the entry new; the five other differences are not written again.
    changed[1] = C(kS1, 7, kD1);
    QCOMPARE(Run(changed), 0x7);
    QCOMPARE(History(), differences + QStringList{Expect(0x18, kS1, kD1, {7}, kD1, 3)});
}

// S2 and S3 each report the other on port 1, which is one link seen from both ends. Only one 0x1a
// entry may come out of it, and the rows settle which end gives it.
void tst_CompareEvents::newSwitchesSeeingEachOther_data()
{
    QTest::addColumn<QList<ConnectInfo>>("snapshot");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("neither parent in the snapshot: the smaller parent")
        << QList<ConnectInfo>{C(kS1, 2, kD1)} << QStringList{Expect(0x1a, kS2, kS3, {1}, kS3, 1)};
    // D2 on port 7 makes S3 a parent in the snapshot, so S3's side is told although S2 is the
    // smaller address. D2 is not in the live list, hence the additional 0x1b entry.
    QTest::newRow("the side whose parent the snapshot knows")
        << QList<ConnectInfo>{C(kS1, 2, kD1), C(kS3, 7, kD2)}
        << QStringList{Expect(0x1a, kS3, kS2, {1}, kS2, 1), Expect(0x1b, kS3, kD2, {7}, kD2, 7)};
}

void tst_CompareEvents::newSwitchesSeeingEachOther()
{
    QFETCH(QList<ConnectInfo>, snapshot);
    QFETCH(QStringList, expected);
    QCOMPARE(LoadSnapshot(*m_snap, m_home->path(), snapshot), 0);
    Run({C(kS1, 1, kPc), C(kS1, 2, kD1), C(kS2, 1, kS3), C(kS3, 1, kS2)});
    QCOMPARE(Cautions(), expected);
    QCOMPARE(History(), expected);
}

void tst_CompareEvents::pcNeverGivesAnEntry()
{
    // The snapshot has the PC on port 4 (its entry comes out missing) and the
    // PC hangs on a switch that is new.
    QCOMPARE(LoadSnapshot(*m_snap, m_home->path(), {C(kS1, 4, kPc), C(kS1, 2, kD1)}), 0);
    QCOMPARE(Run({C(kS1, 2, kD1), C(kS1, 6, kS2), C(kS2, 1, kPc)}), 0x7);
    QCOMPARE(Cautions(), QStringList{Expect(0x1a, kS1, kS2, {6}, kS2, 6)});
}

void tst_CompareEvents::emptySnapshotRemovesCautionsSilently()
{
    QCOMPARE(LoadSnapshot(*m_snap, m_home->path(), {C(kS1, 3, kD1)}), 0);
    Run({C(kS1, 1, kPc)});
    QCOMPARE(Cautions().size(), 1);
    QCOMPARE(History().size(), 1);

    QCOMPARE(LoadSnapshot(*m_snap, m_home->path(), {}), 0);
    // The missing D1 loses its caution together with the snapshot that asked for it. The 0x4 bit
    // stays off and no 0x17 is written, unlike when a device is put back.
    QCOMPARE(Run({C(kS1, 1, kPc)}), 0x3);
    QCOMPARE(Cautions(), QStringList{});
    QCOMPARE(History().size(), 1);
    QCOMPARE(m_matches.size(), 1);
    QCOMPARE(m_matches.first().GetStatus(), int(COMPARE_OK));

    // Nothing to remove: nothing changed.
    QCOMPARE(Run({C(kS1, 1, kPc)}), 0x1);
}

void tst_CompareEvents::onlyANetworkChangeRecomputes()
{
    QCOMPARE(LoadSnapshot(*m_snap, m_home->path(), {C(kS1, 3, kD1)}), 0);
    // A planted result that comparing these lists could not give, so finding it afterwards shows
    // that the step left the matches alone.
    m_matches = {CompareMatchInfo(kS1, 9, kD2, COMPARE_OK)};
    QList<ConnectInfo> c{C(kS1, 1, kPc)};
    QList<TermConnectInfo> t;
    QList<ConnectInfo> snapshot = m_snap->GetSnapConnectInfoList();
    // Called directly because Run() always passes kNotifyNetworkState, and this test needs a step
    // without that flag.
    QCOMPARE(m_manager->UpdateNetworkCompareInfo(0, c, t, snapshot, m_matches), 0);
    QCOMPARE(m_matches.size(), 1);
    QCOMPARE(m_matches.first().GetMacAddr(), kD2);
    QCOMPARE(Cautions(), QStringList{});
}

void tst_CompareEvents::comparedDevicesGetRecords()
{
    QCOMPARE(LoadSnapshot(*m_snap, m_home->path(), {C(kS1, 3, kD1)}), 0);
    QList<CompareMatchInfo> labelled;
    CNetworkManager::CompareServices services = TestCompareServices({});
    // The lambda refers to a local list, so these services may only be used by comparisons made
    // inside this function.
    services.updateModelLabelInfoList = [&](const QList<CompareMatchInfo> &m) { labelled = m; };
    services.updateModelCommentInfoList = [this](const QList<CompareMatchInfo> &m) {
        m_snap->UpdateModelCommentInfoList(m);
    };
    m_manager->SetCompareServices(services);
    QVERIFY(m_snap->ChangeModelComment(kD1, QStringLiteral("stage left")) == 0);

    // Three devices end up in the result: the PC as OK, D1 as missing and D2 as new.
    Run({C(kS1, 1, kPc), C(kS1, 4, kD2)});
    QCOMPARE(labelled.size(), m_matches.size());
    for (const QByteArray &mac : {kPc, kD2}) {
        // The record starts with an address and a comment that no lookup here should return. If no
        // record had been made for the device, these values would remain and both checks would
        // fail.
        ModelCommentInfo info(Mac("ffffffffffff"), QStringLiteral("untouched"));
        m_snap->GetModelCommentInfo(mac, info);
        QCOMPARE(info.GetMacAddr(), mac);
        QCOMPARE(info.GetComment(), QString());
    }
    ModelCommentInfo kept;
    // D1 is in the result too, as missing, so the update also meets a device that already has a
    // comment and must keep it.
    m_snap->GetModelCommentInfo(kD1, kept);
    QCOMPARE(kept.GetComment(), QStringLiteral("stage left"));
}

QTEST_GUILESS_MAIN(tst_CompareEvents)
#include "tst_CompareEvents.moc"
