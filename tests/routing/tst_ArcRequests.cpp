/*
 * Drives a fixed-size request table through allocation, sequence matching, completion and
 * cancellation, with no sockets or devices behind it. The tests build their own table on the stack
 * and mostly pass record as the callback, so whatever completion reports lands in the shared
 * g_calls, which init empties before each test. A request goes from alloc to get_packet, packet
 * init and stamp; match then finds it again by the sequence number of a response, and complete or
 * cancel gives its entry back.
 */
#include "dr_request_table.h"

#include <QtTest>

#include <vector>

namespace {

struct Call
{
    dr_device *device;
    dr_request *request;
    aud_error result;
};
// The callback has no context argument, so its record has to live at file scope.
std::vector<Call> g_calls;

void record(dr_device *device, dr_request *request, aud_error result)
{
    g_calls.push_back({device, request, result});
}

// The opcode is the same in each response. The wrap test sends its second request with 0x1102 and
// still finds it through this header, so matching does not depend on equal opcodes.
dr_header response(uint16_t sequence, uint16_t result)
{
    dr_header h{};
    h.sequence = sequence;
    h.opcode = 0x1000;
    h.result = result;
    return h;
}

// The result is an identity to compare and must not be dereferenced. fakeDevice(3) is 0x3000, so
// different small n give different pointers, and n from 1 up gives a non-null one.
dr_device *fakeDevice(int n)
{
    return reinterpret_cast<dr_device *>(static_cast<uintptr_t>(0x1000 * n));
}

} // namespace

class tst_ArcRequests : public QObject
{
    Q_OBJECT

private slots:
    void init() { g_calls.clear(); }
    void sixteenOutstandingThenNoBuffers();
    void sequenceWrapsAndMatches();
    void completionAndCancellation();
    void foreignHandlesAreRefused();
};

void tst_ArcRequests::sixteenOutstandingThenNoBuffers()
{
    dr_request_table t;
    dr_request_table_init(&t);
    std::vector<dr_request *> taken;
    for (unsigned i = 0; i < DR_NUM_REQUESTS; i++)
    {
        dr_request *r = nullptr;
        QCOMPARE(dr_request_table_alloc(&t, fakeDevice(1), record, &r), AUD_SUCCESS);
        // Success alone would not show that the entries are distinct; a pointer handed out twice
        // fails here.
        QVERIFY(std::find(taken.begin(), taken.end(), r) == taken.end());
        taken.push_back(r);
    }
    dr_request *r = nullptr;
    QCOMPARE(dr_request_table_alloc(&t, fakeDevice(1), record, &r), AUD_ERR_NOBUFS);
    // Freeing one entry makes exactly that one available again.
    QCOMPARE(dr_request_table_cancel(&t, taken[5]), AUD_SUCCESS);
    // The other entries are still held, so the request must land in the freed one, and its device
    // must be the new one.
    QCOMPARE(dr_request_table_alloc(&t, fakeDevice(2), record, &r), AUD_SUCCESS);
    QCOMPARE(r, taken[5]);
    QCOMPARE(r->device, fakeDevice(2));
    QCOMPARE(t.num_in_use, DR_NUM_REQUESTS);
}

void tst_ArcRequests::sequenceWrapsAndMatches()
{
    dr_request_table t;
    dr_request_table_init(&t);
    // Starting at the largest 16-bit value makes the first stamp 0xFFFF and the second wrap to
    // 0x0000, which has to work as a live number too.
    t.sequence = 0xFFFF;
    dr_request *a = nullptr, *b = nullptr;
    QCOMPARE(dr_request_table_alloc(&t, fakeDevice(1), record, &a), AUD_SUCCESS);
    QCOMPARE(dr_request_table_alloc(&t, fakeDevice(1), record, &b), AUD_SUCCESS);
    dr_packet *pa = dr_request_table_get_packet(&t, a);
    dr_packet *pb = dr_request_table_get_packet(&t, b);
    dr_packet_init(pa, 0x2701, 0x1000);
    dr_packet_init(pb, 0x2701, 0x1102);
    QCOMPARE(dr_request_table_stamp(&t, a, pa), uint16_t(0xFFFF));
    QCOMPARE(dr_request_table_stamp(&t, b, pb), uint16_t(0x0000));
    // The stamp must also reach the packet itself: the sequence number sits 4 bytes into the
    // message.
    QCOMPARE(dr_get_u16(pa->message + 4), uint16_t(0xFFFF));
    QCOMPARE(dr_get_u16(pb->message + 4), uint16_t(0x0000));

    // Answers come in the opposite order to the requests, so taking the oldest entry would fail.
    dr_header h = response(0x0000, 0x0001);
    QCOMPARE(dr_request_table_match(&t, &h), b);
    h = response(0xFFFF, 0x8112);
    QCOMPARE(dr_request_table_match(&t, &h), a);
    // A request (result 0) is never matched, even with a live sequence number.
    h = response(0xFFFF, 0);
    QVERIFY(!dr_request_table_match(&t, &h));
    h = response(0x1234, 0x0001);
    QVERIFY(!dr_request_table_match(&t, &h));
    // A cancelled request's late answer finds nothing.
    QCOMPARE(dr_request_table_cancel(&t, a), AUD_SUCCESS);
    h = response(0xFFFF, 0x0001);
    QVERIFY(!dr_request_table_match(&t, &h));
}

void tst_ArcRequests::completionAndCancellation()
{
    dr_request_table t;
    dr_request_table_init(&t);
    dr_request *r = nullptr;
    QCOMPARE(dr_request_table_alloc(&t, fakeDevice(3), record, &r), AUD_SUCCESS);
    QCOMPARE(dr_request_table_complete(&t, r, 320), AUD_SUCCESS);
    QCOMPARE(g_calls.size(), size_t(1));
    QCOMPARE(g_calls[0].device, fakeDevice(3));
    // The entry is already free by now; r is only compared as an address.
    QCOMPARE(g_calls[0].request, r);
    QCOMPARE(g_calls[0].result, aud_error(320));
    QVERIFY(!dr_request_table_is_valid(&t, r));
    QCOMPARE(dr_request_table_complete(&t, r, 0), AUD_ERR_INVALIDPARAMETER);  // twice: unknown
    QCOMPARE(g_calls.size(), size_t(1));

    // A result fixed beforehand wins over the completion's.
    QCOMPARE(dr_request_table_alloc(&t, fakeDevice(3), record, &r), AUD_SUCCESS);
    r->result = AUD_ERR_ADDRNOTAVAIL;
    QCOMPARE(dr_request_table_complete(&t, r, 0), AUD_SUCCESS);
    QCOMPARE(g_calls.back().result, aud_error(AUD_ERR_ADDRNOTAVAIL));

    // Closing a device cancels its requests without callbacks, not others'.
    dr_request *mine1 = nullptr, *mine2 = nullptr, *other = nullptr;
    QCOMPARE(dr_request_table_alloc(&t, fakeDevice(4), record, &mine1), AUD_SUCCESS);
    // This request sits between the two of device 4, so cancelling has to carry on past an entry
    // that belongs to another device.
    QCOMPARE(dr_request_table_alloc(&t, fakeDevice(5), record, &other), AUD_SUCCESS);
    QCOMPARE(dr_request_table_alloc(&t, fakeDevice(4), record, &mine2), AUD_SUCCESS);
    g_calls.clear();
    dr_request_table_cancel_device(&t, fakeDevice(4));
    QVERIFY(g_calls.empty());
    QVERIFY(!dr_request_table_is_valid(&t, mine1));
    QVERIFY(!dr_request_table_is_valid(&t, mine2));
    QVERIFY(dr_request_table_is_valid(&t, other));
    QCOMPARE(t.num_in_use, 1u);

    // Without a callback, completion just frees.
    QCOMPARE(dr_request_table_alloc(&t, fakeDevice(6), nullptr, &r), AUD_SUCCESS);
    QCOMPARE(dr_request_table_complete(&t, r, 0), AUD_SUCCESS);
    QVERIFY(g_calls.empty());
}

void tst_ArcRequests::foreignHandlesAreRefused()
{
    dr_request_table t;
    dr_request_table_init(&t);
    dr_request stray{};
    // With in_use set, the flag cannot be the reason for refusal: the table has to notice that the
    // address is not one of its entries.
    stray.in_use = 1;
    QCOMPARE(dr_request_table_cancel(&t, nullptr), AUD_ERR_INVALIDPARAMETER);
    QCOMPARE(dr_request_table_cancel(&t, &stray), AUD_ERR_INVALIDPARAMETER);
    QCOMPARE(dr_request_table_complete(&t, &stray, 0), AUD_ERR_INVALIDPARAMETER);
    QVERIFY(!dr_request_table_get_packet(&t, &stray));
    // Eight bytes into entry 1 lies within the array but not at the start of an entry, so it is no
    // valid handle.
    dr_request *inside = reinterpret_cast<dr_request *>(reinterpret_cast<char *>(&t.entries[1]) + 8);
    QVERIFY(!dr_request_table_is_valid(&t, inside));
    QVERIFY(g_calls.empty());
}

QTEST_APPLESS_MAIN(tst_ArcRequests)
#include "tst_ArcRequests.moc"
