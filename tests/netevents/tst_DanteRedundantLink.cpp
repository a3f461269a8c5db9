// A redundant Dante device whose primary link fails while its word clock is
// unlocked, in either order: the primary interface leaves the terminals (its
// link is down), yet the device is still connected through its secondary, so
// both conditions stay in the notifications and reach the history until the
// primary is up and the clock locked again. The monitoring core with its
// threads on a facade whose Dante bridge talks to the ConMon service peer
// and whose two switches are scripted: the primary learned on port 1 of the
// first, the secondary on port 1 of the second. A second such device, on
// port 4 of each, is never selected and reports nothing until its primary
// fails.
#include "DanteBridgeRig.h"

#include "CModelInfo.h"
#include "CNetworkManager.h"
#include "EventCode.h"
#include "FakeMainWindow.h"

#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <deque>

using namespace bridge;

namespace {

QByteArray Key(const std::vector<uint8_t> &mac) { return QByteArray(reinterpret_cast<const char *>(mac.data()), 6); }
QByteArray MakerMac(int n)
{
    return QByteArray::fromHex(QByteArray(TESS_MAKER_OUI_1) + QByteArray::number(0x300000 + n, 16).right(6));
}

// Interface status of a redundant device with two interfaces, each up or down.
Body Links(bool primaryUp, bool secondaryUp, uint8_t device = 1)
{
    Body b(0x0602, 0x11, 16 + 28 * 2 + 4);
    b.Be16(8, 2);
    for (int n = 0; n < 2; ++n) {
        const int at = 12 + 28 * n;
        b.Be32(at, 1000).Be16(at + 4, (n == 0 ? primaryUp : secondaryUp) ? 1 : 0).Raw(at + 6, Mac(device, uint8_t(n + 1)).data(), 6);
    }
    b.Be16(16 + 28 * 2, 1);
    return b;
}
Body Clock(bool locked)
{
    return std::move(Body(0x0704, 0x20, 80).Be16(8, 3).Be16(10, locked ? 3 : 1).Be16(46, 50).Be16(78, 1));
}

// The Dante bridge of the real facade; the switches answer from a table.
class TableFacade : public CNetworkController
{
public:
    explicit TableFacade(uint16_t servicePort) : CNetworkController(servicePort) {}

    struct Switch
    {
        QMap<int, QByteArray> neighbours;
        QMap<int, QByteArray> learned;
    };
    QMap<QByteArray, Switch> switches;   // set before the threads start

    int GetSerialNumber(const unsigned char *, char *buffer, int size) override
    {
        std::strncpy(buffer, "SN-1", size_t(size));
        return 0;
    }
    int GetPortSpeed(const unsigned char *mac, int port, int *speed) override
    {
        const Switch *sw = Find(mac);
        if (!sw)
            return VRD_ERR_TIMEOUT;
        *speed = sw->neighbours.contains(port) || sw->learned.contains(port) ? 6 : 0;
        return 0;
    }
    int NetworkSearch() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_replies.clear();
        for (auto it = switches.cbegin(); it != switches.cend(); ++it) {
            NetworkSearchReply r{};
            std::memcpy(r.mac, it.key().constData(), 6);
            std::strcpy(r.modelName, "KMT420-8G");
            std::strcpy(r.systemName, "stage");
            for (auto n = it->neighbours.cbegin(); n != it->neighbours.cend(); ++n)
                std::memcpy(r.portMac[n.key() - 1], n->constData(), 6);
            r.portCount = 8;
            m_replies.push_back(r);
        }
        return 0;
    }
    int GetNetworkSearchReply(NetworkSearchReply *reply) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_replies.empty())
            return VRD_SEARCH_REPLY_NONE;
        *reply = m_replies.front();
        m_replies.pop_front();
        return VRD_SEARCH_REPLY;
    }

protected:
    int ReadPortMacTable(const unsigned char *mac, int port, QList<QByteArray> *macs) override
    {
        const Switch *sw = Find(mac);
        if (!sw)
            return VRD_ERR_TIMEOUT;
        if (sw->learned.contains(port))
            *macs = {sw->learned.value(port)};
        return 0;
    }

private:
    const Switch *Find(const unsigned char *mac) const
    {
        const auto it = switches.constFind(QByteArray(reinterpret_cast<const char *>(mac), 6));
        return it == switches.cend() ? nullptr : &it.value();
    }
    std::mutex m_mutex;
    std::deque<NetworkSearchReply> m_replies;
};

} // namespace

class tst_DanteRedundantLink : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<Rig> m_rig;
    TableFacade *m_facade = nullptr;
    std::unique_ptr<FakeMainWindow> m_window;
    std::unique_ptr<CModelInfo> m_info;
    std::unique_ptr<CNetworkManager> m_manager;
    const QByteArray m_primary = Key(Mac(1, 1));
    const QByteArray m_secondary = Key(Mac(1, 2));
    const QByteArray m_pc = QByteArray::fromHex("02aabbccdd01");
    const QByteArray m_sw1 = MakerMac(1);
    const QByteArray m_sw2 = MakerMac(2);

    const QByteArray m_primaryB = Key(Mac(2, 1));
    const QByteArray m_secondaryB = Key(Mac(2, 2));

    void Service(const Body &status, int type, const std::string &device = "devA")
    {
        QCOMPARE(m_rig->peer.Command("status " + device + " " + status.Hex()), std::string("ok"));
        QCOMPARE(m_rig->peer.Command("notify " + device + " " + QByteArray::number(type).toStdString()),
                 std::string("ok"));
    }
    bool HasCaution(int code, const QByteArray &mac)
    {
        QList<NetworkCautionInfo> list;
        m_manager->GetNetowrkCautionInfo(list);
        for (const NetworkCautionInfo &c : qAsConst(list))
            if (c.GetKind() == code && c.GetMacAddr() == mac)
                return true;
        return false;
    }
    int HistoryCount(int code, const QByteArray &mac)
    {
        QList<NetworkEventInfo> list;
        m_manager->GetNetworkEventInfo(list);
        int n = 0;
        for (const NetworkEventInfo &e : qAsConst(list))
            n += e.GetKind() == code && e.GetMacAddr() == mac;
        return n;
    }
    // The recognition count of the MAC's terminal, -1 for none.
    int Terminal(const QByteArray &mac)
    {
        QList<TermConnectInfo> list;
        m_manager->GetTermConnectInfoList(list);
        for (const TermConnectInfo &t : qAsConst(list))
            if (t.GetMacAddr() == mac)
                return t.GetRecognitionCnt();
        return -1;
    }
    bool InTree(const QByteArray &mac)
    {
        QList<CompareMatchInfo> list;
        m_manager->GetNetworkTreeInfo(list);
        return std::any_of(list.cbegin(), list.cend(), [&](const CompareMatchInfo &m) { return m.GetMacAddr() == mac; });
    }
    QString State()
    {
        QList<NetworkCautionInfo> cautions;
        m_manager->GetNetowrkCautionInfo(cautions);
        QStringList c;
        for (const NetworkCautionInfo &n : qAsConst(cautions))
            c << QStringLiteral("0x%1@%2").arg(n.GetKind(), 0, 16).arg(QString::fromLatin1(n.GetMacAddr().toHex()));
        return QStringLiteral("cautions [%1], primary terminal %2, secondary terminal %3")
            .arg(c.join(' '))
            .arg(Terminal(m_primary))
            .arg(Terminal(m_secondary));
    }
    // Both interfaces up and confirmed, the clock locked, no caution.
    void Healthy()
    {
        QVERIFY2(Eventually([&] { return Terminal(m_primary) == 1 && Terminal(m_secondary) == 1; }, 20000),
                 qPrintable(State()));
        QVERIFY2(Eventually([&] {
                     return !HasCaution(EventDanteClockUnlocked, m_primary)
                         && !HasCaution(EventDantePrimaryDown, m_secondary);
                 }, 10000),
                 qPrintable(State()));
    }
    void PrimaryDown()
    {
        Service(Links(false, true), 0x11);
        QVERIFY2(Eventually([&] { return HasCaution(EventDantePrimaryDown, m_secondary); }, 10000), qPrintable(State()));
        // The terminal pass has noticed the link: the primary left.
        QVERIFY2(Eventually([&] { return Terminal(m_primary) == -1; }, 10000), qPrintable(State()));
    }
    void Unlock()
    {
        Service(Clock(false), 0x20);
        QVERIFY2(Eventually([&] { return HasCaution(EventDanteClockUnlocked, m_primary); }, 10000), qPrintable(State()));
    }
    // Both conditions shown while they last, and the device in the tree.
    void BothShown(int unlocks, int primaryDowns)
    {
        QVERIFY2(HasCaution(EventDanteClockUnlocked, m_primary), qPrintable(State()));
        QVERIFY2(HasCaution(EventDantePrimaryDown, m_secondary), qPrintable(State()));
        QCOMPARE(HistoryCount(EventDanteClockUnlocked, m_primary), unlocks);
        QCOMPARE(HistoryCount(EventDantePrimaryDown, m_secondary), primaryDowns);
        QVERIFY(InTree(m_secondary));
        QVERIFY(!InTree(m_primary));
    }
    void Recover(int round)
    {
        Service(Links(true, true), 0x11);
        Service(Clock(true), 0x20);
        Healthy();
        QCOMPARE(HistoryCount(EventDantePrimaryUp, m_secondary), round);
        QCOMPARE(HistoryCount(EventDanteClockLocked, m_primary), round);
        QVERIFY(InTree(m_secondary) && InTree(m_primary));
    }

private slots:
    void initTestCase()
    {
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (m_home.path() + "/data").toUtf8());
        QStandardPaths::setTestModeEnabled(true);

        m_rig = std::make_unique<Rig>();
        QVERIFY(m_rig->Ok());
        QVERIFY(m_rig->AddDevice("devA", 1, 2));
        QCOMPARE(m_rig->peer.Command("status devA " + Links(true, true).Hex()), std::string("ok"));
        QVERIFY(m_rig->AddDevice("devB", 2, 2));
        QCOMPARE(m_rig->peer.Command("status devB " + Links(true, true, 2).Hex()), std::string("ok"));
        auto facade = std::make_unique<TableFacade>(m_rig->peer.Port());
        m_facade = facade.get();
        m_facade->switches[m_sw1] = {{{2, m_sw2}, {3, m_pc}}, {{1, m_primary}, {4, m_primaryB}}};
        m_facade->switches[m_sw2] = {{{2, m_sw1}}, {{1, m_secondary}, {4, m_secondaryB}}};
        m_rig->facade = std::move(facade);
        QCOMPARE(m_rig->facade->Start(), 0);
        QVERIFY(m_rig->Publish("devA", 1));
        QVERIFY(m_rig->WaitForMacs("devA", 2));
        QVERIFY(m_rig->Publish("devB", 2));
        QVERIFY(m_rig->WaitForMacs("devB", 2));

        m_window = std::make_unique<FakeMainWindow>();
        m_window->SetNetworkIF("veth-test", m_pc);
        m_window->SetBasicSettings(2, 3, 1800);
        m_info = std::make_unique<CModelInfo>();
        m_manager = std::make_unique<CNetworkManager>();
        m_window->SetNetworkController(m_rig->facade.get());
        m_window->SetModelInfo(m_info.get());
        m_window->SetNetworkManager(m_manager.get());
        QCOMPARE(m_manager->StartAllThread(), 0);

        // A status with both links up, as the browser found them, changes
        // nothing but the records' mode.
        QVERIFY2(Eventually([&] {
                     return InTree(m_primary) && InTree(m_secondary) && InTree(m_primaryB) && InTree(m_secondaryB);
                 }, 20000),
                 qPrintable(State()));
        Service(Links(true, true), 0x11);
        QVERIFY(Eventually([&] {
            DanteInfo p, s;
            m_info->GetDanteInfo(m_primary, p);
            m_info->GetDanteInfo(m_secondary, s);
            return p.GetInterfaceMode() == 1 && s.GetInterfaceMode() == 1 && s.GetPriIfLink() == 1;
        }, 10000));
    }

    void cleanupTestCase()
    {
        if (m_manager) {
            m_info->EndAllThread();
            m_manager->EndAllThread();
            QTRY_VERIFY_WITH_TIMEOUT(m_info->IsFinishAllThread() && m_manager->IsFinishAllThread(), 5000);
        }
        if (m_rig && m_rig->facade) {
            m_rig->facade->Stop();
            QTRY_VERIFY_WITH_TIMEOUT(m_rig->facade->AreThreadsStopped(), 5000);
        }
        if (m_window) {
            m_window->SetNetworkManager(nullptr);
            m_window->SetModelInfo(nullptr);
            m_window->SetNetworkController(nullptr);
        }
        m_manager.reset();
        m_info.reset();
        m_window.reset();
        m_rig.reset();
    }

    void unlockThenPrimaryDown()
    {
        Healthy();
        Unlock();
        PrimaryDown();
        BothShown(1, 1);
        Recover(1);
    }

    void primaryDownThenUnlock()
    {
        Healthy();
        PrimaryDown();
        Unlock();
        BothShown(2, 2);
        Recover(2);
    }

    // The interface status the browser read at discovery is the memory the
    // device's first status is judged against: no status and no detail read
    // (the device is never selected) came before the failure.
    void firstFailureAfterDiscovery()
    {
        DanteInfo before;
        m_info->GetDanteInfo(m_secondaryB, before);
        QCOMPARE(before.GetInterfaceMode(), -1);
        QCOMPARE(HistoryCount(EventDantePrimaryDown, m_secondaryB), 0);

        Service(Links(false, true, 2), 0x11, "devB");
        // The history entry is the last thing the event writes.
        QVERIFY2(Eventually([&] { return HistoryCount(EventDantePrimaryDown, m_secondaryB) == 1; }, 10000),
                 qPrintable(State()));
        QVERIFY(HasCaution(EventDantePrimaryDown, m_secondaryB));
        QVERIFY2(Eventually([&] { return Terminal(m_primaryB) == -1; }, 10000), qPrintable(State()));
        QVERIFY(InTree(m_secondaryB));

        Service(Links(true, true, 2), 0x11, "devB");
        QVERIFY2(Eventually([&] { return HistoryCount(EventDantePrimaryUp, m_secondaryB) == 1; }, 10000),
                 qPrintable(State()));
        QVERIFY(!HasCaution(EventDantePrimaryDown, m_secondaryB));
        QVERIFY(!HasCaution(EventDanteSecondaryDown, m_primaryB));
        QCOMPARE(HistoryCount(EventDantePrimaryDown, m_secondaryB), 1);
        QCOMPARE(HistoryCount(EventDanteSecondaryDown, m_primaryB), 0);
        QVERIFY2(Eventually([&] { return Terminal(m_primaryB) == 1 && Terminal(m_secondaryB) == 1; }, 20000),
                 qPrintable(State()));
    }
};

QTEST_GUILESS_MAIN(tst_DanteRedundantLink)
#include "tst_DanteRedundantLink.moc"
