// What the TXT records of each kind put into the device tree, as one table:
// each row is resolved through the browse on the scripted back end, and either
// merges its values or is dropped with a log line and leaves the tree alone.

#include "BrowseRig.h"
#include "ScriptedDnsSd.h"

#include "aud_log.h"

#include <QtTest>

#include <cstdio>
#include <functional>

namespace {

using Check = std::function<void(const db_browse_node *)>;

// One row of the table. records() advertises the instance, answers its resolve with the TXT bytes,
// then looks up the node and runs the check. Cases() fills the rows by position, so a field added
// or moved here shifts the values of the rows there.
struct TxtCase {
    const char *tag;
    const char *type;
    const char *instance;
    // Each string becomes one TXT entry. records() writes its size in a single byte, so an entry
    // may be at most 255 characters long.
    std::vector<std::string> txt;
    // Sent exactly as written, length bytes included, so a row can announce more bytes than
    // follow: {20, 'i', 'd', '='} promises 20 and has three.
    std::vector<uint8_t> raw; // used instead of txt when not empty
    // For a channel this is the part after the @: "Mic 1@Dev" files under "Dev".
    const char *node;         // the device node the instance files under; nullptr: dropped
    // May be empty, in which case the row only proves that the node exists.
    Check check;
};

const char kArc[] = "_netaudio-arc._udp.";
const char kChan[] = "_netaudio-chan._udp.";
const char kCmc[] = "_netaudio-cmc._udp.";
const char kSafe[] = "_dante-safe._udp.";
const char kUpgr[] = "_dante-upgr._udp.";
const char kVia[] = "_netaudio-via._tcp.";
// Sixteen hexadecimal digits, which the browse stores as eight bytes.
const char kId[] = "id=001dc1fffe123456";

// Prints the whole fixed-size field, so a shorter value shows its zero padding: the bytes 0a 0b
// read "0a0b000000000000".
QString Id(const uint8_t *bytes) { return Hex(bytes, DB_BROWSE_ID_SIZE); }
QString Version(const db_browse_version &v) { return QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.patch); }

// Finds a channel by the number from its TXT "id" key, not by name. The checks test the result
// before they use it.
const db_browse_channel *Channel(const db_browse_node *node, uint16_t id) { return db_browse_node_find_channel(node, id); }

// Joins the first num_others entries in stored order, so a comparison covers their order and
// number as well as their values.
QString Others(const db_browse_encodings &e)
{
    QStringList list;
    for (uint32_t i = 0; i < e.num_others; ++i)
        list << QString::number(e.others[i]);
    return list.join(' ');
}

// The table is built on the first call and then shared. records_data() hands out positions in it
// and records() reads the same positions back, so both must go through this function.
const std::vector<TxtCase> &Cases()
{
    static const std::vector<TxtCase> cases = {
        // conmon device
        {"conmon: every key", kCmc, "Dev", {kId, "process=7", "vid=00000000000000ff", "vba=10.1.2.3", "mf=Audinate", "model=_0a0b"}, {}, "Dev",
         [](const db_browse_node *n) {
             // Compares the whole flag word, so a bit set for another service would fail too.
             QCOMPARE(n->flags, DB_BROWSE_TYPE_FLAG_CONMON_DEVICE);
             QCOMPARE(Id(n->conmon.device_id), QStringLiteral("001dc1fffe123456"));
             QCOMPARE(n->conmon.process_id, uint16_t(7));
             QCOMPARE(Id(n->conmon.vid), QStringLiteral("00000000000000ff"));
             QCOMPARE(n->conmon.vba, 0x0A010203u);
             // Without a leading underscore the characters themselves are stored. "Audinate" has
             // eight and fills the field with no padding.
             QCOMPARE(Id(n->conmon.mf), QStringLiteral("417564696e617465"));
             // A leading underscore marks hexadecimal digits: "_0a0b" becomes the two bytes 0a 0b,
             // and the rest stays zero.
             QCOMPARE(Id(n->conmon.model), QStringLiteral("0a0b000000000000"));
         }},
        {"conmon: no vid, no vba", kCmc, "Dev", {kId, "process=0"}, {}, "Dev",
         [](const db_browse_node *n) {
             // vid and vba may be absent and then read as zero. A malformed one drops the record,
             // as the rows further down show.
             QCOMPARE(Id(n->conmon.vid), QStringLiteral("0000000000000000"));
             QCOMPARE(n->conmon.vba, 0u);
         }},
        {"conmon: keys in capitals", kCmc, "Dev", {"ID=001DC1FFFE123456", "PROCESS=2"}, {}, "Dev",
         [](const db_browse_node *n) { QCOMPARE(Id(n->conmon.device_id), QStringLiteral("001dc1fffe123456")); }},
        {"conmon: id missing", kCmc, "Dev", {"process=1"}, {}, nullptr, {}},
        {"conmon: id without value", kCmc, "Dev", {"id", "process=1"}, {}, nullptr, {}},
        {"conmon: id of 15 digits", kCmc, "Dev", {"id=001dc1fffe12345", "process=1"}, {}, nullptr, {}},
        {"conmon: id not hexadecimal", kCmc, "Dev", {"id=001dc1fffe12345g", "process=1"}, {}, nullptr, {}},
        {"conmon: process missing", kCmc, "Dev", {kId}, {}, nullptr, {}},
        {"conmon: process empty", kCmc, "Dev", {kId, "process="}, {}, nullptr, {}},
        {"conmon: process not a number", kCmc, "Dev", {kId, "process=3x"}, {}, nullptr, {}},
        {"conmon: process above 65535", kCmc, "Dev", {kId, "process=65536"}, {}, nullptr, {}},
        {"conmon: vid of 12 digits", kCmc, "Dev", {kId, "process=1", "vid=00000000ff00"}, {}, nullptr, {}},
        {"conmon: vid empty", kCmc, "Dev", {kId, "process=1", "vid="}, {}, nullptr, {}},
        {"conmon: vba of three numbers", kCmc, "Dev", {kId, "process=1", "vba=10.1.2"}, {}, nullptr, {}},
        {"conmon: vba number above 255", kCmc, "Dev", {kId, "process=1", "vba=10.1.2.256"}, {}, nullptr, {}},
        {"conmon: vba with a sign", kCmc, "Dev", {kId, "process=1", "vba=10.-1.2.3"}, {}, nullptr, {}},
        {"conmon: identifiers too long or not hex are ignored", kCmc, "Dev", {kId, "process=1", "mf=Audinate1", "model=_0a0"}, {}, "Dev",
         [](const db_browse_node *n) {
             // "Audinate1" has nine characters for eight bytes, and "_0a0" has an odd number of
             // digits. Either value is left at zero while the record itself is kept, unlike a bad
             // vid or vba.
             QCOMPARE(Id(n->conmon.mf), QStringLiteral("0000000000000000"));
             QCOMPARE(Id(n->conmon.model), QStringLiteral("0000000000000000"));
         }},
        {"conmon: hexadecimal identifier of 9 bytes is ignored", kCmc, "Dev", {kId, "process=1", "model=_010203040506070809"}, {}, "Dev",
         [](const db_browse_node *n) { QCOMPARE(Id(n->conmon.model), QStringLiteral("0000000000000000")); }},
        {"conmon: a length byte past the end", kCmc, "Dev", {}, {20, 'i', 'd', '='}, nullptr, {}},

        // media device
        {"media: every key", kArc, "Dev", {"arcp_vers=2.7.1", "arcp_min=1.0.0", "router_vers=4.2.3", "router_info=Ultimo", "mf=_0102", "model=DIO8"}, {}, "Dev",
         [](const db_browse_node *n) {
             QCOMPARE(n->flags, DB_BROWSE_TYPE_FLAG_MEDIA_DEVICE);
             QCOMPARE(Version(n->media.arcp_vers), QStringLiteral("2.7.1"));
             QCOMPARE(Version(n->media.arcp_min), QStringLiteral("1.0.0"));
             QCOMPARE(Version(n->media.router_vers), QStringLiteral("4.2.3"));
             QCOMPARE(QString(n->media.router_info), QStringLiteral("Ultimo"));
             QCOMPARE(Id(n->media.mf), QStringLiteral("0102000000000000"));
             QCOMPARE(Id(n->media.model), QStringLiteral("44494f3800000000"));
         }},
        {"media: empty record", kArc, "Dev", {}, {}, "Dev",
         [](const db_browse_node *n) {
             // No key is required of a media record, so an empty one still adds the node.
             QCOMPARE(Version(n->media.arcp_vers), QStringLiteral("0.0.0"));
             QCOMPARE(QString(n->media.router_info), QString());
         }},
        {"media: unparsable versions stay 0.0.0", kArc, "Dev", {"arcp_vers=2.7", "arcp_min=1.0.0.0", "router_vers=1.2.300"}, {}, "Dev",
         [](const db_browse_node *n) {
             QCOMPARE(Version(n->media.arcp_vers), QStringLiteral("0.0.0"));
             QCOMPARE(Version(n->media.arcp_min), QStringLiteral("0.0.0"));
             QCOMPARE(Version(n->media.router_vers), QStringLiteral("0.0.0"));
         }},
        {"media: router_info cut to 63 characters", kArc, "Dev", {"router_info=" + std::string(70, 'r')}, {}, "Dev",
         [](const db_browse_node *n) { QCOMPARE(QString(n->media.router_info), QString(63, 'r')); }},
        {"media: a length byte past the end", kArc, "Dev", {}, {15, 'a', 'r', 'c', 'p', '_', 'v', 'e', 'r', 's', '='}, nullptr, {}},

        // media channels
        {"channel: default name", kChan, "Mic 1@Dev", {"id=5", "rate=48000", "enc=16 24 32", "default"}, {}, "Dev",
         [](const db_browse_node *n) {
             const db_browse_channel *c = Channel(n, 5);
             QVERIFY(c);
             QCOMPARE(QString(c->name), QStringLiteral("Mic 1"));
             QCOMPARE(c->flags, DB_BROWSE_TYPE_FLAG_MEDIA_CHANNEL);
             QCOMPARE(c->sample_rate, 48000u);
             // A width of n bytes sets bit n-1: 16, 24 and 32 bits are 2, 3 and 4 bytes, so 0x02 +
             // 0x04 + 0x08 = 0x0E.
             QCOMPARE(c->encodings.pcm_mask, uint16_t(0x0E));
             QCOMPARE(c->encodings.pcm_default, uint16_t(16));
             // The "default" key makes "Mic 1" the name of the channel itself, so no label entry
             // is created.
             QCOMPARE(c->num_names, 0u);
         }},
        {"channel: a label", kChan, "Vocal@Dev", {"id=5", "rate=96000", "enc=24"}, {}, "Dev",
         [](const db_browse_node *n) {
             const db_browse_channel *c = Channel(n, 5);
             QVERIFY(c);
             // Without "default" the instance is a label. The channel exists to carry it but has
             // no flag of its own; the flag sits on the name entry.
             QCOMPARE(c->flags, 0u);
             QCOMPARE(c->num_names, 1u);
             QCOMPARE(QString(c->names[0]->name), QStringLiteral("Vocal"));
             QCOMPARE(c->names[0]->flags, DB_BROWSE_TYPE_FLAG_MEDIA_CHANNEL);
         }},
        {"channel: encodings merged", kChan, "Mic@Dev", {"id=1", "rate=48000", "enc=24 8 96 32 100 96"}, {}, "Dev",
         [](const db_browse_node *n) {
             const db_browse_channel *c = Channel(n, 1);
             QVERIFY(c);
             QCOMPARE(c->encodings.pcm_mask, uint16_t(0x0D)); // 1, 3 and 4 bytes
             // The default is the width listed first, 24, not the smallest one, 8.
             QCOMPARE(c->encodings.pcm_default, uint16_t(24));
             // Values that are no PCM width are kept in the order they appear, and the second 96
             // is not stored again.
             QCOMPARE(Others(c->encodings), QStringLiteral("96 100"));
         }},
        {"channel: widths round up to whole bytes", kChan, "Mic@Dev", {"id=1", "rate=48000", "enc=1 20 64 65"}, {}, "Dev",
         [](const db_browse_node *n) {
             const db_browse_channel *c = Channel(n, 1);
             QVERIFY(c);
             // 1 bit takes 1 byte, 20 bits take 3 and 64 bits take 8, so bits 0, 2 and 7 are set:
             // 0x01 + 0x04 + 0x80 = 0x85.
             QCOMPARE(c->encodings.pcm_mask, uint16_t(0x85)); // 1, 3 and 8 bytes
             // 65 would need a ninth byte, so it counts as another encoding and not as a PCM
             // width.
             QCOMPARE(Others(c->encodings), QStringLiteral("65"));
         }},
        {"channel: eight encodings", kChan, "Mic@Dev", {"id=1", "rate=48000", "enc=8 16 24 32 65 66 67 68"}, {}, "Dev", {}},
        {"channel: nine encodings", kChan, "Mic@Dev", {"id=1", "rate=48000", "enc=8 16 24 32 65 66 67 68 69"}, {}, nullptr, {}},
        {"channel: encoding 0", kChan, "Mic@Dev", {"id=1", "rate=48000", "enc=0"}, {}, nullptr, {}},
        {"channel: two blanks", kChan, "Mic@Dev", {"id=1", "rate=48000", "enc=16  24"}, {}, nullptr, {}},
        {"channel: encoding not a number", kChan, "Mic@Dev", {"id=1", "rate=48000", "enc=pcm24"}, {}, nullptr, {}},
        {"channel: id missing", kChan, "Mic@Dev", {"rate=48000", "enc=24"}, {}, nullptr, {}},
        {"channel: id above 65535", kChan, "Mic@Dev", {"id=65536", "rate=48000", "enc=24"}, {}, nullptr, {}},
        {"channel: rate missing", kChan, "Mic@Dev", {"id=1", "enc=24"}, {}, nullptr, {}},
        {"channel: rate not a number", kChan, "Mic@Dev", {"id=1", "rate=48k", "enc=24"}, {}, nullptr, {}},
        {"channel: enc missing", kChan, "Mic@Dev", {"id=1", "rate=48000"}, {}, nullptr, {}},
        {"channel: no @ in the name", kChan, "Mic", {"id=1", "rate=48000", "enc=24"}, {}, nullptr, {}},
        {"channel: name of 31 characters", kChan, "C234567890123456789012345678901@Dev", {"id=1", "rate=48000", "enc=24", "default"}, {}, "Dev", {}},
        {"channel: name of 32 characters", kChan, "C2345678901234567890123456789012@Dev", {"id=1", "rate=48000", "enc=24", "default"}, {}, nullptr, {}},
        {"channel: device name of 32 characters", kChan, "Mic@D2345678901234567890123456789012", {"id=1", "rate=48000", "enc=24"}, {}, nullptr, {}},

        // safe mode and upgrade mode
        {"safe: every key", kSafe, "Dev", {kId, "process=4", "safe=1"}, {}, "Dev",
         [](const db_browse_node *n) {
             QCOMPARE(n->flags, DB_BROWSE_TYPE_FLAG_SAFE_MODE_DEVICE);
             QCOMPARE(Id(n->safe_mode.device_id), QStringLiteral("001dc1fffe123456"));
             QCOMPARE(n->safe_mode.process_id, uint16_t(4));
             QCOMPARE(n->safe_mode.value, uint16_t(1));
         }},
        {"safe: id of 15 digits is still added", kSafe, "Dev", {"id=001dc1fffe12345", "process=4", "safe=1"}, {}, "Dev",
         [](const db_browse_node *n) {
             // The same 15 digits drop a conmon record. Here the id reads as zero and the other
             // keys still count.
             QCOMPARE(Id(n->safe_mode.device_id), QStringLiteral("0000000000000000"));
             QCOMPARE(n->safe_mode.process_id, uint16_t(4));
         }},
        {"safe: no keys", kSafe, "Dev", {}, {}, "Dev",
         [](const db_browse_node *n) {
             QCOMPARE(n->safe_mode.value, uint16_t(0));
             QCOMPARE(n->safe_mode.process_id, uint16_t(0));
         }},
        {"safe: bad numbers read 0", kSafe, "Dev", {kId, "process=x", "safe=1.5"}, {}, "Dev",
         [](const db_browse_node *n) {
             // Neither "x" nor "1.5" is a whole number, and each reads as 0 without dropping the
             // record.
             QCOMPARE(n->safe_mode.process_id, uint16_t(0));
             QCOMPARE(n->safe_mode.value, uint16_t(0));
         }},
        {"upgrade: every key", kUpgr, "Dev", {kId, "process=4", "upgr=3"}, {}, "Dev",
         [](const db_browse_node *n) {
             QCOMPARE(n->flags, DB_BROWSE_TYPE_FLAG_UPGRADE_MODE_DEVICE);
             QCOMPARE(n->upgrade_mode.value, uint16_t(3));
         }},
        {"via: every key", kVia, "Dev", {kId, "process=9", "vers_min=1.0.0", "vers_curr=1.2.3"}, {}, "Dev",
         [](const db_browse_node *n) {
             QCOMPARE(n->flags, DB_BROWSE_TYPE_FLAG_VIA_DEVICE);
             // The port is the one given in the resolve reply, since the TXT record has no key for
             // it.
             QCOMPARE(n->via.port, uint16_t(4321));
             QCOMPARE(n->via.process_id, uint16_t(9));
             QCOMPARE(Version(n->via.vers_curr), QStringLiteral("1.2.3"));
             // With only a via record on the node, the general getter returns the id from that
             // record.
             QCOMPARE(Id(db_browse_node_get_device_id(n)), QStringLiteral("001dc1fffe123456"));
         }},
    };
    return cases;
}

} // namespace

// Runs each table row as a test of its own, with a fresh scripted back end and a fresh browse. The
// log file is shared by all rows, so each row marks its position before the reply it is interested
// in and reads only what was written after that.
class tst_DanteTxtRecords : public QObject
{
    Q_OBJECT

    FILE *m_log = nullptr;
    // The settings belong to the whole process, so they are kept here and put back when the tests
    // end.
    aud_log_process_settings m_saved{};

    // Offset in the log file at which the current row's messages begin.
    long m_mark = 0;

    void MarkLog()
    {
        // Buffered output has to reach the file first, so that the end found below lies behind
        // everything logged so far.
        fflush(m_log);
        fseek(m_log, 0, SEEK_END);
        m_mark = ftell(m_log);
    }

    // What the library logged since MarkLog().
    QString LogSoFar()
    {
        // Can be called repeatedly, since the mark does not move. records() calls it once to
        // search the text and again for the failure message.
        fflush(m_log);
        // Besides going to the mark, the seek is what C requires when a stream changes from
        // writing to reading.
        fseek(m_log, m_mark, SEEK_SET);
        QByteArray all;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, m_log)) > 0)
            all.append(buf, int(n));
        // Puts the stream back at its end, so the library's next message is appended and does not
        // overwrite text already there.
        fseek(m_log, 0, SEEK_END);
        return QString::fromUtf8(all);
    }

private slots:
    void initTestCase()
    {
        // The library's process log, every level, into a file of the test's.
        m_log = tmpfile();
        QVERIFY(m_log);
        aud_log_process_settings *settings = aud_log_process_get_settings();
        // Copied before the first change below, or the cleanup would restore the test's own
        // values.
        m_saved = *settings;
        settings->sinks = AUD_PLOG_SINK_FILE;
        settings->file = m_log;
        // Lets debug messages through, because records() checks that a dropped instance is named
        // in the log, whatever level that message has.
        settings->min_level = AUD_PLOG_DEBUG;
        settings->console_threshold = AUD_PLOG_DEBUG;
    }

    void cleanupTestCase()
    {
        *aud_log_process_get_settings() = m_saved;
        // Closed only after the old settings are back, so the library no longer points at this
        // file.
        fclose(m_log);
    }

    void records_data()
    {
        // Only the position travels through Qt's data table. The case itself, with its function
        // object, stays in Cases().
        QTest::addColumn<int>("row");
        for (size_t i = 0; i < Cases().size(); ++i)
            QTest::newRow(Cases()[i].tag) << int(i);
    }

    // Advertises one instance, answers its resolve with the row's TXT data, and checks either that
    // nothing was added and the drop was logged, or that the node holds the expected values.
    void records()
    {
        QFETCH(int, row);
        const TxtCase &c = Cases()[size_t(row)];
        // Declared before the rig and so destroyed after it: the rig's destructor still closes its
        // references on this back end.
        ScriptedDnsSd dnssd;
        // Replaces the rig's default kinds, which do not include the upgrade and via services that
        // some rows use.
        BrowseRig rig(0x3F);
        QCOMPARE(rig.Start(), AUD_SUCCESS);
        // The resolve reply below must name the same interface, 2, because an answer from another
        // interface is not taken.
        QVERIFY(dnssd.BrowseReply(c.type, DNSSD_FLAG_ADD, 2, DNSSD_OK, c.instance));
        rig.Drain();
        // The drain handled the advertisement and opened the resolve. Without an open resolve the
        // reply below would have nothing to answer.
        QVERIFY(dnssd.ResolveOpen(c.instance));
        // Marked after the browse step, so a message that named the instance earlier cannot pass
        // for the drop message.
        MarkLog();
        QVERIFY(dnssd.ResolveReply(c.instance, c.type, 2, DNSSD_OK, "dev-host.local.", 4321,
                                   c.raw.empty() ? [&] {
                                       std::vector<uint8_t> txt;
                                       for (const std::string &e : c.txt) {
                                           // A TXT record is a run of entries, each led by its
                                           // length: "id=5" becomes 4, 'i', 'd', '=', '5'. A row
                                           // with no strings yields no bytes at all.
                                           txt.push_back(uint8_t(e.size()));
                                           txt.insert(txt.end(), e.begin(), e.end());
                                       }
                                       return txt;
                                   }()
                                                 : c.raw));
        rig.Drain();
        // Whatever the record, browsing goes on and the resolve is done.
        QCOMPARE(rig.LastResult(), AUD_SUCCESS);
        QVERIFY(!dnssd.ResolveOpen(c.instance));
        if (!c.node) {
            QCOMPARE(db_browse_tree_num_nodes(rig.Tree()), 0u);
            // A dropped record must not appear even briefly, which an empty tree alone would not
            // show.
            QVERIFY(rig.reports.empty());
            // Asks only that the message names the instance, so its wording can change freely.
            QVERIFY2(LogSoFar().contains(QString::fromUtf8(c.instance)), qPrintable(LogSoFar()));
            return;
        }
        const db_browse_node *node = rig.Node(c.node);
        QVERIFY(node);
        // Compares the text, not the pointers. The host "dev-host.local." is stored without its
        // domain.
        if (c.type != QLatin1String(kChan)) // channels name no host
            QCOMPARE(QString(node->target_host), QStringLiteral("dev-host"));
        // Kept as the last step: a failing QCOMPARE inside the check returns from the check only,
        // and statements after this call would still run.
        if (c.check)
            c.check(node);
    }
};

QTEST_GUILESS_MAIN(tst_DanteTxtRecords)
#include "tst_DanteTxtRecords.moc"
