/*
 * Starts VLAN and port jobs through CNetworkManager; their threads ask the scripted facade while
 * the test polls the store with timeouts. A VLAN start first writes placeholder entries, and the
 * job replaces them with what it read. In a stored list the ids -1 and -2 are markers, not VLANs:
 * -1 stands where there is nothing to ask for, -2 where the read failed. Each test owns a
 * JobFixture, which ends the manager's threads before the objects they use go away.
 */
#include "CNetworkManager.h"
#include "QueryTestSupport.h"

#include <QtTest>

// The network manager's VLAN and port jobs: placeholders, failures, order,
// one job per key, and a stop that leaves the placeholders.
class tst_VlanPortJobs : public QObject
{
    Q_OBJECT

private slots:
    void modelWithoutVlansGetsPlaceholdersAtOnce();
    void failedPortAndSortedVlans();
    void accessPointGetsItsOwnEntry();
    void oneJobPerKey();
    void portJobLinkDown();
    void stopLeavesPlaceholders();
};

namespace {

// The base class is built first, so the window exists when the constructor hands it the manager.
// On the way out the manager, a member, is destroyed before the base's window, store and facade.
struct JobFixture : QueryFixture
{
    JobFixture() { window.SetNetworkManager(&manager); }
    ~JobFixture()
    {
        // Only a request to end: the threads may still be inside a facade call, so the wait has to
        // follow before the manager is destroyed.
        manager.EndAllThread();
        QTRY_VERIFY_WITH_TIMEOUT(manager.IsFinishVlanInfoUpdateThread() && manager.IsFinishPortInfoUpdateThread(),
                                 5000);
    }
    QList<ModelVlanInfo> Vlans(const QByteArray &mac)
    {
        ModelDataInfo record;
        info.GetModelDataInfo(mac, record);
        return record.GetVlanInfoList();
    }
    CNetworkManager manager;
};

// Gives ports 1 to count the same list. An empty list is the placeholder of a port whose answer is
// still to come.
QList<ModelVlanInfo> Ports(int count, const QList<VlanIdInfo> &each)
{
    QList<ModelVlanInfo> list;
    for (int port = 1; port <= count; ++port)
        list.append(ModelVlanInfo(port, each));
    return list;
}

} // namespace

// Enough for QCOMPARE on the lists (found by argument lookup).
static bool operator==(const ModelVlanInfo &a, const ModelVlanInfo &b)
{
    // The order of the ids counts, so the sorting is tested as well.
    return a.GetPortNo() == b.GetPortNo() && a.GetVlanIdList() == b.GetVlanIdList();
}

namespace QTest {
// Lets a failed QCOMPARE print both lists. The specialization has to stand before the first
// QCOMPARE on this type.
template <>
char *toString(const QList<ModelVlanInfo> &list)
{
    QStringList parts;
    for (const ModelVlanInfo &v : list) {
        QStringList ids;
        for (const VlanIdInfo &id : v.GetVlanIdList())
            ids.append(QString("%1/%2").arg(id.GetVlanId()).arg(id.GetFlag()));
        // Port 1 with VLANs 1 and 10 prints as 1:{1/0,10/1}, id before flag.
        parts.append(QString("%1:{%2}").arg(v.GetPortNo()).arg(ids.join(',')));
    }
    // QTest frees the result with delete[], and the joined text is a temporary, so a heap copy is
    // returned.
    return qstrdup(qPrintable(parts.join(' ')));
}
} // namespace QTest

void tst_VlanPortJobs::modelWithoutVlansGetsPlaceholdersAtOnce()
{
    JobFixture fx;
    const QByteArray mac = MakerMac(1);
    fx.AddSwitch(mac, "KMT410-8G", 3);
    fx.facade.SetModelNo(mac, 4);
    QCOMPARE(fx.manager.StartVlanInfoUpdateThread(mac, 3), 0);
    // Compared without waiting: for this model the entries must be there when the start call
    // returns, and no facade call is made.
    QCOMPARE(fx.Vlans(mac), Ports(3, {VlanIdInfo(-1, 0)}));
    QVERIFY(fx.manager.IsFinishVlanInfoUpdateThread());
    QCOMPARE(fx.facade.CallCount("GetVlanId"), 0);
    QCOMPARE(fx.manager.StartVlanInfoUpdateThread(mac.left(5), 3), -1);
}

void tst_VlanPortJobs::failedPortAndSortedVlans()
{
    JobFixture fx;
    const QByteArray mac = MakerMac(2);
    fx.AddSwitch(mac, "KMT430-8G", 8);
    fx.facade.SetModelNo(mac, 9);
    // The facade's sense: 1 the untagged access VLAN, 0 tagged.
    fx.facade.SetVlanList(mac, 1, {VlanIdInfo(20, 0), VlanIdInfo(1, 1), VlanIdInfo(10, 0)});
    fx.facade.SetVlanList(mac, 5, {VlanIdInfo(7, 0), VlanIdInfo(7, 1)});
    fx.facade.FailAt("GetVlanId", 3, 0x50000002);
    DebugLines log(DebugLines::Quiet);
    QCOMPARE(fx.manager.StartVlanInfoUpdateThread(mac, 8), 0);

    QList<ModelVlanInfo> expected = Ports(8, {});
    expected[0] = ModelVlanInfo(1, {VlanIdInfo(1, 0), VlanIdInfo(10, 1), VlanIdInfo(20, 1)});
    // One failed port is marked and the job goes on with the next.
    expected[2] = ModelVlanInfo(3, {VlanIdInfo(-2, 0)});
    // The flags are turned round to 7/1, 7/0 and then sorted. With equal ids the flag decides,
    // which gives 7/0 before 7/1.
    expected[4] = ModelVlanInfo(5, {VlanIdInfo(7, 0), VlanIdInfo(7, 1)});
    // Port 3 already failed at GetVlanId, so its list is not asked for: 8 ports less 1.
    QTRY_COMPARE_WITH_TIMEOUT(fx.facade.CallCount("GetPortVlanIdAll", mac), 7, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(fx.Vlans(mac), expected, 5000);
    const QStringList errors = log.Matching("\\[ERR\\]");
    QCOMPARE(errors.size(), 1);
    QVERIFY2(QRegularExpression("\\[ERR\\]\\[CVlanInfoUpdateThread::GetVlanInfo\\]\\[\\d+\\] GetVlanId Failed\\. "
                                "\\(code:0x50000002\\)$")
                 .match(errors.first()).hasMatch(),
             qPrintable(errors.first()));
}

void tst_VlanPortJobs::accessPointGetsItsOwnEntry()
{
    JobFixture fx;
    const QByteArray mac = MakerMac(3);
    fx.AddSwitch(mac, "HTQ50", 2);
    fx.facade.SetModelNo(mac, 12);
    // Slows the answers so that polling can catch the placeholders before the result replaces
    // them.
    fx.facade.SetDelayMs(mac, 150);
    fx.facade.SetIndexList(mac, "GetApVlanRegisterNumber", 1, {1});
    fx.facade.SetValue(mac, "vlan-id", 1, 30);
    fx.facade.SetValue(mac, "GetVlanAccess", 1, 0);
    fx.facade.SetValue(mac, "GetVlanAccess", 2, 0);
    QCOMPARE(fx.manager.StartVlanInfoUpdateThread(mac, 2), 0);

    QList<ModelVlanInfo> placeholders = Ports(2, {});
    // The access point's own entry has port number -1 and follows the wired ports.
    placeholders.append(ModelVlanInfo(-1, {VlanIdInfo(-1, 0)}));
    QTRY_COMPARE_WITH_TIMEOUT(fx.Vlans(mac), placeholders, 2000);
    QList<ModelVlanInfo> final = placeholders;
    // Register 1 of port 1 leads to VLAN id 30, and access 0 is stored as flag 1, tagged. Port 2
    // has no register and keeps its empty list.
    final[0] = ModelVlanInfo(1, {VlanIdInfo(30, 1)});
    QTRY_COMPARE_WITH_TIMEOUT(fx.Vlans(mac), final, 5000);
}

void tst_VlanPortJobs::oneJobPerKey()
{
    JobFixture fx;
    const QByteArray mac = MakerMac(4);
    fx.AddSwitch(mac, "KMT430-8G", 4);
    fx.facade.SetModelNo(mac, 9);
    // Keeps the first job running while the repeated starts come in.
    fx.facade.SetDelayMs(mac, 50);
    QCOMPARE(fx.manager.StartVlanInfoUpdateThread(mac, 4), 0);
    // A start for a key that already has a job also returns 0, so only the call counts tell
    // whether a second job ran.
    QCOMPARE(fx.manager.StartVlanInfoUpdateThread(mac, 4), 0);
    QCOMPARE(fx.manager.StartPortInfoUpdateThread(mac, 2), 0);
    QCOMPARE(fx.manager.StartPortInfoUpdateThread(mac, 2), 0);
    // The port is part of a port job's key: ports 2 and 3 get a job each, the repeated port 2
    // none, hence two speed reads.
    QCOMPARE(fx.manager.StartPortInfoUpdateThread(mac, 3), 0);
    QTRY_COMPARE_WITH_TIMEOUT(fx.facade.CallCount("GetPortVlanIdAll", mac), 4, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(fx.facade.CallCount("GetPortSpeed", mac), 2, 5000);

    // Ended but still listed: the key gets no new job until the reaper ran.
    QTest::qWait(300);
    QCOMPARE(fx.manager.StartVlanInfoUpdateThread(mac, 4), 0);
    // Gives a wrongly started job time to show in the count.
    QTest::qWait(200);
    QCOMPARE(fx.facade.CallCount("GetPortVlanIdAll", mac), 4);
    fx.manager.TerminateVlanInfoUpdateThread();
    QCOMPARE(fx.manager.StartVlanInfoUpdateThread(mac, 4), 0);
    // Four calls from the first job and four from the one allowed after the reaper.
    QTRY_COMPARE_WITH_TIMEOUT(fx.facade.CallCount("GetPortVlanIdAll", mac), 8, 5000);
}

void tst_VlanPortJobs::portJobLinkDown()
{
    JobFixture fx;
    const QByteArray mac = MakerMac(5);
    fx.AddSwitch(mac, "KMT430-8G", 8);
    fx.facade.SetValue(mac, "GetPortSpeed", 4, 0);
    fx.facade.SetValue(mac, "GetPortSpeed", 5, 6);
    fx.facade.SetValue(mac, "GetPortTxTraffic", 5, 1000);
    fx.facade.SetValue(mac, "GetPortRxTraffic", 5, 2000);
    fx.manager.StartPortInfoUpdateThread(mac, 4);
    fx.manager.StartPortInfoUpdateThread(mac, 5);
    QList<ModelPortInfo> ports;
    // The list is emptied before every poll, so records of an earlier poll are not counted again.
    QTRY_VERIFY_WITH_TIMEOUT((ports.clear(), fx.info.GetModelPortInfo(mac, ports), ports.size() == 2), 5000);
    // The two jobs run side by side, so either record may be stored first.
    std::sort(ports.begin(), ports.end(),
              [](const ModelPortInfo &a, const ModelPortInfo &b) { return a.GetPortNo() < b.GetPortNo(); });
    QCOMPARE(ports.at(0).GetSpeed(), 0);
    QCOMPARE(ports.at(0).GetTxOctets(), quint64(0));
    QCOMPARE(ports.at(1).GetSpeed(), 6);
    QCOMPARE(ports.at(1).GetRxOctets(), quint64(2000));
    // Only port 5 was asked. A port that is down gets a record with speed 0 and no traffic read.
    QCOMPARE(fx.facade.CallCount("GetPortTxTraffic", mac), 1);
}

void tst_VlanPortJobs::stopLeavesPlaceholders()
{
    JobFixture fx;
    const QByteArray mac = MakerMac(6);
    fx.AddSwitch(mac, "KMT430-8G", 6);
    fx.facade.SetModelNo(mac, 9);
    // Six ports at 100 ms or more each leave ample time for the stop to arrive after the first.
    fx.facade.SetDelayMs(mac, 100);
    fx.facade.SetVlanList(mac, 1, {VlanIdInfo(5, 1)});
    fx.manager.StartVlanInfoUpdateThread(mac, 6);
    QTRY_COMPARE_WITH_TIMEOUT(fx.facade.CallCount("GetPortVlanIdAll", mac), 1, 2000);
    fx.manager.StopRequestVlanInfoUpdateThread();
    QTRY_VERIFY_WITH_TIMEOUT(fx.manager.IsFinishVlanInfoUpdateThread(), 2000);
    QVERIFY(fx.facade.CallCount("GetPortVlanIdAll", mac) < 6);
    // Port 1 keeps its empty list although VLAN 5 was scripted and asked for: a stopped job stores
    // nothing of what it read.
    QCOMPARE(fx.Vlans(mac), Ports(6, {}));
}

QTEST_GUILESS_MAIN(tst_VlanPortJobs)
#include "tst_VlanPortJobs.moc"
