// The link against the switch emulator on a veth pair: search, request and
// reply with time-out and retry, faults, traps, adapter changes and stop.
// Needs root (network namespaces, capture).

#include "CWinPcapController.h"
#include "DebugLines.h"
#include "FakeMainWindow.h"
#include "NetnsVethPair.h"
#include "PeerFrameFlood.h"
#include "SwitchEmulatorProcess.h"
#include "TestSkip.h"
#include "FakeSwitchHost.h"
#include "UnnamedWireValue.h"

#include <QtTest>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <thread>

using Clock = std::chrono::steady_clock;

static qint64 MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The sanitizer builds are unoptimised too.
#if !defined(__OPTIMIZE__)
constexpr bool kSlowBuild = true;
#elif defined(__has_feature)
constexpr bool kSlowBuild = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool kSlowBuild = false;
#endif

static QRegularExpression Re(const QString &pattern) { return QRegularExpression(pattern); }


// A window whose adapter name, read by the adapter watch's reopen, is
// changed by a racing adapter change in between: the change sets the new
// name and opens its capture from another thread while the reopen holds the
// name it read. The change gets up to half a second to finish; a reopen that
// holds the link lock makes it wait instead.
class RacingWindow : public FakeMainWindow
{
public:
    std::function<void()> change;
    std::atomic<bool> armed{false};
    std::thread changer;

    QByteArray GetNetworkIFDeviceName() override
    {
        const QByteArray read = FakeMainWindow::GetNetworkIFDeviceName();
        if (std::this_thread::get_id() == m_testThread || !armed.exchange(false))
            return read;
        changer = std::thread([this] {
            change();
            m_changed = true;
        });
        for (int i = 0; i < 50 && !m_changed; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return read;
    }

private:
    const std::thread::id m_testThread = std::this_thread::get_id();
    std::atomic<bool> m_changed{false};
};

class tst_SwitchLinkEmulator : public QObject
{
    Q_OBJECT

private:
    static const unsigned char *Raw(const QByteArray &mac) { return reinterpret_cast<const unsigned char *>(mac.constData()); }
    static QByteArray Sw(int i) { return SwitchEmulatorProcess::SwitchMac(i); }
    static QString SwText(int i) { return SwitchEmulatorProcess::MacText(Sw(i)); }

    // One get of "system-name" (or another parameter) from emulated switch `sw`.
    int Get(int sw, ParamResponse &response, uint16_t id = 0x0106, int part = 0, int index = 0, int indexKind = 0)
    {
        ParamRequest request{};
        request.part = part;
        request.operation = OperationGet;
        request.parameterId = id;
        request.valueKind = ValueNull;
        request.indexKind = indexKind;
        request.index.integers[0] = index;
        std::lock_guard<std::mutex> lock(m_controller->RequestLock());
        return m_controller->SendParamRequest(request, response, Raw(Sw(sw)));
    }

    void Emu(const QString &command) { QVERIFY2(m_emulator.Command(command), qPrintable(command)); }

    // A get from the silent switch 1 that `interrupt` meets 300 ms in, from
    // another thread; returns how long the get took, `result` what it gave.
    qint64 GetInterruptedAt300Ms(const std::function<void()> &interrupt, int &result)
    {
        std::thread other([&] {
            QThread::msleep(300);
            interrupt();
        });
        const auto start = Clock::now();
        ParamResponse response{};
        result = Get(1, response);
        const qint64 took = MsSince(start);
        other.join();
        return took;
    }

    QList<ManagementMessage> CollectReplies(int expected, int timeoutMs)
    {
        QList<ManagementMessage> replies;
        const auto start = Clock::now();
        while (replies.size() < expected && MsSince(start) < timeoutMs) {
            ManagementMessage m{};
            if (m_controller->GetNetworkSearchReply(m) == 0x50030000)
                replies << m;
            else
                QThread::msleep(2);
        }
        return replies;
    }

    // The loss check's default: a switch that missed this many searches in a
    // row is lost.
    static constexpr int kLossCheckMisses = 3;
    // More than any machine sends: a flood at it goes as fast as it can.
    static constexpr int kFullRate = 100000000;
    static constexpr int kSpanSearches = 20;
    static constexpr int kSearchEveryMs = 500;

    struct SpanReplies
    {
        int taken = 0;         // real replies, one per switch and search at most
        int longestMiss = 0;   // the most searches in a row one switch missed
    };
    // The monitor's pace: a search every half second, its replies taken
    // until the next, over kSpanSearches searches of the four switches.
    SpanReplies SearchSpan()
    {
        SpanReplies span;
        int missed[4] = {};
        for (int search = 0; search < kSpanSearches; ++search) {
            const auto next = Clock::now() + std::chrono::milliseconds(kSearchEveryMs);
            if (m_controller->NetworkSearch() != 0)
                continue;
            std::set<int> found;
            while (Clock::now() < next) {
                ManagementMessage m{};
                if (m_controller->GetNetworkSearchReply(m) != 0x50030000) {
                    QThread::msleep(2);
                    continue;
                }
                const QByteArray mac(reinterpret_cast<const char *>(m.body.searchReply.mac), 6);
                for (int i = 1; i <= 4; ++i)
                    if (mac == Sw(i))
                        found.insert(i);
            }
            span.taken += int(found.size());
            for (int i = 1; i <= 4; ++i) {
                missed[i - 1] = found.count(i) ? 0 : missed[i - 1] + 1;
                span.longestMiss = std::max(span.longestMiss, missed[i - 1]);
            }
        }
        return span;
    }

    NetnsVethPair m_pair{QStringLiteral("swl")};
    SwitchEmulatorProcess m_emulator;
    std::unique_ptr<FakeMainWindow> m_window;
    std::unique_ptr<FakeSwitchHost> m_host;
    std::unique_ptr<CWinPcapController> m_controller;
    std::unique_ptr<DebugLines> m_debug;

private slots:
    void initTestCase()
    {
        RequireRootOrSkip();
        QString error;
        QVERIFY2(m_pair.Create(&error), qPrintable(error));
        QVERIFY2(m_emulator.Start(m_pair, &error), qPrintable(error));
        m_debug = std::make_unique<DebugLines>();
        m_window = std::make_unique<FakeMainWindow>();
        m_window->SetNetworkIF(m_pair.HostInterface().toLatin1(), m_pair.HostMac());
        m_host = std::make_unique<FakeSwitchHost>();
        for (int i = 1; i <= 64; ++i)
            m_host->SetModelNo(Sw(i), 6);   // KMT420-8G
        m_controller = std::make_unique<CWinPcapController>();
        QCOMPARE(m_controller->OpenNetworkIF(m_pair.HostInterface().toLatin1().constData()), 0);
        QCOMPARE(m_controller->Start(), 0);
        QVERIFY(m_controller->Link().IsCaptureOpen());
        // The adapter watch's first pass reopens the capture once; let it pass.
        QTRY_VERIFY_WITH_TIMEOUT(m_controller->AdapterWatchPasses() >= 1, 5000);
        QVERIFY(m_controller->Link().IsCaptureOpen());
    }

    void init()
    {
        Emu(QStringLiteral("switches 4"));
        Emu(QStringLiteral("fault * none"));
        Emu(QStringLiteral("param * 0x0106 * * text core-1"));
        m_emulator.MarkLog();
        m_controller->ClearSwitchData();
    }

    void listsTheVethAsACaptureDevice()
    {
        QCOMPARE(m_controller->GetNetworkIFList(nullptr), 2);
        QList<PcapDeviceInfo> list;
        QCOMPARE(m_controller->GetNetworkIFList(&list), 0);
        QStringList names;
        for (const PcapDeviceInfo &d : list)
            names << QString::fromLatin1(d.name);
        QCOMPARE(names, QStringList{m_pair.HostInterface()});   // lo and "any" are left out
    }

    void searchReturnsEveryReply_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("1") << 1;
        QTest::newRow("16") << 16;
        QTest::newRow("64") << 64;
    }
    void searchReturnsEveryReply()
    {
        QFETCH(int, count);
        Emu(QStringLiteral("switches %1").arg(count));
        for (int i = 1; i <= count; ++i) {
            Emu(QStringLiteral("name %1 hall switch %1").arg(i));
            Emu(QStringLiteral("neighbour %1 %2 %3").arg(i).arg(1 + i % 28).arg(SwText(i % count + 1)));
        }
        QCOMPARE(m_controller->NetworkSearch(), 0);
        const QList<ManagementMessage> replies = CollectReplies(count, 3000);
        if (replies.size() != count)
            qWarning("emulator sent %d replies, %d send errors", m_emulator.Count(Re(QStringLiteral("^tx sw=.* pdu=1 "))),
                     m_emulator.Count(Re(QStringLiteral("^tx-error"))));
        QCOMPARE(replies.size(), count);
        std::set<int> seen;
        for (const ManagementMessage &m : replies) {
            const SearchReplyBody &r = m.body.searchReply;
            const int i = (r.mac[4] << 8) | r.mac[5];
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(r.mac), 6), Sw(i));
            QCOMPARE(QByteArray(r.modelName), QByteArray("KMT420-8G"));
            QCOMPARE(QByteArray(r.systemName), QStringLiteral("hall switch %1").arg(i).toLatin1());
            const int port = 1 + i % 28;
            QCOMPARE(r.portCount, port);
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(r.ports[port - 1]), 6), Sw(i % count + 1));
            seen.insert(i);
        }
        QCOMPARE(int(seen.size()), count);
        // The request on the wire: INTEGER 30, our MAC, an empty list.
        QCOMPARE(m_emulator.Count(Re(QStringLiteral("^rx search version=0 .* value=30 mac=%1 count=0$")
                                         .arg(SwitchEmulatorProcess::MacText(m_pair.HostMac())))),
                 1);
        ManagementMessage extra{};
        QCOMPARE(m_controller->GetNetworkSearchReply(extra), 0x50030001);
    }

    void olderSearchRepliesAreNotHandedOut()
    {
        Emu(QStringLiteral("switches 3"));
        Emu(QStringLiteral("fault 2 wrongseq"));   // answers with a number we never sent
        QCOMPARE(m_controller->NetworkSearch(), 0);
        QVERIFY(m_emulator.WaitFor(Re(QStringLiteral("^tx sw=.* pdu=1 ")), 3, 2000));
        QCOMPARE(m_controller->NetworkSearch(), 0);
        QVERIFY(m_emulator.WaitFor(Re(QStringLiteral("^tx sw=.* pdu=1 ")), 6, 2000));
        QThread::msleep(100);
        const QList<ManagementMessage> replies = CollectReplies(3, 500);
        QCOMPARE(replies.size(), 2);
        QVERIFY(replies[0].sequence == replies[1].sequence);
        for (const ManagementMessage &m : replies)
            QVERIFY(std::memcmp(m.body.searchReply.mac, Raw(Sw(2)), 6) != 0);
        ManagementMessage none{};
        QCOMPARE(m_controller->GetNetworkSearchReply(none), 0x50030001);
    }

    // A host on the switch side replays a real search reply as fast as it
    // can while the switches answer each search; the monitor takes the
    // replies long after they came (by then far more replayed ones than the
    // reply queue holds have come too): every switch is still found.
    void floodOfReplayedSearchRepliesLosesNoSwitch()
    {
        const QByteArray replay = RecordSearchReply(m_pair, [this] { return m_controller->NetworkSearch() == 0; }, 5000);
        QVERIFY2(!replay.isEmpty(), "no search reply seen on the switch side");
        QCOMPARE(CollectReplies(4, 3000).size(), 4);

        PeerFrameFlood flood;
        QVERIFY(flood.Start(m_pair, replay, 50000));
        for (int round = 0; round < 3; ++round) {
            m_emulator.MarkLog();
            QCOMPARE(m_controller->NetworkSearch(), 0);
            QVERIFY(m_emulator.WaitFor(Re(QStringLiteral("^tx sw=.* pdu=1 ")), 4, 3000));
            const long long gate = flood.Sent() + 3 * CWinPcapNIF::MaxSearchReplies;
            QTRY_VERIFY_WITH_TIMEOUT(flood.Sent() >= gate, 20000);
            ParamResponse response{};
            QCOMPARE(Get(1, response), 0);   // its reply came behind the flood's frames
            std::set<QByteArray> found;
            for (const ManagementMessage &m : CollectReplies(4, 3000))
                found.insert(QByteArray(reinterpret_cast<const char *>(m.body.searchReply.mac), 6));
            QCOMPARE(int(found.size()), 4);
        }
    }

    // The same replayed reply of an old search from the switch side, now as
    // fast as two senders there can send it (the veth's line rate), while
    // the switches answer a search every half second: the real replies are
    // taken as in a control span before the flood, and no switch misses as
    // many searches in a row as the loss check takes to call it lost.
    void lineRateFloodOfStaleRepliesLosesNoSwitch()
    {
        if (kSlowBuild)
            QSKIP("an unoptimised or sanitizer build handles each frame several times slower than the release "
                  "the veth's line rate is judged against");
        const QByteArray replay = RecordSearchReply(m_pair, [this] { return m_controller->NetworkSearch() == 0; }, 5000);
        QVERIFY2(!replay.isEmpty(), "no search reply seen on the switch side");
        QCOMPARE(CollectReplies(4, 3000).size(), 4);
        const SpanReplies control = SearchSpan();
        QCOMPARE(control.longestMiss, 0);

        PeerFrameFlood flood, second;
        QVERIFY(flood.Start(m_pair, replay, kFullRate) && second.Start(m_pair, replay, kFullRate));
        QThread::msleep(300);   // the rings fill to their steady state
        const long long sent0 = flood.Sent() + second.Sent();
        const auto start = Clock::now();
        const SpanReplies flooded = SearchSpan();
        const double rate = double(flood.Sent() + second.Sent() - sent0) * 1000.0 / double(std::max<qint64>(MsSince(start), 1));
        flood.Stop();
        second.Stop();
        const QString said = QStringLiteral("%1 real replies of %2 in the control span, %3 stale frames/s, a switch "
                                            "missed %4 searches in a row")
                                 .arg(flooded.taken).arg(control.taken).arg(rate, 0, 'f', 0).arg(flooded.longestMiss);
        qInfo("%s", qPrintable(said));
        QVERIFY2(flooded.taken * 10 >= control.taken * 9, qPrintable(said));
        QVERIFY2(flooded.longestMiss < kLossCheckMisses, qPrintable(said));
    }

    void getReturnsTheValue()
    {
        ParamResponse response{};
        const auto start = Clock::now();
        QCOMPARE(Get(1, response), 0);
        QVERIFY(MsSince(start) < CWinPcapController::ReplyTimeoutMs);   // the first attempt answered, no time-out
        QCOMPARE(response.status, 0);
        QCOMPARE(response.valueKind, int(ValueOctetString));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(response.value.octets), response.octetLength),
                 QByteArray("core-1"));
        QCOMPARE(m_emulator.Count(Re(QStringLiteral("^rx sw=%1 index=1 pdu=8 seq=\\d+ part=0 op=2 id=0x0106 "
                                                    "value=null idx=$").arg(SwText(1)))),
                 1);
    }

    void droppedFirstAttemptIsResent()
    {
        Emu(QStringLiteral("fault 1 drop 1"));
        ParamResponse response{};
        const auto start = Clock::now();
        QCOMPARE(Get(1, response), 0);
        const qint64 took = MsSince(start);
        // Sent again after one reply time-out, not after two.
        QVERIFY2(took >= CWinPcapController::ReplyTimeoutMs && took < 2 * CWinPcapController::ReplyTimeoutMs, qPrintable(QString::number(took)));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(response.value.octets), response.octetLength),
                 QByteArray("core-1"));
        const QStringList log = m_emulator.Log();
        QStringList wire;
        const QRegularExpression line(QStringLiteral("^rx sw=%1 index=1 pdu=(\\d) seq=(\\d+)").arg(SwText(1)));
        QString requestSeq;
        for (const QString &l : log) {
            const QRegularExpressionMatch m = line.match(l);
            if (m.hasMatch()) {
                wire << m.captured(1);
                if (m.captured(1) == QLatin1String("8")) {
                    if (requestSeq.isEmpty())
                        requestSeq = m.captured(2);
                    QCOMPARE(m.captured(2), requestSeq);   // the retry keeps the number
                }
            }
        }
        QCOMPARE(wire, QStringList({"8", "6", "8"}));
    }

    void muteSwitchGivesNoReplyAfterTwoAttempts()
    {
        Emu(QStringLiteral("fault 1 silent"));
        ParamResponse response{};
        const auto start = Clock::now();
        QCOMPARE(Get(1, response), 0x50000002);
        const qint64 took = MsSince(start);
        QVERIFY2(took >= 2 * CWinPcapController::ReplyTimeoutMs && took < 3 * CWinPcapController::ReplyTimeoutMs, qPrintable(QString::number(took)));
        QCOMPARE(m_emulator.Count(Re(QStringLiteral("^rx sw=%1 index=1 pdu=8 ").arg(SwText(1)))), 2);
        QVERIFY(m_emulator.WaitFor(Re(QStringLiteral("^rx sw=%1 index=1 pdu=6 ").arg(SwText(1))), 2, 1000));
        QCOMPARE(m_emulator.Count(Re(QStringLiteral("^rx sw=%1 index=1 pdu=6 ").arg(SwText(1)))), 2);
    }

    void laterPartIsNotRetried()
    {
        Emu(QStringLiteral("fault 1 silent"));
        ParamResponse response{};
        const auto start = Clock::now();
        QCOMPARE(Get(1, response, 0x0304, 1, 3, 1), 0x50000002);
        QVERIFY(MsSince(start) < 2 * CWinPcapController::ReplyTimeoutMs);
        QCOMPARE(m_emulator.Count(Re(QStringLiteral("^rx sw=%1 index=1 pdu=8 .* part=1 ").arg(SwText(1)))), 1);
        QVERIFY(m_emulator.WaitFor(Re(QStringLiteral("^rx sw=%1 index=1 pdu=6 ").arg(SwText(1))), 1, 1000));
        QCOMPARE(m_emulator.Count(Re(QStringLiteral("^rx sw=%1 index=1 pdu=6 ").arg(SwText(1)))), 1);
    }

    // Faults on four switches at once (the requests overlap, each waiting
    // on its own pending entry).
    void faultsAreHandled()
    {
        struct Case
        {
            int sw;
            const char *fault;
            int result;
        };
        const Case cases[] = {
            {1, "foreign", 0x50000002},   // the reply comes from a switch we did not ask
            {2, "wrongseq", 0x50000002},
            {3, "garbage", 0x50000002},
            {4, "wrongtype", 0x50000003},
        };
        Emu(QStringLiteral("switches 7"));
        Emu(QStringLiteral("param * 0x0106 * * text core-1"));
        for (const Case &c : cases)
            Emu(QStringLiteral("fault %1 %2").arg(c.sw).arg(QLatin1String(c.fault)));
        Emu(QStringLiteral("fault 5 oversize"));
        Emu(QStringLiteral("fault 6 delay 1500"));
        std::atomic<int> results[7];
        std::vector<std::thread> threads;
        for (int sw = 1; sw <= 6; ++sw) {
            threads.emplace_back([&, sw] {
                ParamRequest request{};
                request.operation = OperationGet;
                request.parameterId = 0x0106;
                request.valueKind = ValueNull;
                ParamResponse response{};
                results[sw] = m_controller->SendParamRequest(request, response, Raw(Sw(sw)));
            });
        }
        for (std::thread &t : threads)
            t.join();
        for (const Case &c : cases)
            QCOMPARE(results[c.sw].load(), c.result);
        QCOMPARE(results[5].load(), 0);   // a 2000-byte payload is cut, and still reads
        QCOMPARE(results[6].load(), 0);   // late, but within the time limit
    }

    void refusedRequestsSendNoFrame()
    {
        ParamResponse response{};
        response.status = 99;
        m_host->SetModelNo(Sw(2), 9);   // KMT430: no "port-speed"
        QCOMPARE(Get(2, response, 0x0201, 0, 1, 1), 0);
        QCOMPARE(response.status, int(StatusNotSupported));
        QCOMPARE(Get(3, response, 0x0106), 0);
        m_host->SetModelNo(Sw(3), 0);   // an unknown switch: everything refused
        QCOMPARE(Get(3, response, 0x0106), 0);
        QCOMPARE(response.status, int(StatusNotSupported));
        m_host->SetFwUpdateRunning(Sw(4), true);
        QCOMPARE(Get(4, response), -1);
        m_host->SetFwUpdateRunning(Sw(4), false);
        m_host->SetModelNo(Sw(2), 6);
        m_host->SetModelNo(Sw(3), 6);
        QVERIFY(m_emulator.Command(QStringLiteral("sync")));
        QThread::msleep(50);
        QCOMPARE(m_emulator.Count(Re(QStringLiteral("^rx sw=.* pdu=8 "))), 1);   // only the allowed one
    }

    void cancelEndsWaits()
    {
        Emu(QStringLiteral("fault 1 silent"));
        m_controller->SetCancel(true);
        ParamResponse response{};
        QCOMPARE(Get(1, response), -1);
        m_controller->SetCancel(false);
        QCOMPARE(m_emulator.Count(Re(QStringLiteral("pdu=8"))), 0);

        int result = 0;
        const qint64 took = GetInterruptedAt300Ms([this] { m_controller->SetCancel(true); }, result);
        m_controller->SetCancel(false);
        QCOMPARE(result, -1);
        // Ended by the cancel, not at the reply's time-out.
        QVERIFY2(took >= 290 && took < CWinPcapController::ReplyTimeoutMs, qPrintable(QString::number(took)));
    }

    // Between requests the receive thread goes back to the capture, and now
    // and then it is the one that reads a reply. The request waiting for it
    // must hear of that at once, not at the end of its reply time-out.
    void replyReadByTheReceiveThreadEndsTheWait()
    {
        ParamResponse response{};
        qint64 slowest = 0;
        for (int i = 0; i < 40; ++i) {
            QThread::msleep(5);   // longer than the receive thread stays aside
            const auto start = Clock::now();
            QCOMPARE(Get(1 + i % 4, response), 0);
            slowest = std::max(slowest, MsSince(start));
        }
        QVERIFY2(slowest < CWinPcapController::ReplyTimeoutMs, qPrintable(QString::number(slowest)));
    }

    // A stop reaches a request that waits for a silent switch at once.
    void stopEndsAWait()
    {
        Emu(QStringLiteral("fault 1 silent"));
        int result = 0;
        const qint64 took = GetInterruptedAt300Ms([this] { m_controller->Stop(); }, result);
        QCOMPARE(result, -1);
        QVERIFY2(took >= 290 && took < CWinPcapController::ReplyTimeoutMs, qPrintable(QString::number(took)));
        QTRY_VERIFY_WITH_TIMEOUT(!m_controller->IsAnyThreadRunning(), 3000);
        QCOMPARE(m_controller->Start(), 0);
        Emu(QStringLiteral("fault * none"));
        ParamResponse response{};
        QCOMPARE(Get(1, response), 0);
    }

    void trapsBecomeEvents()
    {
        struct Row
        {
            QString command;
            int code, value, value2, value3;
        };
        const int unnamedB = UnnamedWireValue(EventWireSource::Trap, 25, 13);
        const int unnamedI2 = UnnamedWireValue(EventWireSource::Notification, 0x0201, 7);
        const Row rows[] = {
            {"trap 2 0 20 5 9", EventLinkUp, 5, 7, 0},
            {"trap 2 0 20 5 3", EventLinkUp, 5, 3, 0},
            {"trap 2 0 21 8", EventLinkDown, 8, 0, 0},
            {"trap 2 0 22", EventFanStop, 0, 0, 0},
            {"trap 2 0 23 4", EventLoop, 4, 0, 0},
            {"trap 2 1 24 4 1", EventMasterRoute, 4, 0, 0},
            {"trap 2 1 24 4 3", EventBackupRoute, 4, 0, 0},
            {"trap 2 1 25 6 5", EventPoeSupplyStop, 6, 0, 0},
            {QStringLiteral("trap 2 1 25 6 %1").arg(unnamedB), EventNone, 6, 0, 0},
            {"trap 2 1 26 1", EventPoeContOverTemp, 0, 0, 0},
            {"notify 2 0x0201 3 2", EventSfpRecvStrong, 3, 0, 0},
            {"notify 2 0x0501 3 80 1", EventQosSendHigh, 3, 0, 80},
            {QStringLiteral("notify 2 0x0201 3 %1").arg(unnamedI2), EventNone, 0, 0, 0},
        };
        m_host->ClearEvents();
        for (const Row &r : rows)
            Emu(r.command);
        const int n = int(sizeof rows / sizeof rows[0]);
        QVERIFY(m_host->WaitForEvents(n, 3000));
        const QList<EventData> events = m_host->Events();
        QCOMPARE(events.size(), n);
        for (int i = 0; i < n; ++i) {
            const EventData &e = events[i];
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(e.mac), 6), Sw(2));
            QCOMPARE(QList<int>({e.code, e.value, e.value2, e.value3}),
                     QList<int>({rows[i].code, rows[i].value, rows[i].value2, rows[i].value3}));
        }
    }

    // A waiting request reads the capture itself; what else arrives meanwhile
    // (a trap, the reply to another thread's message) still reaches its place
    // at once, not when that request ends.
    void framesDuringAWaitReachTheirPlaces()
    {
        Emu(QStringLiteral("fault 1 delay 1500"));
        m_host->ClearEvents();
        std::atomic<bool> slowDone{false};
        int slowResult = -99;
        std::thread slow([&] {
            ParamResponse response{};
            slowResult = Get(1, response);
            slowDone = true;
        });
        QVERIFY(m_emulator.WaitFor(Re(QStringLiteral("^rx sw=%1 index=1 pdu=8 ").arg(SwText(1))), 1, 1000));
        Emu(QStringLiteral("trap 2 0 22"));
        ManagementMessage start{};
        start.type = PduFirmwareStart;
        const int startResult = m_controller->SendAndWait(start, Raw(Sw(3)), true, 1, false, 0);
        const bool eventInTime = m_host->WaitForEvents(1, 1000);
        const bool whileWaiting = !slowDone.load();
        slow.join();
        QCOMPARE(startResult, 0);
        QCOMPARE(start.type, int(PduFirmwareStartReply));
        QVERIFY(eventInTime);
        QCOMPARE(m_host->Events().value(0).code, 1);
        QVERIFY2(whileWaiting, "the trap and the other reply waited for the slow request");
        QCOMPARE(slowResult, 0);
    }

    void firmwareRepliesComplete()
    {
        Emu(QStringLiteral("fwstart 1 1 0"));   // busy once, then ready
        for (int expected : {2, 0}) {
            ManagementMessage m{};
            m.type = PduFirmwareStart;
            QCOMPARE(m_controller->SendAndWait(m, Raw(Sw(1)), true, 1, false, 0), 0);
            QCOMPARE(m.type, int(PduFirmwareStartReply));
            QCOMPARE(m.body.status.status, expected);
        }
        for (int status : {0, 9}) {
            Emu(QStringLiteral("fwblock 1 %1").arg(status));
            ManagementMessage m{};
            m.type = PduFirmwareBlock;
            m.body.firmwareBlock.blockNumber = 3;
            m.body.firmwareBlock.length = 512;
            std::memset(m.body.firmwareBlock.data, 0xA5, 512);
            QCOMPARE(m_controller->SendAndWait(m, Raw(Sw(1)), true, 1, false, 0), 0);
            QCOMPARE(m.type, int(PduFirmwareBlockReply));
            QCOMPARE(m.body.status.status, status == 0 ? 0 : int(StatusInvalid));
        }
        QCOMPARE(m_emulator.Count(Re(QStringLiteral("^rx sw=%1 index=1 pdu=2 ").arg(SwText(1)))), 2);
        QCOMPARE(m_emulator.Count(Re(QStringLiteral("^rx sw=%1 index=1 pdu=4 .* block=3 len=512$").arg(SwText(1)))), 2);
    }

    void linkDownAndUpReopensTheCapture()
    {
        ParamResponse response{};
        QCOMPARE(Get(1, response), 0);
        QVERIFY(m_pair.SetHostLink(false));
        QThread::msleep(1500);
        QCOMPARE(Get(1, response), 0x50000001);   // no carrier: the send fails at once
        m_debug->Clear();
        const auto up = Clock::now();
        QVERIFY(m_pair.SetHostLink(true));
        QTRY_VERIFY_WITH_TIMEOUT(m_debug->Count(QStringLiteral("GetAdaptersAddresses()")) >= 1, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(m_controller->Link().IsCaptureOpen(), 3000);
        const qint64 reopened = MsSince(up);
        QVERIFY2(reopened < 2200, qPrintable(QString::number(reopened)));
        // Requests work again, without a retry.
        QThread::msleep(300);
        const auto start = Clock::now();
        QCOMPARE(Get(1, response), 0);
        QVERIFY(MsSince(start) < CWinPcapController::ReplyTimeoutMs);
    }

    // The adapter watch reopens the capture while the user changes the
    // adapter: the capture ends on the adapter the window names.
    void reopenRacingAnAdapterChangeEndsOnTheNewAdapter()
    {
        const QByteArray veth = m_pair.HostInterface().toLatin1();
        bool searched = false;
        {
            RacingWindow window;
            window.SetNetworkIF("lo", QByteArray(6, '\0'));
            CWinPcapController link;
            QCOMPARE(link.OpenNetworkIF("lo"), 0);
            window.change = [&] {
                window.SetNetworkIF(veth, m_pair.HostMac());
                link.OpenNetworkIF(veth.constData());
            };
            window.armed = true;
            QCOMPARE(link.Start(), 0);
            QTRY_VERIFY_WITH_TIMEOUT(link.AdapterWatchPasses() >= 1, 5000);
            QVERIFY(!window.armed);
            window.changer.join();
            QCOMPARE(window.GetNetworkIFDeviceName(), veth);
            // Replies come in only through a capture on the veth.
            QCOMPARE(link.NetworkSearch(), 0);
            const auto start = Clock::now();
            ManagementMessage m{};
            while (!searched && MsSince(start) < 2000) {
                searched = link.GetNetworkSearchReply(m) == 0x50030000;
                if (!searched)
                    QThread::msleep(5);
            }
            link.Stop();
        }
        IMainWindow::SetMainWindow(m_window.get());
        QVERIFY(searched);
    }

    // A link stopped and started again searches and asks as before.
    void startAfterStopWorksAgain()
    {
        QCOMPARE(m_controller->Stop(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_controller->IsAnyThreadRunning(), 3000);
        QCOMPARE(m_controller->Start(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_controller->IsAnyThreadRunning(), 3000);
        // At once, while the new adapter watch makes its first pass: that pass
        // keeps the open capture, so no reply is lost to a reopen.
        QCOMPARE(m_controller->NetworkSearch(), 0);
        QCOMPARE(CollectReplies(4, 3000).size(), 4);
        ParamResponse response{};
        QCOMPARE(Get(1, response), 0);
    }

    void stoppingTheThreadsIsQuick()
    {
        QVERIFY(m_controller->IsAnyThreadRunning());
        const auto start = Clock::now();
        QCOMPARE(m_controller->Stop(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_controller->IsAnyThreadRunning(), 3000);
        QVERIFY2(MsSince(start) < 1500, qPrintable(QString::number(MsSince(start))));
        ParamResponse response{};
        QCOMPARE(Get(1, response), -1);
        QCOMPARE(m_controller->NetworkSearch(), -1);
    }

    void cleanupTestCase()
    {
        m_controller.reset();
        m_host.reset();
        m_window.reset();
        m_debug.reset();
        m_emulator.Stop();
        m_pair.Remove();
    }
};

QTEST_GUILESS_MAIN(tst_SwitchLinkEmulator)
#include "tst_SwitchLinkEmulator.moc"
