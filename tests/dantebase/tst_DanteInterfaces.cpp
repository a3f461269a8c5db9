/*
 * Runs interface listing, lookups and multicast joins against real kernel links: a veth pair with
 * one end in the test's own network namespace and the peer in another. Setup creates the pair,
 * mounts a sysfs for that namespace and points the interface table at it; the tests then list
 * interfaces and pick entries by name. They share the pair and depend on order: the first expects
 * no address on the host end and the second adds one. Tests that take links down or swap the sysfs
 * root put them back.
 */
#include "InterfaceTable.h"
#include "NetnsVethPair.h"
#include "ResolverConfig.h"
#include "TestSkip.h"

#include "aud_env.h"
#include "aud_interface.h"
#include "aud_socket.h"
#include "aud_socket_set.h"

#include <QtTest>

#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

uint32_t Ipv4(const char *text)
{
    in_addr a;
    inet_pton(AF_INET, text, &a);
    return a.s_addr;
}

QString Name(const aud_interface &i)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(i.friendly_name));
}

// Copies the library's list and frees the original, so callers have nothing to release. A failed
// call gives an empty vector, which then shows as a wrong size or a missing interface.
QVector<aud_interface> List()
{
    aud_interface *list = nullptr;
    unsigned count = 0;
    QVector<aud_interface> out;
    if (aud_interface_list(&list, &count) != AUD_SUCCESS)
        return out;
    for (unsigned i = 0; i < count; ++i)
        out << list[i];
    aud_free(list);
    return out;
}

// The result points into the given list and is valid only while that vector lives unchanged, so
// callers keep the list in a named variable.
const aud_interface *Find(const QVector<aud_interface> &list, const QString &name)
{
    for (const aud_interface &i : list) {
        if (Name(i) == name)
            return &i;
    }
    return nullptr;
}

// Carrier follows a link change with a short delay of the kernel's link
// watch; wait for the state a step expects.
uint UpFlag(const QString &name)
{
    const QVector<aud_interface> list = List();
    const aud_interface *i = Find(list, name);
    // 9 is neither up (1) nor down (0), so a missing interface can't satisfy a wait for either
    // state.
    return i ? i->up : 9u;
}

bool SortedByKindThenIndex(const QVector<aud_interface> &list)
{
    for (int i = 1; i < list.size(); ++i) {
        const aud_interface &a = list[i - 1], &b = list[i];
        // Within one kind the index must rise strictly, so an interface listed twice fails too.
        // Lists of zero or one entry count as sorted.
        if (a.kind > b.kind || (a.kind == b.kind && a.index >= b.index))
            return false;
    }
    return true;
}

bool Ip(const QStringList &args)
{
    QString error;
    const bool ok = NetnsVethPair::RunIp(args, &error);
    if (!ok)
        qWarning("%s", qPrintable(error));
    return ok;
}

bool WriteFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

} // namespace

class tst_DanteInterfaces : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void loopbackBeforeVeth();
    void addressesGatewayAndResolver();
    void downLinkReadsZero();
    void lookups();
    void sysfsFixtureKinds();
    void multicastJoinByIndex();

private:
    NetnsVethPair m_pair{QStringLiteral("dbi")};
    QTemporaryDir m_sysfs;
    // Stays empty until setup is about to mount, which tells cleanup whether there may be
    // something to unmount.
    QByteArray m_sysfsPath;
    aud_env *m_env = nullptr;
};

void tst_DanteInterfaces::initTestCase()
{
    RequireRootOrSkip();
    // sysfs shows the interfaces of the namespace that mounted it; a private
    // mount namespace lets this test mount one of its own network namespace
    // without touching the machine's /sys.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        SkipWholeTest("cannot make a private mount namespace for a sysfs of our own");
    QString error;
    // Create has to come before the sysfs mount, which is tied to the network namespace the
    // process is in at that moment.
    QVERIFY2(m_pair.Create(&error), qPrintable(error));
    QVERIFY(m_sysfs.isValid());
    m_sysfsPath = QFile::encodeName(m_sysfs.path());
    if (mount("sysfs", m_sysfsPath.constData(), "sysfs", 0, nullptr) != 0)
        SkipWholeTest("cannot mount a sysfs for the test's network namespace");
    tess_netif_set_sysfs_root(m_sysfsPath.constData());
    QCOMPARE(uint(aud_env_setup(&m_env)), 0u);
}

void tst_DanteInterfaces::cleanupTestCase()
{
    // Qt Test also calls this after a setup that failed half way, so the environment may still be
    // null and the mount path empty.
    if (m_env)
        aud_env_release(m_env);
    tess_netif_set_sysfs_root(nullptr);
    // The mount must be gone before m_sysfs deletes its directory on destruction. MNT_DETACH takes
    // it out of the tree even while a file in it is still open.
    if (!m_sysfsPath.isEmpty())
        umount2(m_sysfsPath.constData(), MNT_DETACH);
    m_pair.Remove();
}

void tst_DanteInterfaces::loopbackBeforeVeth()
{
    QTRY_COMPARE_WITH_TIMEOUT(UpFlag(m_pair.HostInterface()), 1u, 5000);
    const QVector<aud_interface> list = List();
    QCOMPARE(list.size(), 2);
    const aud_interface &lo = list[0];
    const aud_interface &veth = list[1];
    QCOMPARE(Name(lo), QStringLiteral("lo"));
    QCOMPARE(lo.kind, uint(AUD_INTERFACE_KIND_LOOPBACK));
    QCOMPARE(lo.loopback, 1u);
    QCOMPARE(lo.up, 1u);
    QCOMPARE(lo.link_speed, 0u);
    QCOMPARE(lo.ip.inet.addr, Ipv4("127.0.0.1"));
    QCOMPARE(lo.netmask.inet.addr, Ipv4("255.0.0.0"));
    QCOMPARE(QByteArray(lo.adapter_name), QByteArray("lo"));

    QCOMPARE(Name(veth), m_pair.HostInterface());
    QCOMPARE(veth.kind, uint(AUD_INTERFACE_KIND_VIRTUAL));
    QCOMPARE(veth.loopback, 0u);
    QCOMPARE(veth.up, 1u);
    QCOMPARE(veth.multicast, 1u);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(veth.mac), 6), m_pair.HostMac());
    QCOMPARE(veth.index, if_nametoindex(m_pair.HostInterface().toLatin1().constData()));
    // Only the low 16 bits of the index are kept here: index 65538 would give 2.
    QCOMPARE(veth.pktinfo_index, veth.index & 0xFFFF);
    QVERIFY(!aud_socket_address_is_set(&veth.ip)); // no address yet
    QFile speed(QString::fromLatin1(m_sysfsPath) + "/class/net/" + m_pair.HostInterface() + "/speed");
    QVERIFY(speed.open(QIODevice::ReadOnly));
    const uint sysfsSpeed = speed.readAll().trimmed().toUInt();
    // toUInt gives 0 for text that is not a number, so without this check the next comparison
    // could pass as 0 equals 0.
    QVERIFY(sysfsSpeed > 0);
    QCOMPARE(veth.link_speed, sysfsSpeed);
}

void tst_DanteInterfaces::addressesGatewayAndResolver()
{
    const QString host = m_pair.HostInterface();
    QVERIFY(Ip({"addr", "add", "10.77.0.1/24", "dev", host}));
    QVERIFY(Ip({"route", "add", "default", "via", "10.77.0.2", "dev", host}));
    QTemporaryDir dir;
    const QString resolv = dir.filePath("resolv.conf");
    QVERIFY(WriteFile(resolv, "# test\nnameserver fe80::1\nnameserver 10.77.0.53\nnameserver 10.77.0.54\n"
                              "search studio.example other.example\ndomain ignored.example\n"));
    tess_resolver_set_file(QFile::encodeName(resolv).constData());
    const QVector<aud_interface> list = List();
    // Reset before the checks, because a failed check leaves the test and the override would stay
    // in place for the following ones.
    tess_resolver_set_file(nullptr);

    const aud_interface *veth = Find(list, host);
    QVERIFY(veth);
    QCOMPARE(veth->ip.inet.addr, Ipv4("10.77.0.1"));
    QCOMPARE(veth->ip.len, 16u);
    QCOMPARE(veth->netmask.inet.addr, Ipv4("255.255.255.0"));
    QCOMPARE(veth->gateway.inet.addr, Ipv4("10.77.0.2"));
    QCOMPARE(veth->dns_server.inet.addr, Ipv4("10.77.0.53"));
    QCOMPARE(QByteArray(veth->dns_suffix), QByteArray("studio.example"));
    const aud_interface *lo = Find(list, "lo");
    QVERIFY(lo);
    QVERIFY(!aud_socket_address_is_set(&lo->gateway));
}

void tst_DanteInterfaces::downLinkReadsZero()
{
    const QString host = m_pair.HostInterface();
    // Runs on every way out, including a failed check, and waits for carrier so that later tests
    // find the pair up.
    auto restore = qScopeGuard([&] {
        Ip({"-n", m_pair.Namespace(), "link", "set", m_pair.PeerInterface(), "up"});
        m_pair.SetHostLink(true);
        QTRY_COMPARE_WITH_TIMEOUT(UpFlag(host), 1u, 5000);
    });
    // Far end down: the host end stays administratively up without carrier.
    QVERIFY(Ip({"-n", m_pair.Namespace(), "link", "set", m_pair.PeerInterface(), "down"}));
    QTRY_COMPARE_WITH_TIMEOUT(UpFlag(host), 0u, 5000);
    QVector<aud_interface> list = List();
    const aud_interface *veth = Find(list, host);
    QVERIFY(veth);
    QCOMPARE(veth->up, 0u);
    QCOMPARE(veth->link_speed, 0u);
    QCOMPARE(veth->kind, uint(AUD_INTERFACE_KIND_VIRTUAL));

    // Now the host end itself goes down. Carrier was already gone, so no wait is needed, and both
    // kinds of down must read the same.
    QVERIFY(m_pair.SetHostLink(false));
    list = List();
    // The assignment replaced the vector that veth pointed into, so the entry has to be looked up
    // again.
    veth = Find(list, host);
    QVERIFY(veth);
    QCOMPARE(veth->up, 0u);
    QCOMPARE(veth->link_speed, 0u);
    QVERIFY(SortedByKindThenIndex(list));
}

void tst_DanteInterfaces::lookups()
{
    const unsigned hostIndex = if_nametoindex(m_pair.HostInterface().toLatin1().constData());
    aud_interface found;
    QCOMPARE(uint(aud_interface_get_by_index(&found, hostIndex)), 0u);
    QCOMPARE(Name(found), m_pair.HostInterface());
    // The lookup by index accepts a null output and then just answers whether the interface
    // exists; the loopback lookup below refuses null with 3, the invalid parameter code.
    QCOMPARE(uint(aud_interface_get_by_index(nullptr, hostIndex)), 0u);
    QCOMPARE(uint(aud_interface_get_by_index(&found, 999999)), uint(AUD_ERR_NOTFOUND));
    QCOMPARE(uint(aud_interface_get_loopback(&found)), 0u);
    QCOMPARE(Name(found), QStringLiteral("lo"));
    QCOMPARE(uint(aud_interface_get_loopback(nullptr)), 3u);

    aud_interface_spec specs[3];
    std::memset(specs, 0, sizeof specs);
    specs[0].flags = AUD_INTERFACE_SPEC_BY_NAME;
    specs[0].name[0] = 'l';
    specs[0].name[1] = 'o';
    specs[1].flags = AUD_INTERFACE_SPEC_BY_INDEX;
    specs[1].index = hostIndex;
    specs[2].flags = AUD_INTERFACE_SPEC_BY_NAME;
    specs[2].name[0] = 'x';
    // A spec carries one key and gets the other filled in, with flags 3 for both. The name x
    // matches nothing: its flags drop to 0 while the call still succeeds, so callers must check
    // the flags of each spec.
    QCOMPARE(uint(aud_interface_resolve(specs, 3)), 0u);
    QCOMPARE(specs[0].flags, 3u);
    QCOMPARE(specs[0].index, if_nametoindex("lo"));
    QCOMPARE(specs[1].flags, 3u);
    QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t *>(specs[1].name)), m_pair.HostInterface());
    QCOMPARE(specs[2].flags, 0u);
    QCOMPARE(uint(aud_interface_resolve(specs, 0)), 3u);
    QCOMPARE(uint(aud_interface_resolve(nullptr, 1)), 3u);
}

void tst_DanteInterfaces::sysfsFixtureKinds()
{
    // Further links of this namespace, given kinds by a fixture tree.
    for (const char *pair : {"twl", "tbt", "tfw"})
        QVERIFY(Ip({"link", "add", QString("%1a").arg(pair), "type", "veth", "peer", "name", QString("%1b").arg(pair)}));
    // The kernel supplies the links and this tree supplies their kinds, so no wireless, Bluetooth
    // or FireWire hardware is needed.
    QTemporaryDir fixture;
    const QString net = fixture.filePath("class/net/");
    QVERIFY(QDir().mkpath(net + "twla/wireless"));
    QVERIFY(QDir().mkpath(net + "twlb/phy80211"));
    QVERIFY(WriteFile(net + "twla/type", "24\n")); // wireless is decided first
    QVERIFY(WriteFile(net + "tfwa/type", "24\n"));
    QVERIFY(WriteFile(net + "tfwb/type", "1\n"));
    QVERIFY(WriteFile(net + "tbta/uevent", "DEVTYPE=bluetooth\nINTERFACE=tbta\n"));
    QVERIFY(QDir().mkpath(fixture.filePath("devices/virtual/net/tbtb")));
    // The target is relative to class/net, so ../../ leads back to the fixture root. The path
    // through devices/virtual is what marks the link as virtual.
    QVERIFY(QFile::link("../../devices/virtual/net/tbtb", net + "tbtb"));
    QVERIFY(QDir().mkpath(fixture.filePath("devices/virtual/net/lo")));
    QVERIFY(QFile::link("../../devices/virtual/net/lo", net + "lo"));
    tess_netif_set_sysfs_root(QFile::encodeName(fixture.path()).constData());
    const QVector<aud_interface> list = List();
    // Root and links are put back before the checks, so a failure below can't disturb the next
    // test. Deleting one end of a veth pair removes the other too.
    tess_netif_set_sysfs_root(m_sysfsPath.constData());
    for (const char *pair : {"twl", "tbt", "tfw"})
        Ip({"link", "del", QString("%1a").arg(pair)});

    // Three pairs give six links; with loopback and the host end that makes eight. The host end
    // has no entry in the fixture and falls back to wired, although the real sysfs made it
    // virtual.
    const QList<QPair<QString, uint>> expected = {
        {"twla", AUD_INTERFACE_KIND_WIRELESS}, {"twlb", AUD_INTERFACE_KIND_WIRELESS},
        {"tfwa", AUD_INTERFACE_KIND_FIREWIRE}, {"tfwb", AUD_INTERFACE_KIND_WIRED},
        {"tbta", AUD_INTERFACE_KIND_BLUETOOTH}, {"tbtb", AUD_INTERFACE_KIND_VIRTUAL},
        {"lo", AUD_INTERFACE_KIND_LOOPBACK}, {m_pair.HostInterface(), AUD_INTERFACE_KIND_WIRED},
    };
    QCOMPARE(list.size(), expected.size());
    for (const auto &e : expected) {
        const aud_interface *i = Find(list, e.first);
        QVERIFY2(i, qPrintable(e.first));
        QVERIFY2(i->kind == e.second, qPrintable(QStringLiteral("%1: kind %2").arg(e.first).arg(i->kind)));
        QCOMPARE(i->link_speed, 0u); // no speed in the fixture
    }
    QVERIFY(SortedByKindThenIndex(list));
    QCOMPARE(list.first().kind, uint(AUD_INTERFACE_KIND_WIRED));
    QCOMPARE(list.last().kind, uint(AUD_INTERFACE_KIND_BLUETOOTH));
}

void tst_DanteInterfaces::multicastJoinByIndex()
{
    const QString host = m_pair.HostInterface();
    // Unlike add, replace also works when an earlier test has already set the address.
    Ip({"addr", "replace", "10.77.0.1/24", "dev", host});
    QVERIFY(Ip({"-n", m_pair.Namespace(), "addr", "add", "10.77.0.2/24", "dev", m_pair.PeerInterface()}));
    const QVector<aud_interface> list = List();
    const aud_interface *veth = Find(list, host);
    const aud_interface *lo = Find(list, "lo");
    QVERIFY(veth && lo);

    aud_socket_address group;
    aud_socket_address_from_string(&group, AUD_AF_INET, "239.1.2.3", 0);
    aud_socket_address any;
    aud_socket_address_init_any(&any, AUD_AF_INET, 0);
    aud_socket rx = AUD_SOCKET_INVALID, other = AUD_SOCKET_INVALID;
    QCOMPARE(uint(aud_socket_open_udp(&rx, AUD_AF_INET)), 0u);
    QCOMPARE(uint(aud_socket_set_reuse_address(rx, 1)), 0u);
    QCOMPARE(uint(aud_socket_bind(rx, &any)), 0u);
    aud_socket_address bound;
    aud_socket_get_local_address(rx, &bound);
    // Binding to port 0 let the kernel choose a free port. The second socket must bind the same
    // one and the sender must aim at it, so it goes into both addresses.
    const uint16_t port = aud_socket_address_get_port(&bound);
    aud_socket_address_set_port(&any, port);
    aud_socket_address_set_port(&group, port);
    QCOMPARE(uint(aud_socket_set_pktinfo(rx, true)), 0u);
    QCOMPARE(uint(aud_socket_join(rx, &group, veth)), 0u);
    // The same port, the same group, joined on another interface only.
    QCOMPARE(uint(aud_socket_open_udp(&other, AUD_AF_INET)), 0u);
    aud_socket_set_reuse_address(other, 1);
    QCOMPARE(uint(aud_socket_bind(other, &any)), 0u);
    QCOMPARE(uint(aud_socket_join(other, &group, lo)), 0u);

    // The sender lives in the far namespace: a socket belongs to the
    // namespace it was made in.
    const int home = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    const int far = open(QFile::encodeName("/run/netns/" + m_pair.Namespace()).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(home >= 0 && far >= 0);
    QCOMPARE(setns(far, CLONE_NEWNET), 0);
    aud_socket tx = AUD_SOCKET_INVALID;
    // The result is checked only after the switch back, because a failing check here would return
    // and leave the thread in the far namespace.
    const aud_error opened = aud_socket_open_udp(&tx, AUD_AF_INET);
    aud_interface peer;
    std::memset(&peer, 0, sizeof peer);
    // Interface indexes belong to a namespace, so the peer's has to be looked up while inside the
    // far one.
    peer.index = if_nametoindex(m_pair.PeerInterface().toLatin1().constData());
    QCOMPARE(setns(home, CLONE_NEWNET), 0);
    close(home);
    close(far);
    QCOMPARE(uint(opened), 0u);
    QCOMPARE(uint(aud_socket_set_multicast_interface(tx, &peer)), 0u);

    QCOMPARE(uint(aud_socket_sendto(tx, "cue", 3, &group)), 0u);
    aud_socket_set set;
    aud_socket_set_clear(&set);
    aud_socket_set_add(&set, rx);
    aud_socket_set_add(&set, other);
    const aud_timeval wait = {3, 0};
    uint32_t ready = 0;
    QCOMPARE(uint(aud_socket_set_wait(&set, &wait, &ready)), 0u);
    QCOMPARE(ready, 1u);
    QVERIFY(aud_socket_set_contains(&set, rx));
    char buf[16];
    size_t len = sizeof buf;
    aud_socket_recv_info info;
    std::memset(&info, 0, sizeof info);
    info.flags = AUD_RECV_INFO_FROM | AUD_RECV_INFO_TO | AUD_RECV_INFO_INTERFACE;
    // Reading the datagram also empties rx, which the last wait relies on to see silence.
    QCOMPARE(uint(aud_socket_recv_pktinfo(rx, buf, &len, &info)), 0u);
    QCOMPARE(QByteArray(buf, int(len)), QByteArray("cue"));
    QCOMPARE(info.to.inet.addr, Ipv4("239.1.2.3"));
    QCOMPARE(aud_socket_address_get_port(&info.to), port);
    QCOMPARE(info.interface_index, veth->index);
    QCOMPARE(info.from.inet.addr, Ipv4("10.77.0.2"));

    // The socket joined on loopback got nothing; after leaving, neither does rx.
    aud_socket_set_clear(&set);
    aud_socket_set_add(&set, other);
    const aud_timeval brief = {0, 200000};
    // A timeout is a success with ready 0, not an error. By default Linux also hands a group's
    // datagrams to sockets on that port that joined elsewhere, so this silence needs
    // IP_MULTICAST_ALL off on the socket.
    QCOMPARE(uint(aud_socket_set_wait(&set, &brief, &ready)), 0u);
    QCOMPARE(ready, 0u);
    QCOMPARE(uint(aud_socket_leave(rx, &group, veth)), 0u);
    QCOMPARE(uint(aud_socket_sendto(tx, "cue", 3, &group)), 0u);
    aud_socket_set_clear(&set);
    aud_socket_set_add(&set, rx);
    // The datagram was sent after the leave, so silence here shows that leaving by the same
    // interface undid the join.
    QCOMPARE(uint(aud_socket_set_wait(&set, &brief, &ready)), 0u);
    QCOMPARE(ready, 0u);
    aud_socket_close(&tx);
    aud_socket_close(&rx);
    aud_socket_close(&other);
}

QTEST_GUILESS_MAIN(tst_DanteInterfaces)
#include "tst_DanteInterfaces.moc"
