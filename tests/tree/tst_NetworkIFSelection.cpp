// The adapter choice through the real window and combo box, with a scripted
// facade: the user's change and its question, the reselection after the
// adapter set changed, the empty list with its warning that never stacks.

#include "MacAddress.h"
#include "TreeTestSupport.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QByteArray A = OtherMac(0xA), B = OtherMac(0xB), C = OtherMac(0xC);
const QString kQuestion = QString::fromUtf8(
    "ネットワークインターフェースを変更すると、探索をやり直します。ネットワークインターフェースを変更してもよろしいですか？");
const QString kNoAdapter = QString::fromUtf8("PCにネットワークインターフェースがありません。");

NetworkIFInfo If(const QByteArray &mac, const QString &device, bool up)
{
    NetworkIFInfo info;
    info.name = device + " adapter";
    info.macAddress = mac;
    info.deviceName = device;
    info.flags = up ? 0x1 | 0x20 : 0x20;
    return info;
}

} // namespace

Q_DECLARE_METATYPE(NetworkIFInfo)

class tst_NetworkIFSelection : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CModelInfo> m_model;
    std::unique_ptr<CNetworkManager> m_manager;
    std::unique_ptr<FakeNetworkController> m_facade;
    std::unique_ptr<TreeTestWindow> m_window;

    int Changes() { return m_facade->CallCount("ChangeNetworkIF"); }
    QComboBox *Combo() { return m_window->AdapterCombo(); }

    // The state after start-up: three adapters, the first one open.
    void StartWith(const QList<NetworkIFInfo> &list, int chosen = 0)
    {
        m_window->SetNetworkIFComboBox(list);
        {
            const QSignalBlocker blocker(Combo());
            Combo()->setCurrentIndex(chosen);
        }
        m_window->ProcChangeNewtworkIF(chosen, list.at(chosen).macAddress);
        m_facade->ClearCalls();
    }
    // Something drawn, so that a test sees the views emptied.
    void DrawSomething()
    {
        auto *item = new QTreeWidgetItem(m_window->Tree(), {"x"});
        item->setData(0, Qt::UserRole, A);
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        {
            // The start-up boxes: no adapter on the window's own facade, no OUI file.
            BoxAnswerer startUp;
            m_window = std::make_unique<TreeTestWindow>();
        }
        m_model = std::make_unique<CModelInfo>();
        m_manager = std::make_unique<CNetworkManager>();
        m_facade = std::make_unique<FakeNetworkController>();
        m_window->model = m_model.get();
        m_window->manager = m_manager.get();
        m_window->facade = m_facade.get();
    }

    void cleanupTestCase() { m_window.reset(); }

    void answerNoKeepsTheAdapter()
    {
        StartWith({If(A, "ethA", true), If(B, "ethB", true), If(C, "ethC", false)});
        DrawSomething();
        BoxAnswerer boxes(QMessageBox::No);
        QSignalSpy spy(Combo(), QOverload<int>::of(&QComboBox::currentIndexChanged));
        Combo()->setCurrentIndex(1);
        QCOMPARE(boxes.texts, QStringList{kQuestion});
        QCOMPARE(Combo()->currentIndex(), 0);
        QCOMPARE(spy.count(), 1);   // the user's pick; the way back is silent
        QCOMPARE(Changes(), 0);
        QCOMPARE(m_window->GetNetworkIFDeviceName(), QByteArray("ethA"));
        QCOMPARE(m_window->Tree()->topLevelItemCount(), 1);
    }

    void answerYesChangesAndEmpties()
    {
        StartWith({If(A, "ethA", true), If(B, "ethB", true), If(C, "ethC", false)});
        DrawSomething();
        BoxAnswerer boxes(QMessageBox::Yes);
        Combo()->setCurrentIndex(2);
        QCOMPARE(boxes.texts, QStringList{kQuestion});
        QCOMPARE(Changes(), 1);
        QCOMPARE(m_window->GetNetworkIFDeviceName(), QByteArray("ethC"));
        QByteArray mac;
        m_window->GetNetworkIFMacAddress(mac);
        QCOMPARE(mac, C);
        QVERIFY(!m_facade->IsCancelled());
        QCOMPARE(m_window->Tree()->topLevelItemCount(), 0);
        QCOMPARE(m_window->Widget<QLabel>("label_IpAddr")->text(), QString("----"));

        // Picking the adapter already chosen asks nothing and changes nothing.
        m_window->on_comboBoxNetworkIF_currentIndexChanged(2);
        QCOMPARE(boxes.texts.size(), 1);
        QCOMPARE(Changes(), 1);
    }

    // After the adapter set changed: the same adapter stays without touching
    // the capture; else the first active one, else adapter 0, both restarting
    // the search.
    void reselection_data()
    {
        QTest::addColumn<QList<NetworkIFInfo>>("list");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("changes");
        QTest::addColumn<int>("result");
        QTest::newRow("chosen adapter still there")
            << QList<NetworkIFInfo>{If(C, "ethC", true), If(A, "ethA", true)} << 1 << 0 << 0;
        QTest::newRow("chosen adapter gone")
            << QList<NetworkIFInfo>{If(B, "ethB", false), If(C, "ethC", true)} << 1 << 1 << 0;
        QTest::newRow("none active") << QList<NetworkIFInfo>{If(B, "ethB", false), If(C, "ethC", false)} << 0
                                     << 1 << 0x10000001;
        // A VLAN sub-interface, bridge or bond carries its parent's MAC.
        QTest::newRow("another interface with the same MAC")
            << QList<NetworkIFInfo>{If(A, "ethA.10", true), If(A, "ethA", true)} << 1 << 0 << 0;
    }

    void reselection()
    {
        QFETCH(QList<NetworkIFInfo>, list);
        QFETCH(int, index);
        QFETCH(int, changes);
        QFETCH(int, result);
        StartWith({If(A, "ethA", true), If(B, "ethB", true)});
        DrawSomething();
        BoxAnswerer boxes;
        QSignalSpy spy(Combo(), QOverload<int>::of(&QComboBox::currentIndexChanged));
        // What the configuration-change procedure does with a new list.
        m_window->UpdateNetworkIFList({});
        m_window->SetNetworkIFComboBox(list);
        int got = 0;
        {
            const QSignalBlocker blocker(Combo());
            got = m_window->RestoreSelectStateNetworkIFComboBox(list);
        }
        QCOMPARE(got, result);
        QCOMPARE(Combo()->currentIndex(), index);
        QCOMPARE(Changes(), changes);
        QCOMPARE(m_window->GetNetworkIFDeviceName(), list.at(index).deviceName.toLatin1());
        // Kept when the adapter stays; cleared at once when none is active
        // (otherwise the restarted search redraws it).
        if (index == 0 || changes == 0)
            QCOMPARE(m_window->Tree()->topLevelItemCount(), changes ? 0 : 1);
        QVERIFY(boxes.texts.isEmpty());
        QCOMPARE(spy.count(), 0);
        QVERIFY(Combo()->isEnabled());
    }

    // The last adapter gone: one warning, the controls disabled, the capture
    // closed. Further changes while the box is open do not open a second one.
    void lastAdapterGone()
    {
        StartWith({If(A, "ethA", true)});
        DrawSomething();
        m_facade->SetNetworkIFList({});
        BoxAnswerer boxes(QMessageBox::Ok);
        int nested = 0;
        boxes.WhileOpen([&] {
            for (int i = 0; i < 3; ++i)
                nested += m_window->ProcNetworkIFConfigurationChange(QNetworkConfiguration()) == 0;
        });
        m_window->ProcNetworkIFConfigurationChange(QNetworkConfiguration());
        QCOMPARE(nested, 3);
        QCOMPARE(boxes.texts, QStringList{kNoAdapter});
        QCOMPARE(boxes.maxOpenAtOnce, 1);
        QCOMPARE(Combo()->count(), 0);
        for (const char *name : {"comboBoxNetworkIF", "pushButtonSnap", "pushButtonRefresh"})
            QVERIFY2(!m_window->Widget<QWidget>(name)->isEnabled(), name);
        QVERIFY(!m_window->Widget<QAction>("actionNew")->isEnabled());
        QVERIFY(!m_window->Widget<QAction>("actionOpen")->isEnabled());
        QCOMPARE(m_window->GetNetworkIFDeviceName(), QByteArray());
        QCOMPARE(Changes(), 1);
        QCOMPARE(m_window->Tree()->topLevelItemCount(), 0);
    }

    // Capture devices without an interface, and the loopback, are never
    // offered; the list keeps the capture devices' order.
    void adapterList()
    {
        QList<PcapDeviceInfo> devices;
        const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            devices.append({it->name().toLocal8Bit(), QString()});
        devices.prepend({"any", "Pseudo-device"});
        devices.append({"tessnosuch0", QString()});
        m_facade->SetNetworkIFList(devices);
        const QList<NetworkIFInfo> list = m_window->UpdateNetworkIFList(all);
        QStringList expected;
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            const int flags = int(it->flags());
            if ((flags & 0x23) && !(flags & QNetworkInterface::IsLoopBack)
                && MacTextToBytes(StripMacSeparators(it->hardwareAddress())).size() == 6)
                expected << it->name();
        }
        QStringList got;
        for (const NetworkIFInfo &info : list) {
            got << info.deviceName;
            QCOMPARE(info.macAddress.size(), 6);
        }
        QCOMPARE(got, expected);
        m_facade->SetNetworkIFList({}, 3);
        QVERIFY(m_window->UpdateNetworkIFList(all).isEmpty());
    }
};

QTEST_MAIN(tst_NetworkIFSelection)
#include "tst_NetworkIFSelection.moc"
