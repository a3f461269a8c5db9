// Address lookups in the PC's address tables and the per-switch address pass.
#include "CIpAddrUpdateThread.h"
#include "TerminalTestSupport.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// kT1 is in the neighbour table that FillTables scripts; kOther is in neither table, for the
// lookup that must find nothing.
const QByteArray kSw = TMac("00a0de000021");
const QByteArray kSw2 = TMac("00a0de000022");
const QByteArray kAp = TMac("00a0de0000a2");
const QByteArray kT1 = TMac("3c0000000021");
const QByteArray kOther = TMac("3c00000000ff");

void FillTables(TermFixture &f)
{
    f.store.adapterLines = QStringList{
        QStringLiteral("\r"),
        QStringLiteral("Ethernet adapter veth-test:\r"),
        QStringLiteral("   Physical Address. . . . . . . . . : 02-AA-BB-CC-DD-01\r"),
        QStringLiteral("   IPv4 Address. . . . . . . . . . . : 192.0.2.1(Preferred) \r"),
        QStringLiteral("\r"),
    };
    f.store.neighbourLines = QStringList{
        QStringLiteral("  Internet Address      Physical Address      Type\r"),
        QStringLiteral("  192.0.2.77            02-aa-bb-cc-dd-01     dynamic\r"),
        QStringLiteral("  192.0.2.20            3C-00-00-00-00-21     dynamic\r"),
    };
}
} // namespace

// Each test builds its own TermFixture, so no cached table lines, counters or addresses pass from
// one to the next.
class TestIpAddrResolution : public QObject
{
    Q_OBJECT

private slots:
    void tablesReadOncePerPass();
    void failedTableReadGivesNothing();
    void passStoresEveryDevicesAddress();
    void failedLookupsKeepKnownAddresses();
    void stopDuringConnectionWalk();
};

void TestIpAddrResolution::tablesReadOncePerPass()
{
    TermFixture f;
    FillTables(f);
    f.manager.ClearCmdResult();
    // The PC's own adapter wins over its neighbour-table entry.
    QCOMPARE(f.manager.GetIpAddr(f.pcMac), QStringLiteral("192.0.2.1"));
    QCOMPARE(f.manager.GetIpAddr(kT1), QStringLiteral("192.0.2.20"));
    QCOMPARE(f.manager.GetIpAddr(kOther), QString());
    // Three lookups, one of them without a match, share one read of each table.
    QCOMPARE(f.store.adapterReads.load(), 1);
    QCOMPARE(f.store.neighbourReads.load(), 1);
    f.manager.ClearCmdResult();
    // The result does not matter here: after the clear, one lookup must read both tables again,
    // which takes the counters from 1 to 2.
    f.manager.GetIpAddr(kT1);
    QCOMPARE(f.store.adapterReads.load(), 2);
    QCOMPARE(f.store.neighbourReads.load(), 2);
}

void TestIpAddrResolution::failedTableReadGivesNothing()
{
    TermFixture f;
    FillTables(f);
    // Fills the cache while the tables can still be read; the next check depends on it.
    f.manager.GetIpAddr(kT1);
    f.store.tablesFail = true;
    // Cached lines answer without a read.
    QCOMPARE(f.manager.GetIpAddr(kT1), QStringLiteral("192.0.2.20"));
    f.manager.ClearCmdResult();
    QCOMPARE(f.manager.GetIpAddr(kT1), QString());
    QCOMPARE(f.manager.ExecArpCommand(), -1);
}

// Covers each source of an address: the adapter list for the PC, the device's own answer for kSw2
// and kAp, and the neighbour table for the learned terminal kT1.
void TestIpAddrResolution::passStoresEveryDevicesAddress()
{
    TermFixture f;
    FillTables(f);
    f.AddSwitch(kSw);
    f.AddSwitch(kSw2);
    f.AddSwitch(kAp, 2);
    f.facade.SetNeighbour(kSw, 1, f.pcMac);
    f.facade.SetNeighbour(kSw, 3, kSw2);
    f.facade.SetNeighbour(kSw, 7, kAp);
    f.facade.SetText(kAp, QStringLiteral("GetApIpVlanAddress"), 0, "192.0.2.30");
    f.facade.SetText(kSw2, QStringLiteral("GetApIpVlanAddress"), 0, "192.0.2.31");
    f.Announce(kSw);
    f.Learn(kSw, 4, {kT1});
    f.Pass(kSw);
    // The job works on the selected switch, which is why one list update is expected below.
    f.window.SetSelectMACAddress(kSw);
    QSignalSpy lists(&f.window, &FakeMainWindow::NotifyListUpdateRequest);

    // The method is called directly instead of starting the thread, so the results are complete
    // when it returns.
    CIpAddrUpdateThread job(&f.manager, kSw);
    QCOMPARE(job.GetConnectModelIpAddr(), 0);
    QCOMPARE(f.store.IpAddress(f.pcMac), QStringLiteral("192.0.2.1"));
    QCOMPARE(f.store.IpAddress(kSw2), QStringLiteral("192.0.2.31"));
    QCOMPARE(f.store.IpAddress(kAp), QStringLiteral("192.0.2.30"));
    QCOMPARE(f.store.IpAddress(kT1), QStringLiteral("192.0.2.20"));
    QCOMPARE(lists.count(), 1);
    // Looking up both the PC and kT1 costs one adapter read for the whole pass.
    QCOMPARE(f.store.adapterReads.load(), 1);
}

void TestIpAddrResolution::failedLookupsKeepKnownAddresses()
{
    TermFixture f;
    DebugLines log(DebugLines::Quiet);
    FillTables(f);
    f.AddSwitch(kSw);
    f.AddSwitch(kAp, 2);
    f.facade.SetNeighbour(kSw, 7, kAp);
    f.facade.SetFailure(kAp, QStringLiteral("GetApIpVlanAddress"), 0x50000002);
    f.Announce(kSw);
    f.Learn(kSw, 4, {kT1});
    f.Pass(kSw);
    // Planted directly in the store, which records nothing, so the "ip " count at the end shows
    // only writes by the manager.
    f.store.SetIpAddress(kAp, QStringLiteral("192.0.2.30"));
    f.store.SetIpAddress(kT1, QStringLiteral("192.0.2.20"));
    f.store.tablesFail = true;

    CIpAddrUpdateThread job(&f.manager, kSw);
    // A device that fails to answer is logged once with its code, but the pass still ends with 0.
    QCOMPARE(job.GetConnectModelIpAddr(), 0);
    QCOMPARE(log.Count("[ERR][CIpAddrUpdateThread::GetConnectModelIpAddr]"), 1);
    QCOMPARE(log.Count("GetIPAddress Failed. (code:0x50000002)"), 1);
    QCOMPARE(f.store.IpAddress(kAp), QStringLiteral("192.0.2.30"));
    QCOMPARE(f.store.IpAddress(kT1), QStringLiteral("192.0.2.20"));
    // Equal addresses alone would not rule out a rewrite with the same value; the count does.
    QCOMPARE(f.store.Count("ip "), 0);
}

void TestIpAddrResolution::stopDuringConnectionWalk()
{
    // A stop request before the walk ends the pass at its first entry: no
    // terminal is looked up and no signal goes out.
    class StoppedJob : public CIpAddrUpdateThread
    {
    public:
        using CIpAddrUpdateThread::CIpAddrUpdateThread;
        // Sets the inherited flag before the walk, so the test needs no second thread and no
        // timing.
        void Stop() { m_stop = true; }
    };
    TermFixture f;
    FillTables(f);
    f.AddSwitch(kSw);
    f.facade.SetNeighbour(kSw, 1, f.pcMac);
    f.Announce(kSw);
    f.Learn(kSw, 4, {kT1});
    f.Pass(kSw);
    // Selected as in the full pass, so a missing signal is due to the stop and not to the
    // selection.
    f.window.SetSelectMACAddress(kSw);
    QSignalSpy lists(&f.window, &FakeMainWindow::NotifyListUpdateRequest);
    StoppedJob job(&f.manager, kSw);
    job.Stop();
    QCOMPARE(job.GetConnectModelIpAddr(), -1);
    // The PC on port 1 would have had its address stored, so 0 shows that not even a neighbour was
    // handled.
    QCOMPARE(f.store.Count("ip "), 0);
    QCOMPARE(lists.count(), 0);
}

QTEST_GUILESS_MAIN(TestIpAddrResolution)
#include "tst_IpAddrResolution.moc"
