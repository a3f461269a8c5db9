// The facade against the switch emulator on a veth pair: adapter list and
// change, the network search and its replies, traps through the event queue,
// the cancel flag ending a pending wait, the model store answering the
// switch layer, and start, stop and destruction while requests are in
// flight. Needs root (network namespaces, capture).

#include "EmulatorRig.h"
#include "TestSkip.h"
#include "VlanIdInfo.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

// Measured on the steady clock, so a change of the system time can neither stretch nor cut short a
// deadline.
qint64 MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The pointer reads the array's own storage, so the array must live through the call. A temporary
// such as Raw(Sw(1)) does, up to the end of the full expression.
const unsigned char *Raw(const QByteArray &mac) { return reinterpret_cast<const unsigned char *>(mac.constData()); }
QByteArray Sw(int i) { return SwitchEmulatorProcess::SwitchMac(i); }
// Copies exactly `n` bytes, so zero bytes inside a MAC take part in a comparison instead of ending
// it.
QByteArray Bytes(const unsigned char *p, int n) { return QByteArray(reinterpret_cast<const char *>(p), n); }

// The facade with its link controller in reach: a raw get shows the switch's
// reply status, which the text getters fold into their result.
class WireFacade : public RigFacade
{
public:
    // One get of "system-name" from a switch, as a worker's getter makes it.
    int GetSystemNameRaw(const QByteArray &mac, ParamResponse *response = nullptr)
    {
        const ParameterInfo *row = FindParameter("system-name");
        if (!row)
            return -1;
        // Zeroed first, which leaves part 0, no octets and an empty index.
        ParamRequest request{};
        request.operation = OperationGet;
        request.parameterId = row->id;
        // A get carries no value of its own, so its kind is NULL; the kind of the answer comes
        // back in the response.
        request.valueKind = ValueNull;
        request.indexKind = 0;
        ParamResponse local{};
        // Held until SendParamRequest returns, so threads that call this together take turns, one
        // request at a time.
        std::lock_guard<std::mutex> lock(Link().RequestLock());
        // Without a response from the caller the reply lands in `local` and only the return code
        // is seen.
        return Link().SendParamRequest(request, response ? *response : local, Raw(mac));
    }
};

// One facade call and what it gave: its result and its output as text.
struct Outcome
{
    // The facade's return code, kept apart from the text so a row can check that a failed call
    // left its output alone.
    int result;
    QString value;
};
using FacadeCall = std::function<Outcome(CNetworkController &, const unsigned char *)>;

using Text = int (CNetworkController::*)(const unsigned char *, char *, int);
using Int = int (CNetworkController::*)(const unsigned char *, int *);
using IntAt = int (CNetworkController::*)(const unsigned char *, int, int *);
using Int64At = int (CNetworkController::*)(const unsigned char *, int, int64_t *);

// Wraps a text getter so that a table row can hold it and run it later against any switch.
FacadeCall CallText(Text fn)
{
    return [fn](CNetworkController &c, const unsigned char *mac) {
        char buffer[65];
        // Filled with 'x' rather than zeros, so the end of the text has to come from the getter's
        // own NUL.
        std::memset(buffer, 'x', sizeof buffer);
        const int r = (c.*fn)(mac, buffer, int(sizeof buffer));
        // On failure the buffer may hold no NUL, and reading it as a string would run past its
        // end, so "-" is given instead.
        return Outcome{r, r == 0 ? QString::fromLatin1(buffer) : QStringLiteral("-")};
    };
}
FacadeCall CallInt(Int fn)
{
    return [fn](CNetworkController &c, const unsigned char *mac) {
        // Shown as "-99" when the getter fails without writing, which the row "fan status refused"
        // relies on.
        int v = -99;
        const int r = (c.*fn)(mac, &v);
        return Outcome{r, QString::number(v)};
    };
}
// The index is captured by value, because the call runs only after the data function that built it
// has returned.
FacadeCall CallIntAt(IntAt fn, int index)
{
    return [fn, index](CNetworkController &c, const unsigned char *mac) {
        int v = -99;
        const int r = (c.*fn)(mac, index, &v);
        return Outcome{r, QString::number(v)};
    };
}
// The 64-bit form for the traffic counters; the "rx traffic" row uses 0x123456789A, which does not
// fit in 32 bits.
FacadeCall CallInt64At(Int64At fn, int port)
{
    return [fn, port](CNetworkController &c, const unsigned char *mac) {
        int64_t v = -99;
        const int r = (c.*fn)(mac, port, &v);
        return Outcome{r, QString::number(v)};
    };
}
FacadeCall CallIPAddress()
{
    return [](CNetworkController &c, const unsigned char *mac) {
        std::string v = "unchanged";
        const int r = c.GetIPAddress(mac, &v);
        return Outcome{r, QString::fromStdString(v)};
    };
}
// "<address> <mask> dhcp=<flag>", the texts "-" while untouched.
FacadeCall CallIPAddressSetting()
{
    return [](CNetworkController &c, const unsigned char *mac) {
        std::string address = "-", mask = "-";
        bool dhcp = false;
        const int r = c.GetIPAddressSetting(mac, &address, &mask, &dhcp);
        // The two texts are inserted by one arg call, so a percent sign in the first cannot be
        // taken for a place mark of the second.
        return Outcome{r, QStringLiteral("%1 %2 dhcp=%3")
                              .arg(QString::fromStdString(address), QString::fromStdString(mask))
                              .arg(dhcp ? 1 : 0)};
    };
}
// Sets the address setting; the value is the setting then read back as the
// address dialog gets it, "<address> <mask> dhcp=<flag>".
FacadeCall CallSetIPAddress(const char *address, const char *mask, bool dhcp)
{
    // Captures the bare pointers, so the texts must outlive the row. The rows pass string
    // literals, which do.
    return [address, mask, dhcp](CNetworkController &c, const unsigned char *mac) {
        const int r = c.SetIPAddress(mac, address, mask, 1, dhcp);
        // A refused set is not read back, so "set bad mask" expects no frame, while a successful
        // set counts two: the set and the get after it.
        if (r != 0)
            return Outcome{r, QStringLiteral("-")};
        return CallIPAddressSetting()(c, mac);
    };
}
// Gives the learned MACs as hex, joined by commas. The "learned macs" row feeds twelve octets, two
// addresses, and expects only 001122334455, since 01005e000001 has the group bit set in its first
// byte.
FacadeCall CallMacAddrConnectPort(int port)
{
    return [port](CNetworkController &c, const unsigned char *mac) {
        // The entry put in beforehand shows whether the getter replaced the list or left it as it
        // was.
        QList<QByteArray> macs{QByteArray("untouched")};
        const int r = c.GetMacAddrConnectPort(mac, port, &macs);
        QStringList parts;
        // Six-byte entries are addresses and become hex; the longer "untouched" stays readable
        // text.
        for (const QByteArray &m : qAsConst(macs))
            parts << QString::fromLatin1(m.size() == 6 ? m.toHex() : m);
        return Outcome{r, parts.join(QLatin1Char(','))};
    };
}
FacadeCall CallWirelessApEnable(int radio)
{
    return [radio](CNetworkController &c, const unsigned char *mac) {
        // Starts as true, so an expected "0" proves that the getter wrote its answer.
        bool on = true;
        const int r = c.GetWirelessApEnable(mac, radio, &on);
        return Outcome{r, QString::number(on ? 1 : 0)};
    };
}
// Gives each membership as "id/flag" in the facade's sense, 0 tagged and 1 untagged access. The
// KMT430 row supplies two-byte ids: 000a and 0014 in the first answer become "10/0,20/0", and 0fa0
// in the second becomes "4000/1".
FacadeCall CallVlanId(int port)
{
    return [port](CNetworkController &c, const unsigned char *mac) {
        QList<VlanIdInfo> list{VlanIdInfo(99, 99)};
        const int r = c.GetVlanId(mac, port, &list);
        QStringList parts;
        for (const VlanIdInfo &v : qAsConst(list))
            parts << QStringLiteral("%1/%2").arg(v.GetVlanId()).arg(v.GetFlag());
        return Outcome{r, parts.join(QLatin1Char(','))};
    };
}

// The emitter is a plain function without an object to write to, so its records go to globals. The
// mutex guards the list because the transfer runs while the test thread goes on.
std::mutex g_progressMutex;
QList<int> g_progress;
void RecordProgress(SlaveSettingDialog *, int status)
{
    std::lock_guard<std::mutex> l(g_progressMutex);
    g_progress << status;
}

} // namespace

// Lets QtTest store a FacadeCall in a data column and fetch it again. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(FacadeCall)

class tst_FacadeEmulator : public QObject
{
    Q_OBJECT

private:
    // QVERIFY2 returns from this helper only: a refused command marks the test as failed, but the
    // calling test function runs on.
    void Emu(const QString &command) { QVERIFY2(m_emulator.Command(command), qPrintable(command)); }

    // Polls until enough replies have come or the time is up, sleeping 2 ms whenever the queue
    // gives none. It may return fewer than expected, so callers compare the size.
    QList<NetworkSearchReply> CollectReplies(int expected, int timeoutMs)
    {
        QList<NetworkSearchReply> replies;
        const auto start = Clock::now();
        while (replies.size() < expected && MsSince(start) < timeoutMs) {
            NetworkSearchReply r{};
            if (m_facade->GetNetworkSearchReply(&r) == 0x50030000)
                replies << r;
            else
                QThread::msleep(2);
        }
        return replies;
    }

    // The same polling for events, kept in the order the queue gives them. It stops at the
    // expected number, so a surplus event stays in the queue where the caller can look for it.
    QList<EventData> CollectEvents(int expected, int timeoutMs)
    {
        QList<EventData> events;
        const auto start = Clock::now();
        while (events.size() < expected && MsSince(start) < timeoutMs) {
            EventData e{};
            if (m_facade->GetEventData(&e) == 0x50040000)
                events << e;
            else
                QThread::msleep(2);
        }
        return events;
    }

    // Must stay above the members below, which take references and a pointer into it when they are
    // initialised.
    EmulatorRig m_rig{QStringLiteral("fac")};
    NetnsVethPair &m_pair = m_rig.pair;
    SwitchEmulatorProcess &m_emulator = m_rig.emulator;
    FakeMainWindow *const m_window = &m_rig.window;
    // Owned by the rig and borrowed here from initTestCase until cleanupTestCase.
    CModelInfo *m_modelInfo = nullptr;
    WireFacade *m_facade = nullptr;   // the rig's

private slots:
    void initTestCase()
    {
        RequireRootOrSkip();
        QString error;
        // Created here rather than by the rig, so that the tests keep a pointer of the derived
        // type and can reach GetSystemNameRaw. The pointer is taken before ownership moves to the
        // rig.
        auto facade = std::make_unique<WireFacade>();
        m_facade = facade.get();
        QVERIFY2(m_rig.Start(7, &error, false, std::move(facade)), qPrintable(error));
        m_modelInfo = m_rig.info.get();
        // Switches 1 to 3 are known to the store; switch 4 is not; 5 to 7
        // are of the other capability families.
        for (int i = 1; i <= 3; ++i)
            m_modelInfo->SetModelDataModelName(Sw(i), QStringLiteral("KMT420-8G"));
        m_modelInfo->SetModelDataModelName(Sw(5), QStringLiteral("KMT420-8PoE"));
        m_modelInfo->SetModelDataModelName(Sw(6), QStringLiteral("HTQ50"));
        m_modelInfo->SetModelDataModelName(Sw(7), QStringLiteral("KMT430-8G"));
    }

    void cleanupTestCase()
    {
        // Both borrowed pointers are dropped before the rig that owns the objects is stopped. The
        // facade may be gone already, since the last test destroys it.
        m_facade = nullptr;
        m_modelInfo = nullptr;
        m_rig.Stop();
    }

    // QtTest runs this before every test function and every data row. All of them share one
    // emulator and one facade, so the switch count, faults, names, cancel flag and queues are put
    // back to a known state here.
    void init()
    {
        Emu(QStringLiteral("switches 7"));
        Emu(QStringLiteral("fault * none"));
        const ParameterInfo *row = FindParameter("system-name");
        QVERIFY(row);
        for (int i = 1; i <= 4; ++i)
            Emu(QStringLiteral("param %1 %2 0 0 text core-1").arg(i).arg(row->id));
        // Set after the preparing commands, so the frame counts of a test start from its own
        // traffic.
        m_emulator.MarkLog();
        m_facade->SetCancel(false);
        m_facade->ClearSwitchData();
        EventData e{};
        // Takes out whatever events an earlier test left, since the order test expects its own
        // first event at the head of the queue.
        while (m_facade->GetEventData(&e) == 0x50040000) {
        }
    }

    void listsTheVethAsACaptureDevice()
    {
        QList<PcapDeviceInfo> list;
        QCOMPARE(m_facade->GetNetworkIFList(&list), 0);
        QStringList names;
        for (const PcapDeviceInfo &d : list)
            names << QString::fromLatin1(d.name);
        QVERIFY2(names.contains(m_pair.HostInterface()), qPrintable(names.join(',')));
        // A missing list is refused with 2 instead of being written to.
        QCOMPARE(m_facade->GetNetworkIFList(nullptr), 2);
    }

    // Choosing no adapter is a valid choice and returns 0 with the capture closed; an unknown name
    // also leaves it closed but returns -1. Result and capture state are therefore separate
    // columns.
    void changeNetworkIF_data()
    {
        QTest::addColumn<QByteArray>("deviceName");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("open");
        QTest::newRow("no adapter chosen") << QByteArray() << 0 << false;
        QTest::newRow("no such adapter") << QByteArray("tessnosuch0") << -1 << false;
        QTest::newRow("the veth") << m_pair.HostInterface().toLatin1() << 0 << true;
    }

    void changeNetworkIF()
    {
        QFETCH(QByteArray, deviceName);
        QFETCH(int, result);
        QFETCH(bool, open);
        // Start from an open capture each time: the change closes it first.
        m_window->SetNetworkIF(m_pair.HostInterface().toLatin1(), m_pair.HostMac());
        // Must succeed first, so that a closed capture afterwards comes from the change under test
        // and not from one that never opened.
        QCOMPARE(m_facade->ChangeNetworkIF(), 0);
        m_window->SetNetworkIF(deviceName, m_pair.HostMac());
        QCOMPARE(m_facade->ChangeNetworkIF(), result);
        QCOMPARE(m_facade->Link().Link().IsCaptureOpen(), open);

        // Puts the veth back for the following rows and tests, which use the same facade.
        m_window->SetNetworkIF(m_pair.HostInterface().toLatin1(), m_pair.HostMac());
        QCOMPARE(m_facade->ChangeNetworkIF(), 0);
        QVERIFY(m_facade->Link().Link().IsCaptureOpen());
    }

    void searchRepliesBecomeRecords()
    {
        // Three switches give exactly three replies to wait for; init sets the number back to
        // seven.
        Emu(QStringLiteral("switches 3"));
        Emu(QStringLiteral("name 1 core switch"));
        Emu(QStringLiteral("model 2 KMT430-24G"));
        Emu(QStringLiteral("ports 1 12"));
        Emu(QStringLiteral("neighbour 1 1 %1").arg(SwitchEmulatorProcess::MacText(Sw(2))));
        Emu(QStringLiteral("neighbour 1 3 00:11:22:33:44:55"));
        // Port 9 names the switch itself: entries after it are not neighbours.
        Emu(QStringLiteral("neighbour 1 9 %1").arg(SwitchEmulatorProcess::MacText(Sw(1))));
        Emu(QStringLiteral("neighbour 1 10 00:11:22:33:44:66"));
        Emu(QStringLiteral("neighbour 1 12 00:11:22:33:44:77"));

        QCOMPARE(m_facade->NetworkSearch(), 0);
        const QList<NetworkSearchReply> replies = CollectReplies(3, 3000);
        QCOMPARE(replies.size(), 3);
        NetworkSearchReply none{};
        // The queue must now be empty, which shows that no switch was recorded twice.
        QCOMPARE(m_facade->GetNetworkSearchReply(&none), 0x50030001);

        // Replies may come in any order, so the record of switch 1 is looked up by its MAC.
        const NetworkSearchReply *first = nullptr;
        for (const NetworkSearchReply &r : replies)
            if (Bytes(r.mac, 6) == Sw(1))
                first = &r;
        QVERIFY(first);
        QCOMPARE(QByteArray(first->modelName), QByteArray("KMT420-8G"));
        QCOMPARE(QByteArray(first->systemName), QByteArray("core switch"));
        QCOMPARE(first->portCount, 12);
        QCOMPARE(Bytes(first->portMac[0], 6), Sw(2));
        QCOMPARE(Bytes(first->portMac[2], 6), QByteArray::fromHex("001122334455"));
        // portMac counts from 0, so port 9 is entry 8. The switch's own address stays in the
        // record as the end mark.
        QCOMPARE(Bytes(first->portMac[8], 6), Sw(1));
        // The emulator reported neighbours at ports 10 and 12, yet these entries are zero because
        // they follow the end mark. portCount still says 12.
        for (int port = 10; port <= 12; ++port)
            QCOMPARE(Bytes(first->portMac[port - 1], 6), QByteArray(6, '\0'));
        for (const NetworkSearchReply &r : replies)
            if (Bytes(r.mac, 6) == Sw(2))
                QCOMPARE(QByteArray(r.modelName), QByteArray("KMT430-24G"));
    }

    // The queue is filled with all seven replies before the clear; otherwise a late reply could
    // arrive after it and look like a failed clear.
    void clearSwitchDataEmptiesTheReplyQueue()
    {
        QCOMPARE(m_facade->NetworkSearch(), 0);
        QVERIFY(m_emulator.WaitFor(QRegularExpression(QStringLiteral("rx search")), 1, 2000));
        // Every switch's reply in the queue, none still on its way.
        QTRY_COMPARE_WITH_TIMEOUT(m_facade->Link().Link().QueuedSearchReplies(), size_t(7), 5000);
        QCOMPARE(m_facade->ClearSwitchData(), 0);
        NetworkSearchReply r{};
        QCOMPARE(m_facade->GetNetworkSearchReply(&r), 0x50030001);
    }

    void trapsArriveInTheEventQueueInOrder()
    {
        // A trap command gives switch, version, type and then the fields. "trap 2 0 20 5 4" is
        // type 20 from switch 2 with a = 5 and b = 4, expected as code 21, value 5 and value2 4.
        // In "trap 3 1 25 6 5" the 5 selects code 3 and the 6 is the value.
        struct Row
        {
            const char *command;
            int sw, code, value, value2, value3;
        };
        const Row rows[] = {
            {"trap 2 0 20 5 4", 2, 21, 5, 4, 0},        {"trap 1 0 21 8", 1, 22, 8, 0, 0},
            {"trap 3 1 25 6 5", 3, 3, 6, 0, 0},         {"trap 2 0 22", 2, 1, 0, 0, 0},
            {"notify 1 0x0501 3 80 1", 1, 50, 3, 0, 80}, {"trap 2 1 26 1", 2, 16, 0, 0, 0},
        };
        for (const Row &r : rows)
            Emu(QLatin1String(r.command));
        const int n = int(sizeof rows / sizeof rows[0]);
        const QList<EventData> events = CollectEvents(n, 3000);
        QCOMPARE(events.size(), n);
        for (int i = 0; i < n; ++i) {
            const EventData &e = events[i];
            QCOMPARE(Bytes(e.mac, 6), Sw(rows[i].sw));
            QCOMPARE(QList<int>({e.code, e.value, e.value2, e.value3}),
                     QList<int>({rows[i].code, rows[i].value, rows[i].value2, rows[i].value3}));
        }
        // CollectEvents stops at the expected number, so only this read would notice an extra
        // record.
        EventData empty{};
        QCOMPARE(m_facade->GetEventData(&empty), 0x50040001);
    }

    void modelStoreAnswersTheSwitchLayer()
    {
        const ParameterInfo *row = FindParameter("system-name");
        QVERIFY(row);
        // Known to the store: the request goes on the wire and is answered.
        ParamResponse response{};
        // The return value tells whether an answer was obtained; the switch's own verdict is in
        // response.status.
        QCOMPARE(m_facade->GetSystemNameRaw(Sw(1), &response), 0);
        QCOMPARE(response.status, 0);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(response.value.octets), response.octetLength),
                 QByteArray("core-1"));
        QCOMPARE(m_facade->IsVlanModel(Raw(Sw(1))), true);
        // Not known (model number 0): refused locally, nothing sent.
        const QRegularExpression toSwitch4(QStringLiteral("rx sw=%1").arg(SwitchEmulatorProcess::MacText(Sw(4))));
        // A local refusal looks like an answered request: the call returns 0 and the status is 6,
        // StatusNotSupported. Only the emulator's log shows that nothing was sent.
        QCOMPARE(m_facade->GetSystemNameRaw(Sw(4), &response), 0);
        QCOMPARE(response.status, 6);
        QCOMPARE(m_facade->IsVlanModel(Raw(Sw(4))), false);
        // Gives a frame sent by mistake time to reach the log, as a count of zero taken at once
        // would prove little.
        QThread::msleep(100);
        QCOMPARE(m_emulator.Count(toSwitch4), 0);
        // Once the store knows its model, it goes on the wire.
        m_modelInfo->SetModelDataModelName(Sw(4), QStringLiteral("KMT420-8G"));
        // Works without a restart because the capability check asks for the model number on every
        // call. Switch 4 stays known afterwards, so later tests must not count on its being
        // refused.
        QCOMPARE(m_facade->GetSystemNameRaw(Sw(4), &response), 0);
        QCOMPARE(response.status, 0);
        QVERIFY(m_emulator.WaitFor(toSwitch4, 1, 1000));
    }

    // Every forwarder and composite getter over the wire. `frames` counts
    // the parameter requests the switch saw (-1: not checked).
    void forwardersAndCompositeGetters_data()
    {
        QTest::addColumn<int>("sw");
        QTest::addColumn<QString>("setup");   // emulator commands, ";"-separated
        QTest::addColumn<FacadeCall>("call");
        // The facade's code: 0 for success, 2 for an argument refused before sending, -1 for an
        // answer that cannot be parsed, and 0x50000003 in the rows where the switch replies with
        // status 7.
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("frames");
        using C = CNetworkController;
        // 1 KMT420-8G, 5 KMT420-8PoE, 6 HTQ50, 7 KMT430-8G
        QTest::newRow("system name") << 5 << "param 5 0x0106 * * text hall A" << CallText(&C::GetSystemName) << 0 << "hall A" << 1;
        QTest::newRow("serial number") << 7 << "param 7 0x0103 * * text S-0042" << CallText(&C::GetSerialNumber) << 0 << "S-0042" << 1;
        QTest::newRow("firmware revision") << 6 << "param 6 0x0102 * * text 1.02.03" << CallText(&C::GetFirmwareRevision) << 0 << "1.02.03" << 1;
        // The switch's 5 is delivered as 1, so this getter translates the value rather than
        // passing it on.
        QTest::newRow("energy saving") << 5 << "param 5 0x0107 * * int 5" << CallInt(&C::GetEnergySaving) << 0 << "1" << 1;
        QTest::newRow("fan status") << 1 << "param 1 0x010a * * int 2" << CallInt(&C::GetFanStatus) << 0 << "0" << 1;
        QTest::newRow("fan status refused") << 1 << "param 1 0x010a * * int 1 status 7" << CallInt(&C::GetFanStatus) << 0x50000003 << "-99" << 1;
        QTest::newRow("fan rpm") << 5 << "param 5 0x010e 2 * int 4200" << CallIntAt(&C::GetFanRpm, 2) << 0 << "4200" << 1;
        QTest::newRow("temperature") << 5 << "param 5 0x0904 * * int 41" << CallInt(&C::GetTemperature) << 0 << "41" << 1;
        QTest::newRow("port speed") << 1 << "param 1 0x0206 3 * int 4" << CallIntAt(&C::GetPortSpeed, 3) << 0 << "4" << 1;
        // The port number is refused before anything is sent, hence no frame and an untouched
        // output.
        QTest::newRow("port speed port 29") << 1 << "" << CallIntAt(&C::GetPortSpeed, 29) << 2 << "-99" << 0;
        QTest::newRow("rx traffic") << 1 << "param 1 0x0705 1 * int 0x123456789A" << CallInt64At(&C::GetPortRxTraffic, 1) << 0 << "78187493530" << 1;
        QTest::newRow("tx traffic") << 7 << "param 7 0x0706 8 * int 1000" << CallInt64At(&C::GetPortTxTraffic, 8) << 0 << "1000" << 1;
        QTest::newRow("backup port") << 5 << "param 5 0x0a02 4 * int 2" << CallIntAt(&C::GetBackupPortStatus, 4) << 0 << "2" << 1;
        QTest::newRow("ip address") << 6 << "param 6 0x1013 0 * text static 192.168.0.5/24" << CallIPAddress() << 0 << "static 192.168.0.5/24" << 1;
        // The configured setting, with the prefix as a dotted mask.
        QTest::newRow("setting /24") << 6 << "param 6 0x1013 1 * text x 192.168.1.5/24" << CallIPAddressSetting() << 0
                                     << "192.168.1.5 255.255.255.0 dhcp=0" << 1;
        QTest::newRow("setting /20") << 7 << "param 7 0x1013 1 * text static 10.1.2.3/20" << CallIPAddressSetting() << 0
                                     << "10.1.2.3 255.255.240.0 dhcp=0" << 1;
        // The word before the blank differs between these rows ("x", "static", "mode") and makes
        // no difference. With dhcp only the flag is written; address and mask keep their starting
        // text.
        QTest::newRow("setting dhcp") << 6 << "param 6 0x1013 1 * text mode dhcp" << CallIPAddressSetting() << 0 << "- - dhcp=1" << 1;
        QTest::newRow("setting without blank") << 6 << "param 6 0x1013 1 * text 192.168.1.5/24" << CallIPAddressSetting() << -1
                                               << "- - dhcp=0" << 1;
        QTest::newRow("setting without slash") << 6 << "param 6 0x1013 1 * text x 192.168.1.5" << CallIPAddressSetting() << -1
                                               << "- - dhcp=0" << 1;
        // The address part is valid here, but "2a" is no decimal number. The address still reads
        // "-", so nothing is delivered until the whole text has been parsed.
        QTest::newRow("setting bad prefix") << 6 << "param 6 0x1013 1 * text x 192.168.1.5/2a" << CallIPAddressSetting() << -1
                                            << "- - dhcp=0" << 1;
        QTest::newRow("setting refused") << 6 << "param 6 0x1013 1 * status 7" << CallIPAddressSetting() << 0x50000003
                                         << "- - dhcp=0" << 1;
        // The leading zeros are gone when the setting is read back, because the address is
        // normalised before it is sent.
        QTest::newRow("set address") << 6 << "" << CallSetIPAddress("192.168.000.010", "255.255.255.0", false) << 0
                                     << "192.168.0.10 255.255.255.0 dhcp=0" << 2;
        QTest::newRow("set /20") << 7 << "" << CallSetIPAddress("10.1.2.3", "255.255.240.0", false) << 0
                                 << "10.1.2.3 255.255.240.0 dhcp=0" << 2;
        // Empty address and mask are accepted with dhcp, although neither would pass as a dotted
        // text.
        QTest::newRow("set dhcp") << 7 << "" << CallSetIPAddress("", "", true) << 0 << "- - dhcp=1" << 2;
        // After eight ones the mask has a zero and then more ones, so it has no prefix length and
        // the set is refused locally.
        QTest::newRow("set bad mask") << 6 << "" << CallSetIPAddress("10.0.0.1", "255.0.255.0", false) << 2 << "-" << 0;
        // Learned MACs: group addresses go; no link reads no table.
        QTest::newRow("learned macs") << 5 << "param 5 0x0206 7 * int 4;parts 5 0x0304 7 * 00112233445501005e000001"
                                      << CallMacAddrConnectPort(7) << 0 << "001122334455" << 2;
        // Speed 0 means no link: the call succeeds after that one request and leaves the list as
        // it was.
        QTest::newRow("learned macs, no link") << 5 << "param 5 0x0206 7 * int 0;parts 5 0x0304 7 * 001122334455"
                                               << CallMacAddrConnectPort(7) << 0 << "untouched" << 1;
        QTest::newRow("learned macs, speed refused") << 5 << "param 5 0x0206 7 * int 4 status 7" << CallMacAddrConnectPort(7)
                                                     << 0x50000003 << "untouched" << 1;
        // Radios: on only when enabled and given a bandwidth.
        QTest::newRow("radio on") << 6 << "param 6 0x1001 1 * int 1;param 6 0x1004 1 * int 80" << CallWirelessApEnable(1) << 0 << "1" << 2;
        // Both requests are made, and the bandwidth of 0 turns an enabled radio into "off".
        QTest::newRow("radio without bandwidth") << 6 << "param 6 0x1001 2 * int 1;param 6 0x1004 2 * int 0"
                                                 << CallWirelessApEnable(2) << 0 << "0" << 2;
        // An enable value other than 1 already settles the answer, so the bandwidth is not asked
        // for and one frame is expected.
        QTest::newRow("radio disabled") << 6 << "param 6 0x1001 1 * int 2" << CallWirelessApEnable(1) << 0 << "0" << 1;
        // VLANs: the KMT420 walk (mode 2: trunk 1 and 3, access 2) ...
        QTest::newRow("vlan KMT420 mode 2")
            << 1
            << "param 1 0x0402 5 * int 2;param 1 0x0404 5 * int 0;param 1 0x0404 5 1 int 1;param 1 0x0404 5 3 int 1;"
               "param 1 0x0403 5 * int 2;param 1 0x0401 1 * int 10;param 1 0x0401 2 * int 20;param 1 0x0401 3 * int 30"
            << CallVlanId(5) << 0 << "10/0,30/0,20/1" << -1;
        // The three frames read the mode, the access entry 2 and the id behind that entry. When
        // the switch refuses the id, the call still returns 0 and reports the membership as -1/-1.
        QTest::newRow("vlan KMT420 unknown id")
            << 1 << "param 1 0x0402 5 * int 0;param 1 0x0403 5 * int 2;param 1 0x0401 2 * status 6"
            << CallVlanId(5) << 0 << "-1/-1" << 3;
        // ... and the one-request list of the other switches.
        QTest::newRow("vlan KMT430") << 7 << "param 7 0x1015 0 4 oct 000a0014;param 7 0x1015 1 4 oct 0fa0" << CallVlanId(4) << 0
                                     << "10/0,20/0,4000/1" << 2;
    }

    void forwardersAndCompositeGetters()
    {
        QFETCH(int, sw);
        QFETCH(QString, setup);
        QFETCH(FacadeCall, call);
        QFETCH(int, result);
        QFETCH(QString, value);
        QFETCH(int, frames);
        // Empty pieces are skipped, so a row without setup sends no command.
        for (const QString &command : setup.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            Emu(command);
        const Outcome got = call(*m_facade, Raw(Sw(sw)));
        QCOMPARE(got.value, value);
        QCOMPARE(got.result, result);
        if (frames >= 0) {
            QThread::msleep(20);   // a frame sent in error would be logged by now
            // Counts only this switch's lines with pdu=8, the parameter requests, so other traffic
            // in the log cannot change the number.
            const QRegularExpression requests(
                QStringLiteral("^rx sw=%1 index=\\d+ pdu=8 ").arg(SwitchEmulatorProcess::MacText(Sw(sw))));
            QCOMPARE(m_emulator.Count(requests), frames);
        }
    }

    // A transfer over the wire: the store marks the switch while it runs and
    // the open device dialog gets the acknowledged byte counts.
    void firmwareProgressReachesTheDeviceDialog()
    {
        Emu(QStringLiteral("fwstart 1 1 0"));   // busy once: the start waits 1000 ms
        CModelInfo::SetFwStatusEmitter(&RecordProgress);
        QObject dialog;
        // The object is no real SlaveSettingDialog, so nothing may be called through this pointer;
        // RecordProgress ignores it. It is a local, so the window has to let go of it before the
        // function ends.
        m_window->SetSlaveSettingDialog(reinterpret_cast<SlaveSettingDialog *>(&dialog));
        {
            std::lock_guard<std::mutex> l(g_progressMutex);
            g_progress.clear();
        }
        // 1300 bytes make two full blocks of 512 and one of 276, which gives the progress values
        // 512, 1024 and 1300.
        const QByteArray image(1300, 'f');
        QCOMPARE(m_facade->StartFirmwareUpdate(Raw(Sw(1)), Raw(image), image.size()), 0);
        // The busy answer holds the transfer in its first wait, long enough for the mark to be
        // seen before the blocks go out.
        QTRY_VERIFY_WITH_TIMEOUT(m_modelInfo->GetModelFwUpdateExec(Raw(Sw(1))), 1000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_facade->IsFirmwareUpdateRunning(), 10000);
        // Checked right after the transfer reports its end, so the mark has to be taken away
        // before that.
        QVERIFY(!m_modelInfo->GetModelFwUpdateExec(Raw(Sw(1))));
        m_window->SetSlaveSettingDialog(nullptr);
        CModelInfo::SetFwStatusEmitter(nullptr);
        std::lock_guard<std::mutex> l(g_progressMutex);
        QCOMPARE(g_progress, QList<int>({512, 1024, 1300}));
    }

    void setCancelEndsAPendingWaitAtOnce()
    {
        Emu(QStringLiteral("fault 1 silent"));
        // Written by the cancelling thread and read by this one.
        std::atomic<qint64> cancelledAt{0};
        const auto start = Clock::now();
        std::thread canceller([&] {
            QThread::msleep(300);
            // The time is stored before the flag is raised, so a wait ended by the cancel cannot
            // appear to have ended earlier than this.
            cancelledAt = MsSince(start);
            m_facade->SetCancel(true);
        });
        // Switch 1 is silent, so this call blocks until the other thread cancels it.
        const int result = m_facade->GetSystemNameRaw(Sw(1));
        const qint64 took = MsSince(start);
        // Joined before the first comparison: a failing QCOMPARE returns from the function, and
        // destroying a thread that is still joinable would end the program.
        canceller.join();
        QCOMPARE(result, -1);
        // Ended by the cancel's wake-up, not at the reply's time-out (which,
        // with the flag up, would give -1 as well).
        QVERIFY2(took >= cancelledAt.load() && took < CWinPcapController::ReplyTimeoutMs,
                 qPrintable(QStringLiteral("%1 ms, cancelled at %2 ms").arg(took).arg(cancelledAt.load())));

        // New waits end at once while the flag stays set: nothing is sent.
        QCOMPARE(m_facade->GetSystemNameRaw(Sw(2)), -1);
        // A count of zero shows that the request was given up before sending, not sent and then
        // abandoned.
        QCOMPARE(m_emulator.Count(QRegularExpression(QStringLiteral("rx sw=%1").arg(SwitchEmulatorProcess::MacText(Sw(2))))), 0);
        // ... and requests work again once it is lowered.
        QCOMPARE(m_facade->SetCancel(false), 0);
        QCOMPARE(m_facade->GetSystemNameRaw(Sw(2)), 0);
    }

    // Last: stops the shared facade.
    void stopAndDestroyWhileRequestsAreInFlight()
    {
        Emu(QStringLiteral("fault 1 silent"));
        // The delay is longer than the 1500 ms allowed below, so an answer from switch 3 cannot be
        // what ends the waits.
        Emu(QStringLiteral("fault 3 delay 2000"));
        // Workers waiting on silent and slow switches.
        std::atomic<bool> stopWorkers{false};
        std::vector<std::thread> workers;
        // Starts at 0, so a worker whose request never returned would fail the check for -1. Each
        // worker writes only its own element, and the elements are read after the join.
        std::vector<int> lastResult(4, 0);
        for (int w = 0; w < 4; ++w)
            workers.emplace_back([&, w] {
                // Workers 0 and 2 ask the silent switch 1, workers 1 and 3 the slow switch 3. They
                // repeat until told to end, so calls made after the stop must return promptly too.
                while (!stopWorkers.load())
                    lastResult[size_t(w)] = m_facade->GetSystemNameRaw(Sw(w % 2 ? 3 : 1));
            });
        // Lets the workers get into their waits before the stop.
        QThread::msleep(500);
        QVERIFY(!m_facade->AreThreadsStopped());

        const auto stop = Clock::now();
        QCOMPARE(m_facade->Stop(), 0);
        QVERIFY(MsSince(stop) < 100);   // Stop does not wait
        QTRY_VERIFY_WITH_TIMEOUT(m_facade->AreThreadsStopped(), 1500);
        // Lowered only once the facade's threads have stopped, so the workers keep calling into a
        // stopping facade all that time.
        stopWorkers = true;
        for (std::thread &t : workers)
            t.join();
        const qint64 stopped = MsSince(stop);
        QVERIFY2(stopped < 1500, qPrintable(QString::number(stopped)));
        for (int r : lastResult)
            QCOMPARE(r, -1);   // every pending wait ended by the stop

        const auto destroy = Clock::now();
        // The window's pointer is cleared first, so it never refers to a destroyed facade. From
        // here on the test makes its own.
        m_window->SetNetworkController(nullptr);
        m_facade = nullptr;
        m_rig.facade.reset();
        QVERIFY(MsSince(destroy) < 1500);

        // Destruction of a running facade, without Stop, while the receive
        // thread is busy: a stream of search replies (one every 3 ms from 200
        // switches) and a burst of traps are still coming in. The destructor
        // joins the threads before the queues they write to go away.
        Emu(QStringLiteral("switches 200"));
        // 200 replies at 3 ms each keep the stream going for about 600 ms, well past the moment of
        // destruction.
        Emu(QStringLiteral("searchdelay 3"));
        // Repeated because the destruction meets the receive thread at a different point each
        // time.
        for (int round = 0; round < 3; ++round) {
            auto facade = std::make_unique<WireFacade>();
            QCOMPARE(facade->Start(), 0);
            QCOMPARE(facade->ChangeNetworkIF(), 0);
            QThread::msleep(300);
            for (int i = 0; i < 50; ++i)
                Emu(QStringLiteral("trap 2 0 20 1 4"));
            // Taken once: a second look (as QTRY_COMPARE's last check makes)
            // would take the next event, which may not have come yet.
            EventData e{};
            int taken = 0;
            QDeadlineTimer bound(30000);
            while ((taken = facade->GetEventData(&e)) != 0x50040000 && !bound.hasExpired())
                QTest::qWait(10);
            QCOMPARE(taken, 0x50040000);
            // Only one of the 50 trap events has been taken, so the event queue is still in use
            // when the replies start.
            QCOMPARE(facade->NetworkSearch(), 0);
            // The log is marked once per test, so the searches of earlier rounds are still counted
            // and round 0 waits for 1, round 1 for 2.
            QVERIFY(m_emulator.WaitFor(QRegularExpression(QStringLiteral("rx search")), round + 1, 2000));
            QThread::msleep(100);   // the replies are now streaming in
            const auto start = Clock::now();
            facade.reset();
            const qint64 took = MsSince(start);
            QVERIFY2(took < 1500, qPrintable(QString::number(took)));
            // Longer than the 600 ms of the stream, so the next facade does not receive replies to
            // this round's search.
            QThread::msleep(800);   // let the rest of the stream pass
        }
        Emu(QStringLiteral("searchdelay 0"));

        // Destruction while a firmware transfer waits on a busy switch: the
        // transfer ends at its next check, and the switch is no longer marked.
        Emu(QStringLiteral("fwstart 1 1000 0"));
        {
            auto facade = std::make_unique<WireFacade>();
            QCOMPARE(facade->Start(), 0);
            QCOMPARE(facade->ChangeNetworkIF(), 0);
            QTRY_VERIFY_WITH_TIMEOUT(facade->Link().Link().IsCaptureOpen(), 3000);
            const QByteArray image(2000, 'f');
            QCOMPARE(facade->StartFirmwareUpdate(Raw(Sw(1)), Raw(image), image.size()), 0);
            // The first start request (pdu=2) is answered busy; a second one proves that the
            // transfer is in its retry loop. The limit of 4000 ms leaves room for the 1000 ms
            // pause between them.
            QVERIFY(m_emulator.WaitFor(QRegularExpression(QStringLiteral("rx sw=%1 .*pdu=2 ")
                                                              .arg(SwitchEmulatorProcess::MacText(Sw(1)))),
                                       2, 4000));
            QVERIFY(m_modelInfo->GetModelFwUpdateExec(Raw(Sw(1))));
            const auto start = Clock::now();
            // With 1000 busy answers set, the transfer would go on retrying far beyond the limit,
            // so a quick return shows that the destructor ends it.
            facade.reset();
            const qint64 took = MsSince(start);
            QVERIFY2(took < 1500, qPrintable(QString::number(took)));
        }
        // The model store outlives the facade, so a mark left behind would stay and be seen here.
        QVERIFY(!m_modelInfo->GetModelFwUpdateExec(Raw(Sw(1))));
        Emu(QStringLiteral("fwstart 1 0 0"));
    }
};

// Runs without a GUI application, so the tests need no display.
QTEST_GUILESS_MAIN(tst_FacadeEmulator)
#include "tst_FacadeEmulator.moc"
