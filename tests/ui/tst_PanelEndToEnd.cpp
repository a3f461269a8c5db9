// The front panel of every model the program can be given, through the
// whole window against the switch emulator, as root, on Xvfb: the test
// process lives in a network namespace whose only adapter faces a VRD1-16
// with one switch of every other model and an HTQ50 access point behind it.
// The emulator reports link speeds, growing traffic counters, loops, weak
// optical receive levels and high and limit send loads. Each switch is
// selected and saved on both tabs, the access point on its one; every port
// label that shows must lie inside the panel image. A loop on port 7 of the
// KMT420-24G shows the red upward mark; the access point takes the
// bandwidth tab away and the switch brings it back.

#include "PanelImageNames.h"
#include "TestSkip.h"
#include "WindowRig.h"

#include <QLabel>
#include <QTabWidget>

namespace {

constexpr int kPeriodMs = 2000;

struct Model
{
    const char *name;
    const char *file;   // for the screenshots
    int ports;
};

// Switch 1 is the root the PC hangs on; switch i hangs on its port i.
const Model kModels[] = {
    {"VRD1-16", "vrd1-16", 18},     {"VRD1-8", "vrd1-8", 10},         {"KMT410-8G", "kmt410-8g", 8},
    {"KMT410-16G", "kmt410-16g", 16}, {"KMT420-8G", "kmt420-8g", 8},   {"KMT420-24G", "kmt420-24g", 24},
    {"KMT420-8PoE", "kmt420-8poe", 8}, {"KMT430-8G", "kmt430-8g", 9}, {"KMT430-16G", "kmt430-16g", 18},
    {"KMT430-24G", "kmt430-24g", 28}, {"HTQ50", "htq50", 1}};
constexpr int kSwitches = int(sizeof kModels / sizeof kModels[0]);
constexpr int kKmt420_24 = 6;
constexpr int kAccessPoint = 11;

QByteArray Sw(int i) { return MakerMac(i); }
QString Text(const QByteArray &mac) { return MacBytesToText(mac); }

// Link speed code of a port: mostly 1 Gbit/s, some 100 and 10 Mbit/s, one
// in eight down.
int Speed(int port)
{
    static const int codes[] = {6, 4, 6, 2, 6, 5, 6, 0};
    return codes[(port - 1) % 8];
}

// Bytes per second that load a port at roughly `level` tenths of its link.
qint64 Rate(int speed, int level)
{
    const double link = speed >= 6 ? 1048576000.0 : speed >= 4 ? 104857600.0 : 10485760.0;
    const double load = level == 0 ? 0 : level == 1 ? 0.11 : level == 10 ? 0.98 : level / 10.0;
    return qint64(link * load / 8);
}

} // namespace

class tst_PanelEndToEnd : public QObject
{
    Q_OBJECT

private:
    WindowRig m_rig{QStringLiteral("pnl")};
    std::unique_ptr<VRDmonitor> &m_window = m_rig.window;
    std::unique_ptr<PanelImageNames> m_names;

    void Emu(const QString &command) { QVERIFY2(m_rig.Emu(command), qPrintable(command)); }
    template <class T> T *W(const QString &name) { return m_rig.W<T>(name); }
    QTreeWidget *Tree() { return m_rig.Tree(); }
    QTabWidget *Tabs() { return W<QTabWidget>("tabWidgetSlaveImage"); }
    QTreeWidgetItem *Item(const QByteArray &mac) { return m_rig.Item(mac); }
    template <class Condition>
    bool WaitFor(Condition condition, int timeoutMs) { return WaitInEventLoop(condition, timeoutMs); }
    void ClickItem(const QByteArray &mac) { QVERIFY2(m_rig.ClickItem(mac), qPrintable(Text(mac))); }
    // The user's click on a tab of the panel.
    void ClickTab(int index)
    {
        QTabBar *bar = Tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
        QCOMPARE(Tabs()->currentIndex(), index);
    }
    void Save(QWidget *widget, const QString &name) { QVERIFY2(!WindowRig::Save(widget, name).isEmpty(), qPrintable(name)); }

    // The port labels that show on a tab, as "n:image".
    QStringList Shown(const QString &prefix)
    {
        QStringList out;
        for (int n = 1; n <= 28; ++n) {
            QLabel *label = W<QLabel>(prefix + QString::number(n));
            if (label && !label->isHidden())
                out << QString("%1:%2").arg(n).arg(m_names->Of(label));
        }
        return out;
    }
    // Every label that shows lies inside the panel image, which its label
    // centres vertically on the 700 x 100 surface.
    void CheckInsidePanel(const QString &panelName, const QStringList &labels, const QString &what)
    {
        const QPixmap *panel = W<QLabel>(panelName)->pixmap();
        QVERIFY2(panel && !panel->isNull(), qPrintable(what));
        const QRect area(0, (100 - panel->height()) / 2, panel->width(), panel->height());
        int shown = 0;
        for (const QString &name : labels) {
            QLabel *label = W<QLabel>(name);
            if (!label || label->isHidden())
                continue;
            ++shown;
            QVERIFY2(area.contains(label->geometry()),
                     qPrintable(QString("%1: %2 at %3,%4 %5x%6 outside the panel %7x%8")
                                    .arg(what, name)
                                    .arg(label->x())
                                    .arg(label->y())
                                    .arg(label->width())
                                    .arg(label->height())
                                    .arg(area.width())
                                    .arg(area.height())));
            QVERIFY2(m_names->Of(label) != "?" && !m_names->Of(label).isEmpty(), qPrintable(what + " " + name));
        }
        QVERIFY2(shown > 0, qPrintable(what));
    }
    static QStringList Names(const QString &prefix, int count = 28)
    {
        QStringList out;
        for (int n = 1; n <= count; ++n)
            out << prefix + QString::number(n);
        return out;
    }

    void BuildNetwork()
    {
        Emu(QString("switches %1").arg(kSwitches));
        for (int i = 1; i <= kSwitches; ++i) {
            const Model &m = kModels[i - 1];
            Emu(QString("mac %1 %2").arg(i).arg(Text(Sw(i))));
            Emu(QString("model %1 %2").arg(i).arg(m.name));
            Emu(QString("name %1 rack-%2").arg(i).arg(i));
            Emu(QString("ports %1 %2").arg(i).arg(m.ports));
            Emu(QString("param %1 0x0103 0 0 text S%2").arg(i).arg(2000 + i));
            for (int p = 1; p <= m.ports; ++p) {
                int speed = Speed(p);
                if (i == kKmt420_24 && p == 7)
                    speed = 6;
                Emu(QString("param %1 0x0206 %2 * int %3").arg(i).arg(p).arg(speed));
                // Transmit carries the level, receive a little less.
                const int level = (p + i) % 11;
                Emu(QString("param %1 0x0706 %2 * int 0 persecond %3").arg(i).arg(p).arg(Rate(speed, level)));
                Emu(QString("param %1 0x0705 %2 * int 0 persecond %3").arg(i).arg(p).arg(Rate(speed, level) / 2));
            }
            if (i > 1) {
                Emu(QString("neighbour 1 %1 %2").arg(i).arg(Text(Sw(i))));
                Emu(QString("neighbour %1 1 %2").arg(i).arg(Text(Sw(1))));
            }
        }
        Emu(QString("neighbour 1 1 %1").arg(Text(m_rig.pair.HostMac())));
        // Both radios of the access point on.
        Emu(QString("param %1 0x1001 * * int 1").arg(kAccessPoint));
        Emu(QString("param %1 0x1004 * * int 20").arg(kAccessPoint));
    }

    // The port states that come as traps: a loop on port 3 (port 7 of the
    // KMT420-24G), a weak receive level on the last port, a high send load
    // on port 2 and one at its limit on port 5. A switch repeats its loop
    // trap while the loop lasts; the program ends a loop not reported again.
    static int LoopPort(int i) { return i == kKmt420_24 ? 7 : 3; }
    void SendPortStates(int i)
    {
        Emu(QString("trap %1 0 23 %2").arg(i).arg(LoopPort(i)));
        Emu(QString("notify %1 0x0201 %2 1").arg(i).arg(kModels[i - 1].ports));
        Emu(QString("notify %1 0x0501 2 1 1").arg(i));
        Emu(QString("notify %1 0x0501 5 1 2").arg(i));
    }
    bool LoopShown(int i)
    {
        return !Shown("labelPort").filter(QRegularExpression(QString("^%1:abnormal_").arg(LoopPort(i)))).isEmpty();
    }

private slots:
    void initTestCase()
    {
        RequireRootOrSkip();
        m_names = std::make_unique<PanelImageNames>();
        QString error;
        QVERIFY2(m_rig.Start(&error), qPrintable(error));
        BuildNetwork();
        m_rig.OpenWindow({{"MoniTimeIntSlave", kPeriodMs / 1000}});
        // A port pass every second, so that traffic levels come quickly.
        CModelInfo::WorkerPeriods periods;
        periods.detailMs = 1000;
        m_window->GetModelInfo()->SetWorkerPeriods(periods);
    }

    void cleanupTestCase() { m_rig.Stop(); }

    // Every model selected in turn: the panel and its port images on the
    // port-state tab, then the bandwidth tab once levels have come.
    void everyModelOnItsPanel()
    {
        QVERIFY2(WaitFor([&] {
                     for (int i = 1; i <= kSwitches; ++i) {
                         if (!Item(Sw(i)))
                             return false;
                     }
                     return true;
                 }, 3 * kPeriodMs * kSlack + 1000),
                 "not every switch in the tree");

        for (int i = 1; i <= kSwitches; ++i) {
            const Model &m = kModels[i - 1];
            const QString what = QString::fromLatin1(m.name);
            if (i != kAccessPoint)
                SendPortStates(i);
            ClickItem(Sw(i));
            QCOMPARE(Tabs()->currentIndex(), 0);
            QCOMPARE(Tabs()->count(), i == kAccessPoint ? 1 : 2);
            QVERIFY2(W<QLabel>("labelPortState")->pixmap() && !W<QLabel>("labelPortState")->pixmap()->isNull(),
                     qPrintable(what));
            // Levels need two counter samples a second apart.
            QVERIFY2(WaitFor([&] {
                         QList<ModelPortInfo> ports;
                         m_window->GetModelInfo()->GetModelPortInfo(Sw(i), ports);
                         for (const ModelPortInfo &p : ports) {
                             if (p.GetTxLevel() > 0)
                                 return true;
                         }
                         // The access point: its port and both radios.
                         return i == kAccessPoint && !Shown("labelPort").isEmpty()
                             && !W<QLabel>("labelPort24GHz")->isHidden() && !W<QLabel>("labelPort5GHz")->isHidden();
                     }, 4000 * kSlack),
                     qPrintable(what));
            // The traps reach the store through the search worker.
            QVERIFY2(i == kAccessPoint || WaitFor([&] { return LoopShown(i); }, 3000 * kSlack),
                     qPrintable(what + " " + Shown("labelPort").join(' ')));
            QStringList portLabels = Names("labelPort");
            portLabels << "labelPort24GHz" << "labelPort5GHz";
            CheckInsidePanel("labelPortState", portLabels, what + " port state");
            if (QTest::currentTestFailed())
                return;
            qInfo("%s: %s", m.name, qPrintable(Shown("labelPort").join(' ')));
            Save(W<QWidget>("frameDeviceDetail"), QString("panel-%1-ports.png").arg(m.file));
            if (i == kKmt420_24) {
                QCOMPARE(Shown("labelPort").filter(QRegularExpression("^7:")), QStringList{"7:abnormal_upward.png"});
                QCOMPARE(W<QLabel>("labelPort7")->geometry(), QRect(247, 23, 26, 21));
            }
            if (i == kAccessPoint) {
                QVERIFY(!W<QLabel>("labelPort24GHz")->isHidden());
                QVERIFY(!W<QLabel>("labelPort5GHz")->isHidden());
                continue;
            }
            ClickTab(1);
            QVERIFY2(WaitFor([&] {
                         return !Shown("labelUsagePort").filter(QRegularExpression("bandwidth_(up|down)_[1-9]0")).isEmpty()
                             || !Shown("labelUsagePort").filter(QRegularExpression("sfp_bandwidth.*_[1-9]0")).isEmpty();
                     }, 3000 * kSlack),
                     qPrintable(what + " " + Shown("labelUsagePort").join(' ')));
            CheckInsidePanel("labelBandwidthUsage", Names("labelUsagePort"), what + " bandwidth");
            if (QTest::currentTestFailed())
                return;
            QVERIFY(Shown("labelPort").isEmpty());
            qInfo("%s: %s", m.name, qPrintable(Shown("labelUsagePort").join(' ')));
            Save(W<QWidget>("frameDeviceDetail"), QString("panel-%1-bandwidth.png").arg(m.file));
            ClickTab(0);
        }
    }

    // After the access point, the KMT420-24G again: two tabs, tab 0, the
    // red upward mark on port 7; its bandwidth tab works again.
    void bandwidthTabBackWithTheSwitch()
    {
        QCOMPARE(Tabs()->count(), 1);
        SendPortStates(kKmt420_24);
        ClickItem(Sw(kKmt420_24));
        QCOMPARE(Tabs()->count(), 2);
        QCOMPARE(Tabs()->tabText(1), QString::fromUtf8("帯域使用量"));
        QCOMPARE(Tabs()->currentIndex(), 0);
        QVERIFY(WaitFor([&] { return LoopShown(kKmt420_24); }, 3000 * kSlack));
        QCOMPARE(Shown("labelPort").filter(QRegularExpression("^7:")), QStringList{"7:abnormal_upward.png"});
        ClickTab(1);
        QCOMPARE(Shown("labelUsagePort").filter(QRegularExpression("^7:")), QStringList{"7:abnormal_upward.png"});
        Save(m_window.get(), "panel-window.png");
    }
};

TESS_XVFB_TEST_MAIN(tst_PanelEndToEnd)

#include "tst_PanelEndToEnd.moc"
