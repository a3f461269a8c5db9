// What the window hands the lower layers: the objects it owns, the adapter
// before one is open, and the selected device, which the workers see only
// once a switch of the VRD1 series has answered the search.
#include "CModelInfo.h"
#include "CNetworkManager.h"
#include "ShellTestSupport.h"

#include <QtTest>

class tst_WindowServices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void ownedObjectsAndNoAdapter();
    void selectedDeviceAfterVrd1Switch();
    void storeOperationsWiredInTheWindow();

private:
    QTemporaryDir m_home;
};

void tst_WindowServices::initTestCase()
{
    QVERIFY(m_home.isValid());
    UseTemporaryHome(m_home.path());
}

void tst_WindowServices::ownedObjectsAndNoAdapter()
{
    BoxCloser boxes;
    auto facade = std::make_unique<FakeNetworkController>();
    FakeNetworkController *fake = facade.get();
    auto window = MakeWindow(std::move(facade));

    QCOMPARE(IMainWindow::GetMainWindow().get(), static_cast<IMainWindow *>(window.get()));
    QCOMPARE(window->GetNetworkController(), static_cast<CNetworkController *>(fake));
    QVERIFY(window->GetModelInfo());
    QVERIFY(window->GetNetworkManager());
    QVERIFY(window->GetSnapshot());
    QVERIFY(fake->IsStarted());   // the device access threads run

    unsigned char raw[6] = {1, 2, 3, 4, 5, 6};
    QCOMPARE(window->GetNetworkIFMacAddressRaw(raw), IMainWindow::kNoAdapterMac);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(raw), 6), QByteArray::fromHex("010203040506"));
    QByteArray mac("x");
    QCOMPARE(window->GetNetworkIFMacAddress(mac), 0);
    QVERIFY(mac.isEmpty());
    QVERIFY(window->GetNetworkIFDeviceName().isEmpty());
    QVERIFY(!window->GetSlaveSettingDialog());
}

void tst_WindowServices::selectedDeviceAfterVrd1Switch()
{
    BoxCloser boxes;
    const QByteArray sw = QByteArray::fromHex("00a0de000011");
    auto facade = std::make_unique<FakeNetworkController>();
    FakeNetworkController *fake = facade.get();
    auto window = MakeWindow(std::move(facade));
    window->SetSelectMACAddress(sw);
    QVERIFY(window->GetSelectMACAddress().isEmpty());   // no VRD1 switch seen yet

    fake->AddSwitch(sw, "VRD1-8", "stage left");
    window->GetNetworkManager()->NotifyNetworkMonitorRestart();   // search now
    QTRY_COMPARE_WITH_TIMEOUT(window->GetNetworkManager()->GetVrd1SeriesStatus(), 0, 10000);
    // The search reply reached the device store through the window.
    QCOMPARE(window->GetModelInfo()->GetModelNo(sw), ModelNoVRD1_8);
    // Set again: the tree's redraw after the reply chose its own selection.
    // No event is processed between the two lines.
    window->SetSelectMACAddress(sw);
    QCOMPARE(window->GetSelectMACAddress(), sw);
    window->SetSelectMACAddress(QByteArray());
    QVERIFY(window->GetSelectMACAddress().isEmpty());
}

// The shipped window, not a test's own wiring: a switch's first reply gives
// its neighbours records, and a loop trap marks the port.
void tst_WindowServices::storeOperationsWiredInTheWindow()
{
    BoxCloser boxes;
    const QByteArray sw = QByteArray::fromHex(TESS_MAKER_OUI_1 "000021");
    const QByteArray neighbour = QByteArray::fromHex("020000000021");
    auto facade = std::make_unique<FakeNetworkController>();
    FakeNetworkController *fake = facade.get();
    auto window = MakeWindow(std::move(facade));
    CModelInfo *store = window->GetModelInfo();
    CNetworkManager *manager = window->GetNetworkManager();

    fake->AddSwitch(sw, "KMT420-8G", "stage left");
    fake->SetNeighbour(sw, 4, neighbour);
    manager->NotifyNetworkMonitorRestart();
    QTRY_VERIFY_WITH_TIMEOUT(store->GetModelType(sw) == ModelTypeSwitch, 10000);
    ModelDataInfo record;
    QTRY_VERIFY_WITH_TIMEOUT((store->GetModelDataInfo(neighbour, record), record.GetMacAddress() == neighbour),
                             10000);

    manager->SetCompareMatchInfoListForTest({CompareMatchInfo(QByteArray::fromHex("020000000001"), 1, sw, 0)});
    QVERIFY(manager->UpdateEventInfo(sw, 2, 6, 0, EventData{}) & 2);
    QList<ModelPortInfo> ports;
    store->GetModelPortInfo(sw, ports);
    bool looped = false;
    for (const ModelPortInfo &p : qAsConst(ports))
        looped |= p.GetPortNo() == 6 && p.GetLoop();
    QVERIFY(looped);
}

QTEST_MAIN(tst_WindowServices)
#include "tst_WindowServices.moc"
