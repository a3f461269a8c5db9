// The browse's state machine on the scripted DNS-SD back end: what avahi will
// not produce on cue (errors, silence, other interfaces, the loopback paths).

#include "BrowseRig.h"
#include "ScriptedDnsSd.h"
#include "SteppedClocks.h"

#include "db_browse_private.h"
#include "dt_dns_sd.h"

#include <QtTest>

#include <atomic>
#include <mutex>

namespace {

const char kArc[] = "_netaudio-arc._udp.";
const char kChan[] = "_netaudio-chan._udp.";
const char kCmc[] = "_netaudio-cmc._udp.";
const char kSafe[] = "_dante-safe._udp.";
constexpr uint32_t kLan = 3;      // the interface of network 0
constexpr uint32_t kOtherLan = 4; // a second adapter nobody configured
constexpr uint32_t kAdd = DNSSD_FLAG_ADD;

// The time that FakeNow reports. It is shared by the tests and moves only when one assigns it, so
// a test that checks deadlines sets its own start value first.
aud_timeval g_now = {1000000, 0};
aud_error FakeNow(aud_timeval *now)
{
    *now = g_now;
    return AUD_SUCCESS;
}

const std::vector<uint8_t> kArcTxt = ScriptedDnsSd::Txt({"arcp_vers=2.7.1", "router_vers=4.0.2"});
// Carries both keys a conmon record cannot do without, id and process; lacking either, it would be
// dropped.
const std::vector<uint8_t> kCmcTxt = ScriptedDnsSd::Txt({"id=001dc1fffe123456", "process=1"});
const std::vector<uint8_t> kSafeTxt = ScriptedDnsSd::Txt({"id=001dc1fffe123456", "process=1", "safe=1"});

std::mutex g_logMutex;
QStringList g_log;
// Takes the lock for each message, so that calls from different threads cannot damage the list.
void CollectLog(int, const char *text)
{
    std::lock_guard<std::mutex> guard(g_logMutex);
    g_log << QString::fromUtf8(text);
}

} // namespace

// Each test queues replies on the scripted back end, lets the rig process them, and then compares
// three views: the calls the browse made, the references still open, and the tree with its change
// reports. Most tests build a Started. Those that need a failure before the start, or that must
// outlive the browse, create the two parts themselves.
class tst_DnsSdBrowse : public QObject
{
    Q_OBJECT

    // A started browse on the scripted back end, its clock the fake one
    // unless it keeps the one it was made with.
    struct Started {
        // Has to stay ahead of the rig: it is in place before the browse starts, and it is
        // destroyed after the browse has closed its references.
        ScriptedDnsSd dnssd;
        BrowseRig rig;
        explicit Started(uint32_t types = DB_BROWSE_TYPES_DANTE_BROWSER, const db_browse_config *config = nullptr,
                         bool fakeClock = true)
            : rig(types)
        {
            // Set before Start(), so that no deadline is taken from the real clock.
            if (fakeClock)
                db_browse_set_time_source(rig.Browse(), FakeNow);
            rig.Start(config);
        }
    };

    // Counts over the whole call history, so a resolve that has already ended still counts. For
    // one that is open now the tests ask ResolveOpen().
    static int Opened(const ScriptedDnsSd &dnssd, ScriptedDnsSd::Op op, const std::string &name)
    {
        int n = 0;
        for (const ScriptedDnsSd::Call &call : dnssd.Calls())
            n += call.op == op && call.name == name;
        return n;
    }

private slots:
    void creationAndSocketBudget()
    {
        aud_env *env = nullptr;
        QCOMPARE(aud_env_setup(&env), AUD_SUCCESS);
        db_browse *browse = nullptr;
        // Refuses an empty set of kinds, and below also a bit that names no kind.
        QCOMPARE(db_browse_new(env, 0, &browse), AUD_ERR_INVALIDPARAMETER);
        QCOMPARE(db_browse_new(env, 0x80, &browse), AUD_ERR_INVALIDPARAMETER);
        // This bit is known but cannot be browsed, hence an error different from the one for an
        // unknown bit.
        QCOMPARE(db_browse_new(env, DB_BROWSE_TYPE_FLAG_AES67_DEVICE, &browse), AUD_ERR_NOTSUPPORTED);
        // The three failed calls have left the pointer null.
        QVERIFY(!browse);
        QCOMPARE(db_browse_new(env, DB_BROWSE_TYPES_DANTE_BROWSER, &browse), AUD_SUCCESS);
        QCOMPARE(db_browse_get_max_resolves(browse), 16u);
        QCOMPARE(db_browse_set_max_sockets(browse, 4), AUD_ERR_INVALIDPARAMETER); // one per kind, none to resolve
        QCOMPARE(db_browse_set_max_sockets(browse, 18), AUD_SUCCESS);
        // 18 sockets less one browse for each of the four kinds leaves 14 for resolves.
        QCOMPARE(db_browse_get_max_resolves(browse), 14u);
        db_browse_delete(browse);
        aud_env_release(env);

        Started s;
        // While running, the number of sockets cannot change. Asking for the number already in
        // force is accepted, as the next line shows.
        QCOMPARE(db_browse_set_max_sockets(s.rig.Browse(), 18), AUD_ERR_INVALIDSTATE);
        QCOMPARE(db_browse_set_max_sockets(s.rig.Browse(), 4 + 16), AUD_SUCCESS); // the budget it has
        QCOMPARE(db_browse_get_max_resolves(s.rig.Browse()), 16u);
    }

    void startsOneBrowsePerKindAndStops()
    {
        Started s;
        QVERIFY(db_browse_is_running(s.rig.Browse()));
        const std::vector<ScriptedDnsSd::Call> calls = s.dnssd.Calls();
        QCOMPARE(int(calls.size()), 4);
        const char *types[] = {kArc, kChan, kCmc, kSafe};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(calls[i].op, ScriptedDnsSd::Op::Browse);
            QCOMPARE(QString::fromStdString(calls[i].type), QString(types[i]));
            QCOMPARE(QString::fromStdString(calls[i].domain), QStringLiteral("local"));
            // Index 0 ties the browse to no interface. The choice among interfaces is made later,
            // when advertisements arrive.
            QCOMPARE(calls[i].interfaceIndex, 0u);
        }
        aud_socket_set set;
        aud_socket_set_clear(&set);
        QCOMPARE(db_browse_get_sockets(s.rig.Browse(), &set), AUD_SUCCESS);
        // One socket for each browse, as no resolve is open yet.
        QCOMPARE(set.count, 4u);
        QCOMPARE(s.rig.Start(), AUD_ERR_INVALIDSTATE);

        QCOMPARE(db_browse_stop(s.rig.Browse()), AUD_SUCCESS);
        QCOMPARE(s.dnssd.OpenReferences(), 0);
        // Stopped, a valid call reports the wrong state. The null set in the next call gives the
        // parameter error instead, so the argument is checked before the state.
        QCOMPARE(db_browse_get_sockets(s.rig.Browse(), &set), AUD_ERR_INVALIDSTATE);
        QCOMPARE(db_browse_get_sockets(s.rig.Browse(), nullptr), AUD_ERR_INVALIDPARAMETER);
    }

    void failedBrowseStartLeavesNothingRunning()
    {
        ScriptedDnsSd dnssd;
        // The last argument lets two browses succeed before one fails, so there is something to
        // undo.
        dnssd.FailNext(ScriptedDnsSd::Op::Browse, DNSSD_ERR_UNKNOWN, 2); // the third kind
        BrowseRig rig;
        QCOMPARE(rig.Start(), AUD_ERR_DNSSDFAIL);
        QVERIFY(!db_browse_is_running(rig.Browse()));
        // The fourth kind is not tried once the third has failed.
        QCOMPARE(dnssd.Count(ScriptedDnsSd::Op::Browse), 3);
        // The two browses that had been opened were closed again.
        QCOMPARE(dnssd.OpenReferences(), 0);
        // Nothing half-started is in the way of the next attempt.
        QCOMPARE(rig.Start(), AUD_SUCCESS);
        // The scripted failure was used up by the first attempt, so all four kinds open now.
        QCOMPARE(dnssd.OpenReferences(), 4);
    }

    // No daemon at all: the start fails with the DNS-SD code, and the layer
    // says once why, however often the owner tries again.
    void missingDaemonIsReportedOnce()
    {
        // Kept so the variable can be restored. A null value means it was not set at all, which is
        // different from set but empty.
        const QByteArray saved = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
        QTemporaryDir dir;
        // Points the system bus at a socket name in a new, empty directory, so connecting must
        // fail even on a machine where avahi is running.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + dir.filePath(QStringLiteral("no-bus")).toLocal8Bit());
        {
            // No ScriptedDnsSd exists in this test, so the calls reach the avahi back end.
            BrowseRig rig;
            dnssd_set_log_function(CollectLog);
            g_log.clear();
            dnssd_ref ref = nullptr;
            // A direct call shows the DNS-SD code itself, which Start() turns into its own general
            // error.
            QCOMPARE(dnssd_browse(&ref, 0, 0, kArc, "local", db_dnssd_browse, rig.Browse()),
                     DNSSD_ERR_SERVICE_NOT_RUNNING);
            QVERIFY(!ref);
            QCOMPARE(rig.Start(), AUD_ERR_DNSSDFAIL);
            QCOMPARE(rig.Start(), AUD_ERR_DNSSDFAIL);
            // One message for three failed attempts: the direct browse and the two starts.
            QCOMPARE(g_log.filter(QStringLiteral("avahi-daemon is not running")).size(), 1);
        }
        if (saved.isNull())
            qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        else
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", saved);
    }

    void resolvesAnAddedInstance()
    {
        Started s;
        // Drops what the start itself counted, so the figures below belong to the resolve alone.
        s.rig.socketsChanged = 0;
        QVERIFY(s.dnssd.BrowseReply(kArc, kAdd, kLan, DNSSD_OK, "Dev1"));
        s.rig.Drain();
        QCOMPARE(Opened(s.dnssd, ScriptedDnsSd::Op::Resolve, "Dev1"), 1);
        const ScriptedDnsSd::Call resolve = s.dnssd.Calls().back();
        QCOMPARE(resolve.interfaceIndex, kLan); // fixed by the first advertisement
        QCOMPARE(QString::fromStdString(resolve.type), QString(kArc));
        // Opening a resolve adds a socket, and the owner has to be told so that it collects the
        // set again.
        QCOMPARE(s.rig.socketsChanged, 1);
        aud_socket_set set;
        aud_socket_set_clear(&set);
        db_browse_get_sockets(s.rig.Browse(), &set);
        // Four browses and the open resolve.
        QCOMPARE(set.count, 5u);

        QVERIFY(s.dnssd.ResolveReply("Dev1", kArc, kLan, DNSSD_OK, "dev1-host.local.", 4440, kArcTxt));
        s.rig.Drain();
        QCOMPARE(s.rig.LastResult(), AUD_SUCCESS);
        QCOMPARE(s.rig.Count(DB_BROWSE_NODE_DEVICE, DB_BROWSE_CHANGE_ADDED, "Dev1"), 1);
        const db_browse_node *node = s.rig.Node("Dev1");
        QVERIFY(node);
        QCOMPARE(node->flags, DB_BROWSE_TYPE_FLAG_MEDIA_DEVICE);
        QCOMPARE(node->networks[0], DB_BROWSE_TYPE_FLAG_MEDIA_DEVICE);
        QCOMPARE(QString(node->target_host), QStringLiteral("dev1-host"));
        QVERIFY(!s.dnssd.ResolveOpen("Dev1"));
        // The second change is the resolve's socket going away once it is answered.
        QCOMPARE(s.rig.socketsChanged, 2);
        QCOMPARE(s.rig.networkChanged, 1);

        // The same answer again changes nothing and reports nothing.
        QVERIFY(s.dnssd.BrowseReply(kArc, kAdd, kLan, DNSSD_OK, "Dev1"));
        s.rig.Drain();
        QVERIFY(s.dnssd.ResolveReply("Dev1", kArc, kLan, DNSSD_OK, "dev1-host.local.", 4440, kArcTxt));
        s.rig.Drain();
        // The resolve was opened and answered a second time, but the only report is still the one
        // from the first answer.
        QCOMPARE(int(s.rig.reports.size()), 1);
    }

    // One network on "the first interface seen", and the loopback network.
    void networksFromInterfaces()
    {
        Started s;
        // The order matters: this reply comes first and so makes kLan network 0, after which the
        // reply from kOtherLan belongs to no network.
        QVERIFY(s.dnssd.BrowseReply(kArc, kAdd, kLan, DNSSD_OK, "Dev1"));
        QVERIFY(s.dnssd.BrowseReply(kArc, kAdd, kOtherLan, DNSSD_OK, "Dev2"));
        // Interface 1 is the loopback interface. It has a network of its own and does not compete
        // for network 0.
        QVERIFY(s.dnssd.BrowseReply(kArc, kAdd, 1, DNSSD_OK, "Local"));
        s.rig.Drain();
        QCOMPARE(Opened(s.dnssd, ScriptedDnsSd::Op::Resolve, "Dev1"), 1);
        QCOMPARE(Opened(s.dnssd, ScriptedDnsSd::Op::Resolve, "Dev2"), 0); // another adapter: ignored
        QCOMPARE(Opened(s.dnssd, ScriptedDnsSd::Op::Resolve, "Local"), 1);
        QCOMPARE(s.dnssd.Calls().back().interfaceIndex, 0u); // the loopback network has no filter

        // An answer from another interface is not taken; the resolve waits.
        QVERIFY(s.dnssd.ResolveReply("Dev1", kArc, kOtherLan, DNSSD_OK, "dev1.local.", 4440, kArcTxt));
        // The resolve was opened without an interface filter, so the browse itself has to turn
        // down an answer from kLan.
        QVERIFY(s.dnssd.ResolveReply("Local", kArc, kLan, DNSSD_OK, "pc.local.", 4440, kArcTxt));
        s.rig.Drain();
        QVERIFY(s.dnssd.ResolveOpen("Dev1"));
        QVERIFY(s.dnssd.ResolveOpen("Local"));
        QCOMPARE(db_browse_tree_num_nodes(s.rig.Tree()), 0u);

        QVERIFY(s.dnssd.ResolveReply("Local", kArc, 1, DNSSD_OK, "pc.local.", 4440, kArcTxt));
        s.rig.Drain();
        const db_browse_node *local = s.rig.Node("Local");
        QVERIFY(local);
        // The flags are kept per network: slot 0 stays empty for a device seen only on loopback.
        QCOMPARE(local->networks[0], 0u);
        QCOMPARE(local->networks[1], DB_BROWSE_TYPE_FLAG_MEDIA_DEVICE); // network number 1: the loopback network

        // Without the localhost flag the loopback interface is no network.
        db_browse_config config;
        db_browse_config_init(&config);
        config.localhost = 0;
        // Names network 0 beforehand, so it does not depend on which interface is seen first.
        config.interface_indexes[0] = kLan;
        Started strict(DB_BROWSE_TYPES_DANTE_BROWSER, &config);
        QVERIFY(strict.dnssd.BrowseReply(kArc, kAdd, 1, DNSSD_OK, "Local"));
        strict.rig.Drain();
        QCOMPARE(Opened(strict.dnssd, ScriptedDnsSd::Op::Resolve, "Local"), 0);
    }

    // A resolve that never answers is dropped after 30 s and reconfirmed; the
    // device is not added, and not resolved again until it is advertised again.
    void resolveTimesOutAfterThirtySeconds()
    {
        // Other tests share this clock, so the start value is set again before the browse exists.
        g_now = {1000000, 0};
        Started s;
        QVERIFY(s.dnssd.BrowseReply(kArc, kAdd, kLan, DNSSD_OK, "Silent"));
        aud_timeval next = {0, 0};
        QCOMPARE(s.rig.Pass(0, &next), AUD_SUCCESS);
        QVERIFY(s.dnssd.ResolveOpen("Silent"));
        // The value returned is a point in time, not a duration: 1000000 plus the 30 seconds.
        QCOMPARE(next.tv_sec, 1000030u);
        QCOMPARE(next.tv_usec, 0u);

        // One microsecond before the deadline, where the resolve must still be open.
        g_now = {1000029, 999999};
        QCOMPARE(s.rig.Pass(0, &next), AUD_SUCCESS);
        QVERIFY(s.dnssd.ResolveOpen("Silent"));
        QCOMPARE(s.dnssd.Count(ScriptedDnsSd::Op::Reconfirm), 0);

        // One microsecond past the deadline. The exact moment itself is left untested.
        g_now = {1000030, 1};
        QCOMPARE(s.rig.Pass(0, &next), AUD_SUCCESS);
        QVERIFY(!s.dnssd.ResolveOpen("Silent"));
        // Zero means that no deadline is pending, as nothing is being resolved any more.
        QCOMPARE(next.tv_sec, 0u);
        const std::vector<ScriptedDnsSd::Call> calls = s.dnssd.Calls();
        QCOMPARE(calls.back().op, ScriptedDnsSd::Op::Reconfirm);
        // The full name is joined from instance, type and domain: "Silent", "_netaudio-arc._udp."
        // and "local".
        QCOMPARE(QString::fromStdString(calls.back().name), QStringLiteral("Silent._netaudio-arc._udp.local"));
        QCOMPARE(calls.back().interfaceIndex, kLan);
        QCOMPARE(db_browse_tree_num_nodes(s.rig.Tree()), 0u);

        // Long after the time-out, with no new advertisement, the count of resolves must stay at
        // one.
        g_now = {1000100, 0};
        s.rig.Drain();
        QCOMPARE(Opened(s.dnssd, ScriptedDnsSd::Op::Resolve, "Silent"), 1);
        QVERIFY(s.dnssd.BrowseReply(kArc, kAdd, kLan, DNSSD_OK, "Silent"));
        s.rig.Drain();
        QCOMPARE(Opened(s.dnssd, ScriptedDnsSd::Op::Resolve, "Silent"), 2);
    }

    // On the library's own clock, the one a browse is made with and the one
    // a reset restores: the wall clock stepped a day either way while the
    // resolve waits neither holds it nor times it out early.
    void resolveDeadlineIgnoresWallClockSteps_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("reset");
        // Gives four rows: each of the two ways to reach the library's clock, with a step back and
        // a step forward.
        for (const bool reset : {false, true})
            for (const int step : {int(-SteppedClocks::DaySeconds), int(SteppedClocks::DaySeconds)})
                QTest::addRow("wall clock %s a day, %s", step < 0 ? "back" : "forward",
                              reset ? "clock reset" : "clock as made")
                    << step << reset;
    }
    void resolveDeadlineIgnoresWallClockSteps()
    {
        QFETCH(int, step);
        QFETCH(bool, reset);
        // Created before the browse, so the stepped clocks are in place when it first reads the
        // time, and removed after the browse is gone.
        SteppedClocks clocks;
        // The fake clock is installed only in the reset rows, where the next step takes it away
        // again. The other rows never replace the clock the browse was made with.
        Started s(DB_BROWSE_TYPES_DANTE_BROWSER, nullptr, reset);
        if (reset)
            db_browse_set_time_source(s.rig.Browse(), nullptr);
        QVERIFY(s.dnssd.BrowseReply(kArc, kAdd, kLan, DNSSD_OK, "Silent"));
        QCOMPARE(s.rig.Pass(0), AUD_SUCCESS);
        QVERIFY(s.dnssd.ResolveOpen("Silent"));

        clocks.StepWall(step);
        // Just under 30 seconds have really passed, though the wall clock has moved by a day. The
        // 2 ms added below bring it to 30.001 seconds, past the deadline.
        clocks.AdvanceMs(29999);
        QCOMPARE(s.rig.Pass(0), AUD_SUCCESS);
        QVERIFY(s.dnssd.ResolveOpen("Silent"));
        clocks.AdvanceMs(2);
        QCOMPARE(s.rig.Pass(0), AUD_SUCCESS);
        QVERIFY(!s.dnssd.ResolveOpen("Silent"));
        QCOMPARE(s.dnssd.Count(ScriptedDnsSd::Op::Reconfirm), 1);
    }

    // A resolve error, or a failing resolve reference, costs that instance
    // only; a failing browse ends browsing.
    void resolveFaultsDropOneInstanceBrowseFaultsEndBrowsing()
    {
        Started s;
        // All three are resolved at once, so a fault in one could disturb the others.
        for (const char *name : {"Bad", "Broken", "Good"})
            QVERIFY(s.dnssd.BrowseReply(kArc, kAdd, kLan, DNSSD_OK, name));
        s.rig.Drain();
        QVERIFY(s.dnssd.ResolveReply("Bad", kArc, kLan, DNSSD_ERR_NO_SUCH_NAME, "", 0, {}));
        s.rig.Drain();
        QCOMPARE(s.rig.LastResult(), AUD_SUCCESS);
        QVERIFY(!s.dnssd.ResolveOpen("Bad"));
        // Fails the next processing call. "Broken" has the only reply waiting, so the failure
        // falls on its resolve reference.
        s.dnssd.FailNextProcess(DNSSD_ERR_UNKNOWN);
        QVERIFY(s.dnssd.ResolveReply("Broken", kArc, kLan, DNSSD_OK, "b.local.", 4440, kArcTxt));
        s.rig.Drain();
        QCOMPARE(s.rig.LastResult(), AUD_SUCCESS);
        QVERIFY(!s.dnssd.ResolveOpen("Broken"));
        QVERIFY(s.dnssd.ResolveReply("Good", kArc, kLan, DNSSD_OK, "g.local.", 4440, kArcTxt));
        s.rig.Drain();
        QVERIFY(s.rig.Node("Good"));
        QVERIFY(!s.rig.Node("Bad"));
        QVERIFY(!s.rig.Node("Broken"));

        // An error delivered through a browse, not a resolve: it concerns a whole kind of service
        // and so makes the pass fail.
        QVERIFY(s.dnssd.BrowseReply(kCmc, 0, kLan, DNSSD_ERR_UNKNOWN, ""));
        QCOMPARE(s.rig.Pass(0), AUD_ERR_DNSSDFAIL);

        // Browsing ended, the browse did not: stopped and started again (as
        // its owner does after a back-off), it finds devices afresh.
        QCOMPARE(db_browse_stop(s.rig.Browse()), AUD_SUCCESS);
        // Stopping closes the references that were still open after the failure.
        QCOMPARE(s.dnssd.OpenReferences(), 0);
        QCOMPARE(s.rig.Start(), AUD_SUCCESS);
        QCOMPARE(s.dnssd.OpenReferences(), 4);
        // The "Good" found before the stop is not carried over, so it has to be advertised and
        // resolved again.
        QCOMPARE(db_browse_tree_num_nodes(s.rig.Tree()), 0u);
        QVERIFY(s.dnssd.BrowseReply(kArc, kAdd, kLan, DNSSD_OK, "Good"));
        s.rig.Drain();
        QVERIFY(s.dnssd.ResolveReply("Good", kArc, kLan, DNSSD_OK, "g.local.", 4440, kArcTxt));
        s.rig.Drain();
        QVERIFY(s.rig.Node("Good"));
        QCOMPARE(s.rig.LastResult(), AUD_SUCCESS);

        Started t;
        // The same processing failure as for "Broken", but now the waiting reply belongs to a
        // browse, and the pass fails instead of dropping one instance.
        t.dnssd.FailNextProcess(DNSSD_ERR_UNKNOWN);
        QVERIFY(t.dnssd.BrowseReply(kSafe, kAdd, kLan, DNSSD_OK, "Dev"));
        QCOMPARE(t.rig.Pass(0), AUD_ERR_DNSSDFAIL);
    }

    // A removal cancels the resolves of that service only: the same device's
    // other services are still advertised.
    void removalCancelsOnlyThatServicesResolve()
    {
        Started s;
        QVERIFY(s.dnssd.BrowseReply(kArc, kAdd, kLan, DNSSD_OK, "Dev1"));
        QVERIFY(s.dnssd.BrowseReply(kCmc, kAdd, kLan, DNSSD_OK, "Dev1"));
        s.rig.Drain();
        // The four browses, and one resolve for each service of the device.
        QCOMPARE(s.dnssd.OpenReferences(), 4 + 2);
        // Flags without the add bit mean a removal.
        QVERIFY(s.dnssd.BrowseReply(kCmc, 0, kLan, DNSSD_OK, "Dev1"));
        s.rig.Drain();
        QCOMPARE(s.dnssd.OpenReferences(), 4 + 1);
        // The cancelled resolve's answer can no longer arrive.
        QVERIFY(!s.dnssd.ResolveReply("Dev1", kCmc, kLan, DNSSD_OK, "d.local.", 8800, kCmcTxt));
        QVERIFY(s.dnssd.ResolveReply("Dev1", kArc, kLan, DNSSD_OK, "d.local.", 4440, kArcTxt));
        s.rig.Drain();
        QCOMPARE(db_browse_node_get_flags(s.rig.Node("Dev1")), DB_BROWSE_TYPE_FLAG_MEDIA_DEVICE);
        // A removal of a node nobody added reports nothing.
        QCOMPARE(db_browse_conmon_device_lost(s.rig.Browse(), 0, "Nobody"), DB_BROWSE_ERR_NODE_NOT_FOUND);
        // The one report is the device being added by its media answer.
        QCOMPARE(int(s.rig.reports.size()), 1);
    }

    // One node for a device's conmon and safe-mode services; losing one
    // reports a change; the last one, whatever the case of its name, removes it.
    void servicesShareOneNode()
    {
        Started s;
        QVERIFY(s.dnssd.BrowseReply(kCmc, kAdd, kLan, DNSSD_OK, "Dev1"));
        QVERIFY(s.dnssd.BrowseReply(kSafe, kAdd, kLan, DNSSD_OK, "Dev1"));
        s.rig.Drain();
        QVERIFY(s.dnssd.ResolveReply("Dev1", kCmc, kLan, DNSSD_OK, "d.local.", 8800, kCmcTxt));
        QVERIFY(s.dnssd.ResolveReply("Dev1", kSafe, kLan, DNSSD_OK, "d.local.", 8700, kSafeTxt));
        s.rig.Drain();
        QCOMPARE(db_browse_tree_num_nodes(s.rig.Tree()), 1u);
        // Found although the case differs. The value is the conmon and safe-mode bits together.
        QCOMPARE(db_browse_node_get_flags(s.rig.Node("dev1")), 0x0Cu);

        s.rig.reports.clear();
        QVERIFY(s.dnssd.BrowseReply(kSafe, 0, kLan, DNSSD_OK, "Dev1"));
        s.rig.Drain();
        QCOMPARE(int(s.rig.reports.size()), 1);
        QCOMPARE(s.rig.reports[0].change, DB_BROWSE_CHANGE_CHANGED);
        QCOMPARE(s.rig.reports[0].flags, DB_BROWSE_TYPE_FLAG_CONMON_DEVICE);
        // The lost service's values are cleared while the node lives on for the other.
        QCOMPARE(s.rig.Node("Dev1")->safe_mode.value, uint16_t(0));

        // Matches the node in spite of the capitals, and the report below still carries the stored
        // spelling, "Dev1".
        QVERIFY(s.dnssd.BrowseReply(kCmc, 0, kLan, DNSSD_OK, "DEV1"));
        s.rig.Drain();
        QCOMPARE(s.rig.Count(DB_BROWSE_NODE_DEVICE, DB_BROWSE_CHANGE_REMOVED, "Dev1"), 1);
        QCOMPARE(db_browse_tree_num_nodes(s.rig.Tree()), 0u);
    }

    // Channel nodes under their device: a default name and a label; losing the
    // label removes the entry, losing the channel then removes the device.
    void channelsAndLabels()
    {
        Started s;
        QVERIFY(s.dnssd.BrowseReply(kChan, kAdd, kLan, DNSSD_OK, "Mic 1@Dev1"));
        QVERIFY(s.dnssd.BrowseReply(kChan, kAdd, kLan, DNSSD_OK, "Vocal@Dev1"));
        s.rig.Drain();
        // Both instances have id 2, which is what joins them into one channel: "default" makes
        // this one its name, and the next one becomes a label.
        QVERIFY(s.dnssd.ResolveReply("Mic 1@Dev1", kChan, kLan, DNSSD_OK, "d.local.", 4455,
                                     ScriptedDnsSd::Txt({"id=2", "rate=48000", "enc=24", "default"})));
        QVERIFY(s.dnssd.ResolveReply("Vocal@Dev1", kChan, kLan, DNSSD_OK, "d.local.", 4455,
                                     ScriptedDnsSd::Txt({"id=2", "rate=48000", "enc=24"})));
        s.rig.Drain();
        const db_browse_node *node = s.rig.Node("Dev1");
        QVERIFY(node);
        // The device has no service of its own here. It exists only to hold the channel.
        QCOMPARE(node->flags, 0u);
        QCOMPARE(node->num_channels, 1u);
        QCOMPARE(QString(node->channels[0]->name), QStringLiteral("Mic 1"));
        QCOMPARE(node->channels[0]->num_names, 1u);
        // Two instances name the device, but it is added once.
        QCOMPARE(s.rig.Count(DB_BROWSE_NODE_DEVICE, DB_BROWSE_CHANGE_ADDED, "Dev1"), 1);
        QCOMPARE(s.rig.Count(DB_BROWSE_NODE_CHANNEL_NAME, DB_BROWSE_CHANGE_ADDED, "Vocal"), 1);

        QVERIFY(s.dnssd.BrowseReply(kChan, 0, kLan, DNSSD_OK, "Vocal@Dev1"));
        s.rig.Drain();
        QCOMPARE(s.rig.Count(DB_BROWSE_NODE_CHANNEL_NAME, DB_BROWSE_CHANGE_REMOVED, "Vocal"), 1);
        QCOMPARE(s.rig.Node("Dev1")->channels[0]->num_names, 0u);
        // Takes away the last channel. With no flag of its own left to keep it, the device goes as
        // well.
        QVERIFY(s.dnssd.BrowseReply(kChan, 0, kLan, DNSSD_OK, "Mic 1@Dev1"));
        s.rig.Drain();
        QCOMPARE(s.rig.Count(DB_BROWSE_NODE_CHANNEL, DB_BROWSE_CHANGE_REMOVED), 1);
        QCOMPARE(s.rig.Count(DB_BROWSE_NODE_DEVICE, DB_BROWSE_CHANGE_REMOVED, "Dev1"), 1);
        QVERIFY(!s.rig.Node("Dev1"));
    }

    void nameLimits_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("resolved");
        QTest::newRow("device 31") << QString(kArc) << 31 << true;
        QTest::newRow("device 32") << QString(kArc) << 32 << false;
        QTest::newRow("conmon 32") << QString(kCmc) << 32 << false;
        QTest::newRow("safe 31") << QString(kSafe) << 31 << true;
        // A full channel name may have 31 characters on either side of the @, 63 in all. The
        // generated name has no @, which does not matter here: that is judged only when the answer
        // is handled.
        QTest::newRow("channel 63") << QString(kChan) << 63 << true;
        QTest::newRow("channel 64") << QString(kChan) << 64 << false;
        QTest::newRow("empty") << QString(kArc) << 0 << false;
    }

    void nameLimits()
    {
        QFETCH(QString, type);
        QFETCH(int, length);
        QFETCH(bool, resolved);
        Started s;
        const std::string name(size_t(length), 'n');
        QVERIFY(s.dnssd.BrowseReply(type.toStdString(), kAdd, kLan, DNSSD_OK, name));
        s.rig.Drain();
        // The length is checked before resolving, so a name that is too long costs no socket.
        QCOMPARE(Opened(s.dnssd, ScriptedDnsSd::Op::Resolve, name), resolved ? 1 : 0);
    }

    // Resolves beyond the budget wait their turn, in arrival order.
    void queuedResolvesWaitForTheBudget()
    {
        Started s;
        // The budget can only change while stopped, and Started has already started the browse.
        db_browse_stop(s.rig.Browse());
        QCOMPARE(db_browse_set_max_sockets(s.rig.Browse(), 18), AUD_SUCCESS);
        QCOMPARE(s.rig.Start(), AUD_SUCCESS);
        // With 14 places for resolves, Dev0 to Dev13 are opened and the last six wait.
        for (int i = 0; i < 20; ++i)
            QVERIFY(s.dnssd.BrowseReply(kArc, kAdd, kLan, DNSSD_OK, "Dev" + std::to_string(i)));
        s.rig.Drain();
        QCOMPARE(s.dnssd.Count(ScriptedDnsSd::Op::Resolve), 14);
        aud_socket_set set;
        aud_socket_set_clear(&set);
        db_browse_get_sockets(s.rig.Browse(), &set);
        // The four browses and 14 resolves use the budget up exactly.
        QCOMPARE(set.count, 18u);
        QVERIFY(s.dnssd.ResolveReply("Dev0", kArc, kLan, DNSSD_OK, "d0.local.", 4440, kArcTxt));
        s.rig.Drain();
        // The answer to Dev0 frees one place, and Dev14, the first in the queue, takes it.
        QCOMPARE(s.dnssd.Count(ScriptedDnsSd::Op::Resolve), 15);
        QCOMPARE(QString::fromStdString(s.dnssd.Calls().back().name), QStringLiteral("Dev14"));
        // Stopping cancels the active and the queued alike.
        db_browse_stop(s.rig.Browse());
        // The queued instances hold no reference, and stopping must not open any for them.
        QCOMPARE(s.dnssd.OpenReferences(), 0);
    }

    // Processing guards: the reference's own socket, and never a blocking read.
    void processResultGuards()
    {
        ScriptedDnsSd dnssd;
        BrowseRig rig;
        QCOMPARE(rig.Start(), AUD_SUCCESS);
        dnssd_ref ref = nullptr;
        // A reference of the test's own, beside the four of the browse, with no reply queued on
        // it.
        QCOMPARE(dnssd_browse(&ref, 0, 0, kArc, "local", db_dnssd_browse, rig.Browse()), DNSSD_OK);
        const int sock = dnssd_ref_sockfd(ref);
        // The number passed is not the reference's socket, so the call is refused as a bad
        // parameter.
        QCOMPARE(dt_dns_sd_process_result(sock + 100, ref), int32_t(DNSSD_ERR_BAD_PARAM));
        // The socket is right but has nothing to read. The call returns an error where reading
        // would have to wait.
        QCOMPARE(dt_dns_sd_process_result(sock, ref), int32_t(DNSSD_ERR_BAD_STATE));
        dnssd_ref_deallocate(ref);
    }

    // The scripted address answers that the routing side needs and avahi
    // cannot give: any data length, errors, the loopback interface.
    void scriptedAddressAnswers()
    {
        struct Answer {
            int calls = 0;
            dnssd_error error = DNSSD_OK;
            uint32_t interfaceIndex = 0;
            std::vector<uint8_t> rdata;
        } answer;
        // Captures nothing, so it can serve as a plain callback function. The answer is reached
        // through the context pointer.
        auto onAnswer = [](dnssd_ref, uint32_t, uint32_t interfaceIndex, dnssd_error error, const char *, uint16_t,
                           uint16_t, uint16_t length, const void *rdata, uint32_t, void *context) {
            auto *a = static_cast<Answer *>(context);
            ++a->calls;
            a->error = error;
            a->interfaceIndex = interfaceIndex;
            const auto *bytes = static_cast<const uint8_t *>(rdata);
            // Without data the range is empty whatever length is given, so the answer's bytes are
            // cleared and not read through a null pointer.
            a->rdata.assign(bytes, bytes + (rdata ? length : 0));
        };
        ScriptedDnsSd dnssd;
        dnssd_ref ref = nullptr;
        QCOMPARE(dnssd_query_address(&ref, 0x500, kLan, "dev1.local.", onAnswer, &answer), DNSSD_OK);
        QCOMPARE(dnssd.Calls().back().interfaceIndex, kLan);
        // Sixteen bytes, which is no IPv4 address, and from interface 1 although the query was
        // made on kLan: the callback must see both as scripted.
        QVERIFY(dnssd.QueryReply("dev1.local.", 1, DNSSD_OK, std::vector<uint8_t>(16, 0xAB)));
        QVERIFY(dnssd.QueryReply("dev1.local.", kLan, DNSSD_ERR_TIMEOUT, {}));
        // Each call delivers one reply, in the order queued, so the first answer can be checked
        // before the error replaces it.
        QCOMPARE(dnssd_process_result(ref), DNSSD_OK);
        QCOMPARE(answer.rdata.size(), size_t(16));
        QCOMPARE(answer.interfaceIndex, 1u);
        QCOMPARE(dnssd_process_result(ref), DNSSD_OK);
        QCOMPARE(answer.error, DNSSD_ERR_TIMEOUT);
        QCOMPARE(answer.calls, 2);
        dnssd_ref_deallocate(ref);
        QCOMPARE(dnssd.OpenReferences(), 0);
    }

    // Deleting a browse with resolves outstanding and queued frees them all.
    void deleteWhileResolving()
    {
        // Lives outside the inner block, so it can still be asked for open references after the
        // browse is deleted.
        ScriptedDnsSd dnssd;
        {
            BrowseRig rig;
            // Six sockets less four browses leave two resolves, so three of the five instances are
            // still queued when the rig is destroyed.
            db_browse_set_max_sockets(rig.Browse(), 6);
            QCOMPARE(rig.Start(), AUD_SUCCESS);
            for (int i = 0; i < 5; ++i)
                QVERIFY(dnssd.BrowseReply(kArc, kAdd, kLan, DNSSD_OK, "Dev" + std::to_string(i)));
            rig.Drain();
            QCOMPARE(dnssd.OpenReferences(), 4 + 2);
        }
        // Nothing was stopped explicitly: deleting the browse closed its browses and resolves.
        QCOMPARE(dnssd.OpenReferences(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_DnsSdBrowse)
#include "tst_DnsSdBrowse.moc"
