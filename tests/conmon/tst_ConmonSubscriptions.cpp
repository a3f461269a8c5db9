// The subscription tables and the merge of Subscribe responses and
// Subscriptions Changed events into them.
#include "ConmonTestBytes.h"

#include "conmon_control.h"
#include "conmon_subscription.h"

#include <QtTest>

#include <arpa/inet.h>

#include <vector>

namespace {

// One subscription record before encoding. The defaults carry both optional blocks, so a test
// changes only the field it is about. idLast feeds two places in List(), the last device id byte
// and the last octet of the first address.
struct Record
{
    QByteArray name;
    uint16_t type = 6;
    uint16_t status = 17;
    bool connection = true;
    bool addresses = true;
    uint8_t idLast = 1;
    uint16_t addressCount = 1;
    uint16_t addressMask = 1;
    uint16_t port = 8800;
    uint8_t state0 = 0x0F;
    uint8_t state1 = 0x05;
};

// A list of 72-byte records (version 0x1500) as the service sends it.
Bytes List(const std::vector<Record> &records, uint16_t opcode = 0x0521, uint16_t remote = 1)
{
    Bytes b = Bytes::Control(0x1500, 9, opcode, opcode == 0x0521 ? 2 : 1, 16);
    b.Le16(10, uint16_t(records.size())).Le16(12, remote);
    int at = 16;
    for (const Record &r : records) {
        b.Fit(at + 72);
        // Bit 0 announces the connection block and bit 1 the address block. The bytes of both are
        // written even when their bit is clear, so a reader that ignored the bits would still find
        // plausible values there.
        b.U8(at, uint8_t((r.connection ? 1 : 0) | (r.addresses ? 2 : 0))).Le16(at + 2, r.type);
        b.Text(at + 4, r.name.constData());
        b.U8(at + 43, r.idLast).Le16(at + 44, 3).Le16(at + 46, r.status).Le16(at + 48, 0);
        b.U8(at + 50, r.state0).U8(at + 51, r.state1);
        // Count and mask go out as given, even when they exceed the two addresses a record has
        // room for; the clamping test depends on that.
        b.Le16(at + 52, r.addressCount).Le16(at + 54, r.addressMask);
        // Addresses are written byte by byte in network order and ports big-endian, unlike the
        // little-endian words before them.
        b.U8(at + 56, 192).U8(at + 57, 168).U8(at + 58, 1).U8(at + 59, r.idLast).Be16(at + 60, r.port);
        b.U8(at + 64, 239).U8(at + 65, 0).U8(at + 66, 0).U8(at + 67, 2).Be16(at + 68, uint16_t(r.port + 1));
        at += 72;
    }
    return b.Done();
}

Record Named(const char *name)
{
    Record r;
    r.name = name;
    return r;
}

// Owns a remote and a local table of 96 slots for the length of one test; entry pointers fetched
// from them must not be used after it is gone.
class Tables
{
public:
    Tables() : remote(conmon_subscription_table_new(96)), local(conmon_subscription_table_new(96)) {}
    ~Tables()
    {
        conmon_subscription_table_delete(remote);
        conmon_subscription_table_delete(local);
    }
    // Applies a message; returns the names reported changed, in order.
    QStringList Apply(const Bytes &msg, aud_error *result = nullptr, bool txMetering = false, uint16_t capacity = 96)
    {
        conmon_subscription *changed[96] = {};
        // Starts at a count no call can return, so the function has to write it on failure too. An
        // unwritten count would lead to null entries instead of passing as an empty list; the
        // second loop bound keeps the reads inside the array.
        uint16_t n = 0xFFFF;
        const aud_error r = conmon_subscription_apply_message(remote, local, txMetering, msg.Data(),
                                                              size_t(msg.Size()), changed, capacity, &n);
        if (result)
            *result = r;
        QStringList names;
        for (uint16_t i = 0; i < n && i < 96; ++i)
            names << QString::fromLatin1(changed[i]->name);
        return names;
    }
    // An entry with no flag set counts as free.
    int InUse(conmon_subscription_table *t) const
    {
        int n = 0;
        for (uint16_t i = 0; i < conmon_subscription_table_get_count(t); ++i)
            n += conmon_subscription_table_get(t, i)->flags ? 1 : 0;
        return n;
    }
    conmon_subscription_table *remote;
    conmon_subscription_table *local;
};

} // namespace

// Qt Test runs the private slots as separate tests, and each builds its own tables, so none
// depends on what another left behind.
class tst_ConmonSubscriptions : public QObject
{
    Q_OBJECT

private slots:
    void newChangedRepeatedAndRemoved();
    void fullTableAndChangedArrayCapacity();
    void addressBlocksAreClampedAndCompared();
    void olderRecordsAndLocalRecords();
    void tableLookupsAndStateWords();
};

// One pair of tables runs through the whole test, so the steps depend on their order. The alpha
// pointer is fetched once and read again after later messages, which requires updates to happen in
// place.
void tst_ConmonSubscriptions::newChangedRepeatedAndRemoved()
{
    Tables t;
    const Bytes first = List({Named("alpha"), Named("beta")});

    // New records are reported, in message order, with everything the message held.
    QCOMPARE(t.Apply(first), QStringList({"alpha", "beta"}));
    // The lookup ignores case: the message said "alpha".
    conmon_subscription *alpha = conmon_subscription_table_find(t.remote, 6, "ALPHA", 0);
    QVERIFY(alpha);
    // 0x27 is what the entry has without optional blocks; 0x08 stands for the connection block and
    // 0x10 for the addresses, 0x3F together.
    QCOMPARE(alpha->flags, 0x27u | 0x08u | 0x10u);
    QCOMPARE(int(conmon_subscription_get_status(alpha)), 17);
    QCOMPARE(QString(conmon_subscription_status_name(alpha->status)), QStringLiteral("unicast"));
    QCOMPARE(int(conmon_subscription_get_connection_info(alpha)->device_id[7]), 1);
    QCOMPARE(int(conmon_subscription_get_connection_info(alpha)->instance), 3);
    const conmon_address_block *block = conmon_subscription_get_addresses(alpha);
    QVERIFY(block);
    QCOMPARE(int(block->count), 1);
    QCOMPARE(block->addresses[0].address, inet_addr("192.168.1.1"));
    QCOMPARE(int(block->addresses[0].port), 8800);
    QCOMPARE(int(alpha->state_words[0]), 0x0F);
    QCOMPARE(int(alpha->state_words[1]), 0x05);

    // The same event again changes nothing and reports nothing.
    QCOMPARE(t.Apply(first), QStringList());

    // One record changed: only it is reported.
    Record betaMulticast = Named("beta");
    betaMulticast.status = 18;
    QCOMPARE(t.Apply(List({Named("alpha"), betaMulticast})), QStringList({"beta"}));
    QCOMPARE(int(conmon_subscription_table_find(t.remote, 6, "beta", 0)->status), 18);
    Record alphaMoved = Named("alpha");
    alphaMoved.idLast = 9;   // another sender instance
    // Beta is absent from this message and yet stays, as the count of 2 further down shows: remote
    // lists are merged, not taken as the complete set. The new idLast also alters the first
    // address, but alpha is still named once.
    QCOMPARE(t.Apply(List({alphaMoved})), QStringList({"alpha"}));
    Record alphaPort = alphaMoved;
    alphaPort.port = 9000;
    QCOMPARE(t.Apply(List({alphaPort})), QStringList({"alpha"}));

    // The connection block disappears: reported, flag bit 3 gone; then the addresses.
    Record alphaLost = alphaPort;
    alphaLost.connection = false;
    // The status changes along with the lost block, so the report alone would not prove the
    // removal; the flag and the null getter do.
    alphaLost.status = 16;
    QCOMPARE(t.Apply(List({alphaLost})), QStringList({"alpha"}));
    QCOMPARE(alpha->flags & 0x08u, 0u);
    QVERIFY(!conmon_subscription_get_connection_info(alpha));
    QVERIFY(conmon_subscription_get_addresses(alpha));
    // Now nothing but the address bit differs, so this report can only come from the lost
    // addresses.
    alphaLost.addresses = false;
    QCOMPARE(t.Apply(List({alphaLost})), QStringList({"alpha"}));
    QCOMPARE(alpha->flags, 0x27u);
    QVERIFY(!conmon_subscription_get_addresses(alpha));
    QCOMPARE(t.InUse(t.remote), 2);

    // A record listed twice in one message is reported once.
    Record gamma = Named("gamma");
    Record gamma2 = gamma;
    gamma2.status = 2;
    // The second record is compared with what the first just stored, so the later status, 2, wins.
    QCOMPARE(t.Apply(List({gamma, gamma2})), QStringList({"gamma"}));
    QCOMPARE(int(conmon_subscription_table_find(t.remote, 6, "gamma", 0)->status), 2);

    // The same name on another channel type is another subscription.
    Record other = Named("alpha");
    other.type = 2;
    QCOMPARE(t.Apply(List({other})), QStringList({"alpha"}));
    // Alpha, beta and gamma on type 6 plus alpha on type 2.
    QCOMPARE(t.InUse(t.remote), 4);

    // The Subscribe response carries the same list.
    QCOMPARE(t.Apply(List({Named("delta")}, 0x0310)), QStringList({"delta"}));
    // A response of the head alone and a message that does not validate change nothing.
    aud_error result = 0;
    QCOMPARE(t.Apply(Bytes::Control(0x1500, 1, 0x0310, 1).Done(), &result), QStringList());
    QCOMPARE(result, 0u);
    // The head claims two records, which need 160 bytes, but the message holds one and ends at 88.
    // Even the complete first record must not be applied, so validation has to come before the
    // first change to a table.
    QCOMPARE(t.Apply(List({Named("eps")}).Le16(10, 2), &result), QStringList());
    QCOMPARE(result, 4u);
    QVERIFY(!conmon_subscription_table_find(t.remote, 6, "eps", 0));
}

void tst_ConmonSubscriptions::fullTableAndChangedArrayCapacity()
{
    Tables t;
    std::vector<Record> many;
    for (int i = 0; i < 97; ++i)
        many.push_back(Named(QByteArray("dev") + QByteArray::number(i)));

    // 97 distinct subscriptions: the 97th finds the table full; the 96
    // before it are kept and reported.
    aud_error result = 0;
    // Error 35 does not void the output: the count and array still describe the 96 entries that
    // were added.
    const QStringList reported = t.Apply(List(many), &result);
    QCOMPARE(result, 35u);
    QCOMPARE(reported.size(), 96);
    QCOMPARE(reported.last(), QStringLiteral("dev95"));
    QCOMPARE(t.InUse(t.remote), 96);
    QVERIFY(!conmon_subscription_table_find(t.remote, 6, "dev96", 0));

    // A change before a new record in the same full pass is still reported.
    Record changed = Named("dev3");
    changed.status = 257;
    // Records are applied in order, so dev3 is updated before newcomer fails. A caller has to
    // handle the reported entries even when the result is 35.
    QCOMPARE(t.Apply(List({changed, Named("newcomer")}), &result), QStringList({"dev3"}));
    QCOMPARE(result, 35u);

    // The caller's array bounds what is reported, not what is applied.
    Tables small;
    // The count returned is the number stored, 2, not the 3 that changed, and the cut is not an
    // error.
    QCOMPARE(small.Apply(List({Named("a"), Named("b"), Named("c")}), &result, false, 2), QStringList({"a", "b"}));
    QCOMPARE(result, 0u);
    QVERIFY(conmon_subscription_table_find(small.remote, 6, "c", 0));

    conmon_subscription *sub = nullptr;
    // The remote table is still full from above; adding directly gives the same error as a message
    // does.
    QCOMPARE(conmon_subscription_table_add(t.remote, 6, "late", 0, 1, &sub), 35u);
}

void tst_ConmonSubscriptions::addressBlocksAreClampedAndCompared()
{
    Tables t;
    Record wide = Named("wide");
    wide.addressCount = 7;
    wide.addressMask = 0xFFFF;
    QCOMPARE(t.Apply(List({wide})), QStringList({"wide"}));
    conmon_subscription *sub = conmon_subscription_table_find(t.remote, 6, "wide", 0);
    const conmon_address_block *block = conmon_subscription_get_addresses(sub);
    // Count 7 is cut to 2, and mask 0xFFFF to the bits of those two entries, 3.
    QCOMPARE(int(block->count), 2);
    QCOMPARE(int(block->mask), 3);
    QCOMPARE(block->addresses[1].address, inet_addr("239.0.0.2"));
    QCOMPARE(int(block->addresses[1].port), 8801);
    // Bits beyond the two entries are no change.
    wide.addressMask = 0x0003;
    // The incoming mask is clamped before it is compared; otherwise 0xFFFF and 0x0003 would look
    // different.
    QCOMPARE(t.Apply(List({wide})), QStringList());
    wide.addressMask = 0x0001;
    QCOMPARE(t.Apply(List({wide})), QStringList({"wide"}));

    // The setter clamps what callers hand it too.
    conmon_address_block big = {};
    big.count = 40;
    big.mask = 0xFF;
    QVERIFY(conmon_subscription_set_addresses(sub, &big));
    QCOMPARE(int(sub->addresses.count), 2);
    QCOMPARE(int(sub->addresses.mask), 3);
    // The same oversized block is no change the second time, because its clamped form equals what
    // is stored.
    QVERIFY(!conmon_subscription_set_addresses(sub, &big));

    // Socket addresses come from the valid entries only.
    sub->addresses.addresses[0] = {inet_addr("10.0.0.5"), 4440};
    // The count stays 2, so only the cleared mask bit makes the second entry invalid.
    sub->addresses.mask = 1;
    conmon_subscription_make_socket_addresses(sub);
    QVERIFY(aud_socket_address_is_set(&sub->socket_addresses[0]));
    QCOMPARE(int(aud_socket_address_get_port(&sub->socket_addresses[0])), 4440);
    QCOMPARE(sub->socket_addresses[0].inet.addr, inet_addr("10.0.0.5"));
    QVERIFY(!aud_socket_address_is_set(&sub->socket_addresses[1]));
}

void tst_ConmonSubscriptions::olderRecordsAndLocalRecords()
{
    Tables t;
    // Below 0x1100: 48-byte records from 12, always remote, no addresses.
    Bytes old = Bytes::Control(0x1000, 0, 0x0521, 2, 12);
    // The single record ends at 12 + 48 = 60. Its fields sit at the same offsets within the record
    // as in the 72-byte form: id at 36, instance at 44, status at 46.
    old.Le16(10, 1).Fit(60).U8(12, 0x01).Le16(14, 2).Text(16, "olddev").Fill(48, 8, 0x33).Le16(56, 4).Le16(58, 18);
    old.Done();
    QCOMPARE(t.Apply(old), QStringList({"olddev"}));
    conmon_subscription *sub = conmon_subscription_table_find(t.remote, 2, "olddev", 0);
    QVERIFY(sub);
    QCOMPARE(int(sub->status), 18);
    QCOMPARE(int(conmon_subscription_get_connection_info(sub)->instance), 4);
    QVERIFY(!conmon_subscription_get_addresses(sub));

    // Local records (word 12 zero) replace the local table while tx
    // metering is on, with their socket addresses; they are not reported.
    const Bytes local = List({Named("tx-a"), Named("tx-b")}, 0x0521, 0);
    // With tx metering off the local list is ignored, yet the call still has to return a count of
    // zero.
    QCOMPARE(t.Apply(local, nullptr, false), QStringList());
    QCOMPARE(t.InUse(t.local), 0);
    QCOMPARE(t.Apply(local, nullptr, true), QStringList());
    QCOMPARE(t.InUse(t.local), 2);
    QCOMPARE(t.InUse(t.remote), 1);
    conmon_subscription *txb = conmon_subscription_table_get(t.local, 1);
    QCOMPARE(QString(txb->name), QStringLiteral("tx-b"));
    // Applying the message has already derived the socket addresses; no separate call is made
    // here.
    QCOMPARE(int(aud_socket_address_get_port(&txb->socket_addresses[0])), 8800);
    QCOMPARE(t.Apply(List({Named("tx-c")}, 0x0521, 0), nullptr, true), QStringList());
    // Two entries become one: unlike the remote table, the local one keeps nothing from the
    // previous list.
    QCOMPARE(t.InUse(t.local), 1);
}

void tst_ConmonSubscriptions::tableLookupsAndStateWords()
{
    conmon_subscription_table *table = conmon_subscription_table_new(3);
    conmon_subscription *a = nullptr;
    QCOMPARE(conmon_subscription_table_add(table, 6, "Studio-A", 0, 1, &a), 0u);
    QCOMPARE(a->flags, 0x27u);
    QCOMPARE(conmon_subscription_table_find(table, 6, "studio-a", 0), a);
    // The fourth argument is part of the key, as are type and name.
    QVERIFY(!conmon_subscription_table_find(table, 6, "studio-a", 1));
    QVERIFY(!conmon_subscription_table_find(table, 2, "studio-a", 0));
    conmon_subscription *global = nullptr;
    QCOMPARE(conmon_subscription_table_add(table, 2, nullptr, 0, 0, &global), 0u);
    // A null name is a valid key and finds the entry added without a name.
    QCOMPARE(conmon_subscription_table_find(table, 2, nullptr, 0), global);
    // The name has 33 characters and is refused with error 3.
    QCOMPARE(conmon_subscription_table_add(table, 6, "abcdefghijklmnopqrstuvwxyz0123456", 0, 0, nullptr), 3u);
    QVERIFY(!conmon_subscription_table_get(table, 3));

    // When the first state word changes the second is kept masked by it.
    QVERIFY(conmon_subscription_set_state_words(a, 0x03, 0x0F));
    QCOMPARE(int(a->state_words[1]), 0x03);
    QVERIFY(!conmon_subscription_set_state_words(a, 0x03, 0x03));
    // The first word is unchanged, so no mask applies and 0x0C is stored whole; masked by 0x03 it
    // would be 0.
    QVERIFY(conmon_subscription_set_state_words(a, 0x03, 0x0C));
    QCOMPARE(int(a->state_words[1]), 0x0C);
    // The setters return whether something changed; the entry already has status 1.
    QVERIFY(!conmon_subscription_set_status(a, 1));
    QVERIFY(conmon_subscription_set_status(a, 2));

    conmon_instance_id id = {{1, 2, 3, 4, 5, 6, 7, 8}, 9};
    QVERIFY(conmon_subscription_set_connection_info(a, &id));
    QVERIFY(!conmon_subscription_set_connection_info(a, &id));
    // Null removes the block, which counts as a change only while there is one.
    QVERIFY(conmon_subscription_set_connection_info(a, nullptr));
    QVERIFY(!conmon_subscription_set_connection_info(a, nullptr));

    conmon_subscription_table_clear(table);
    QVERIFY(!conmon_subscription_table_find(table, 6, "studio-a", 0));
    conmon_subscription_table_delete(table);
    // A table without slots is refused with null.
    QVERIFY(!conmon_subscription_table_new(0));
}

// Runs the tests without creating an application object; nothing here needs an event loop.
QTEST_APPLESS_MAIN(tst_ConmonSubscriptions)
#include "tst_ConmonSubscriptions.moc"
