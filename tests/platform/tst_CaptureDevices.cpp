// Which of the PC's interfaces the switch protocol can run on. No wireless
// adapter can be made here, so the rule is shown on the interface kinds the
// system reports.

#include "CaptureDeviceMatch.h"
#include "NetworkInterfaceList.h"

#include <QNetworkInterface>
#include <QtTest>

class tst_CaptureDevices : public QObject
{
    Q_OBJECT

private slots:
    void ethernetFramedKinds_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("framed");
        QTest::newRow("wired") << int(QNetworkInterface::Ethernet) << true;
        QTest::newRow("wireless") << int(QNetworkInterface::Wifi) << true;
        QTest::newRow("loopback") << int(QNetworkInterface::Loopback) << false;
        QTest::newRow("virtual (tunnel)") << int(QNetworkInterface::Virtual) << false;
        QTest::newRow("point to point") << int(QNetworkInterface::Ppp) << false;
        QTest::newRow("CAN bus") << int(QNetworkInterface::CanBus) << false;
        QTest::newRow("IEEE 802.15.4") << int(QNetworkInterface::Ieee802154) << false;
        QTest::newRow("unknown") << int(QNetworkInterface::Unknown) << false;
    }
    void ethernetFramedKinds()
    {
        QFETCH(int, type);
        QFETCH(bool, framed);
        QCOMPARE(IsEthernetFramedInterfaceType(type), framed);
    }

    void pseudoDevicesAreNotEthernet()
    {
        for (const char *name : {"any", "nflog", "nfqueue", "usbmon1", "lo", ""})
            QVERIFY2(!IsEthernetCaptureDevice(QByteArray(name)), name);
    }
};

QTEST_GUILESS_MAIN(tst_CaptureDevices)
#include "tst_CaptureDevices.moc"
