// Search replies into the slave and connection lists, the loss check, the
// known-switch block and the list finders, from hand-made replies.
#include "CNetworkManager.h"
#include "FakeMainWindow.h"
#include "NetmgrTestSupport.h"

#include <QSignalSpy>
#include <QLoggingCategory>
#include <QtTest>

// Tests that need a manager build a fresh Fixture, feed it made-up search replies through Apply
// and check the returned bit mask, the two lists, the recorded store calls and job starts, and the
// log text. Bit 0 of the mask stands for a changed network state. Mac(n) puts n into the low bytes
// of an address, so Mac(1) appears as 00:11:22:00:00:01 and Mac(0x200) as 00:11:22:00:02:00 in the
// expected strings.
class tst_NetworkTopology : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the manager goes first, while the window, store
    // and job recorder it was wired to still exist. Keep it declared last.
    struct Fixture
    {
        FakeMainWindow window;
        FakeNetmgrModelStore store;
        JobRecorder jobs;
        CNetworkManager manager;
        Fixture()
        {
            window.SetNetworkManager(&manager);
            manager.SetModelServices(store.Services());
            manager.SetJobFactories(jobs.Factories());
        }
        ~Fixture()
        {
            // The destructor body runs before any member goes, so the job threads are told to end
            // and waited for while the objects they may use are still alive. QTRY_VERIFY processes
            // events while it polls.
            manager.EndAllThread();
            QTRY_VERIFY(manager.IsFinishAllThread());
        }
        QList<ConnectInfo> Connections()
        {
            // The getter is handed an empty list because some reads leave old entries in place, as
            // readsOfEmptyListsAndUnplacedAdapter shows for GetConnectInfo and GetNetworkTreeInfo.
            QList<ConnectInfo> list;
            manager.GetConnectInfoList(list);
            return list;
        }
        QList<SlaveConnectInfo> Slaves()
        {
            QList<SlaveConnectInfo> list;
            manager.GetSlaveConnectInfoList(list);
            return list;
        }
        int Apply(const NetworkSearchReply &r) { return manager.UpdateNetworkInfo(&r); }
    };

private slots:
    void firstAnswerAddsConnectionsRecordsAndJobs()
    {
        Fixture f;
        DebugLines log(DebugLines::Quiet);
        const QByteArray sw = Mac(1);
        const auto reply = MakeReply(sw, "KMT420-8G", {{2, Mac(2)}, {5, Mac(5)}});
        QCOMPARE(f.Apply(reply), 1);
        QCOMPARE(f.Connections(), (QList<ConnectInfo>{ConnectInfo(sw, 2, Mac(2)), ConnectInfo(sw, 5, Mac(5))}));
        QCOMPARE(f.store.Count("record "), 2);
        QCOMPARE(f.store.Count("reply "), 1);
        // The port jobs go by neighbour, here ports 2 and 5, while the VLAN and terminal jobs go
        // by switch, so two neighbours still give one of each.
        QCOMPARE(f.jobs.Count("port"), 2);
        QCOMPARE(f.jobs.Count("vlan"), 1);
        QCOMPARE(f.jobs.Count("term"), 1);
        QCOMPARE(log.Count("Model Find(New)!!! Parent:00:11:22:00:00:01  Port:02  MacAddr:00:11:22:00:00:02"), 1);

        // The same answer again changes nothing. The known ports are a dump,
        // written only when the dumps are turned on.
        log.Clear();
        QCOMPARE(f.Apply(reply), 0);
        QCOMPARE(log.Count("              [-] Parent:"), 0);
        // Filter rules hold for the whole process, so the dump is turned on for a single Apply and
        // the rule is taken back straight after, before it can add lines to other tests.
        QLoggingCategory::setFilterRules(QStringLiteral("tessaline.dump.debug=true"));
        QCOMPARE(f.Apply(reply), 0);
        QLoggingCategory::setFilterRules(QString());
        QCOMPARE(f.Connections().size(), 2);
        // The log was last cleared before the two unchanged replies, and just the second ran with
        // the dump on: one dump of two connections makes two lines.
        QCOMPARE(log.Count("              [-] Parent:"), 2);
        QCOMPARE(f.jobs.Count("term"), 1);   // the running terminal thread is left alone

        // Port 5 goes quiet.
        log.Clear();
        // Leaving port 5 out of the reply is how a neighbour disappears; the connection goes at
        // once, without waiting for the loss check.
        QCOMPARE(f.Apply(MakeReply(sw, "KMT420-8G", {{2, Mac(2)}})), 1);
        QCOMPARE(f.Connections(), (QList<ConnectInfo>{ConnectInfo(sw, 2, Mac(2))}));
        QCOMPARE(log.Count("Model Lost!!! Parent:00:11:22:00:00:01  Port:05  MacAddr:00:11:22:00:00:05"), 1);
        // The store is told as well, with the switch address as plain hex digits and the port as a
        // decimal number.
        QVERIFY(f.store.Calls().contains("delport 001122000001 5"));
    }

    void vlanJobStartsWithTheTopologyMutexesReleased()
    {
        Fixture f;
        // The VLAN job's start asks the facade about the model: no topology
        // mutex (ranks 0 to 3) may be held then.
        std::atomic<uint32_t> heldAtStart{0xFFFFFFFFu};
        // The recorder's factories are copied and just the VLAN one is wrapped, so the other jobs
        // are counted as before and the wrapped one still reaches the recorder.
        CNetworkManager::JobFactories factories = f.jobs.Factories();
        const auto recordVlan = factories.vlanInfo;
        factories.vlanInfo = [&heldAtStart, recordVlan](CNetworkManager *m, const QByteArray &mac, int n) {
            // The held set belongs to the calling thread, so it has to be read here, inside the
            // factory call, and not after Apply has returned.
            heldAtStart = COrderedMutex::HeldByThisThread();
            return recordVlan(m, mac, n);
        };
        f.manager.SetJobFactories(factories);
        QCOMPARE(f.Apply(MakeReply(Mac(1), "KMT420-8G", {{2, Mac(2)}})), 1);
        QCOMPARE(f.jobs.Count("vlan"), 1);
        // Bits 0 to 3 stand for ranks 0 to 3. The variable starts with all bits set, so the check
        // also fails if the wrapper was never called.
        QCOMPARE(heldAtStart.load() & 0xFu, 0u);
    }

    void anotherDeviceOnAPortStaysUntilEmptyReports()
    {
        Fixture f;
        const QByteArray sw = Mac(1);
        f.Apply(MakeReply(sw, "X", {{5, Mac(5)}}));
        // A different neighbour on an occupied port is added beside the old one, and the old one
        // is not dropped by this reply.
        QCOMPARE(f.Apply(MakeReply(sw, "X", {{5, Mac(6)}})), 1);
        QCOMPARE(f.Connections(), (QList<ConnectInfo>{ConnectInfo(sw, 5, Mac(5)), ConnectInfo(sw, 5, Mac(6))}));
        QCOMPARE(f.jobs.Count("vlan"), 1);            // a later answer starts no VLAN job
        QCOMPARE(f.store.Count("record "), 1);        // nor a record for the neighbour
        // A reply with nothing on port 5 takes away one connection of that port, the oldest first:
        // {Mac(5), Mac(6)} becomes {Mac(6)}, and the second empty reply clears the port.
        f.Apply(MakeReply(sw, "X", {}));
        QCOMPARE(f.Connections(), (QList<ConnectInfo>{ConnectInfo(sw, 5, Mac(6))}));
        f.Apply(MakeReply(sw, "X", {}));
        QVERIFY(f.Connections().isEmpty());
    }

    void portCountIsCutTo28_data()
    {
        QTest::addColumn<int>("portCount");
        QTest::addColumn<int>("connections");
        // The reply carries neighbours on ports 3 and 28. A count of 0 reads neither, 3 reads up
        // to and including port 3, and 28 reads both; 40 and -1 must give the same two connections
        // as 28.
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("3") << 3 << 1;
        QTest::newRow("28") << 28 << 2;
        QTest::newRow("40") << 40 << 2;
        QTest::newRow("negative") << -1 << 2;
    }
    void portCountIsCutTo28()
    {
        QFETCH(int, portCount);
        QFETCH(int, connections);
        Fixture f;
        f.Apply(MakeReply(Mac(1), "X", {{3, Mac(3)}, {28, Mac(28)}}, portCount));
        QCOMPARE(f.Connections().size(), connections);
    }

    void vrd1SeriesStatus_data()
    {
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<int>("status");
        // The status turns 0 on an exact match of the whole model name. Case, a trailing blank or
        // a bare prefix must each leave it at -1.
        QTest::newRow("VRD1-8") << QByteArray("VRD1-8") << 0;
        QTest::newRow("VRD1-16") << QByteArray("VRD1-16") << 0;
        QTest::newRow("lower case") << QByteArray("vrd1-16") << -1;
        QTest::newRow("trailing blank") << QByteArray("VRD1-16 ") << -1;
        QTest::newRow("prefix only") << QByteArray("VRD1-1") << -1;
        QTest::newRow("other model") << QByteArray("KMT420-8G") << -1;
    }
    void vrd1SeriesStatus()
    {
        QFETCH(QByteArray, model);
        QFETCH(int, status);
        Fixture f;
        // Before any reply the status is -1, the same value as for a switch of another series, so
        // callers can't tell the two apart.
        QCOMPARE(f.manager.GetVrd1SeriesStatus(), -1);
        f.Apply(MakeReply(Mac(1), model.constData(), {}));
        QCOMPARE(f.manager.GetVrd1SeriesStatus(), status);
        // Once 0 it stays, whatever answers next and through an adapter change.
        f.Apply(MakeReply(Mac(2), "KMT420-8G", {}));
        // For the rows expecting -1 this also shows that neither a KMT420-8G nor the adapter
        // change turns the status to 0.
        f.manager.NotifyNetworkIFChange();
        QCOMPARE(f.manager.GetVrd1SeriesStatus(), status);
    }

    void zeroMacReplyIsDroppedWhole()
    {
        Fixture f;
        // The model and the neighbour are chosen so that an accepted reply would leave traces: a
        // status of 0, a slave, a connection, store calls and jobs. Each is then checked to be
        // missing.
        auto reply = MakeReply(QByteArray(6, '\0'), "VRD1-16", {{1, Mac(9)}});
        QCOMPARE(f.Apply(reply), 0);
        QVERIFY(f.Slaves().isEmpty());
        QVERIFY(f.Connections().isEmpty());
        QVERIFY(f.store.Calls().isEmpty());
        QVERIFY(f.jobs.Calls().isEmpty());
        QCOMPARE(f.manager.GetVrd1SeriesStatus(), -1);
    }

    void nullReplyOnlyRerunsTheComparison()
    {
        Fixture f;
        f.Apply(MakeReply(Mac(1), "X", {{1, Mac(2)}}));
        const auto before = f.Connections();
        // Masking with 1 checks the network-state bit alone; other bits may be set without failing
        // the test. The lists must come through the call unchanged.
        QVERIFY(f.manager.UpdateNetworkInfo(nullptr) & 1);
        QCOMPARE(f.Connections(), before);
        QCOMPARE(f.Slaves().size(), 1);
    }

    void selectedSwitchWithAChangeGetsAnAddressJob()
    {
        Fixture f;
        // An address job needs both conditions, a changed reply and a sender that is the window's
        // selected switch. The replies below break one condition at a time.
        f.window.SetSelectMACAddress(Mac(1));
        f.Apply(MakeReply(Mac(1), "X", {{1, Mac(2)}}));
        QCOMPARE(f.jobs.Count("ip"), 1);
        f.Apply(MakeReply(Mac(1), "X", {{1, Mac(2)}}));   // no change
        f.Apply(MakeReply(Mac(3), "X", {{1, Mac(2)}}));   // not selected
        // The first address job has to be over before the next change, so that the second start is
        // not asked for while the first still runs.
        QTRY_VERIFY(f.manager.IsFinishIpAddrUpdateThread());
        f.Apply(MakeReply(Mac(1), "X", {}));              // a change again
        // The total of 2 also covers the two replies above: one start for the first answer and one
        // for the lost neighbour leave none for the unchanged or the unselected reply.
        QCOMPARE(f.jobs.Count("ip"), 2);
        f.manager.EndAllThread();
        // After EndAllThread a start is refused with -1, and the factory is not even called, so
        // the count stays at 2.
        QCOMPARE(f.manager.StartIpAddrUpdateThread(Mac(1)), -1);
        QCOMPARE(f.jobs.Count("ip"), 2);
    }

    // Ending one manager stops its own address jobs, not another's.
    void endingOneManagerLeavesAnothersAddressJobs()
    {
        Fixture f;
        // The recorder is declared before its manager so that it outlives it. This second manager
        // is outside the Fixture, so the test has to end it and wait for it itself.
        JobRecorder otherJobs;
        CNetworkManager other;
        other.SetJobFactories(otherJobs.Factories());
        f.manager.EndAllThread();
        QCOMPARE(f.manager.StartIpAddrUpdateThread(Mac(1)), -1);
        // Had the stop request been shared between managers, this start would return -1 like the
        // one above.
        QCOMPARE(other.StartIpAddrUpdateThread(Mac(1)), 0);
        QCOMPARE(otherJobs.Count("ip"), 1);
        other.EndAllThread();
        QTRY_VERIFY(other.IsFinishAllThread());
    }

    // A PC on port 1 of a VRD1-16, a KMT420-8G on its port 16 with the VRD1
    // on the KMT's port 1; the window hears of each change.
    void connectionTreeOfPcVrd1AndKmt()
    {
        Fixture f;
        const QByteArray pc = Mac(0x100), vrd = Mac(0x200), kmt = Mac(0x300);
        // The PC running the window is the adapter itself, so the address seen on port 1 of the
        // VRD1 is the host's own.
        f.window.SetNetworkIF("veth0", pc);
        QSignalSpy state(&f.window, &FakeMainWindow::NotifyNetworkStateUpdate);
        QSignalSpy cautions(&f.window, &FakeMainWindow::NotifyNotifyMessageDispRequest);
        // Plays one search round: the masks of all replies are joined with OR and reported once at
        // the end. Two changed replies therefore give one state signal, not two.
        auto pass = [&](const QList<NetworkSearchReply> &replies) {
            int mask = 0;
            for (const auto &r : replies)
                mask |= f.Apply(r);
            f.manager.SendNotifyRequest(mask, "Network Search.");
            return mask;
        };
        const auto vrdReply = MakeReply(vrd, "VRD1-16", {{1, pc}, {16, kmt}}, 16);
        const auto kmtReply = MakeReply(kmt, "KMT420-8G", {{1, vrd}}, 8);
        QCOMPARE(pass({vrdReply, kmtReply}), 1);
        // Connections stand in the order in which the replies brought them, so the VRD1's two
        // ports come before the KMT's one.
        QCOMPARE(f.Connections(), (QList<ConnectInfo>{ConnectInfo(vrd, 1, pc), ConnectInfo(vrd, 16, kmt),
                                                      ConnectInfo(kmt, 1, vrd)}));
        QList<ConnectInfo> onVrd;
        f.manager.GetConnectInfo(vrd, onVrd);
        QCOMPARE(onVrd.size(), 2);
        QCOMPARE(f.manager.GetVrd1SeriesStatus(), 0);
        QCOMPARE(state.count(), 1);
        // An unchanged round gives mask 0, and SendNotifyRequest then stays silent: the signal
        // count remains 1.
        QCOMPARE(pass({vrdReply, kmtReply}), 0);
        QCOMPARE(state.count(), 1);
        // The PC is unplugged.
        QCOMPARE(pass({MakeReply(vrd, "VRD1-16", {{16, kmt}}, 16), kmtReply}), 1);
        QCOMPARE(f.Connections(), (QList<ConnectInfo>{ConnectInfo(vrd, 16, kmt), ConnectInfo(kmt, 1, vrd)}));
        QCOMPARE(state.count(), 2);
        // Unplugging the PC counts as a state change but must not raise a caution message.
        QCOMPARE(cautions.count(), 0);
    }

    void lossCheckDropsASilentSwitchAtTheLimit_data()
    {
        QTest::addColumn<int>("limit");
        QTest::newRow("2") << 2;
        QTest::newRow("3") << 3;
        QTest::newRow("10") << 10;
    }
    void lossCheckDropsASilentSwitchAtTheLimit()
    {
        QFETCH(int, limit);
        Fixture f;
        DebugLines log(DebugLines::Quiet);
        // The second argument is the number of silent checks after which a switch is dropped; the
        // other two stay fixed in these tests.
        f.window.SetBasicSettings(3, limit, 1800);
        const QByteArray vrd = Mac(0x200), kmt = Mac(0x300);
        const auto vrdReply = MakeReply(vrd, "VRD1-16", {{16, kmt}}, 16);
        // The KMT reports two ports, so that its removal has to clear both its own connections and
        // the one the VRD1 holds towards it.
        const auto kmtReply = MakeReply(kmt, "KMT420-8G", {{1, vrd}, {3, Mac(0x301)}}, 8);
        // Answering in every period keeps the counter at 0.
        for (int i = 0; i < limit + 2; ++i) {
            f.Apply(vrdReply);
            f.Apply(kmtReply);
            f.manager.DeleteConnectInfoListLostCntOver();
        }
        // The loop ran two rounds longer than the limit, so a counter that was not reset would
        // have dropped a switch by now. Index 1 is the KMT because it answered second.
        QCOMPARE(f.Slaves().at(1).GetLostCnt(), 0);
        // The KMT is muted; the VRD1 still sees it on port 16.
        for (int check = 1; check < limit; ++check) {
            // With a limit of 3 the first two silent checks leave the counter at 1 and 2 with the
            // switch still listed, and the third, after the loop, removes it. The VRD1 keeps
            // answering, so its own counter stays out of this.
            f.Apply(vrdReply);
            f.manager.DeleteConnectInfoListLostCntOver();
            QCOMPARE(f.Slaves().size(), 2);
            QCOMPARE(f.Slaves().at(1).GetLostCnt(), check);
        }
        QCOMPARE(log.Count("Slave Lost!!!"), 0);
        f.Apply(vrdReply);
        QVERIFY(f.manager.DeleteConnectInfoListLostCntOver() & 1);
        QCOMPARE(f.Slaves().size(), 1);
        QCOMPARE(f.Slaves().at(0).GetMacAddr(), vrd);
        // The VRD1's connection on port 16 goes too, although its reply just before the check
        // still contained it.
        QVERIFY(f.Connections().isEmpty());
        // One line names the place where the switch was attached, the VRD1's port 16; the two
        // lines after it are for the KMT's own ports 1 and 3.
        QCOMPARE(log.Count("Slave Lost!!! Parent:00:11:22:00:02:00  Port:16  MacAddr:00:11:22:00:03:00"), 1);
        QCOMPARE(log.Count("Model Lost!!! Parent:00:11:22:00:03:00  Port:01  MacAddr:00:11:22:00:02:00"), 1);
        QCOMPARE(log.Count("Model Lost!!! Parent:00:11:22:00:03:00  Port:03  MacAddr:00:11:22:00:03:01"), 1);
        QVERIFY(f.store.Calls().contains("delport 001122000200 16"));
        // It answers again: a new switch, its terminal thread started again,
        // and back on the VRD1's port 16 in this period, not at the VRD1's
        // next answer.
        QCOMPARE(f.Apply(kmtReply), 1);
        QCOMPARE(f.Slaves().size(), 2);
        // Both starts are the KMT's, one at its first answer and one now, which means that the
        // VRD1-16 gets no terminal job.
        QCOMPARE(f.jobs.Count("term"), 2);
        // No VRD1 reply was applied after the removal, so this connection has to come back from
        // the KMT's answer alone.
        QVERIFY(f.Connections().contains(ConnectInfo(vrd, 16, kmt)));
    }

    void answerOrLimitChangeResetsTheCounter()
    {
        Fixture f;
        f.window.SetBasicSettings(3, 3, 1800);
        const auto reply = MakeReply(Mac(1), "X", {});
        f.Apply(reply);
        f.manager.DeleteConnectInfoListLostCntOver();   // clears the reply flag
        f.manager.DeleteConnectInfoListLostCntOver();
        f.manager.DeleteConnectInfoListLostCntOver();
        // The first check after an answer uses up the reply flag and leaves the counter at 0, so
        // three checks give 2, one below the limit of 3.
        QCOMPARE(f.Slaves().at(0).GetLostCnt(), 2);
        f.Apply(reply);
        // The new answer set the flag again, and this check turns it into a counter of 0 instead
        // of the third miss that would drop the switch.
        f.manager.DeleteConnectInfoListLostCntOver();
        QCOMPARE(f.Slaves().at(0).GetLostCnt(), 0);

        // Raised from 3 to 5 after two silent checks: five more to go.
        f.manager.DeleteConnectInfoListLostCntOver();
        f.manager.DeleteConnectInfoListLostCntOver();
        f.window.SetBasicSettings(3, 5, 1800);
        // The changed setting takes effect with this call, which starts the count afresh. Without
        // the reset, the two old misses would leave three checks to the new limit, not five.
        f.manager.NotifyLostDetectCountChange();
        QCOMPARE(f.Slaves().at(0).GetLostCnt(), 0);
        // Four checks bring the counter to 4, still below 5; the fifth, after the size check,
        // empties the list.
        for (int i = 0; i < 4; ++i)
            f.manager.DeleteConnectInfoListLostCntOver();
        QCOMPARE(f.Slaves().size(), 1);
        f.manager.DeleteConnectInfoListLostCntOver();
        QVERIFY(f.Slaves().isEmpty());
        // With no known switch every check reports a network-state change.
        QCOMPARE(f.manager.DeleteConnectInfoListLostCntOver(), 1);
    }

    void terminalsOnAPortWithANeighbourGo()
    {
        Fixture f;
        DebugLines log(DebugLines::Quiet);
        // Two terminals share port 2 and one sits on port 3, so the result shows that all entries
        // of the port go and that other ports of the same switch are kept.
        QList<TermConnectInfo> terms{TermConnectInfo(Mac(1), 2, Mac(7), 1), TermConnectInfo(Mac(1), 3, Mac(8), 0),
                                     TermConnectInfo(Mac(1), 2, Mac(9), 0)};
        // The caller's list is edited in place, and the result is a notification mask, not the
        // number of entries removed: two go here and 0 comes back.
        QCOMPARE(f.manager.DeleteTermConnectInfoPort(terms, Mac(1), 2), 0);   // no cautions to remove
        QCOMPARE(terms, (QList<TermConnectInfo>{TermConnectInfo(Mac(1), 3, Mac(8), 0)}));
        QCOMPARE(log.Count("Model Lost(Term)!!!  Parent:00:11:22:00:00:01  Port:02"), 2);
    }

    void knownSwitchBlockHoldsAtMostItsCapacity_data()
    {
        QTest::addColumn<int>("switches");
        QTest::newRow("none") << 0;
        QTest::newRow("3") << 3;
        QTest::newRow("32") << 32;
        QTest::newRow("40") << 40;
    }
    void knownSwitchBlockHoldsAtMostItsCapacity()
    {
        QFETCH(int, switches);
        Fixture f;
        for (int i = 1; i <= switches; ++i)
            f.Apply(MakeReply(Mac(i), "X", {}));
        // Room for one address more than the capacity, filled with 0x5a, so that a write past the
        // end or past the last known switch shows.
        QByteArray block(CNetworkManager::kSearchSwitchBlockMacs * 6 + 6, '\x5a');
        // An odd start value proves that the call sets count even when no switch is known.
        int count = -7;
        QCOMPARE(f.manager.GetNetworkSearchSwitchInfo(reinterpret_cast<unsigned char *>(block.data()), count), 0);
        const int written = qMin(switches, CNetworkManager::kSearchSwitchBlockMacs);
        // The count is one more than the addresses written: 1 for no switch, 4 for three. It must
        // not be used as the number of entries to read from the block.
        QCOMPARE(count, written + 1);
        for (int i = 0; i < written; ++i)
            QCOMPARE(block.mid(i * 6, 6), Mac(i + 1));
        QCOMPARE(block.mid(written * 6), QByteArray(block.size() - written * 6, '\x5a'));
    }

    void readsOfEmptyListsAndUnplacedAdapter()
    {
        Fixture f;
        f.window.SetNetworkIF("veth0", Mac(0x100));
        // The lists go in already holding an entry, to tell reads that leave the caller's list
        // alone from those that clear it first.
        QList<ConnectInfo> connects{ConnectInfo(Mac(5), 1, Mac(6))};
        QCOMPARE(f.manager.GetConnectInfo(Mac(1), connects), 0);
        QCOMPARE(connects.size(), 1);
        QList<CompareMatchInfo> tree{CompareMatchInfo(Mac(5), 1, Mac(6), 0)};
        QCOMPARE(f.manager.GetNetworkTreeInfo(tree), 0);
        QCOMPARE(tree.size(), 1);
        QList<TermConnectInfo> terms{TermConnectInfo()};
        QCOMPARE(f.manager.GetTermConnectInfoList(terms), 0);
        // Unlike the two reads above, this one empties the caller's list even though it has
        // nothing to put in.
        QVERIFY(terms.isEmpty());
        QCOMPARE(f.manager.GetQosSendPortStatus(Mac(1), 1), 0);
    }

    void finders()
    {
        QList<ConnectInfo> connects;
        QList<ConnectInfo>::iterator c;
        // A failed search must set the iterator to end(), so a caller never holds a stale
        // position.
        QVERIFY(!CNetworkManager::SearchConnectInfo(Mac(1), &connects, &c));
        QVERIFY(c == connects.end());
        // Entries 0 and 2 are equal, so the index found shows which duplicate wins: the first.
        connects = {ConnectInfo(Mac(1), 2, Mac(3)), ConnectInfo(Mac(1), 2, Mac(4)), ConnectInfo(Mac(1), 2, Mac(3))};
        QVERIFY(CNetworkManager::SearchConnectInfo(Mac(1), 2, &connects, &c));
        QCOMPARE(c - connects.begin(), 0);
        QVERIFY(CNetworkManager::SearchConnectInfo(Mac(1), 2, Mac(4), &connects, &c));
        QCOMPARE(c - connects.begin(), 1);
        // The search by address alone also looks at the neighbour side; Mac(3) is no parent in
        // this list, yet entry 0 matches.
        QVERIFY(CNetworkManager::SearchConnectInfo(Mac(3), &connects, &c));
        QCOMPARE(c - connects.begin(), 0);
        // A port of -1 is compared like any other number and is no wildcard. In the terminal list
        // below, -1 is found because an entry really holds it.
        QVERIFY(!CNetworkManager::SearchConnectInfo(Mac(1), -1, &connects, &c));
        QVERIFY(!CNetworkManager::SearchConnectInfo(QByteArray(), &connects, &c));
        QVERIFY(c == connects.end());

        QList<TermConnectInfo> terms{TermConnectInfo(Mac(1), -1, Mac(3), 0)};
        QList<TermConnectInfo>::iterator t;
        QVERIFY(CNetworkManager::SearchTermConnectInfo(Mac(1), -1, &terms, &t));
        QVERIFY(!CNetworkManager::SearchTermConnectInfo(Mac(1), 1, Mac(3), &terms, &t));

        QList<NetworkEventInfo> events{NetworkEventInfo(QDateTime(), 5, Mac(1), Mac(1), {}, {}, 0, "old"),
                                       NetworkEventInfo(QDateTime(), 6, Mac(1), Mac(1), {}, {}, 0, "other"),
                                       NetworkEventInfo(QDateTime(), 5, Mac(1), Mac(1), {}, {}, 0, "new")};
        QList<NetworkEventInfo>::iterator e;
        // For events the last match wins, so the newer of the two entries with code 5 is found
        // when new ones are appended.
        QVERIFY(CNetworkManager::SearchNetworkEventInfo(Mac(1), 5, &events, &e));
        QCOMPARE(e->GetMessage(), QString("new"));
        QVERIFY(!CNetworkManager::SearchNetworkEventInfo(Mac(2), 5, &events, &e));
        QVERIFY(e == events.end());

        QList<NetworkCautionInfo> cautions{NetworkCautionInfo(QDateTime(), 5, Mac(1), Mac(1), {1}, {}, true, {}, 0),
                                           NetworkCautionInfo(QDateTime(), 5, Mac(1), Mac(1), {2}, {}, true, {}, 0)};
        QList<NetworkCautionInfo>::iterator n;
        QVERIFY(CNetworkManager::SearchNetworkCautionInfo(Mac(1), 5, &cautions, &n));
        // Cautions are searched the other way round from events: the first of two matches is
        // returned, the one with port 1.
        QCOMPARE(n->GetPortList(), QList<int>{1});

        QList<CompareMatchInfo> matches{CompareMatchInfo(Mac(1), 3, Mac(2), 1)};
        QList<CompareMatchInfo>::iterator m;
        // The address alone matches on the neighbour side here as well, while the full search
        // needs port 3 exactly.
        QVERIFY(CNetworkManager::SearchCompareMatchInfo(Mac(2), &matches, &m));
        QVERIFY(!CNetworkManager::SearchCompareMatchInfo(Mac(1), 4, Mac(2), &matches, &m));
    }

    void lockOrderCheck()
    {
        if (!COrderedMutex::IsChecked())
            QSKIP("the lock order is checked in debug builds only");
        // A static variable can be used by the lambda without a capture, which keeps the lambda
        // convertible to a plain function pointer.
        static std::atomic<int> violations{0};
        const auto previous = COrderedMutex::SetViolationHandler([](int, uint32_t) { ++violations; });
        COrderedMutex early(1), late(3);
        {
            // Rank 1 before rank 3 is the allowed order, so the handler must stay silent.
            std::lock_guard<COrderedMutex> a(early);
            std::lock_guard<COrderedMutex> b(late);
        }
        QCOMPARE(violations.load(), 0);
        // Another pair for the inversion, so that ThreadSanitizer's own
        // deadlock detector sees no cycle on one pair.
        COrderedMutex early2(1), late2(3);
        {
            std::lock_guard<COrderedMutex> b(late2);
            std::lock_guard<COrderedMutex> a(early2);
            // Bits 1 and 3 make 0x2 + 0x8 = 0xA. The handler just counts, so the lock taken out of
            // order is still acquired and recorded.
            QCOMPARE(COrderedMutex::HeldByThisThread(), uint32_t(0xA));
        }
        QCOMPARE(violations.load(), 1);
        QCOMPARE(COrderedMutex::HeldByThisThread(), uint32_t(0));
        // The handler is shared by the whole process, so the previous one is put back for whatever
        // runs later.
        COrderedMutex::SetViolationHandler(previous);
    }
};

// No GUI is needed, but the core application object is: the QTRY_VERIFY waits depend on its event
// processing. The moc include below is required because the Q_OBJECT class lives in a source file.
QTEST_GUILESS_MAIN(tst_NetworkTopology)
#include "tst_NetworkTopology.moc"
