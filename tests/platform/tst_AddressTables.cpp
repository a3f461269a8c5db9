/*
 * Checks that the neighbour table and the adapter list are rendered into lines in which an IP
 * address can be found by its hardware address. One slot works on fixed text, one on the running
 * PC, and one on a veth pair in a network namespace. That last slot runs twice: the outer run
 * builds the namespace and starts this same program inside it, and TESS_IN_NETNS tells the copy to
 * do the checking.
 */
#include "AddressTables.h"
#include "IpAddrLookup.h"

#include <QProcess>
#include <QtTest>
#include <unistd.h>

namespace {

const char kNetns[] = "tess-arp-test";

// Returns the exit code of the ip tool, or -1 when it cannot start, crashes or takes over five
// seconds, so a comparison with 0 covers every failure.
int Ip(const QStringList &args)
{
    QProcess ip;
    ip.start(QStringLiteral("ip"), args);
    if (!ip.waitForFinished(5000))
        return -1;
    return ip.exitStatus() == QProcess::NormalExit ? ip.exitCode() : -1;
}

} // namespace

class tst_AddressTables : public QObject
{
    Q_OBJECT

private slots:
    void renderNeighbourTable();
    void adapterListOfThisPc();
    void permanentNeighbourInNamespace();
};

void tst_AddressTables::renderNeighbourTable()
{
    const QString proc = QStringLiteral(
        "IP address       HW type     Flags       HW address            Mask     Device\n"
        "10.0.0.2         0x1         0x2         02:00:00:00:00:02     *        veth0\n"
        "10.0.0.3         0x1         0x0         00:00:00:00:00:00     *        veth0\n"
        "10.0.0.4         0x1         0x6         02:00:00:00:00:04     *        veth0\n"
        "garbage line\n");
    const QStringList lines = RenderNeighbourTable(proc);
    QCOMPARE(FindIpInArpLines(QStringLiteral("020000000002"), lines), QStringLiteral("10.0.0.2"));
    QCOMPARE(FindIpInArpLines(QStringLiteral("020000000004"), lines), QStringLiteral("10.0.0.4"));
    // An incomplete entry is no answer.
    QCOMPARE(FindIpInArpLines(QStringLiteral("000000000000"), lines), QString());
    for (const QString &line : lines)
        QVERIFY(line.endsWith(QLatin1Char('\r')));
}

void tst_AddressTables::adapterListOfThisPc()
{
    QStringList lines;
    QCOMPARE(ReadAdapterListLines(lines), 0);
    // Loopback has no 6-byte hardware address and is left out.
    QVERIFY(!lines.join(QString()).contains(QLatin1String("adapter lo:")));
}

void tst_AddressTables::permanentNeighbourInNamespace()
{
    // Must stay ahead of the set-up, or the copy would build a namespace and start a further copy
    // of itself.
    if (qEnvironmentVariableIsSet("TESS_IN_NETNS")) {
        // Inside the namespace: the rendered tables carry the veth's address
        // and the neighbour the outer test added.
        QStringList arp;
        QCOMPARE(ReadNeighbourTableLines(arp), 0);
        QCOMPARE(FindIpInArpLines(QStringLiteral("02aabbccdd02"), arp), QStringLiteral("10.199.0.2"));
        QStringList adapters;
        QCOMPARE(ReadAdapterListLines(adapters), 0);
        // Address 01 is tarp0's own, so it is sought among the adapters; 02 is the peer's and
        // comes from the neighbour entry.
        QCOMPARE(FindIpInIpconfigLines(QStringLiteral("02aabbccdd01"), adapters), QStringLiteral("10.199.0.1"));
        return;
    }
    if (geteuid() != 0)
        QSKIP("needs root to create a network namespace; CI runs it as root");

    const QString ns = QString::fromLatin1(kNetns);
    // Clears what an interrupted run may have left, which would make the add fail. The result is
    // ignored because normally there is nothing to delete.
    Ip({"netns", "del", ns});
    QCOMPARE(Ip({"netns", "add", ns}), 0);
    // Set only once the namespace exists. A failing QCOMPARE returns from the function, and the
    // guard still removes the namespace.
    auto cleanup = qScopeGuard([&] { Ip({"netns", "del", ns}); });
    const QStringList inNs{"-n", ns};
    QCOMPARE(Ip(inNs + QStringList{"link", "add", "tarp0", "address", "02:aa:bb:cc:dd:01", "type", "veth",
                                   "peer", "name", "tarp1", "address", "02:aa:bb:cc:dd:02"}), 0);
    QCOMPARE(Ip(inNs + QStringList{"addr", "add", "10.199.0.1/24", "dev", "tarp0"}), 0);
    QCOMPARE(Ip(inNs + QStringList{"link", "set", "tarp0", "up"}), 0);
    // A permanent entry needs no ARP reply; tarp1 has no address here that could give one.
    QCOMPARE(Ip(inNs + QStringList{"neigh", "add", "10.199.0.2", "lladdr", "02:aa:bb:cc:dd:02", "dev", "tarp0",
                                   "nud", "permanent"}), 0);

    // /proc/net/arp shows the namespace of the reading process: read it from
    // a copy of this test started inside the namespace.
    QProcess inner;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TESS_IN_NETNS"), QStringLiteral("1"));
    inner.setProcessEnvironment(env);
    inner.setProcessChannelMode(QProcess::MergedChannels);
    // The slot's name as argument makes the copy run this one test only.
    inner.start(QStringLiteral("ip"), {"netns", "exec", ns, QCoreApplication::applicationFilePath(),
                                       "permanentNeighbourInNamespace"});
    QVERIFY(inner.waitForFinished(20000));
    const QByteArray output = inner.readAll();
    QVERIFY2(inner.exitCode() == 0, output.constData());
}

QTEST_GUILESS_MAIN(tst_AddressTables)
#include "tst_AddressTables.moc"
