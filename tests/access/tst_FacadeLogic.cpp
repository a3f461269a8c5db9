// The facade without a wire: the composite getters over scripted switch-layer
// reads (through FakeNetworkController, which runs the real composite code),
// the event queue and its bound, the firmware start and cancel rules, and
// that constructing a facade starts nothing.

#include "CModelInfo.h"
#include "CNetworkController.h"
#include "FakeMainWindow.h"
#include "FakeNetworkController.h"
#include "ISwitchHost.h"
#include "VlanIdInfo.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

// QTest finds the type of a data column through the metatype system, so this has to stand before
// vlanId_data() and vlanId() use the list as a column.
Q_DECLARE_METATYPE(QList<VlanIdInfo>)

namespace {

// The low bit of the first byte is clear, so this is not a group address. The multi-producer test
// overwrites the last byte to tell its senders apart.
const QByteArray kSwitch = QByteArray::fromHex("a4c1e0000001");

// Returns a borrowed pointer into the array, without a copy: it holds only as long as the array
// lives and is not changed.
const unsigned char *Raw(const QByteArray &mac) { return reinterpret_cast<const unsigned char *>(mac.constData()); }

QList<QByteArray> Macs(const QStringList &hex)
{
    QList<QByteArray> out;
    for (const QString &h : hex)
        out << QByteArray::fromHex(h.toLatin1());
    return out;
}

// Value initialisation zeroes every field not set here, so no test compares leftover memory. The
// copy takes exactly six bytes, so the array must hold at least that many.
EventData Event(const QByteArray &mac, int code, int value = 0)
{
    EventData e{};
    std::memcpy(e.mac, mac.constData(), 6);
    e.code = code;
    e.value = value;
    return e;
}

// Counts debug lines containing a text, from any thread.
class LineCounter
{
public:
    // Text and count are set before the handler goes in, because from then on any thread may log
    // and read them. They are static, so only one counter can be in use at a time.
    explicit LineCounter(const QString &text)
    {
        s_text = text;
        s_count = 0;
        m_previous = qInstallMessageHandler(&LineCounter::Handler);
    }
    // Puts the earlier handler back, so that later tests log as usual and do not count into the
    // static number.
    ~LineCounter() { qInstallMessageHandler(m_previous); }
    int Count() const { return s_count.load(); }

private:
    // Qt takes a plain function pointer here, which is why the state is static. While this handler
    // is installed, lines are counted or ignored but not passed on to the previous handler.
    static void Handler(QtMsgType, const QMessageLogContext &, const QString &line)
    {
        if (line.contains(s_text))
            ++s_count;
    }
    static inline QString s_text;
    // Atomic because lines may arrive from several threads at once. The text needs no lock: it is
    // written only in the constructor, while the handler is not yet installed.
    static inline std::atomic<int> s_count{0};
    QtMessageHandler m_previous = nullptr;
};

// Linux keeps one directory per thread of the process here, so the entry count is the number of
// live threads, the caller's included.
int ThreadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// A transfer that runs until it is aborted, so the busy and cancel paths can
// be watched; it keeps what it was handed to show the facade copied it.
class HeldTransferFacade : public CNetworkController
{
public:
    // The abort comes first, or the join would wait for ever on the loop in Held(). Both have to
    // happen here and not in the base class: by the time the base destructor runs, the mutex and
    // arrays that Held() uses are already gone.
    ~HeldTransferFacade() override
    {
        FirmwareAbort() = true;
        JoinFirmwareThread();
    }
    // Returns a copy made under the lock, as the transfer thread writes the member.
    QByteArray Mac() { std::lock_guard<std::mutex> l(m_mutex); return m_mac; }
    QByteArray Image() { std::lock_guard<std::mutex> l(m_mutex); return m_image; }
    // Counts transfers entered, not finished. It rises only after the arguments are stored, so a
    // test that has seen the new number can read Mac() and Image().
    std::atomic<int> runs{0};

protected:
    // Replaces the real transfer with Held(). The lambda keeps a bare pointer to this object,
    // which the join in the destructor keeps valid for as long as the thread runs.
    FirmwareTransfer FirmwareTransferFunction() override
    {
        return [this](const QByteArray &mac, const QByteArray &image) { return Held(mac, image); };
    }

private:
    // Runs on the facade's firmware thread and has one way out: the abort flag, answered with -1.
    int Held(const QByteArray &mac, const QByteArray &image)
    {
        {
            // The lock covers the two copies only. Held during the wait below, it would block
            // Mac() and Image() until the abort.
            std::lock_guard<std::mutex> l(m_mutex);
            m_mac = mac;
            m_image = image;
        }
        ++runs;
        // Looks at the flag about every millisecond, so a cancel is noticed far inside the 500 ms
        // the cancel test allows.
        while (!FirmwareAbort().load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return -1;
    }

    std::mutex m_mutex;
    QByteArray m_mac;
    QByteArray m_image;
};

// Guards the list below, both where the callback appends and where the test compares.
std::mutex g_progressMutex;
QList<int> g_progress;
// Has the signature the store's emitter expects. The dialog pointer is ignored and never followed,
// so a test may pass the address of any object.
void RecordProgress(SlaveSettingDialog *, int status)
{
    std::lock_guard<std::mutex> l(g_progressMutex);
    g_progress << status;
}

} // namespace

class tst_FacadeLogic : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs this before each test function and again before each data row. Scripted values,
    // failures and call counts therefore start fresh, which the checks for a call count of 1
    // depend on.
    void init()
    {
        m_fake = std::make_unique<FakeNetworkController>();
        m_fake->AddSwitch(kSwitch, "KMT420-8G", "core-1", 8);
    }
    void cleanup() { m_fake.reset(); }

    void ipAddressSetting_data();
    void ipAddressSetting();
    void ipAddressSettingReadFailure();
    void macAddrConnectPort_data();
    void macAddrConnectPort();
    void wirelessApEnable_data();
    void wirelessApEnable();
    void vlanId_data();
    void vlanId();

    void eventQueueRules();
    void eventQueueBoundDropsOldestWithOneLine();
    void eventQueueKeepsOrderAcrossProducers();

    void constructionStartsNoThread();
    void firmwareStartAndCancel();
    void firmwareArgumentsAndUnwiredTransfer();
    void firmwareMarkAndProgressReachTheModelStore();

private:
    // Used by the composite getter tests. The queue, construction and firmware tests build a
    // facade of their own.
    std::unique_ptr<FakeNetworkController> m_fake;
};

// The accepted form is a word, a blank, an address, a slash and a prefix length. Rows with result
// -1 could not be parsed, and they expect the flag to be cleared while address and mask stay as
// they were.
void tst_FacadeLogic::ipAddressSetting_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("dhcp");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("mask");

    // Unchanged outputs read back as "untouched".
    QTest::newRow("prefix 24") << QByteArray("x 192.168.1.5/24") << 0 << false << "192.168.1.5" << "255.255.255.0";
    // 25 bits fill three bytes and leave one bit for the fourth, 0x80, which is 128.
    QTest::newRow("prefix 25") << QByteArray("static 10.0.0.9/25") << 0 << false << "10.0.0.9" << "255.255.255.128";
    // 20 is 8 + 8 + 4, and four leading bits make 0xF0, which is 240.
    QTest::newRow("prefix 20") << QByteArray("s 172.16.3.1/20") << 0 << false << "172.16.3.1" << "255.255.240.0";
    QTest::newRow("prefix 9") << QByteArray("s 10.1.2.3/9") << 0 << false << "10.1.2.3" << "255.128.0.0";
    QTest::newRow("prefix 0") << QByteArray("s 1.2.3.4/0") << 0 << false << "1.2.3.4" << "0.0.0.0";
    QTest::newRow("prefix 32") << QByteArray("s 1.2.3.4/32") << 0 << false << "1.2.3.4" << "255.255.255.255";
    // Lengths above 32 are not an error: 40 gives the same mask as 32.
    QTest::newRow("prefix above 32") << QByteArray("s 1.2.3.4/40") << 0 << false << "1.2.3.4" << "255.255.255.255";
    QTest::newRow("dhcp alone") << QByteArray("dhcp") << 0 << true << "untouched" << "untouched";
    // The word wins wherever it stands: the address and prefix after it are not reported.
    QTest::newRow("dhcp inside") << QByteArray("mode dhcp 1.2.3.4/8") << 0 << true << "untouched" << "untouched";
    QTest::newRow("no blank") << QByteArray("192.168.1.5/24") << -1 << false << "untouched" << "untouched";
    QTest::newRow("no slash") << QByteArray("x 192.168.1.5") << -1 << false << "untouched" << "untouched";
    // Both separators are present, but the slash has to come after the blank.
    QTest::newRow("slash before blank") << QByteArray("1.2.3.4/24 x") << -1 << false << "untouched" << "untouched";
    QTest::newRow("prefix not a number") << QByteArray("x 1.2.3.4/ab") << -1 << false << "untouched" << "untouched";
    // Nothing after the slash is a failure, unlike an explicit 0, which gives the mask 0.0.0.0.
    QTest::newRow("prefix empty") << QByteArray("x 1.2.3.4/") << -1 << false << "untouched" << "untouched";
    // The switch side's one conversion: a number of 0 or less is no mask bit,
    // any large one is all of them.
    QTest::newRow("prefix negative") << QByteArray("x 1.2.3.4/-3") << 0 << false << "1.2.3.4" << "0.0.0.0";
    // Twenty nines do not fit in 64 bits, so this row shows that an overflowing number ends as a
    // full mask and not as a wrapped one.
    QTest::newRow("prefix huge") << QByteArray("x 1.2.3.4/99999999999999999999") << 0 << false << "1.2.3.4"
                                 << "255.255.255.255";
    // A leading plus sign is accepted: 12 is 8 + 4 bits, so the second byte is 0xF0.
    QTest::newRow("prefix signed") << QByteArray("x 1.2.3.4/+12") << 0 << false << "1.2.3.4" << "255.240.0.0";
    QTest::newRow("empty (unknown)") << QByteArray() << -1 << false << "untouched" << "untouched";
}

void tst_FacadeLogic::ipAddressSetting()
{
    QFETCH(QByteArray, value);
    QFETCH(int, result);
    QFETCH(bool, dhcp);
    QFETCH(QString, address);
    QFETCH(QString, mask);

    // Slot 1 holds the configured address and slot 0 the current one. The texts differ, so a
    // getter reading the wrong slot fails the comparison.
    m_fake->SetText(kSwitch, "GetApIpVlanAddress", 1, value);
    m_fake->SetText(kSwitch, "GetApIpVlanAddress", 0, "cur 9.9.9.9/8");
    std::string outAddress = "untouched", outMask = "untouched";
    // Starts as the opposite of the expected flag, so the comparison passes only if the getter
    // really wrote it, in the -1 rows too.
    bool outDhcp = !dhcp;
    QCOMPARE(m_fake->GetIPAddressSetting(Raw(kSwitch), &outAddress, &outMask, &outDhcp), result);
    QCOMPARE(outDhcp, dhcp);
    QCOMPARE(QString::fromStdString(outAddress), address);
    QCOMPARE(QString::fromStdString(outMask), mask);
    // The current address is slot 0 and comes back as the switch sends it.
    std::string current;
    QCOMPARE(m_fake->GetIPAddress(Raw(kSwitch), &current), 0);
    QCOMPARE(QString::fromStdString(current), QStringLiteral("cur 9.9.9.9/8"));
}

// A failed read differs from a text that cannot be parsed: the switch layer's code comes back
// unchanged and no output is written, so the flag keeps its true instead of being cleared.
void tst_FacadeLogic::ipAddressSettingReadFailure()
{
    m_fake->SetFailure(kSwitch, "GetApIpVlanAddress", 0x50000002);
    std::string address = "a", mask = "m";
    bool dhcp = true;
    QCOMPARE(m_fake->GetIPAddressSetting(Raw(kSwitch), &address, &mask, &dhcp), 0x50000002);
    QVERIFY(dhcp);
    QCOMPARE(address, std::string("a"));
    // The scripted failure is still active here, so a result of 2 shows that null arguments are
    // rejected ahead of the read's error code.
    QCOMPARE(m_fake->GetIPAddressSetting(nullptr, &address, &mask, &dhcp), 2);
    QCOMPARE(m_fake->GetIPAddressSetting(Raw(kSwitch), &address, nullptr, &dhcp), 2);
}

// Among the speeds tried, 2, 4 and 6 lead to a read of the MAC table. 0, 1, 7 and unknown (-1) end
// with success, no table read and the caller's list unchanged.
void tst_FacadeLogic::macAddrConnectPort_data()
{
    QTest::addColumn<qint64>("speed");
    QTest::addColumn<int>("speedFailure");
    QTest::addColumn<int>("tableFailure");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("tableRead");
    QTest::addColumn<QStringList>("expected");   // "untouched" keeps the caller's list

    const QStringList untouched{QStringLiteral("untouched")};
    // The scripted table has four entries. 01005e000001 and ffffffffffff have the low bit of their
    // first byte set and are dropped; the other two stay in their order.
    QTest::newRow("speed 4, group address removed") << qint64(4) << 0 << 0 << 0 << true
                                                   << QStringList{"001122334455", "a4c1e0000009"};
    QTest::newRow("speed 2") << qint64(2) << 0 << 0 << 0 << true << QStringList{"001122334455", "a4c1e0000009"};
    QTest::newRow("speed 6") << qint64(6) << 0 << 0 << 0 << true << QStringList{"001122334455", "a4c1e0000009"};
    QTest::newRow("speed 0, no link") << qint64(0) << 0 << 0 << 0 << false << untouched;
    QTest::newRow("speed 7, abnormal") << qint64(7) << 0 << 0 << 0 << false << untouched;
    QTest::newRow("speed 1") << qint64(1) << 0 << 0 << 0 << false << untouched;
    QTest::newRow("speed unknown") << qint64(-1) << 0 << 0 << 0 << false << untouched;
    // Speed 4 would lead to the table, but the failure code is returned before the table is asked
    // for.
    QTest::newRow("speed read fails") << qint64(4) << 0x50000002 << 0 << 0x50000002 << false << untouched;
    // The table was asked for but gave nothing, so the list is left alone and not emptied.
    QTest::newRow("table read fails") << qint64(4) << 0 << 0x50000003 << 0x50000003 << true << untouched;
}

void tst_FacadeLogic::macAddrConnectPort()
{
    QFETCH(qint64, speed);
    QFETCH(int, speedFailure);
    QFETCH(int, tableFailure);
    QFETCH(int, result);
    QFETCH(bool, tableRead);
    QFETCH(QStringList, expected);

    m_fake->SetValue(kSwitch, "GetPortSpeed", 3, speed);
    m_fake->SetMacTable(kSwitch, 3, Macs({"001122334455", "01005e000001", "a4c1e0000009", "ffffffffffff"}));
    // A failure of 0 means that the read works, so every row can set both.
    m_fake->SetFailure(kSwitch, "GetPortSpeed", speedFailure);
    m_fake->SetFailure(kSwitch, "GetStatusMacaddressPort", tableFailure);

    // This text is no six-byte address, so a list the getter left alone cannot be mistaken for a
    // result.
    QList<QByteArray> list{QByteArray("untouched")};
    QCOMPARE(m_fake->GetMacAddrConnectPort(Raw(kSwitch), 3, &list), result);
    // Where a table read is expected it has to happen exactly once.
    QCOMPARE(m_fake->CallCount("GetStatusMacaddressPort") == 1, tableRead);
    QStringList got;
    for (const QByteArray &m : list)
        got << (m == "untouched" ? QStringLiteral("untouched") : QString::fromLatin1(m.toHex()));
    QCOMPARE(got, expected);
}

// The flag is true only for enable 1 with a usable bandwidth. The bandwidth is read only when
// enable is 1, so the off and unknown rows expect no such call.
void tst_FacadeLogic::wirelessApEnable_data()
{
    QTest::addColumn<qint64>("enable");
    QTest::addColumn<qint64>("bandwidth");
    QTest::addColumn<int>("failure");   // on the bandwidth read
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<bool>("bandwidthRead");

    QTest::newRow("on, bandwidth 20") << qint64(1) << qint64(20) << 0 << 0 << true << true;
    QTest::newRow("on, bandwidth 0") << qint64(1) << qint64(0) << 0 << 0 << false << true;
    // An unknown bandwidth counts as not enabled and is no error, just like a bandwidth of 0.
    QTest::newRow("on, bandwidth unknown") << qint64(1) << qint64(-1) << 0 << 0 << false << true;
    QTest::newRow("off") << qint64(0) << qint64(20) << 0 << 0 << false << false;
    QTest::newRow("enable unknown") << qint64(-1) << qint64(20) << 0 << 0 << false << false;
    // The flag is true here only because the test preset it: a failed read writes nothing.
    QTest::newRow("bandwidth read fails") << qint64(1) << qint64(20) << 0x50000002 << 0x50000002 << true << true;
}

void tst_FacadeLogic::wirelessApEnable()
{
    QFETCH(qint64, enable);
    QFETCH(qint64, bandwidth);
    QFETCH(int, failure);
    QFETCH(int, result);
    QFETCH(bool, flag);
    QFETCH(bool, bandwidthRead);

    m_fake->SetValue(kSwitch, "GetAirlinkEnable", 2, enable);
    m_fake->SetValue(kSwitch, "GetAirlinkBandwidth", 2, bandwidth);
    m_fake->SetFailure(kSwitch, "GetAirlinkBandwidth", failure);
    bool out = true;   // a failure leaves it as it was
    QCOMPARE(m_fake->GetWirelessApEnable(Raw(kSwitch), 2, &out), result);
    QCOMPARE(out, flag);
    QCOMPARE(m_fake->CallCount("GetAirlinkBandwidth") == 1, bandwidthRead);
    // Comes after the call count check, so this extra call cannot disturb it.
    QCOMPARE(m_fake->GetWirelessApEnable(Raw(kSwitch), 2, nullptr), 2);
}

// In each expected pair the first number is the VLAN ID and the second is 0 for a trunk entry or 1
// for the access entry. Trunk entries come first. If any part is unknown, the list is the single
// pair -1, -1 while the call still returns 0.
void tst_FacadeLogic::vlanId_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<qint64>("mode");
    QTest::addColumn<QList<int>>("trunk");      // or the register numbers of model 12
    QTest::addColumn<qint64>("access");
    QTest::addColumn<int>("unknownRegister");   // whose VLAN ID reads as -1; 0 none
    QTest::addColumn<QList<VlanIdInfo>>("expected");
    QTest::addColumn<QList<int>>("asked");      // registers asked for, in order

    // Register n holds VLAN ID 100 + n.
    QTest::newRow("KMT420 mode 2") << 6 << qint64(2) << QList<int>{1, 3} << qint64(2) << 0
                                   << QList<VlanIdInfo>{{101, 0}, {103, 0}, {102, 1}} << QList<int>{1, 3, 2};
    // An access register of 0 means there is none: it is neither looked up nor listed.
    QTest::newRow("KMT420 mode 2, access 0") << 7 << qint64(2) << QList<int>{1, 3} << qint64(0) << 0
                                             << QList<VlanIdInfo>{{101, 0}, {103, 0}} << QList<int>{1, 3};
    QTest::newRow("KMT420 mode 1, trunk only") << 8 << qint64(1) << QList<int>{4} << qint64(2) << 0
                                               << QList<VlanIdInfo>{{104, 0}} << QList<int>{4};
    // Mode 0 ignores the trunk list: register 4 is not asked for, and only access register 5 gives
    // an entry, 105.
    QTest::newRow("KMT420 mode 0, access only") << 6 << qint64(0) << QList<int>{4} << qint64(5) << 0
                                                << QList<VlanIdInfo>{{105, 1}} << QList<int>{5};
    QTest::newRow("KMT420 mode 3, none") << 6 << qint64(3) << QList<int>{4} << qint64(5) << 0
                                         << QList<VlanIdInfo>{} << QList<int>{};
    QTest::newRow("KMT420 mode unknown") << 6 << qint64(-1) << QList<int>{4} << qint64(5) << 0
                                         << QList<VlanIdInfo>{{-1, -1}} << QList<int>{};
    // Register 1 has already given 101 when register 3 turns out unknown. The partial result is
    // thrown away, and access register 2 is no longer asked for.
    QTest::newRow("KMT420 unknown VLAN ID") << 6 << qint64(2) << QList<int>{1, 3} << qint64(2) << 3
                                            << QList<VlanIdInfo>{{-1, -1}} << QList<int>{1, 3};
    // An index of -1 is caught before any lookup, so no register is read.
    QTest::newRow("KMT420 trunk index unknown") << 6 << qint64(1) << QList<int>{-1} << qint64(2) << 0
                                                << QList<VlanIdInfo>{{-1, -1}} << QList<int>{};
    // Model 12 does not follow the mode rule: with mode 0 a KMT420 row lists the access entry
    // alone, while here the trunk entries 105 and 106 appear as well.
    QTest::newRow("HTQ50") << 12 << qint64(0) << QList<int>{5, 6} << qint64(7) << 0
                           << QList<VlanIdInfo>{{105, 0}, {106, 0}, {107, 1}} << QList<int>{5, 6, 7};
    // Trunk register 5 is read before the unknown access value is found, so one lookup is counted
    // although its result is discarded.
    QTest::newRow("HTQ50 access unknown") << 12 << qint64(0) << QList<int>{5} << qint64(-1) << 0
                                          << QList<VlanIdInfo>{{-1, -1}} << QList<int>{5};
}

void tst_FacadeLogic::vlanId()
{
    QFETCH(int, model);
    QFETCH(qint64, mode);
    QFETCH(QList<int>, trunk);
    QFETCH(qint64, access);
    QFETCH(int, unknownRegister);
    QFETCH(QList<VlanIdInfo>, expected);
    QFETCH(QList<int>, asked);

    const int port = 5;
    m_fake->SetModelNo(kSwitch, model);
    m_fake->SetValue(kSwitch, "GetVlanPortMode", port, mode);
    // The register numbers come from a different switch-layer read on model 12, so the script has
    // to be stored under the name that model uses.
    m_fake->SetIndexList(kSwitch, model == 12 ? "GetApVlanRegisterNumber" : "GetVlanTrunk", port, trunk);
    m_fake->SetValue(kSwitch, "GetVlanAccess", port, access);
    for (int r = 1; r <= 8; ++r)
        m_fake->SetValue(kSwitch, "vlan-id", r, r == unknownRegister ? -1 : 100 + r);

    // An entry no row expects. It has to be gone afterwards even in the mode 3 row, where the
    // right answer is an empty list.
    QList<VlanIdInfo> list{{999, 9}};
    QCOMPARE(m_fake->GetVlanId(Raw(kSwitch), port, &list), 0);
    QCOMPARE(list, expected);
    // The fake is fresh for each row, so this counts the lookups of this one call and shows
    // whether the getter stopped at the first unknown value.
    QCOMPARE(m_fake->CallCount("vlan-id"), asked.size());
}

// GetEventData() answers 0x50040000 when it delivers an event and 0x50040001 when the queue is
// empty. In the empty case the caller's structure is not touched.
void tst_FacadeLogic::eventQueueRules()
{
    const QByteArray zero(6, '\0');
    CNetworkController facade;
    EventData out = Event(kSwitch, 77, 77);
    QCOMPARE(facade.GetEventData(&out), 0x50040001);
    QCOMPARE(out.code, 77);   // untouched
    QCOMPARE(facade.GetEventData(nullptr), 2);

    // An ordinary event with an all-zero address is discarded, yet the push still returns 0, so
    // the sender cannot tell. The drain below shows that it never entered the queue.
    QCOMPARE(facade.PushEventData(Event(zero, 21, 1)), 0);            // dropped
    QCOMPARE(facade.PushEventData(Event(zero, 0x10000009, 1)), 0);    // safe mode: kept
    QCOMPARE(facade.PushEventData(Event(kSwitch, 21, 5)), 0);
    QCOMPARE(facade.PushEventData(Event(kSwitch, 0x10000003, 48000)), 0);

    QList<int> codes;
    // Drains the queue: three of the four pushes come out, in the order they went in.
    while (facade.GetEventData(&out) == 0x50040000)
        codes << out.code;
    QCOMPARE(codes, (QList<int>{0x10000009, 21, 0x10000003}));
    NetworkSearchReply *none = nullptr;
    QCOMPARE(facade.GetNetworkSearchReply(none), 2);
}

// The values are running numbers, so the first one read tells how many were dropped and the
// following ones show whether there are gaps.
void tst_FacadeLogic::eventQueueBoundDropsOldestWithOneLine()
{
    CNetworkController facade;
    LineCounter lines(QStringLiteral("event queue full"));
    const int extra = 25;
    // Pushes the values 0 to MaxEventCount + 24. The last MaxEventCount of them should survive,
    // beginning with 25.
    for (int i = 0; i < CNetworkController::MaxEventCount + extra; ++i)
        facade.PushEventData(Event(kSwitch, 21, i));
    // 25 events were dropped, but the overflow is logged once and not per event.
    QCOMPARE(lines.Count(), 1);

    EventData out{};
    QCOMPARE(facade.GetEventData(&out), 0x50040000);
    QCOMPARE(out.value, extra);   // the oldest were dropped
    // Starts at 1 because the first event was already taken above.
    int n = 1;
    int last = out.value;
    while (facade.GetEventData(&out) == 0x50040000) {
        QCOMPARE(out.value, last + 1);
        last = out.value;
        ++n;
    }
    QCOMPARE(n, CNetworkController::MaxEventCount);
    // Once drained, a new overflow is reported again.
    for (int i = 0; i < CNetworkController::MaxEventCount + 1; ++i)
        facade.PushEventData(Event(kSwitch, 21, i));
    // The count carries on from the first overflow: one line then and one now.
    QCOMPARE(lines.Count(), 2);
}

// The order is promised per producer only. How the four streams mix depends on scheduling and is
// not checked.
void tst_FacadeLogic::eventQueueKeepsOrderAcrossProducers()
{
    CNetworkController facade;
    constexpr int kProducers = 4;
    // Below the bound, so that nothing is dropped however slow the consumer is.
    constexpr int kEach = CNetworkController::MaxEventCount / kProducers;
    std::atomic<bool> go{false};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        // The index is captured by value because the loop changes it. The rest is captured by
        // reference, so the threads have to be joined before these locals go away.
        producers.emplace_back([&, p] {
            QByteArray mac = kSwitch;
            // Gives the senders the last bytes 1 to 4, from which the consumer gets the index back
            // by subtracting one.
            mac[5] = char(p + 1);
            // Holds every producer until all are created, so that they really push at the same
            // time.
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kEach; ++i)
                facade.PushEventData(Event(mac, 21, i));
        });
    }
    std::vector<int> next(kProducers, 0);
    int received = 0;
    bool inOrder = true;
    go = true;
    // Without a limit, one lost event would keep the consumer loop running for ever. With it, the
    // test ends and reports the wrong count.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (received < kProducers * kEach && std::chrono::steady_clock::now() < deadline) {
        EventData out{};
        if (facade.GetEventData(&out) != 0x50040000) {
            std::this_thread::yield();
            continue;
        }
        const int p = out.mac[5] - 1;
        // Each producer's values have to arrive as 0, 1, 2 and so on. One gap or swap makes the
        // flag false for good.
        inOrder = inOrder && out.value == next[size_t(p)];
        next[size_t(p)] = out.value + 1;
        ++received;
    }
    // Joined before the checks: a failing QVERIFY returns from the function at once, and
    // destroying a thread that is still joinable ends the whole program.
    for (std::thread &t : producers)
        t.join();
    QVERIFY(inOrder);
    QCOMPARE(received, kProducers * kEach);
}

void tst_FacadeLogic::constructionStartsNoThread()
{
    // Taken before the facade exists, so threads that Qt or the test runner already have do not
    // count against it.
    const int before = ThreadCount();
    const auto start = std::chrono::steady_clock::now();
    {
        // The inner block ends the facade's life before the clock is read, so the 500 ms cover its
        // destructor as well.
        CNetworkController facade;
        QCOMPARE(ThreadCount(), before);
        QVERIFY(facade.AreThreadsStopped());
        QVERIFY(facade.GetDanteManager() != nullptr);
        QCOMPARE(facade.GetDanteLinkState(Raw(kSwitch)), uint8_t(0));
        QString name;
        QCOMPARE(facade.GetDanteDeviceName(Raw(kSwitch), &name), -1);   // no such Dante interface
        QCOMPARE(facade.GetDanteDeviceName(nullptr, &name), 2);
        // ChangeNetworkIF with no window or no adapter chosen leaves the capture closed.
        QCOMPARE(facade.ChangeNetworkIF(), 0);
        FakeMainWindow window;
        QCOMPARE(facade.ChangeNetworkIF(), 0);
        QList<PcapDeviceInfo> *none = nullptr;
        QCOMPARE(facade.GetNetworkIFList(none), 2);
    }
    QVERIFY(std::chrono::steady_clock::now() - start < std::chrono::milliseconds(500));
}

void tst_FacadeLogic::firmwareStartAndCancel()
{
    HeldTransferFacade facade;
    QByteArray mac = kSwitch;
    QByteArray image(1500, 'x');
    image[0] = 'F';
    QCOMPARE(facade.StartFirmwareUpdate(Raw(mac), Raw(image), image.size()), 0);
    QVERIFY(facade.IsFirmwareUpdateRunning());
    QVERIFY(!facade.AreThreadsStopped());
    // The caller may release its buffers at once: the transfer has copies.
    const QByteArray sentMac = mac, sentImage = image;
    mac.fill('\0');
    image.fill('\0');
    // The start returns before the new thread has necessarily reached Held(). Waiting for the
    // count makes the two reads below valid.
    QTRY_COMPARE(facade.runs.load(), 1);
    QCOMPARE(facade.Mac(), sentMac);
    QCOMPARE(facade.Image(), sentImage);

    // A second start while one runs is refused, from any thread.
    std::atomic<int> refused{0};
    std::vector<std::thread> starters;
    for (int i = 0; i < 4; ++i)
        starters.emplace_back([&] {
            // -1 means busy, as opposed to 2 for bad arguments. The first transfer is held open,
            // so all four attempts meet a running one.
            if (facade.StartFirmwareUpdate(Raw(sentMac), Raw(sentImage), sentImage.size()) == -1)
                ++refused;
        });
    for (std::thread &t : starters)
        t.join();
    QCOMPARE(refused.load(), 4);

    const auto start = std::chrono::steady_clock::now();
    facade.CancelFirmwareUpdate(Raw(sentMac));   // the abort send fails without a capture; the wait does not
    // Cancelling sets the abort flag and waits for the thread to leave, which is why the checks
    // right after it need no polling.
    QVERIFY(std::chrono::steady_clock::now() - start < std::chrono::milliseconds(500));
    QVERIFY(!facade.IsFirmwareUpdateRunning());
    QVERIFY(facade.AreThreadsStopped());
    QCOMPARE(facade.runs.load(), 1);

    // A finished transfer's thread is joined by the next start.
    QCOMPARE(facade.StartFirmwareUpdate(Raw(sentMac), Raw(sentImage), sentImage.size()), 0);
    // The counter is never reset, so the second transfer brings it to 2.
    QTRY_COMPARE(facade.runs.load(), 2);
    facade.CancelFirmwareUpdate(Raw(sentMac));
    QVERIFY(!facade.IsFirmwareUpdateRunning());
}

void tst_FacadeLogic::firmwareArgumentsAndUnwiredTransfer()
{
    CNetworkController facade;
    const unsigned char image[4] = {1, 2, 3, 4};
    // A null image, a length of 0 and a null address are each refused with 2 before any thread is
    // started.
    QCOMPARE(facade.StartFirmwareUpdate(Raw(kSwitch), nullptr, 4), 2);
    QCOMPARE(facade.StartFirmwareUpdate(Raw(kSwitch), image, 0), 2);
    QCOMPARE(facade.StartFirmwareUpdate(nullptr, image, 4), 2);
    QCOMPARE(facade.CancelFirmwareUpdate(nullptr), 2);
    // Without a capture the start request cannot be sent: the thread ends at once.
    QCOMPARE(facade.StartFirmwareUpdate(Raw(kSwitch), image, 4), 0);
    // Nobody cancels here, so the test has to poll until the thread has ended by itself.
    QTRY_VERIFY(!facade.IsFirmwareUpdateRunning());
    QVERIFY(facade.AreThreadsStopped());
}

void tst_FacadeLogic::firmwareMarkAndProgressReachTheModelStore()
{
    // The order of these declarations matters: locals are destroyed in reverse, so the facade
    // stops its thread first, then the store goes, and the window that points to the store goes
    // last.
    FakeMainWindow window;
    CModelInfo store;
    window.SetModelInfo(&store);
    store.SetModelDataModelName(kSwitch, QStringLiteral("KMT420-8G"));
    HeldTransferFacade facade;
    ISwitchHost *host = ISwitchHost::Get();
    QVERIFY(host);
    QVERIFY(!store.GetModelFwUpdateExec(Raw(kSwitch)));

    // While the transfer runs the store marks the switch, and the switch
    // layer sees the mark through the host (no parameter request goes to it).
    const QByteArray image(700, 'i');
    QCOMPARE(facade.StartFirmwareUpdate(Raw(kSwitch), Raw(image), image.size()), 0);
    // Waits until the transfer is being held, so the mark is checked while it is certain to be
    // running.
    QTRY_COMPARE(facade.runs.load(), 1);
    QVERIFY(store.GetModelFwUpdateExec(Raw(kSwitch)));
    QVERIFY(host->IsFwUpdateRunning(kSwitch));
    // The mark belongs to one address: another switch is not reported as updating.
    QVERIFY(!host->IsFwUpdateRunning(QByteArray::fromHex("a4c1e0000002")));

    // Progress goes to the store's callback, which hands it to the open
    // device dialog; with none open it is dropped.
    CModelInfo::SetFwStatusEmitter(&RecordProgress);
    g_progress.clear();
    // No dialog is open yet, so 512 must not reach the callback; the list compared below begins
    // with 700.
    host->NotifyFwProgress(512);
    QObject dialog;
    // The cast object is never used as a dialog. Its address only makes the window report one as
    // open, and RecordProgress() ignores the pointer.
    window.SetSlaveSettingDialog(reinterpret_cast<SlaveSettingDialog *>(&dialog));
    host->NotifyFwProgress(700);
    host->NotifyFwProgress(-1);
    {
        std::lock_guard<std::mutex> l(g_progressMutex);
        QCOMPARE(g_progress, QList<int>({700, -1}));
    }
    // The emitter is static and would outlive this test, so it is cleared by hand. The dialog
    // pointer is cleared while the object it names still exists.
    CModelInfo::SetFwStatusEmitter(nullptr);
    window.SetSlaveSettingDialog(nullptr);

    facade.CancelFirmwareUpdate(Raw(kSwitch));
    // The mark is gone as soon as the cancel returns, both in the store and as seen through the
    // host.
    QVERIFY(!store.GetModelFwUpdateExec(Raw(kSwitch)));
    QVERIFY(!host->IsFwUpdateRunning(kSwitch));
}

// Creates a core application without a GUI, so the tests need no display, and runs the private
// slots as tests.
QTEST_GUILESS_MAIN(tst_FacadeLogic)
#include "tst_FacadeLogic.moc"
