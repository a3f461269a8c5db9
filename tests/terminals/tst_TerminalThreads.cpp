// The terminal threads and the address job running on their own threads.
#include "CIpAddrUpdateThread.h"
#include "CModelInfo.h"
#include "TerminalTestSupport.h"

#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {
const QByteArray kSw = TMac("00a0de000011");
const QByteArray kT1 = TMac("3c0000000011");
const QByteArray kT2 = TMac("3c0000000012");

int CountOf(TermFixture &f, const QByteArray &mac)
{
    for (const TermConnectInfo &t : f.Terms()) {
        if (t.GetMacAddr() == mac)
            return t.GetRecognitionCnt();
    }
    return -1;
}
} // namespace

class TestTerminalThreads : public QObject
{
    Q_OBJECT

private slots:
    void confirmsAfterOnePeriodAndAtOnceOnRequest();
    void lostSwitchThreadIsEndedAndDeleted();
    void addressJobRunsOnItsThread();
    void serialNumberKeepsAConcurrentCommonInfoUpdate();
};

void TestTerminalThreads::confirmsAfterOnePeriodAndAtOnceOnRequest()
{
    TermFixture f(true);
    f.AddSwitch(kSw);
    f.Learn(kSw, 4, {kT1});
    QElapsedTimer clock;
    clock.start();
    f.Announce(kSw);
    QCOMPARE(f.jobs.Count("termthread 00a0de000011"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(CountOf(f, kT1), 0, 2000);      // first pass at once
    QTRY_COMPARE_WITH_TIMEOUT(CountOf(f, kT1), 1, 6000);      // second one period later
    QVERIFY2(clock.elapsed() >= 2900, qPrintable(QString::number(clock.elapsed())));

    // A second answer of the switch leaves the running thread alone.
    f.Announce(kSw);
    QCOMPARE(f.jobs.Count("termthread "), 1);

    // On request the next pass follows at once, not after the period.
    f.Learn(kSw, 5, {kT2});
    clock.restart();
    f.manager.NotifyTermConnectInfoForceUpdateRequest(kSw);
    QTRY_COMPARE_WITH_TIMEOUT(CountOf(f, kT2), 0, 2000);
    f.manager.NotifyTermConnectInfoForceUpdateRequest(kSw);
    QTRY_COMPARE_WITH_TIMEOUT(CountOf(f, kT2), 1, 2000);
    QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
}

void TestTerminalThreads::lostSwitchThreadIsEndedAndDeleted()
{
    TermFixture f(true);
    f.AddSwitch(kSw);
    f.Learn(kSw, 4, {kT1});
    f.Announce(kSw);
    QTRY_COMPARE_WITH_TIMEOUT(CountOf(f, kT1), 0, 2000);

    for (int i = 0; i < 4; ++i)
        f.manager.DeleteConnectInfoListLostCntOver();
    QVERIFY(f.Terms().isEmpty());
    // The thread stops; once ended it goes from the list.
    QTRY_VERIFY_WITH_TIMEOUT((f.manager.TerminateLostTermConnectUpdateThread(),
                              f.manager.IsFinishTermConnectUpdateThread()), 2000);

    // Its next answer makes a new thread: the old one is gone for good.
    f.Announce(kSw);
    QCOMPARE(f.jobs.Count("termthread 00a0de000011"), 2);
    QTRY_COMPARE_WITH_TIMEOUT(CountOf(f, kT1), 0, 2000);
}

void TestTerminalThreads::addressJobRunsOnItsThread()
{
    TermFixture f;
    f.AddSwitch(kSw);
    f.Announce(kSw);
    f.Learn(kSw, 4, {kT1});
    f.Pass(kSw);
    f.store.neighbourLines = QStringList{QStringLiteral("  192.0.2.40            3c-00-00-00-00-11     dynamic\r")};
    f.window.SetSelectMACAddress(kSw);
    // The signal goes out on the job's thread; its debug line (under a
    // std::mutex) tells of it without a spy racing with that thread.
    DebugLines log(DebugLines::Quiet);
    CIpAddrUpdateThread job(&f.manager, kSw);
    job.start();
    QVERIFY(job.wait(5000));
    QVERIFY(job.IsEnded());   // the end mark the thread sanitizer sees; wait() is hidden from it
    QCOMPARE(f.store.IpAddress(kT1), QStringLiteral("192.0.2.40"));
    QCOMPARE(log.Count("** [Emit] NotifyListUpdateRequest *****"), 1);
}


// The terminal thread stores a serial number it has read while the common
// information job rewrites the same record: the common information written
// meanwhile must never go back to an older value.
void TestTerminalThreads::serialNumberKeepsAConcurrentCommonInfoUpdate()
{
    CModelInfo store;
    FakeMainWindow window;
    window.SetModelInfo(&store);
    CNetworkManager manager;
    const auto setSerial = manager.GetTerminalServices().setSerialNo;
    QVERIFY(setSerial);

    std::atomic<bool> done{false};
    std::thread serials([&] {
        for (int i = 0; !done; ++i)
            setSerial(kSw, QStringLiteral("S%1").arg(i % 7));
    });
    int rollbacks = 0;
    for (int temperature = 1; temperature <= 20000 && rollbacks == 0; ++temperature) {
        store.SetModelDataSwDetailInfo(kSw, QStringLiteral("sw"), QStringLiteral("10.0.0.1"), QStringLiteral("S0"),
                                       QStringLiteral("1.0"), 0, 1, {}, temperature);
        ModelDetailInfo detail;
        store.GetModelDetailInfo(kSw, detail);
        if (detail.GetTemperature() < temperature)
            ++rollbacks;
    }
    done = true;
    serials.join();
    QCOMPARE(rollbacks, 0);
}

QTEST_GUILESS_MAIN(TestTerminalThreads)
#include "tst_TerminalThreads.moc"
