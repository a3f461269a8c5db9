// The browser's device list under broken and flapping devices: statuses with
// zero MACs, devices the service never answers or whose status never comes,
// in any order beside answering ones, a device published and withdrawn over
// and over beside a steady one; and a query of a silent device beside
// another device's.
#include "DanteBridgeRig.h"

#include "EVrdRet.h"

#include <QtTest>

#include <atomic>
#include <set>
#include <thread>

using namespace bridge;

namespace {

constexpr int32_t kSampleRateEvent = 0x10000003;

// Interface status of two interfaces whose MACs are given (zero allowed).
Body TwoInterfaces(const std::vector<uint8_t> &first, const std::vector<uint8_t> &second)
{
    Body b(0x0602, 0x11, 16 + 28 * 2 + 4);
    b.Be16(8, 2);
    const std::vector<uint8_t> *macs[2] = {&first, &second};
    for (int n = 0; n < 2; ++n) {
        const int at = 12 + 28 * n;
        b.Be32(at, uint32_t(100 * (n + 1))).Be16(at + 4, 1).Raw(at + 6, macs[n]->data(), 6);
    }
    b.Be16(16 + 28 * 2, 1);
    return b;
}

const std::vector<uint8_t> kZeroMac(6, 0);

bool Withdraw(ScriptedDnsSd &dnssd, const std::string &name)
{
    return dnssd.BrowseReply(kCmc, 0, kLan, DNSSD_OK, name) && dnssd.BrowseReply(kArc, 0, kLan, DNSSD_OK, name);
}

// A device on the peer whose resolves the DNS-SD back end answers at once,
// so that many are published in one burst of browse replies.
bool AddAnsweredDevice(Rig &rig, const std::string &name, uint8_t device)
{
    if (!rig.AddDevice(name, device, 1))
        return false;
    const std::string id = "id=001dc1fffe0000" + QByteArray(1, char(device)).toHex().toStdString();
    rig.dnssd.AnswerResolves(name, kLan, name + ".local.", 4440,
                             ScriptedDnsSd::Txt({"arcp_vers=2.7.1", "router_vers=4.0.2", id, "process=1"}));
    return true;
}

bool Announce(Rig &rig, const std::vector<std::string> &names)
{
    for (const std::string &name : names)
        if (!rig.dnssd.BrowseReply(kArc, DNSSD_FLAG_ADD, kLan, DNSSD_OK, name)
            || !rig.dnssd.BrowseReply(kCmc, DNSSD_FLAG_ADD, kLan, DNSSD_OK, name))
            return false;
    return true;
}

// The names of `names` that have no entry with a MAC yet.
QStringList WithoutMacs(Rig &rig, const std::vector<std::string> &names)
{
    static const uint8_t zero[6] = {};
    std::set<std::string> known;
    for (const DanteDeviceEntry &e : rig.Dante().GetDanteBrowse()->Devices())
        if (std::memcmp(e.mac, zero, 6) != 0)
            known.insert(e.name);
    QStringList missing;
    for (const std::string &name : names)
        if (!known.count(name))
            missing << QString::fromStdString(name);
    return missing;
}

} // namespace

class tst_DanteBrowseQueue : public QObject
{
    Q_OBJECT

private slots:
    void zeroMacsAreNoInterfaces_data();
    void zeroMacsAreNoInterfaces();
    void unansweredDevicesDoNotHoldUpANewOne();
    void silentDevicesHoldUpNoAnsweringOne_data();
    void silentDevicesHoldUpNoAnsweringOne();
    void silentQueryHoldsUpNoOtherQuery();
    void leavingDeviceGivesUpItsQuery();
    void flappingDeviceLeavesTheSteadyOneAlone();
};

void tst_DanteBrowseQueue::zeroMacsAreNoInterfaces_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QList<QByteArray>>("expected");   // the entries' MACs, in order

    const QByteArray zero = MacText(kZeroMac);
    const QByteArray a = MacText(Mac(5, 1)), b = MacText(Mac(5, 2));
    QTest::newRow("first zero") << zero << b << QList<QByteArray>{b};
    QTest::newRow("second zero") << a << zero << QList<QByteArray>{a};
    QTest::newRow("both real") << a << b << QList<QByteArray>{a, b};
}

// However often the list is walked, a device holds one entry per real
// interface, and one that has its MACs is not asked again.
void tst_DanteBrowseQueue::zeroMacsAreNoInterfaces()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QList<QByteArray>, expected);
    auto bytes = [](const QByteArray &hex) {
        const QByteArray raw = QByteArray::fromHex(hex);
        return std::vector<uint8_t>(raw.begin(), raw.end());
    };

    Rig rig;
    QVERIFY(rig.Ok());
    QVERIFY(rig.AddDevice("zdev", 5, 2));
    QCOMPARE(rig.peer.Command("status zdev " + TwoInterfaces(bytes(first), bytes(second)).Hex()), std::string("ok"));
    rig.Build();
    QCOMPARE(rig.Dante().Start(), 0);
    QVERIFY(rig.Publish("zdev", 5));
    QVERIFY(rig.WaitForMacs("zdev", expected.size()));
    // Many walks of the list: a zero entry picked again would add one more.
    QThread::msleep(2500);
    QList<QByteArray> got;
    for (const DanteDeviceEntry &e : rig.Entries("zdev"))
        got << MacText(e.mac);
    QCOMPARE(got, expected);
    QCOMPARE(rig.peer.Count("rx SendMessage .*device=zdev .*query=0x0013 "), 1);
}

// Ten devices the service never answers are published first; the device
// published after them is known by its MACs within 10 s. A device that left
// the browse is not asked any more.
void tst_DanteBrowseQueue::unansweredDevicesDoNotHoldUpANewOne()
{
    Rig rig;
    QVERIFY(rig.Ok());
    for (int i = 0; i < 10; ++i) {
        const std::string name = "mute" + std::to_string(i);
        QVERIFY(rig.AddDevice(name, uint8_t(0x20 + i), 1));
        QCOMPARE(rig.peer.Command("silent " + name), std::string("ok"));
    }
    QVERIFY(rig.AddDevice("good", 0x40, 2));
    rig.Build();
    QCOMPARE(rig.Dante().Start(), 0);
    for (int i = 0; i < 10; ++i)
        QVERIFY(rig.Publish("mute" + std::to_string(i), uint8_t(0x20 + i)));
    QElapsedTimer t;
    t.start();
    QVERIFY(rig.Publish("good", 0x40));
    QVERIFY2(rig.WaitForMacs("good", 2, 10000 - int(t.elapsed())), qPrintable(QString::number(t.elapsed())));

    for (int i = 0; i < 10; ++i)
        QVERIFY(Withdraw(rig.dnssd, "mute" + std::to_string(i)));
    // Each withdrawal is read between two queries, and a query of a silent
    // device takes its 3 s.
    QVERIFY(Eventually([&] { return rig.Dante().GetDanteBrowse()->Devices().size() == 2; }, 45000));
    // The query in flight ends within its 3 s; after it none of them is asked.
    QThread::msleep(3500);
    rig.peer.MarkLog();
    QThread::msleep(5000);
    QCOMPARE(rig.peer.Count("rx SendMessage .*device=mute"), 0);
}

void tst_DanteBrowseQueue::silentDevicesHoldUpNoAnsweringOne_data()
{
    QTest::addColumn<QString>("order");      // when the silent devices are published
    QTest::addColumn<int>("silent");
    QTest::addColumn<int>("answering");
    QTest::addColumn<QString>("silence");    // "acked": acknowledged, no status; "": no answer at all

    QTest::newRow("10 silent resolved before one") << "before" << 10 << 1 << "acked";
    QTest::newRow("10 silent together with one") << "together" << 10 << 1 << "acked";
    QTest::newRow("10 silent just after one") << "after" << 10 << 1 << "acked";
    QTest::newRow("50 at once, 10 silent") << "together" << 10 << 40 << "acked";
    QTest::newRow("10 unacknowledged together with one") << "together" << 10 << 1 << "";
}

// Devices whose status never comes, in any order beside answering ones:
// every answering device is known by its MACs within 10 s of its
// publication, and the silent ones were asked all the same.
void tst_DanteBrowseQueue::silentDevicesHoldUpNoAnsweringOne()
{
    QFETCH(QString, order);
    QFETCH(int, silent);
    QFETCH(int, answering);
    QFETCH(QString, silence);

    Rig rig;
    QVERIFY(rig.Ok());
    std::vector<std::string> mute, good, together;
    for (int i = 0; i < silent + answering; ++i) {
        // Together: the silent devices spread through the burst, every
        // fifth one while both kinds are left.
        const int leftSilent = silent - int(mute.size()), leftGood = answering - int(good.size());
        const bool isSilent = order == "together" ? leftGood == 0 || (leftSilent > 0 && i % 5 == 0) : i < silent;
        const std::string name = (isSilent ? "mute" : "good") + std::to_string(i);
        QVERIFY(AddAnsweredDevice(rig, name, uint8_t(i + 1)));
        if (isSilent)
            QCOMPARE(rig.peer.Command("silent " + name + " " + silence.toStdString()), std::string("ok"));
        (isSilent ? mute : good).push_back(name);
        together.push_back(name);
    }
    rig.Build();
    QCOMPARE(rig.Dante().Start(), 0);
    QVERIFY(Eventually([&] { return rig.dnssd.Count(ScriptedDnsSd::Op::Browse) >= 2; }, Rig::PublishWaitMs));
    QVERIFY(Eventually([&] { return rig.Dante().GetDanteListener()->IsListening(); }, Rig::PublishWaitMs));

    if (order == "before") {
        QVERIFY(Announce(rig, mute));
        // All of them resolved, with their device ids, before the one comes.
        QVERIFY(Eventually([&] {
            static const uint8_t zero[8] = {};
            int resolved = 0;
            for (const DanteDeviceEntry &e : rig.Dante().GetDanteBrowse()->Devices())
                resolved += std::memcmp(e.deviceId, zero, 8) != 0;
            return resolved == silent;
        }, Rig::PublishWaitMs));
    }
    QElapsedTimer t;
    t.start();
    if (order == "together") {
        QVERIFY(Announce(rig, together));
    } else {
        QVERIFY(Announce(rig, good));
        if (order == "after")
            QVERIFY(Announce(rig, mute));
    }
    const bool known = Eventually([&] { return WithoutMacs(rig, good).isEmpty(); }, 10000);
    QVERIFY2(known, qPrintable(QStringLiteral("after %1 ms still without MACs: %2")
                                   .arg(t.elapsed())
                                   .arg(WithoutMacs(rig, good).join(' '))));
    // The silent devices were in the queue all along: each is asked.
    for (const std::string &name : mute)
        QVERIFY2(rig.peer.WaitFor("rx SendMessage .*device=" + name + " .*query=0x0013 ", 1, 15000), name.c_str());
    QCOMPARE(WithoutMacs(rig, mute).size(), int(mute.size()));
}

// Two getters at once: the one asking a device whose status never comes does
// not hold up the other, which is answered while the first still waits.
void tst_DanteBrowseQueue::silentQueryHoldsUpNoOtherQuery()
{
    Rig rig;
    QVERIFY(rig.Ok());
    QVERIFY(rig.AddDevice("mute", 1, 1));
    QVERIFY(rig.AddDevice("good", 2, 1));
    QCOMPARE(rig.peer.Command("silent mute acked"), std::string("ok"));
    rig.Build();
    QCOMPARE(rig.Dante().Start(), 0);
    // The listener names a status's sender from the browse list.
    QVERIFY(rig.Publish("mute", 1));
    QVERIFY(rig.Publish("good", 2));
    QVERIFY(rig.WaitForMacs("good", 1));
    CDanteController &c = *rig.Dante().GetDanteController();

    constexpr int kRunning = 1;
    std::atomic<int> silentResult{kRunning};
    rig.peer.MarkLog();
    std::thread silent([&] { silentResult = c.QueryStatus(CDanteController::KindSampleRate, "mute", nullptr); });
    QVERIFY(rig.peer.WaitFor("silent no status device=mute ", 1, 3000));
    CDanteController::StatusReply rate;
    QCOMPARE(c.QueryStatus(CDanteController::KindSampleRate, "good", &rate), 0);
    QCOMPARE(rate.values[1], 48000u);
    QCOMPARE(silentResult.load(), kRunning);
    silent.join();
    QCOMPARE(silentResult.load(), int(VRD_ERR_DANTE_TIMEOUT));
}

// A device that leaves while its MAC query waits for the status: the query
// is given up, not left behind in the query client.
void tst_DanteBrowseQueue::leavingDeviceGivesUpItsQuery()
{
    Rig rig;
    QVERIFY(rig.Ok());
    QVERIFY(rig.AddDevice("mute", 1, 1));
    QCOMPARE(rig.peer.Command("silent mute acked"), std::string("ok"));
    rig.Build();
    QCOMPARE(rig.Dante().Start(), 0);
    QVERIFY(rig.Publish("mute", 1));
    QVERIFY(rig.peer.WaitFor("silent no status device=mute ", 1, 10000));
    CDanteController &c = *rig.Dante().GetDanteController();
    QCOMPARE(c.HeldQueries(), size_t(1));
    QVERIFY(Withdraw(rig.dnssd, "mute"));
    QVERIFY(Eventually([&] { return rig.Entries("mute").empty() && c.HeldQueries() == 0; }, 10000));
}

// A device published and withdrawn 30 times, 0.3 s apart, three times over:
// the steady two-interface device keeps its entries, and its status still
// reaches the event queue with its own MACs.
void tst_DanteBrowseQueue::flappingDeviceLeavesTheSteadyOneAlone()
{
    Rig rig;
    QVERIFY(rig.Ok());
    QVERIFY(rig.AddDevice("stagebox", 1, 2));
    QVERIFY(rig.AddDevice("flap", 2, 2));
    rig.Build();
    QCOMPARE(rig.Dante().Start(), 0);
    QVERIFY(rig.Publish("stagebox", 1));
    QVERIFY(rig.WaitForMacs("stagebox", 2));
    CDanteBrowse &browse = *rig.Dante().GetDanteBrowse();

    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 30; ++i) {
            QVERIFY(rig.Publish("flap", 2));
            QThread::msleep(150);
            QVERIFY(Withdraw(rig.dnssd, "flap"));
            QThread::msleep(150);
        }
        QVERIFY(Eventually([&] { return rig.Entries("flap").empty(); }, 5000));
        const std::vector<DanteDeviceEntry> steady = rig.Entries("stagebox");
        QCOMPARE(int(steady.size()), 2);
        QCOMPARE(MacText(steady[0].mac), MacText(Mac(1, 1)));
        QCOMPARE(MacText(steady[1].mac), MacText(Mac(1, 2)));
        QCOMPARE(int(browse.GetLinkState(Mac(1, 1).data())), 1);

        rig.DrainEvents();
        QCOMPARE(rig.peer.Command("notify stagebox 128"), std::string("ok"));
        std::vector<EventData> rates;
        QVERIFY(Eventually([&] {
            for (const EventData &e : OfCode(rig.DrainEvents(), kSampleRateEvent))
                rates.push_back(e);
            return rates.size() >= 2;
        }, 3000));
        QCOMPARE(MacText(rates[0].mac), MacText(Mac(1, 1)));
        QCOMPARE(MacText(rates[1].mac), MacText(Mac(1, 2)));
        QString name;
        QCOMPARE(rig.facade->GetDanteDeviceName(Mac(1, 2).data(), &name), 0);
        QCOMPARE(name, QStringLiteral("stagebox"));
    }
}

QTEST_GUILESS_MAIN(tst_DanteBrowseQueue)
#include "tst_DanteBrowseQueue.moc"
