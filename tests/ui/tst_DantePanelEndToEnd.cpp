// The Dante panel through the whole window, as the demo network runs it, as
// root, on Xvfb: the test process lives in a network namespace whose only
// adapter faces a VRD1-16 that has learned a Dante stage box's interface on
// port 5; the stage box answers its routing queries on the far end of the
// pair, published by an avahi of the test's own there, and the ConMon
// service peer on port 8900 of the test's namespace tells its statuses and
// interface MACs. Selecting the stage box shows its rate, depth and latency;
// a new sample rate on the service reaches the panel within one refresh.
// Screenshots in Japanese and English go to build/screenshots.

// First: the device model has members named like a Qt keyword.
#include "DanteDevicePeer.h"

#include "AvahiNamespace.h"
#include "ConmonServicePeer.h"
#include "DanteBridgeRig.h"
#include "DanteInfo.h"
#include "InNamespace.h"
#include "MacAddress.h"
#include "NetnsVethPair.h"
#include "SwitchEmulatorProcess.h"
#include "TestSkip.h"
#include "TreeTestSupport.h"
#include "WindowRig.h"
#include "XvfbServer.h"

#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <arpa/inet.h>

namespace {

constexpr int kPeriodMs = 2000;    // network search
constexpr int kRefreshMs = 1000;   // the selected device's details
constexpr int kDantePort = 5;

const char kHostAddress[] = "10.233.33.1";
const char kPeerAddress[] = "10.233.33.2";
const char kName[] = "stagebox";
const char kId[] = "001dc1fffe000001";

QByteArray Bytes(const std::vector<uint8_t> &v) { return QByteArray(reinterpret_cast<const char *>(v.data()), int(v.size())); }
const QByteArray kSwitch = MakerMac(1);
const QByteArray kPrimary = Bytes(bridge::Mac(1, 1));

} // namespace

class tst_DantePanelEndToEnd : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    AvahiNamespace m_net{QStringLiteral("dpe")};
    NetnsVethPair &m_pair = m_net.Pair();
    AvahiDaemon &m_avahi = m_net.Daemon();
    SwitchEmulatorProcess m_emulator;
    ConmonServicePeer m_service;
    DanteDevicePeer m_device{DanteDeviceModel::StageBox()};
    std::unique_ptr<AvahiPublisher> m_arc, m_conmon;
    std::unique_ptr<BoxAnswerer> m_boxes;
    std::unique_ptr<VRDmonitor> m_window;

    void Emu(const QString &command) { QVERIFY2(m_emulator.Command(command), qPrintable(command)); }
    void Service(const std::string &command) { QCOMPARE(m_service.Command(command), std::string("ok")); }
    template <class T> T *W(const char *name) { return m_window->findChild<T *>(name); }
    QTreeWidget *Tree() { return W<QTreeWidget>("treeWidget"); }
    QString DanteData() { return W<QLabel>("labelDanteData")->text(); }
    QTreeWidgetItem *Item(const QByteArray &mac) { return TreeItemOf(Tree(), mac); }
    void Save(const QString &name)
    {
        const QString path = WindowRig::Save(m_window.get(), name);
        QVERIFY2(!path.isEmpty(), qPrintable(name));
    }
    QString State()
    {
        return QString("type %1, in tree %2, panel \"%3\"")
            .arg(int(m_window->GetModelInfo()->GetModelType(kPrimary)))
            .arg(Item(kPrimary) != nullptr)
            .arg(DanteData());
    }

    void OpenWindow()
    {
        m_window = std::make_unique<VRDmonitor>();
        m_window->show();
        m_window->ApplyWindowGeometry();
        CModelInfo::WorkerPeriods periods;
        periods.detailMs = kRefreshMs;
        m_window->GetModelInfo()->SetWorkerPeriods(periods);
    }
    // The stage box found, recognised as a Dante device and selected.
    void SelectStageBox()
    {
        QVERIFY2(WaitInEventLoop([&] {
                     return Item(kPrimary) && m_window->GetModelInfo()->GetModelType(kPrimary) == ModelTypeDante;
                 }, 20000 * kSlack),
                 qPrintable(State()));
        QVERIFY(ClickTreeItem(m_window.get(), kPrimary));
        QVERIFY(!W<QWidget>("widgetDANTEImage")->isHidden());
    }
    void SetSampleRate(uint32_t rate)
    {
        Service(std::string("status ") + kName + " " + bridge::SampleRate(rate).Hex());
        Service(std::string("notify ") + kName + " 0x80");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        UseWindowHome(m_home.path());

        QString error;
        QVERIFY2(m_net.StartOrSkip(&error, {true, QStringLiteral("%1/24").arg(kHostAddress),
                                            QStringLiteral("%1/24").arg(kPeerAddress)}),
                 qPrintable(error));

        // One switch; the stage box's primary interface learned on its port 5.
        QVERIFY2(m_emulator.Start(m_pair, &error), qPrintable(error));
        Emu("switches 1");
        Emu(QString("mac 1 %1").arg(MacBytesToText(kSwitch)));
        Emu("model 1 VRD1-16");
        Emu("name 1 foh-core");
        Emu("ports 1 18");
        for (int p = 1; p <= 18; ++p)
            Emu(QString("param 1 0x0206 %1 * int %2").arg(p).arg(p == 1 || p == kDantePort ? 6 : 0));
        Emu(QString("neighbour 1 1 %1").arg(MacBytesToText(m_pair.HostMac())));
        Emu(QString("parts 1 0x0304 %1 * %2").arg(kDantePort).arg(QString::fromLatin1(kPrimary.toHex())));

        // The service's view of the stage box: two interfaces, the first up.
        std::string serviceError;
        QVERIFY2(m_service.Start(8900, &serviceError), serviceError.c_str());
        Service(std::string("device ") + kName + " " + kId + " 1");
        for (const bridge::Body &b : {bridge::InterfaceStatus(1, 2), bridge::SampleRate(48000), bridge::Encoding(24),
                                      bridge::PullUp(0), bridge::Clocking(), bridge::IfStats(),
                                      bridge::ManfVersions(), bridge::Versions()})
            Service(std::string("status ") + kName + " " + b.Hex());

        // The stage box itself, on the far end, published there.
        std::string failure;
        QVERIFY2(InNamespace(m_pair.Namespace(),
                             [&] { return m_device.Start(ntohl(inet_addr(kPeerAddress)), 0, &failure); }, &error),
                 qPrintable(error + QString::fromStdString(failure)));
        m_arc = std::make_unique<AvahiPublisher>(m_avahi);
        m_conmon = std::make_unique<AvahiPublisher>(m_avahi);
        QVERIFY2(PublishDanteDevice(*m_arc, *m_conmon, kName, m_device.Port(), kId, &error), qPrintable(error));

        {
            QSettings settings;
            settings.setValue("BasicConfigInfo/MoniTimeIntSlave", kPeriodMs / 1000);
        }
        m_boxes = std::make_unique<BoxAnswerer>(QMessageBox::Ok);
        OpenWindow();
    }

    void cleanupTestCase()
    {
        if (m_window)
            m_window->close();
        m_window.reset();
        m_boxes.reset();
        m_arc.reset();
        m_conmon.reset();
        m_avahi.Stop();
        m_device.Stop();
        m_service.Stop();
        m_emulator.Stop();
        m_pair.Remove();
    }

    // The values the peers give, then a new sample rate within one refresh.
    void stageBoxOnThePanel()
    {
        SelectStageBox();
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(WaitInEventLoop([&] { return DanteData() == "48kHz  24bit  1000us"; }, 5 * kRefreshMs * kSlack),
                 qPrintable(State()));
        QCOMPARE(W<QLabel>("labelDeviceName")->text(), QString(kName));
        DanteInfo info;
        m_window->GetModelInfo()->GetDanteInfo(kPrimary, info);
        qInfo("mode %d, primary %d Mbit/s link %d, secondary %d Mbit/s link %d", info.GetInterfaceMode(),
              info.GetPriIfSpeed(), info.GetPriIfLink(), info.GetSecIfSpeed(), info.GetSecIfLink());
        Save("dante-panel-ja.png");

        SetSampleRate(44100);
        QVERIFY2(WaitInEventLoop([&] { return DanteData() == "44kHz  24bit  1000us"; }, 2 * kRefreshMs * kSlack + 500),
                 qPrintable(State()));
        SetSampleRate(48000);
    }

    // The same panel in the English window.
    void stageBoxInEnglish()
    {
        QTranslator english;
        QVERIFY(english.load(qEnvironmentVariable("TESS_BINARY_DIR") + "/bin/Tessaline_en"));
        QCoreApplication::installTranslator(&english);
        struct Remove { QTranslator *t; ~Remove() { QCoreApplication::removeTranslator(t); } } remove{&english};
        m_window->close();
        m_window.reset();
        OpenWindow();
        SelectStageBox();
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(WaitInEventLoop([&] { return DanteData() == "48kHz  24bit  1000us"; }, 5 * kRefreshMs * kSlack),
                 qPrintable(State()));
        Save("dante-panel-en.png");
    }
};

TESS_XVFB_TEST_MAIN(tst_DantePanelEndToEnd)

#include "tst_DantePanelEndToEnd.moc"
