// The monitor thread, the reaper and the manager's thread lists, against the
// scripted facade.
#include "CModelInfo.h"
#include "CNetworkManager.h"
#include "FakeMainWindow.h"
#include "FakeNetworkController.h"
#include "NetmgrTestSupport.h"
#include "ProgramEvent.h"

#include <QElapsedTimer>
#include <QtTest>

#include <thread>

class tst_NetworkManagerThreads : public QObject
{
    Q_OBJECT

private:
    struct Fixture
    {
        FakeMainWindow window;
        FakeNetworkController controller;
        FakeNetmgrModelStore store;
        JobRecorder jobs;
        CNetworkManager *manager = new CNetworkManager;
        std::atomic<int> stateSignals{0};
        QMetaObject::Connection connection;
        Fixture(QObject *receiver)
        {
            window.SetNetworkController(&controller);
            window.SetNetworkManager(manager);
            window.SetNetworkIF("veth0", Mac(0x100));
            manager->SetModelServices(store.Services());
            manager->SetJobFactories(jobs.Factories());
            // Counted in the test's thread: the signal comes from the monitor thread.
            connection = QObject::connect(&window, &FakeMainWindow::NotifyNetworkStateUpdate, receiver,
                                          [this] { ++stateSignals; });
        }
        ~Fixture()
        {
            QObject::disconnect(connection);
            Shutdown();
            delete manager;
        }
        // The window's closing sequence; returns the milliseconds it took.
        qint64 Shutdown()
        {
            QElapsedTimer t;
            t.start();
            manager->EndAllThread();
            while (!manager->IsFinishAllThread() && t.elapsed() < 3000)
                QThread::msleep(100);
            return manager->IsFinishAllThread() ? t.elapsed() : -1;
        }
        int Slaves()
        {
            QList<SlaveConnectInfo> list;
            manager->GetSlaveConnectInfoList(list);
            return list.size();
        }
    };

private slots:
    // Period 2 s, limit 2: three switches appear, a muted one goes within
    // about 6.5 s, shutdown ends within 3000 ms.
    void monitorFindsDropsAndShutsDown()
    {
        Fixture f(this);
        DebugLines log(DebugLines::Quiet);
        f.window.SetBasicSettings(2, 2, 1800);
        const QByteArray vrd = Mac(0x200), kmt = Mac(0x300), kmt2 = Mac(0x301);
        f.controller.AddSwitch(vrd, "VRD1-16", "vrd", 16);
        f.controller.AddSwitch(kmt, "KMT420-8G", "kmt", 8);
        f.controller.AddSwitch(kmt2, "KMT420-8G", "kmt2", 8);
        f.controller.SetNeighbour(vrd, 1, Mac(0x100));
        f.controller.SetNeighbour(vrd, 16, kmt);
        f.controller.SetNeighbour(kmt, 1, vrd);
        f.controller.SetNeighbour(kmt, 8, kmt2);
        f.controller.SetNeighbour(kmt2, 1, kmt);
        f.manager->StartAllThread();
        QTRY_COMPARE_WITH_TIMEOUT(f.Slaves(), 3, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(f.stateSignals > 0, 2000);
        QCOMPARE(f.manager->GetVrd1SeriesStatus(), 0);
        f.controller.PushTrap(kmt, 21, 3, 2);
        QTRY_VERIFY_WITH_TIMEOUT(log.Count("<- [Recv] GetEventData Mac:00:11:22:00:03:00 Event:21 Port:3") == 1, 2000);

        QElapsedTimer muted;
        f.controller.SetSilent(kmt2, true);
        muted.start();
        QTRY_COMPARE_WITH_TIMEOUT(f.Slaves(), 2, 7000);
        QVERIFY2(muted.elapsed() <= 6500, qPrintable(QString::number(muted.elapsed())));
        QCOMPARE(log.Count("Slave Lost!!! Parent:00:11:22:00:03:00  Port:08  MacAddr:00:11:22:00:03:01"), 1);
        QTRY_VERIFY(log.Count("NotifyNetworkStateUpdate(Retry Over.) *****") > 0);

        const qint64 took = f.Shutdown();
        QVERIFY2(took >= 0 && took <= 3000, qPrintable(QString::number(took)));
    }

    // Traps pushed without pause: the loss check still runs every period and
    // the thread still ends in time.
    void trapFloodStarvesNeitherLossCheckNorShutdown()
    {
        Fixture f(this);
        DebugLines log(DebugLines::Quiet);
        f.window.SetBasicSettings(2, 2, 1800);
        // No switch: every loss check reports a change, so each period's end
        // shows as a "Retry Over." dispatch.
        std::atomic<bool> flooding{true};
        std::thread producer([&] {
            QElapsedTimer t;
            t.start();
            while (flooding && t.elapsed() < 40000)
                f.controller.PushTrap(Mac(0x200), 1);
        });
        // Whatever happens below, the producer ends and is joined.
        struct Join
        {
            std::atomic<bool> &flag;
            std::thread &thread;
            ~Join()
            {
                flag = false;
                thread.join();
            }
        } join{flooding, producer};
        f.manager->StartAllThread();
        // Sanitizer builds on a loaded machine drain slowly; the point is
        // that the period's end still comes round.
        QTRY_VERIFY_WITH_TIMEOUT(log.Count("** [Emit] NotifyNetworkStateUpdate(Retry Over.) *****") >= 2, 30000);
        QVERIFY(log.Count("<- [Recv] GetEventData") > 1000);
        const qint64 took = f.Shutdown();
        QVERIFY2(took >= 0 && took <= 3000, qPrintable(QString::number(took)));
    }

    void restartSearchesAtOnce()
    {
        Fixture f(this);
        f.window.SetBasicSettings(10, 3, 1800);
        f.manager->StartAllThread();
        QTRY_COMPARE_WITH_TIMEOUT(f.controller.CallCount("NetworkSearch"), 1, 2000);
        f.manager->StartAllThread();
        QTRY_COMPARE_WITH_TIMEOUT(f.controller.CallCount("NetworkSearch"), 2, 2000);
        f.manager->NotifyNetworkMonitorRestart();
        QTRY_COMPARE_WITH_TIMEOUT(f.controller.CallCount("NetworkSearch"), 3, 2000);
    }

    void danteRegistrationAddsTheNetworkStateBit()
    {
        Fixture f(this);
        DebugLines log(DebugLines::Quiet);
        f.manager->SendNotifyRequest(0, "Network Search.");
        QCOMPARE(log.Count("[Emit]"), 0);
        f.manager->SetDanteRegistFlag(true);
        f.manager->SendNotifyRequest(0, "Network Search.");
        QCOMPARE(log.Count("** [Emit] NotifyNetworkStateUpdate(Network Search. Regist Dante.) *****"), 1);
        f.manager->SendNotifyRequest(6, "x");   // the flag was taken
        QCOMPARE(log.Count("** [Emit] NotifyNotifyMessageDispRequest(x) *****"), 1);
        QCOMPARE(log.Count("** [Emit] NotifyHistoryMessageDispRequest(x) *****"), 1);
        QCOMPARE(log.Count("(x)"), 2);
    }

    void finishPollWaitsForARunningJob()
    {
        Fixture f(this);
        DebugLines log(DebugLines::Quiet);
        TestJob *stubborn = nullptr;
        CNetworkManager::JobFactories jobs;
        jobs.ipAddr = [&](CNetworkManager *, const QByteArray &mac) { return stubborn = new TestJob(mac, 0, true, true); };
        f.manager->SetJobFactories(jobs);
        QCOMPARE(f.manager->StartIpAddrUpdateThread(Mac(1)), 0);
        QCOMPARE(f.manager->StartIpAddrUpdateThread(Mac(1)), 0);   // one job per MAC
        QVERIFY(stubborn);
        f.manager->EndAllThread();
        QTRY_VERIFY(!f.manager->IsFinishAllThread() && log.Count("[CNetworkManager] Thread End Flg : 0x0000002F") > 0);
        stubborn->Release();
        QTRY_VERIFY(f.manager->IsFinishAllThread());
        QCOMPARE(f.manager->StartIpAddrUpdateThread(Mac(2)), -1);
    }

    void reaperDeletesEndedJobsAndFreesTheirKey()
    {
        Fixture f(this);
        f.manager->StartAllThread();
        f.manager->StartPortInfoUpdateThread(Mac(1), 3);
        f.manager->StartPortInfoUpdateThread(Mac(1), 4);
        QCOMPARE(f.jobs.Count("port"), 2);
        // Within a moment the reaper deletes them and the keys are free again.
        QTRY_VERIFY_WITH_TIMEOUT((f.manager->StartPortInfoUpdateThread(Mac(1), 3), f.jobs.Count("port") >= 3), 2000);
    }

    void stopOnTheWayOutDoesNotEndTheRestartedTerminalThread()
    {
        // A terminal thread that stopped and lingers past its last look at
        // the flags, as one does between ClearStopFlag and its end.
        class LingeringJob : public CNetmngWorkerThread
        {
        public:
            explicit LingeringJob(const QByteArray &mac) : CNetmngWorkerThread(mac) {}
            std::atomic<int> runs{0};
            std::atomic<bool> leaving{false};
            std::atomic<bool> linger{true};
            std::atomic<bool> stopAtSecondStart{false};

        protected:
            void run() override
            {
                if (++runs == 2)
                    stopAtSecondStart = m_stop.load();
                while (!m_stop)
                    msleep(1);
                ClearStopFlag();
                leaving = true;
                while (linger)
                    msleep(1);
            }
        };
        Fixture f(this);
        LingeringJob *job = nullptr;
        CNetworkManager::JobFactories factories = f.jobs.Factories();
        factories.termConnect = [&job](CNetworkManager *, const NetworkSearchReply &r) {
            job = new LingeringJob(QByteArray(reinterpret_cast<const char *>(r.mac), 6));
            return job;
        };
        f.manager->SetJobFactories(factories);
        const auto reply = MakeReply(Mac(1), "KMT420-8G", {});
        f.manager->UpdateNetworkInfo(&reply);
        QVERIFY(job);
        job->StopRequest();                  // the loss check's stop
        QTRY_VERIFY(job->leaving.load());
        job->StopRequest();                  // a second one, while it is on its way out
        job->linger = false;
        QVERIFY(job->wait(5000));
        job->linger = true;
        f.manager->UpdateNetworkInfo(&reply);   // the switch answers again
        QTRY_COMPARE(job->runs.load(), 2);
        QVERIFY(!job->stopAtSecondStart.load());
        job->StopRequest();
        job->linger = false;
    }

    void stopRequestToAnIdleThreadSetsNothing()
    {
        TestJob job(Mac(1), 0, false);
        job.StopRequest();
        QVERIFY(!job.IsStopRequested());
        job.start();
        QVERIFY(job.wait(2000));
        // Through the job's own end mark: the toolkit's hand-off in wait() is
        // hidden from the thread sanitizer, and the job lives on this stack.
        QVERIFY(job.IsEnded());
    }

    void adapterChangeStopsTerminalThreadsAndEmptiesTheLists()
    {
        Fixture f(this);
        f.window.SetBasicSettings(10, 3, 1800);
        const auto reply = MakeReply(Mac(0x200), "VRD1-16", {{1, Mac(0x100)}}, 16);
        f.manager->UpdateNetworkInfo(&reply);
        QCOMPARE(f.jobs.Count("term"), 1);
        QCOMPARE(f.manager->NotifyNetworkIFChange(), 0);
        QCOMPARE(f.Slaves(), 0);
        QList<ConnectInfo> connects;
        f.manager->GetConnectInfoList(connects);
        QVERIFY(connects.isEmpty());
        QCOMPARE(f.manager->GetVrd1SeriesStatus(), 0);
        // The terminal thread ended; the switch's next answer starts it again.
        QTRY_VERIFY(f.manager->IsFinishTermConnectUpdateThread());
        f.manager->UpdateNetworkInfo(&reply);
        QCOMPARE(f.Slaves(), 1);
        QCOMPARE(f.jobs.Count("term"), 2);
        // And the monitor was restarted with a search.
        QTRY_COMPARE_WITH_TIMEOUT(f.controller.CallCount("NetworkSearch"), 1, 2000);
    }

    void destructorNeverDeletesARunningThread()
    {
        FakeMainWindow window;
        DebugLines log(DebugLines::Quiet);
        TestJob *stubborn = nullptr;
        auto *manager = new CNetworkManager;
        CNetworkManager::JobFactories jobs;
        jobs.portInfo = [&](CNetworkManager *, const QByteArray &mac, int port) {
            return stubborn = new TestJob(mac, port, true, true);
        };
        jobs.vlanInfo = [](CNetworkManager *, const QByteArray &mac, int) { return new TestJob(mac, 0, false); };
        manager->SetJobFactories(jobs);
        manager->StartPortInfoUpdateThread(Mac(1), 1);
        manager->StartVlanInfoUpdateThread(Mac(1), 8);
        QElapsedTimer t;
        t.start();
        delete manager;
        QVERIFY(t.elapsed() < CNetworkManager::kDestructorWaitMs + 1000);
        // Monitor, controller, the VLAN job and the port job: one guard line each.
        QCOMPARE(log.Count("Destructor Memory leak Guard."), 4);
        QCOMPARE(log.Count("Thread still running, left undeleted."), 1);
        QVERIFY(stubborn->isRunning());
        stubborn->Release();
        QVERIFY(stubborn->wait(2000));
        delete stubborn;
    }

    // The window may build its next manager before the previous one is gone;
    // the older one's destructor must leave the newer registration alone.
    void destroyingAnOlderManagerKeepsTheNewerOnesEventSink()
    {
        FakeMainWindow window;
        auto *older = new CNetworkManager;
        CNetworkManager newer;
        delete older;
        QVERIFY(RaiseProgramEvent(CModelInfo::kEventLabelFileInvalid) != 0);
        QList<NetworkCautionInfo> cautions;
        newer.GetNetowrkCautionInfo(cautions);
        QCOMPARE(cautions.size(), 1);
        QCOMPARE(cautions.first().GetKind(), CModelInfo::kEventLabelFileInvalid);
    }

    // Without the closing sequence the reaper still runs when the manager
    // goes. Jobs that end while the destructor waits for a slower one must
    // not be reaped underneath its walk of the job list.
    void destructorStopsTheReaperBeforeWalkingTheJobs()
    {
        FakeMainWindow window;
        auto *manager = new CNetworkManager;
        std::vector<TestJob *> started;
        CNetworkManager::JobFactories jobs;
        jobs.portInfo = [&](CNetworkManager *, const QByteArray &mac, int port) {
            started.push_back(new TestJob(mac, port, true, true));
            return started.back();
        };
        manager->SetJobFactories(jobs);
        for (int port = 1; port <= 16; ++port)
            manager->StartPortInfoUpdateThread(Mac(1), port);
        manager->StartAllThread();
        std::thread releaser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            for (size_t i = 1; i < started.size(); ++i)
                started[i]->Release();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            started[0]->Release();
        });
        delete manager;
        releaser.join();
    }
};

QTEST_GUILESS_MAIN(tst_NetworkManagerThreads)
#include "tst_NetworkManagerThreads.moc"
