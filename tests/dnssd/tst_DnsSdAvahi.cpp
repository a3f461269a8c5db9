// The browse against the real avahi-daemon: a bus and avahi of the test's own
// in a network namespace, devices published with avahi-publish.

#include "AvahiNamespace.h"
#include "BrowseRig.h"

#include "dnssd.h"

#include <QtTest>

#include <memory>

#include <poll.h>

namespace {

const char kDevice[] = "Stagebox-1";
const char kSafeDevice[] = "Amp-2";
const char kName31[] = "A234567890123456789012345678901";
const char kName32[] = "B2345678901234567890123456789012";

// Filled by OnAddress through the context pointer. The call counter tells an answer that never
// came from one that carried no data.
struct AddressAnswer {
    int calls = 0;
    dnssd_error error = DNSSD_OK;
    uint32_t interfaceIndex = 0;
    QByteArray rdata;
};

// Records the latest answer and counts the calls. An answer that is not an internet A record, or
// has no data, leaves the stored address as it was.
void OnAddress(dnssd_ref, uint32_t, uint32_t interfaceIndex, dnssd_error error, const char *, uint16_t rrType,
               uint16_t rrClass, uint16_t rdataLength, const void *rdata, uint32_t, void *context)
{
    auto *answer = static_cast<AddressAnswer *>(context);
    ++answer->calls;
    answer->error = error;
    answer->interfaceIndex = interfaceIndex;
    // QByteArray makes its own copy, so the test can still read the bytes after the reference is
    // closed.
    if (rrType == DNSSD_RR_TYPE_A && rrClass == DNSSD_RR_CLASS_IN && rdata)
        answer->rdata = QByteArray(static_cast<const char *>(rdata), rdataLength);
}

} // namespace

// One private network serves both tests, started before the first and stopped after the last. Each
// test publishes through its own publishers and then looks from the other side: the first through
// a whole browse, the second through a single address query.
class tst_DnsSdAvahi : public QObject
{
    Q_OBJECT

    AvahiNamespace m_net{QStringLiteral("dnsd")};
    // Refers into m_net, so it has to stay declared after it.
    AvahiDaemon &m_avahi = m_net.Daemon();

    std::unique_ptr<AvahiPublisher> Publisher() { return m_net.Publisher(); }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_net.StartOrSkip(&error), qPrintable(error));
    }

    void cleanupTestCase()
    {
        m_net.Stop();
    }

    // Every kind the program browses, resolved with its TXT values; a 31-character
    // name is taken, a 32-character one ignored; killing a publisher takes its
    // kind off the node, and the last one removes the node.
    void findsResolvesAndLosesDevices()
    {
        // One publisher per service, so that conmon, safe and label can be withdrawn later while
        // the others go on.
        auto media = Publisher(), conmon = Publisher(), label = Publisher(), channel = Publisher(),
             safe = Publisher(), long31 = Publisher(), long32 = Publisher();
        QString error;
        QVERIFY(media->StartService(kDevice, "_netaudio-arc._udp", 4440,
                                    {"arcp_vers=2.7.1", "arcp_min=1.0.0", "router_vers=4.2.3",
                                     "router_info=Dante Ultimo", "mf=Audinate", "model=_0102030405060708"},
                                    &error));
        QVERIFY(conmon->StartService(kDevice, "_netaudio-cmc._udp", 8800,
                                     {"id=001dc1fffe123456", "process=3", "vid=00000000000000ff", "vba=10.0.0.1",
                                      "mf=_0a0b", "model=DIO"},
                                     &error));
        QVERIFY(channel->StartService("Mic 1@Stagebox-1", "_netaudio-chan._udp", 4455,
                                      {"id=1", "rate=48000", "enc=24 32", "default"}, &error));
        // Has the same id as "Mic 1" but no "default" key, so it becomes a label of channel 1 and
        // not a second channel.
        QVERIFY(label->StartService("Vocal@Stagebox-1", "_netaudio-chan._udp", 4455,
                                    {"id=1", "rate=48000", "enc=24 32"}, &error));
        QVERIFY(safe->StartService(kSafeDevice, "_dante-safe._udp", 8700,
                                   {"id=001dc1fffe654321", "process=1", "safe=2"}, &error));
        QVERIFY(long31->StartService(kName31, "_netaudio-arc._udp", 4440, {"arcp_vers=2.7.1"}, &error));
        QVERIFY(long32->StartService(kName32, "_netaudio-arc._udp", 4440, {"arcp_vers=2.7.1"}, &error));
        // Waits until each publisher is established, so the time limit of the browse below is not
        // spent on publishing.
        for (AvahiPublisher *p : {media.get(), conmon.get(), label.get(), channel.get(), safe.get(), long31.get(),
                                  long32.get()})
            QVERIFY2(p->WaitEstablished(&error), qPrintable(error));

        BrowseRig rig;
        QCOMPARE(rig.NewResult(), AUD_SUCCESS);
        // Four browses leave 14 of the 18 sockets for resolves. This has to come before Start(),
        // as a running browse refuses a different budget.
        QCOMPARE(db_browse_set_max_sockets(rig.Browse(), 18), AUD_SUCCESS);
        QCOMPARE(rig.Start(), AUD_SUCCESS);
        // Looks the nodes up anew on each call, because the tree may change between passes. The
        // channel's own flag shows that "Mic 1" was resolved and the single name that "Vocal" was;
        // the two may arrive in either order.
        auto allThere = [&] {
            const db_browse_node *device = rig.Node(kDevice);
            const db_browse_node *safeNode = rig.Node(kSafeDevice);
            const db_browse_channel *ch = device ? db_browse_node_find_channel(device, 1) : nullptr;
            return device && device->flags == (DB_BROWSE_TYPE_FLAG_MEDIA_DEVICE | DB_BROWSE_TYPE_FLAG_CONMON_DEVICE) &&
                   ch && ch->flags && ch->num_names == 1 && safeNode && rig.Node(kName31);
        };
        QVERIFY2(rig.PumpUntil(allThere, 10000), qPrintable(m_avahi.Log()));
        // Handles the replies still waiting, so that what is checked below, including the absence
        // of the 32-character name, is not decided by a reply left unread.
        rig.Drain();
        QCOMPARE(rig.LastResult(), AUD_SUCCESS);

        const db_browse_node *device = rig.Node(kDevice);
        QCOMPARE(QString(device->target_host), m_avahi.HostName());
        QCOMPARE(device->media.arcp_vers.major, uint8_t(2));
        QCOMPARE(device->media.arcp_vers.minor, uint8_t(7));
        QCOMPARE(device->media.arcp_vers.patch, uint8_t(1));
        QCOMPARE(device->media.router_vers.minor, uint8_t(2));
        QCOMPARE(QString(device->media.router_info), QStringLiteral("Dante Ultimo"));
        QCOMPARE(Hex(device->media.mf, 8), QStringLiteral("417564696e617465")); // "Audinate"
        QCOMPARE(Hex(device->media.model, 8), QStringLiteral("0102030405060708"));
        QCOMPARE(Hex(device->conmon.device_id, 8), QStringLiteral("001dc1fffe123456"));
        QCOMPARE(device->conmon.process_id, uint16_t(3));
        QCOMPARE(Hex(device->conmon.vid, 8), QStringLiteral("00000000000000ff"));
        QCOMPARE(device->conmon.vba, 0x0A000001u);
        // Differs from the "Audinate" of the media record on purpose: the node keeps the values of
        // each service apart.
        QCOMPARE(Hex(device->conmon.mf, 8), QStringLiteral("0a0b000000000000"));
        QCOMPARE(Hex(db_browse_node_get_device_id(device), 8), QStringLiteral("001dc1fffe123456"));

        const db_browse_channel *ch = db_browse_node_find_channel(device, 1);
        QCOMPARE(QString(ch->name), QStringLiteral("Mic 1"));
        QCOMPARE(QString(ch->names[0]->name), QStringLiteral("Vocal"));
        QCOMPARE(ch->sample_rate, 48000u);
        // The widths 24 and 32 set bits 2 and 3: 0x04 + 0x08 = 0x0C.
        QCOMPARE(ch->encodings.pcm_mask, uint16_t(0x0C)); // 3 and 4 bytes
        QCOMPARE(ch->encodings.pcm_default, uint16_t(24));

        const db_browse_node *safeNode = rig.Node(kSafeDevice);
        QCOMPARE(safeNode->flags, DB_BROWSE_TYPE_FLAG_SAFE_MODE_DEVICE);
        QCOMPARE(safeNode->safe_mode.value, uint16_t(2));
        QCOMPARE(Hex(safeNode->safe_mode.device_id, 8), QStringLiteral("001dc1fffe654321"));
        QVERIFY(!rig.Node(kName32));

        // Withdrawn services (together: avahi lets a withdrawn record live for
        // one more second).
        rig.reports.clear();
        // The media and channel publishers keep running, so the device node and its channel stay
        // and can be looked up while waiting.
        conmon->Stop();
        safe->Stop();
        label->Stop();
        QVERIFY(rig.PumpUntil(
            [&] {
                // Three separate effects, one for each stopped publisher: the device changes, the
                // safe-mode device disappears and the channel loses its label.
                return rig.Count(DB_BROWSE_NODE_DEVICE, DB_BROWSE_CHANGE_CHANGED, kDevice) > 0 &&
                       !rig.Node(kSafeDevice) && db_browse_node_find_channel(rig.Node(kDevice), 1)->num_names == 0;
            },
            5000));
        QCOMPARE(rig.Node(kDevice)->flags, DB_BROWSE_TYPE_FLAG_MEDIA_DEVICE);
        // Losing the service clears its values as well as its flag.
        QCOMPARE(Hex(rig.Node(kDevice)->conmon.device_id, 8), QStringLiteral("0000000000000000"));
        // The reports were cleared before the withdrawal, so exactly one counts the removal alone
        // and also catches a repeated report.
        QCOMPARE(rig.Count(DB_BROWSE_NODE_DEVICE, DB_BROWSE_CHANGE_REMOVED, kSafeDevice), 1);
        QCOMPARE(rig.Count(DB_BROWSE_NODE_CHANNEL_NAME, DB_BROWSE_CHANGE_REMOVED, "Vocal"), 1);
        QCOMPARE(rig.LastResult(), AUD_SUCCESS);
    }

    // The address query of the avahi back end: a host's A record, on the
    // interface it was asked on.
    void queriesAnAddress()
    {
        auto host = Publisher();
        QString error;
        QVERIFY2(host->PublishAddress(QStringLiteral("dev-a.local"), QStringLiteral("10.9.8.7"), &error),
                 qPrintable(error));
        AddressAnswer answer;
        dnssd_ref ref = nullptr;
        QCOMPARE(dnssd_query_address(&ref, 0x500, 1, "dev-a.local.", OnAddress, &answer), DNSSD_OK);
        // Waits up to five seconds for the reply. poll gives 1 when this one descriptor is ready
        // and 0 when the time runs out.
        pollfd fd = {dnssd_ref_sockfd(ref), POLLIN, 0};
        QCOMPARE(poll(&fd, 1, 5000), 1);
        QCOMPARE(dnssd_process_result(ref), DNSSD_OK);
        // Closed before the checks, so a failing one cannot leave the query open.
        dnssd_ref_deallocate(ref);
        QCOMPARE(answer.calls, 1);
        QCOMPARE(answer.error, DNSSD_OK);
        QCOMPARE(answer.interfaceIndex, 1u);
        QCOMPARE(answer.rdata, QByteArray("\x0a\x09\x08\x07", 4));
    }
};

QTEST_GUILESS_MAIN(tst_DnsSdAvahi)
#include "tst_DnsSdAvahi.moc"
