// The receive path, the queues, the trap table and the status mapping, fed
// with frames directly (no capture, no root).

#include "CWinPcapController.h"
#include "CWinPcapNIF.h"
#include "DebugLines.h"
#include "FakeMainWindow.h"
#include "ParameterCatalogue.h"
#include "TestFrames.h"
#include "FakeSwitchHost.h"
#include "TrapConversion.h"
#include "UnnamedWireValue.h"

#include <QtTest>

#include <cstring>

using namespace TestFrames;

// Feeds hand-built Ethernet frames and records into the receive object and checks what comes out:
// search replies popped from a queue, pending requests marked as answered, and traps turned into
// event records. Most frames enter through Feed, while two queue tests append records directly and
// so bypass the frame checks. Search replies are matched by sequence number, parameter replies by
// sequence number and source MAC. Each test function builds its own objects, so queues and pending
// entries do not carry over between tests or data rows. The last tests cover the status mapping,
// the results without a usable adapter, and sequence numbering.
Q_DECLARE_METATYPE(std::vector<uint8_t>)

class tst_SwitchLinkFrames : public QObject
{
    Q_OBJECT

private:
    // The frame must start at its Ethernet header, because ProcessFrame checks the destination
    // group and the type field itself.
    static void Feed(CWinPcapNIF &nif, const QByteArray &frame)
    {
        nif.ProcessFrame(reinterpret_cast<const unsigned char *>(frame.constData()), frame.size());
    }
    // Counts by popping until the queue reports no match, so the count is destructive: a second
    // call for the same number gives 0. Replies with other numbers that stand ahead of a match are
    // lost as well.
    static int QueuedReplies(CWinPcapNIF &nif, int32_t sequence)
    {
        int n = 0;
        ManagementMessage m{};
        while (nif.PopSearchReply(m, sequence) == 0x50030000)
            ++n;
        return n;
    }

private slots:
    void acceptsOnlyReplyAndTrapGroups_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("queued");
        const std::vector<uint8_t> body = SearchReply(Mac(1), "KMT420-8G", "a", 2);
        // Sequence 7 matches the search number set in the test body, so a row that expects no
        // reply is refused for its own defect and not for a stale number.
        const QByteArray good = Frame(ManagementGroupReplies, Mac(1), 0, 7, PduSearchReply, body);
        QTest::newRow(":13") << good << true;
        QTest::newRow(":15") << Frame(ManagementGroupTraps, Mac(1), 0, 7, PduSearchReply, body) << true;
        QTest::newRow(":12") << Frame(ManagementGroupToSwitches, Mac(1), 0, 7, PduSearchReply, body) << false;
        QTest::newRow(":14") << Frame(ManagementGroupUnused, Mac(1), 0, 7, PduSearchReply, body) << false;
        QByteArray unicast = good;
        // The first six bytes of an Ethernet frame are the destination address, so only the
        // addressing differs from the good frame.
        unicast.replace(0, 6, QByteArray("\x02\x54\x00\x00\x00\x01", 6));
        QTest::newRow("own unicast") << unicast << false;
        QByteArray otherType = good;
        // Bytes 12 and 13 hold the Ethernet type, high byte first, so this changes its low byte
        // alone.
        otherType[13] = char(0x13);
        QTest::newRow("ethertype e813") << otherType << false;
        // 14 bytes are exactly the Ethernet header with an empty payload; the next row cuts into
        // the type field itself.
        QTest::newRow("header only") << good.left(14) << false;
        QTest::newRow("shorter than a header") << good.left(13) << false;
        QTest::newRow("truncated message") << good.left(40) << false;
        // Only the first 1600 payload bytes are read: a message inside them
        // still reads, one that runs on past them is refused.
        QTest::newRow("oversize payload") << (good + QByteArray(2000, '\0')) << true;
        QTest::newRow("message past 1600 bytes")
            << Frame(ManagementGroupReplies, Mac(1), 0, 7, PduSearchReply, SearchReply(Mac(1), "KMT420-8G", "a", 250))
            << false;
    }
    void acceptsOnlyReplyAndTrapGroups()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, queued);
        CWinPcapNIF nif;
        // Must come before the frame is fed: a reply whose number differs from the current search
        // is dropped on arrival, not when it is popped.
        nif.SetSearchSequence(7);
        Feed(nif, frame);
        QCOMPARE(QueuedReplies(nif, 7), queued ? 1 : 0);
    }

    void replyCountsOnlyFromTheAddressedSwitch()
    {
        CWinPcapNIF nif;
        const std::vector<uint8_t> response = Integers({0, 0, 42});
        // Two entries share number 9 and the same switch, so the test can show that one reply
        // completes one entry and not both.
        nif.AddPending(9, reinterpret_cast<const unsigned char *>(Mac(1).constData()));
        nif.AddPending(9, reinterpret_cast<const unsigned char *>(Mac(1).constData()));

        // Another PC's switch answers with the same number: ignored.
        Feed(nif, Frame(ManagementGroupReplies, Mac(2), 0, 9, PduParamResponse, response));
        PendingRequest entry{};
        // GetPending returns 0 because the entry exists, whether or not it has been answered; the
        // received flag tells the two apart. An unknown number gives -1, as checked for 10 below.
        QCOMPARE(nif.GetPending(9, entry), 0);
        QCOMPARE(int(entry.received), 0);

        // Unknown sequence: dropped, nothing changes.
        Feed(nif, Frame(ManagementGroupReplies, Mac(1), 0, 10, PduParamResponse, response));
        QCOMPARE(nif.GetPending(10, entry), -1);

        Feed(nif, Frame(ManagementGroupReplies, Mac(1), 0, 9, PduParamResponse, response));
        QCOMPARE(nif.GetPending(9, entry), 0);
        QCOMPARE(int(entry.received), 1);
        QCOMPARE(entry.reply.type, int(PduParamResponse));
        // The last of the three integers in the response body, 42, is the parameter value.
        QCOMPARE(entry.reply.body.paramResponse.value.integer, qint64(42));

        // Of two entries with one number the first is completed; the second
        // waits for a reply of its own.
        nif.RemovePending(9);
        // RemovePending took away only the completed entry, so the same number now finds the
        // second one, still unanswered.
        QCOMPARE(nif.GetPending(9, entry), 0);
        QCOMPARE(int(entry.received), 0);
        Feed(nif, Frame(ManagementGroupReplies, Mac(1), 0, 9, PduParamResponse, response));
        QCOMPARE(nif.GetPending(9, entry), 0);
        QCOMPARE(int(entry.received), 1);
    }

    // Popping for 5 from the queue 4, 4, 5, 6 discards both 4s, returns the 5 and leaves the 6. A
    // caller therefore cannot go back to an earlier number once it has popped for a later one.
    void popSkipsRepliesToOtherSearches()
    {
        CWinPcapNIF nif;
        for (int seq : {4, 4, 5, 6}) {
            ManagementMessage queued{};
            queued.sequence = seq;
            queued.type = PduSearchReply;
            nif.AppendSearchReply(queued);
        }
        ManagementMessage m{};
        QCOMPARE(nif.PopSearchReply(m, 5), 0x50030000);
        QCOMPARE(m.sequence, 5);
        QCOMPARE(nif.PopSearchReply(m, 6), 0x50030000);   // the 6 stayed queued
        QCOMPARE(m.sequence, 6);
        QCOMPARE(nif.PopSearchReply(m, 6), 0x50030001);
        QCOMPARE(nif.PopSearchReply(m, 4), 0x50030001);   // both 4s went on the way
    }

    // A replayed reply to an earlier search, however many, is dropped as it
    // comes: the real reply queued before the flood is still handed out.
    void staleSearchRepliesNeverPushOutTheAwaitedOne()
    {
        CWinPcapNIF nif;
        nif.SetSearchSequence(7);
        const std::vector<uint8_t> body = SearchReply(Mac(1), "KMT420-8G", "a", 2);
        Feed(nif, Frame(ManagementGroupReplies, Mac(1), 0, 7, PduSearchReply, body));
        const QByteArray stale = Frame(ManagementGroupReplies, Mac(2), 0, 6, PduSearchReply, body);
        // More stale frames than the queue can hold: if they were queued, the overflow rule, which
        // drops the oldest entry, would push out the awaited reply.
        for (int i = 0; i < CWinPcapNIF::MaxSearchReplies + 10; ++i)
            Feed(nif, stale);
        ManagementMessage m{};
        QCOMPARE(nif.PopSearchReply(m, 7), 0x50030000);
        // Both kinds of frame carry the same body, so the source MAC shows which frame this reply
        // came from.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(m.source), 6), Mac(1));
        QCOMPARE(nif.PopSearchReply(m, 6), 0x50030001);   // none of the stale ones was queued
    }

    void searchQueueIsBounded()
    {
        // Created before the appends so that it sees the overflow message. Ten replies are dropped
        // but the message is expected once, so it is not repeated for each loss.
        DebugLines lines;
        CWinPcapNIF nif;
        const int extra = 10;
        for (int i = 0; i < CWinPcapNIF::MaxSearchReplies + extra; ++i) {
            ManagementMessage m{};
            m.sequence = 1;
            m.type = PduSearchReply;
            // A running number marks each reply. With ten more than the limit, numbers 0 to 9 are
            // dropped and the first one popped carries 10.
            m.body.searchReply.aux = i;
            nif.AppendSearchReply(m);
        }
        QCOMPARE(lines.Count(QStringLiteral("search reply queue full")), 1);
        ManagementMessage m{};
        QCOMPARE(nif.PopSearchReply(m, 1), 0x50030000);
        QCOMPARE(m.body.searchReply.aux, extra);   // the oldest went
        QCOMPARE(QueuedReplies(nif, 1), CWinPcapNIF::MaxSearchReplies - 1);
    }

    void trapsBecomeEventRecords_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("type");
        QTest::addColumn<std::vector<uint8_t>>("content");
        QTest::addColumn<QList<int>>("expected");   // code, value, value2, value3
        // Types 20 to 23 travel in version 0 messages and 24 to 26 in version 1. Version 4 rows
        // pass type 0 and are told apart by the notification code in their content.
        auto row = [](const char *name, int version, int type, std::vector<uint8_t> content, QList<int> expected) {
            QTest::newRow(name) << version << type << content << expected;
        };
        // The second integer becomes value2, but not always unchanged: 9 and 1 both give 7, while
        // 0 and 4 stay as they are.
        row("link a=5 b=9", 0, 20, Integers({5, 9}), {21, 5, 7, 0});
        row("link b=1", 0, 20, Integers({5, 1}), {21, 5, 7, 0});
        row("link b=0", 0, 20, Integers({5, 0}), {21, 5, 0, 0});
        row("link b=4", 0, 20, Integers({3, 4}), {21, 3, 4, 0});
        row("type 21", 0, 21, Integers({8}), {22, 8, 0, 0});
        row("type 22", 0, 22, {}, {1, 0, 0, 0});
        row("type 23", 0, 23, Integers({2}), {2, 2, 0, 0});
        row("24 b=1", 1, 24, Integers({4, 1}), {20, 4, 0, 0});
        row("24 b=3", 1, 24, Integers({4, 3}), {19, 4, 0, 0});
        const auto trap = EventWireSource::Trap;
        const auto notice = EventWireSource::Notification;
        // A second integer without a meaning of its own gives code 0, yet the first integer, 4, is
        // still kept as value.
        row("24 b unnamed", 1, 24, Integers({4, UnnamedWireValue(trap, 24, 2)}), {0, 4, 0, 0});
        row("25 b=0", 1, 25, Integers({6, 0}), {4, 6, 0, 0});
        row("25 b=5", 1, 25, Integers({6, 5}), {3, 6, 0, 0});
        row("25 b=12", 1, 25, Integers({6, 12}), {9, 6, 0, 0});
        row("25 b unnamed", 1, 25, Integers({6, UnnamedWireValue(trap, 25, 13)}), {0, 6, 0, 0});
        row("25 b=-1", 1, 25, Integers({6, -1}), {0, 6, 0, 0});
        // Here the single integer only selects the code, so value stays 0 even for inputs 1 and 2.
        row("26 a=0", 1, 26, Integers({0}), {18, 0, 0, 0});
        row("26 a=1", 1, 26, Integers({1}), {16, 0, 0, 0});
        row("26 a=2", 1, 26, Integers({2}), {17, 0, 0, 0});
        row("26 a unnamed", 1, 26, Integers({UnnamedWireValue(trap, 26, 3)}), {0, 0, 0, 0});
        row("0201 i2=1", 4, 0, Notification(0x0201, {3, 1}), {47, 3, 0, 0});
        row("0201 i2=2", 4, 0, Notification(0x0201, {3, 2}), {48, 3, 0, 0});
        row("0201 i2=0", 4, 0, Notification(0x0201, {3, 0}), {49, 3, 0, 0});
        // Unlike traps 24 and 25, a notification with an unnamed selector loses its other fields
        // too: the 3 does not reach value.
        row("0201 i2 unnamed", 4, 0, Notification(0x0201, {3, UnnamedWireValue(notice, 0x0201, 7)}), {0, 0, 0, 0});
        // The middle integer, 80, lands in value3 and value2 stays 0; the third integer selects
        // the code.
        row("0501 i3=1", 4, 0, Notification(0x0501, {3, 80, 1}), {50, 3, 0, 80});
        row("0501 i3=2", 4, 0, Notification(0x0501, {3, 80, 2}), {51, 3, 0, 80});
        row("0501 i3=0", 4, 0, Notification(0x0501, {3, 80, 0}), {52, 3, 0, 80});
        row("0501 i3 unnamed", 4, 0, Notification(0x0501, {3, 80, UnnamedWireValue(notice, 0x0501, 9)}), {0, 0, 0, 0});
    }
    void trapsBecomeEventRecords()
    {
        QFETCH(int, version);
        QFETCH(int, type);
        QFETCH(std::vector<uint8_t>, content);
        QFETCH(QList<int>, expected);
        // Declared ahead of the receive object, so it is in place before the frame arrives and is
        // destroyed after that object.
        FakeSwitchHost host;
        CWinPcapNIF nif;
        Feed(nif, Frame(ManagementGroupTraps, Mac(7), version, 1, type, content));
        const QList<EventData> events = host.Events();
        // Exactly one event is expected even in the rows with code 0: an unnamed value is
        // reported, not dropped.
        QCOMPARE(events.size(), 1);
        const EventData &e = events[0];
        QCOMPARE(QList<int>({e.code, e.value, e.value2, e.value3}), expected);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(e.mac), 6), Mac(7));
        // Fields that a trap does not supply must be zero, not left over from uninitialised
        // memory.
        const EventData zero{};
        QCOMPARE(std::memcmp(e.dante, zero.dante, sizeof e.dante), 0);
        QCOMPARE(e.interfaceIndex, 0u);
        QCOMPARE(e.name[0], '\0');
    }

    void paramStatusMapping_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("valueKind");
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("result");
        QTest::newRow("ok get integer") << 0 << int(ValueInteger) << int(OperationGet) << 0;
        // With status 0 the kind of value must suit the operation: a get on an INTEGER parameter
        // needs an integer, while set and exec need null. A mismatch gives -1.
        QTest::newRow("ok get null for integer") << 0 << int(ValueNull) << int(OperationGet) << -1;
        QTest::newRow("ok set null") << 0 << int(ValueNull) << int(OperationSet) << 0;
        QTest::newRow("ok set integer") << 0 << int(ValueInteger) << int(OperationSet) << -1;
        QTest::newRow("ok exec null") << 0 << int(ValueNull) << int(OperationExec) << 0;
        // Status 6 maps to 0, the same result as success, although no value came back. The caller
        // cannot tell the two apart from the result alone.
        QTest::newRow("not supported") << 6 << int(ValueNull) << int(OperationGet) << 0;
        QTest::newRow("bad argument") << 8 << int(ValueNull) << int(OperationGet) << 2;
        QTest::newRow("status 7") << 7 << int(ValueInteger) << int(OperationGet) << 0x50000003;
        QTest::newRow("busy") << 2 << int(ValueInteger) << int(OperationGet) << 0x50000003;
        QTest::newRow("out of range") << 100 << int(ValueInteger) << int(OperationGet) << 0x50000003;
    }
    void paramStatusMapping()
    {
        QFETCH(int, status);
        QFETCH(int, valueKind);
        QFETCH(int, operation);
        QFETCH(int, result);
        // The catalogue row supplies the parameter's type, against which the value of a successful
        // get is judged.
        const ParameterInfo *row = FindParameter("energy-saving");   // an INTEGER parameter
        QVERIFY(row);
        ParamResponse response{};
        response.status = status;
        response.valueKind = valueKind;
        QCOMPARE(MapParamStatus(response, *row, operation), result);
    }

    void noAdapterMeansNoFrame()
    {
        FakeMainWindow window;   // nothing chosen
        FakeSwitchHost host;
        host.SetModelNo(Mac(1), 6);
        CWinPcapController controller;
        // 46 bytes is the smallest Ethernet payload, so the frame is not too short to send.
        const unsigned char payload[46] = {};
        QCOMPARE(controller.Link().SendFrame(payload, 46), -1);
        QCOMPARE(controller.NetworkSearch(), -1);
        window.SetNetworkIF(QByteArray(), QByteArray("\x02\x54\x00\x00\x00\x01", 6));
        QCOMPARE(controller.Link().SendFrame(payload, 46), -1);   // a MAC but no device name
        // The result depends on how far the setup got: -1 with nothing chosen, 0x50000001 once a
        // MAC is set but the device name is still empty.
        QCOMPARE(controller.NetworkSearch(), 0x50000001);
        QVERIFY(!controller.Link().IsCaptureOpen());
        ParamRequest request{};
        request.operation = OperationGet;
        request.parameterId = 0x0106;
        request.valueKind = ValueNull;
        ParamResponse response{};
        QCOMPARE(controller.SendParamRequest(request, response, reinterpret_cast<const unsigned char *>(Mac(1).constData())),
                 0x50000001);
        // The request and adapter state are unchanged, so the switch from 0x50000001 to -1 shows
        // that cancelling takes precedence over the send failure.
        controller.SetCancel(true);
        QCOMPARE(controller.SendParamRequest(request, response, reinterpret_cast<const unsigned char *>(Mac(1).constData())),
                 -1);
    }

    // A new controller starts at 0 and returns the number before advancing it, so 0 is a valid
    // sequence number and must not be read as "none".
    void sequenceNumbersCount()
    {
        CWinPcapController controller;
        QCOMPARE(controller.NextSequence(), 0);
        QCOMPARE(controller.NextSequence(), 1);
        QCOMPARE(controller.NextSequence(), 2);
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The moc include after it
// is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_SwitchLinkFrames)
#include "tst_SwitchLinkFrames.moc"
