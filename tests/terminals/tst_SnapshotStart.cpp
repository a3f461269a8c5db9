// The comparison events of a start with a snapshot, and of a switch muted
// while the snapshot holds it, step by step on the scripted facade: every
// search reply, every terminal pass and every loss check is applied in turn
// as the monitor and the terminal threads would, and the notifications and
// history are checked after each one.

#include "EventCode.h"
#include "VenueNetwork.h"

#include <QLoggingCategory>
#include <QSet>
#include <QtTest>

#include <functional>

namespace {

constexpr int kLossLimit = VenueRun::kLossLimit;

QString Entry(const char *what, int kind, const QByteArray &parent, const QByteArray &mac, const QList<int> &ports)
{
    return QStringLiteral("%1 0x%2 %3 %4 %5")
        .arg(QLatin1String(what))
        .arg(kind, 0, 16)
        .arg(MacBytesToHex(parent), MacBytesToHex(mac), QString::number(ports.value(0)));
}

// The monitor and the terminal threads, one step at a time.
class SteppedNetwork
{
public:
    SteppedNetwork(const VenueNetwork &net, const QList<ConnectInfo> &snapshot)
        : m_run(net), m_net(net), m_snapshot(snapshot), m_f(m_run.f)
    {
    }

    bool LoadSnapshot() { return m_run.LoadSnapshot(m_snapshot); }
    TermFixture &Fixture() { return m_f; }

    void SetSilent(int sw, bool silent)
    {
        m_f.facade.SetSilent(VenueNetwork::SwitchMac(sw), silent);
        if (silent)
            m_silent.insert(sw);
        else
            m_silent.remove(sw);
    }
    // Called after every step.
    std::function<void(const char *step)> check;

    // The search replies, the terminal passes, the loss check.
    void Period()
    {
        for (int i = 0; i < m_net.switches; ++i) {
            if (!m_silent.contains(i)) {
                m_f.Announce(VenueNetwork::SwitchMac(i));
                check("reply");
            }
        }
        for (int i = 0; i < m_net.switches; ++i) {
            m_f.Pass(VenueNetwork::SwitchMac(i));
            check("terminal pass");
        }
        m_f.manager.DeleteConnectInfoListLostCntOver();
        check("loss check");
    }

    // The comparison's cautions and history, in list order.
    QStringList Cautions()
    {
        QList<NetworkCautionInfo> list;
        m_f.manager.GetNetowrkCautionInfo(list);
        QStringList out;
        for (const NetworkCautionInfo &c : qAsConst(list)) {
            if (c.GetKind() >= EventSnapMatchAgain && c.GetKind() <= EventSnapLack)
                out << Entry("caution", c.GetKind(), c.GetMacAddr(), c.GetSubMacAddr(), c.GetPortList());
        }
        return out;
    }
    QList<NetworkEventInfo> CompareHistory()
    {
        QList<NetworkEventInfo> list;
        m_f.manager.GetNetworkEventInfo(list);
        QList<NetworkEventInfo> out;
        for (const NetworkEventInfo &e : qAsConst(list)) {
            if (e.GetKind() >= EventSnapMatchAgain && e.GetKind() <= EventSnapLack)
                out << e;
        }
        return out;
    }
    QStringList History(int kind = -1)
    {
        QStringList out;
        for (const NetworkEventInfo &e : CompareHistory()) {
            if (kind < 0 || e.GetKind() == kind)
                out << Entry("history", e.GetKind(), e.GetMacAddr(), e.GetSubMacAddr(), e.GetPortList());
        }
        return out;
    }
    // Whether the snapshot's connection stands in the live state: a
    // connection or a confirmed terminal, and not a switch that is silent.
    bool IsLive(const ConnectInfo &c)
    {
        for (int sw : qAsConst(m_silent)) {
            if (c.GetMacAddr() == VenueNetwork::SwitchMac(sw))
                return false;
        }
        QList<ConnectInfo> connects;
        m_f.manager.GetConnectInfoList(connects);
        if (connects.contains(c))
            return true;
        for (const TermConnectInfo &t : m_f.Terms()) {
            if (t.GetRecognitionCnt() != 0 && t.GetParentMacAddr() == c.GetParentMacAddr()
                && t.GetPort() == c.GetPort() && t.GetMacAddr() == c.GetMacAddr())
                return true;
        }
        return false;
    }
    // The snapshot devices of a switch that are not live now.
    QStringList AbsentOf(const QByteArray &parent)
    {
        QStringList out;
        for (const ConnectInfo &c : qAsConst(m_snapshot)) {
            if (c.GetParentMacAddr() == parent && !IsLive(c))
                out << Entry("absent", 0, parent, c.GetMacAddr(), {c.GetPort()});
        }
        return out;
    }
    // Every entry "matches the snapshot" written since the last call: its
    // switch has no snapshot device absent at that moment.
    QStringList NewMatchesWithAbsentDevices()
    {
        const QList<NetworkEventInfo> history = CompareHistory();
        QStringList wrong;
        for (int i = m_historySeen; i < history.size(); ++i) {
            if (history.at(i).GetKind() == EventSnapMatchAgain)
                wrong += AbsentOf(history.at(i).GetMacAddr());
        }
        m_historySeen = history.size();
        return wrong;
    }
    int NotOkEntries()
    {
        QList<CompareMatchInfo> matches;
        m_f.manager.GetCompareMatchInfoList(matches);
        int n = 0;
        for (const CompareMatchInfo &m : qAsConst(matches))
            n += m.GetStatus() != COMPARE_OK ? 1 : 0;
        return n;
    }

private:
    VenueRun m_run;
    const VenueNetwork m_net;
    const QList<ConnectInfo> m_snapshot;
    TermFixture &m_f;
    QSet<int> m_silent;
    int m_historySeen = 0;
};

} // namespace

class tst_SnapshotStart : public QObject
{
    Q_OBJECT

private slots:
    void startWithSnapshot_data();
    void startWithSnapshot();
    void venueStartWritesNoFalseEntry();
    void mutedSwitchMatchesOnlyWhenBack();
    void passKeepsWholeResult_data();
    void passKeepsWholeResult();
    void listSetFromOutsideNotKeptInPart();
};

void tst_SnapshotStart::startWithSnapshot_data()
{
    QTest::addColumn<int>("absentSwitch");   // whose device on port 3 is unplugged, -1 none
    QTest::addColumn<int>("silentSwitch");   // silent from the start, -1 none
    QTest::addColumn<int>("knownAfter");     // the period from whose end the differences are known
    QTest::newRow("unchanged network") << -1 << -1 << 0;
    QTest::newRow("one snapshot device absent") << 2 << -1 << 2;
    QTest::newRow("a switch silent from the start") << -1 << 3 << kLossLimit;
}

void tst_SnapshotStart::startWithSnapshot()
{
    QFETCH(int, absentSwitch);
    QFETCH(int, silentSwitch);
    QFETCH(int, knownAfter);
    VenueNetwork net;
    net.switches = 5;
    net.devicesPerSwitch = 3;
    SteppedNetwork run(net, net.Connections());
    QVERIFY(run.LoadSnapshot());

    QStringList expected;
    if (absentSwitch >= 0) {
        const QByteArray sw = VenueNetwork::SwitchMac(absentSwitch);
        run.Fixture().Learn(sw, 3, {});
        for (const char *what : {"caution", "history"})
            expected << Entry(what, EventSnapLack, sw, net.Device(absentSwitch, 3), {3});
    }
    if (silentSwitch >= 0) {
        run.SetSilent(silentSwitch, true);
        const QByteArray sw = VenueNetwork::SwitchMac(silentSwitch);
        // Its devices and its own uplink; its parent still names it as the
        // neighbour on that port.
        for (const char *what : {"caution", "history"}) {
            for (int port = 1; port <= net.devicesPerSwitch; ++port)
                expected << Entry(what, EventSnapLack, sw, net.Device(silentSwitch, port), {port});
            expected << Entry(what, EventSnapLack, sw, VenueNetwork::SwitchMac(VenueNetwork::Parent(silentSwitch)),
                              {VenueNetwork::kParentPort});
        }
    }
    expected.sort();

    int period = 0;
    run.check = [&](const char *step) {
        if (QTest::currentTestFailed())
            return;
        QStringList now = run.Cautions() + run.History();
        now.sort();
        // Before the network is known nothing; after it, what is so.
        if (period + 1 < knownAfter)
            QVERIFY2(now.isEmpty(), qPrintable(QStringLiteral("period %1, %2: ").arg(period + 1).arg(step)
                                               + now.join(QStringLiteral("; "))));
        for (const QString &e : qAsConst(now))
            QVERIFY2(expected.contains(e), qPrintable(QStringLiteral("period %1, %2: %3").arg(period + 1).arg(step, e)));
    };
    for (period = 0; period < kLossLimit + 2; ++period) {
        run.Period();
        if (QTest::currentTestFailed())
            return;
        if (period + 1 >= knownAfter) {
            QStringList now = run.Cautions() + run.History();
            now.sort();
            QCOMPARE(now, expected);
        }
    }
    // The comparison did run on the whole network: only the expected
    // differences are left in it.
    QCOMPARE(run.NotOkEntries(), expected.size() / 2);
}

void tst_SnapshotStart::venueStartWritesNoFalseEntry()
{
    VenueNetwork net;   // 48 switches, 1200 end devices
    // Thousands of debug lines that tell nothing here.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    SteppedNetwork run(net, net.Connections());
    QVERIFY(run.LoadSnapshot());
    int steps = 0;
    run.check = [&](const char *step) {
        if (QTest::currentTestFailed())
            return;
        ++steps;
        const QStringList now = run.Cautions() + run.History();
        QVERIFY2(now.isEmpty(), qPrintable(QStringLiteral("step %1 (%2): %3 entries, first %4")
                                               .arg(steps)
                                               .arg(QLatin1String(step))
                                               .arg(now.size())
                                               .arg(now.value(0))));
    };
    for (int period = 0; period < 3 && !QTest::currentTestFailed(); ++period)
        run.Period();
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(run.NotOkEntries(), 0);
    QCOMPARE(run.Fixture().Terms().size(), net.switches * net.devicesPerSwitch);
}

void tst_SnapshotStart::mutedSwitchMatchesOnlyWhenBack()
{
    // Switch 1 hangs on switch 0 and has switch 3 below it; it goes silent.
    VenueNetwork net;
    net.switches = 4;
    net.devicesPerSwitch = 3;
    SteppedNetwork run(net, net.Connections());
    QVERIFY(run.LoadSnapshot());
    run.check = [&](const char *step) {
        if (QTest::currentTestFailed())
            return;
        const QStringList wrong = run.NewMatchesWithAbsentDevices();
        QVERIFY2(wrong.isEmpty(), qPrintable(QLatin1String(step) + QStringLiteral(": ") + wrong.join("; ")));
    };
    for (int period = 0; period < 2; ++period)
        run.Period();
    QCOMPARE(run.Cautions(), QStringList());

    const QByteArray sw0 = VenueNetwork::SwitchMac(0), sw1 = VenueNetwork::SwitchMac(1),
                     sw3 = VenueNetwork::SwitchMac(3);
    run.SetSilent(1, true);
    // Dropped at the loss limit's check; then a few periods silent.
    for (int period = 0; period < kLossLimit + 3 && !QTest::currentTestFailed(); ++period)
        run.Period();
    QStringList missing;
    for (int port = 1; port <= net.devicesPerSwitch; ++port)
        missing << Entry("caution", EventSnapLack, sw1, net.Device(1, port), {port});
    missing << Entry("caution", EventSnapLack, sw1, sw3, {VenueNetwork::UplinkPort(3)})
            << Entry("caution", EventSnapLack, sw1, sw0, {VenueNetwork::kParentPort})
            << Entry("caution", EventSnapLack, sw0, sw1, {VenueNetwork::UplinkPort(1)})
            << Entry("caution", EventSnapLack, sw3, sw1, {VenueNetwork::kParentPort});
    missing.sort();
    QStringList cautions = run.Cautions();
    cautions.sort();
    QCOMPARE(cautions, missing);
    QCOMPARE(run.History(EventSnapMatchAgain), QStringList());

    // Back: every switch that differed matches again, once, each when its
    // snapshot devices are all there.
    run.SetSilent(1, false);
    for (int period = 0; period < 3 && !QTest::currentTestFailed(); ++period)
        run.Period();
    QCOMPARE(run.Cautions(), QStringList());
    QStringList again = run.History(EventSnapMatchAgain);
    again.sort();
    QStringList expected;
    for (const QByteArray &sw : {sw0, sw1, sw3})
        expected << Entry("history", EventSnapMatchAgain, sw, sw, {0});
    expected.sort();
    // The port of a 0x17 entry is that of the first caution of the switch.
    for (QString &e : again)
        e = e.section(' ', 0, 3) + QStringLiteral(" 0");
    QCOMPARE(again, expected);
}

void tst_SnapshotStart::passKeepsWholeResult_data()
{
    QTest::addColumn<bool>("withSnapshot");
    QTest::newRow("snapshot") << true;
    QTest::newRow("no snapshot") << false;
}

// A terminal pass compares again only what it can have changed: after every
// step the match list, with its passes and its order, is the one a
// comparison of the whole network gives, while devices move between
// switches, come and go, and the PC is plugged in.
void tst_SnapshotStart::passKeepsWholeResult()
{
    QFETCH(bool, withSnapshot);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    VenueNetwork net;
    net.switches = 6;
    net.devicesPerSwitch = 3;
    QList<ConnectInfo> snapshot = net.Connections();
    // A port of two devices in the snapshot, and the PC (the fixture's) on a
    // port: the root of the tree.
    const QByteArray pc = TMac("02aabbccdd01");
    snapshot << ConnectInfo(VenueNetwork::SwitchMac(5), 1, VenueNetwork::DeviceMac(900))
             << ConnectInfo(VenueNetwork::SwitchMac(5), 3, pc);
    SteppedNetwork run(net, snapshot);
    if (withSnapshot)
        QVERIFY(run.LoadSnapshot());
    TermFixture &f = run.Fixture();
    QCOMPARE(f.pcMac, pc);

    auto entries = [](const QList<CompareMatchInfo> &list) {
        QStringList out;
        for (const CompareMatchInfo &m : list)
            out << QStringLiteral("[%1] %2 %3 %4 %5")
                       .arg(m.GetPass())
                       .arg(MacBytesToHex(m.GetParentMacAddr()))
                       .arg(m.GetPort())
                       .arg(MacBytesToHex(m.GetMacAddr()))
                       .arg(m.GetStatus());
        return out;
    };
    // Once every table is read, nothing is left out of the comparison.
    bool read = false;
    run.check = [&](const char *step) {
        if (!read || QTest::currentTestFailed())
            return;
        QList<CompareMatchInfo> kept;
        f.manager.GetCompareMatchInfoList(kept);
        QList<ConnectInfo> connects;
        f.manager.GetConnectInfoList(connects);
        QList<TermConnectInfo> terms = f.Terms();
        QList<ConnectInfo> snap = f.window.GetSnapshot()->GetSnapConnectInfoList();
        QList<CompareMatchInfo> whole;
        f.manager.CompareNetworkInfo(connects, terms, snap, whole);
        QCOMPARE(entries(kept), entries(whole));
        Q_UNUSED(step);
    };
    for (int period = 0; period < kLossLimit + 1; ++period)
        run.Period();
    read = true;

    const QByteArray sw2 = VenueNetwork::SwitchMac(2), sw4 = VenueNetwork::SwitchMac(4),
                     sw5 = VenueNetwork::SwitchMac(5);
    const QList<std::function<void()>> changes = {
        // A device moves to a port of another switch that has one already.
        [&] {
            f.Learn(sw2, 3, {});
            f.Learn(sw4, 2, {net.Device(4, 2), net.Device(2, 3)});
        },
        // A device the snapshot does not know, beside one it knows.
        [&] { f.Learn(sw5, 2, {net.Device(5, 2), VenueNetwork::DeviceMac(901)}); },
        // The PC on its port, and a device on a port the snapshot has empty.
        [&] {
            f.Learn(sw5, 3, {net.Device(5, 3), pc});
            f.Learn(sw4, 5, {VenueNetwork::DeviceMac(902)});
        },
        // Back where it was.
        [&] {
            f.Learn(sw4, 2, {net.Device(4, 2)});
            f.Learn(sw2, 3, {net.Device(2, 3)});
        },
    };
    for (const auto &change : changes) {
        change();
        for (int period = 0; period < 3 && !QTest::currentTestFailed(); ++period)
            run.Period();
    }
    QLoggingCategory::setFilterRules(QString());
}

// A match list that no comparison of the whole network made (one set from
// outside) is not kept in part: the next terminal pass that changes one
// switch compares everything.
void tst_SnapshotStart::listSetFromOutsideNotKeptInPart()
{
    VenueNetwork net;
    net.switches = 2;
    net.devicesPerSwitch = 2;
    SteppedNetwork run(net, net.Connections());
    QVERIFY(run.LoadSnapshot());
    run.check = [](const char *) {};
    TermFixture &f = run.Fixture();
    const QByteArray sw0 = VenueNetwork::SwitchMac(0), sw1 = VenueNetwork::SwitchMac(1);
    f.Learn(sw0, 2, {});
    for (int period = 0; period < 2; ++period)
        run.Period();

    f.manager.SetCompareMatchInfoListForTest({CompareMatchInfo(sw1, 9, VenueNetwork::DeviceMac(999), COMPARE_OK)});
    // Switch 0's missing device back, confirmed by its second pass: a change
    // of that switch alone.
    f.Learn(sw0, 2, {net.Device(0, 2)});
    f.Pass(sw0);
    f.Pass(sw0);
    auto ofSw1 = [&] {
        QList<CompareMatchInfo> list;
        f.manager.GetConnectInfo(sw1, list);
        QStringList out;
        for (const CompareMatchInfo &m : qAsConst(list))
            out << QStringLiteral("%1 %2 %3").arg(m.GetPort()).arg(MacBytesToHex(m.GetMacAddr())).arg(m.GetStatus());
        return out;
    };
    const QStringList kept = ofSw1();
    QVERIFY(!kept.isEmpty());
    f.manager.UpdateNetworkInfo();
    QCOMPARE(kept, ofSw1());
}

QTEST_GUILESS_MAIN(tst_SnapshotStart)
#include "tst_SnapshotStart.moc"
