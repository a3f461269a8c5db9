// tools/demo-network as a newcomer meets it: started through sudo by a user
// (a spare uid, with an account and the capture group in a private view of
// /etc and with the install folder of its own), on Xvfb. The script builds
// its network and Dante side under names of the test's own, installs the
// capture helper as tools/start.sh does and starts this program in place of
// the window's, as that user; inside the demo's PC namespace it opens the
// window, looks at what a person would (a switch's address, its lit uplinks
// and VLANs; the Dante panel of an unmuted and the state of the muted device;
// an address set through Device settings and read back) and saves
// screenshots. The outer run checks the inner one's verdict, that it ran as
// the user with no capability and kept its files in that user's home, the
// screenshots, and that the script left nothing behind.
#include "CModelInfo.h"
#include "CaptureHelperProgram.h"
#include "DanteInfo.h"
#include "IpAddressDialog.h"
#include "MacAddress.h"
#include "ModalDriver.h"
#include "ModelDetailInfo.h"
#include "ModelPortInfo.h"
#include "ModelVlanInfo.h"
#include "SlaveSettingDialog.h"
#include "ProcStatus.h"
#include "TestSkip.h"
#include "TreeTestSupport.h"
#include "WindowRig.h"
#include "XvfbServer.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The inner run writes its verdict to the file this variable names, and its
// test log beside it (".log").
const char kResultVariable[] = "TESS_DEMO_RESULT";
const char kDemoName[] = "tess-demotest";

// The user who runs the demo through sudo: an id no account has here, given
// one in the test's own view of /etc.
constexpr int kUser = 64126;
const char kUserName[] = "tessdemo";
const char kCaptureGroup[] = "tessaline-capture";
constexpr int kCaptureGid = 64127;

// The lines of an /etc file with `add` appended, or with ",name" added to the
// member list of the group line that starts with `group:`.
QByteArray WithAccount(const QByteArray &file, const QByteArray &add, const QByteArray &group = QByteArray(),
                       const QByteArray &member = QByteArray())
{
    QByteArray out;
    bool joined = false;
    for (const QByteArray &line : file.split('\n')) {
        if (line.isEmpty())
            continue;
        if (!group.isEmpty() && line.startsWith(group + ':')) {
            out += line + (line.endsWith(':') ? member : ',' + member) + '\n';
            joined = true;
        } else {
            out += line + '\n';
        }
    }
    out += add;
    if (!group.isEmpty() && !joined)
        out += group + ":x:" + QByteArray::number(kCaptureGid) + ':' + member + '\n';
    return out;
}

QByteArray Read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Write(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// The deepest folder of `path` that exists: what a private mount covers so
// that the install folder below it is the test's own.
QString DeepestExisting(QString path)
{
    while (!QFileInfo(path).isDir())
        path = QFileInfo(path).path();
    return path;
}

bool BindOver(const QString &from, const QString &onto)
{
    return mount(QFile::encodeName(from).constData(), QFile::encodeName(onto).constData(), nullptr, MS_BIND,
                 nullptr) == 0;
}

// Every file and folder below `root` whose owner is not `uid`.
QStringList NotOwnedBy(const QString &root, int uid)
{
    QStringList others;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info;
        if (lstat(QFile::encodeName(path).constData(), &info) == 0 && int(info.st_uid) != uid)
            others << path;
    }
    return others;
}

QByteArray Mac(const char *text) { return MacTextToBytes(StripMacSeparators(QString::fromLatin1(text))); }

const QByteArray kFohCore = Mac("a4:c1:e0:00:10:01");     // VRD1-16
const QByteArray kStageLeft = Mac("a4:c1:e0:00:10:02");   // KMT420-8G
const QByteArray kStageRight = Mac("a4:c1:e0:00:10:03");  // KMT430-8G
const QByteArray kStageWifi = Mac("a4:c1:e0:00:10:04");   // HTQ50
const QByteArray kStagebox1 = Mac("00:1d:c1:00:01:01");
const QByteArray kStagebox2 = Mac("00:1d:c1:00:02:01");
const QByteArray kConsole = Mac("00:1d:c1:00:03:01");

QString VlanText(CModelInfo *store, const QByteArray &mac, int port)
{
    ModelVlanInfo vlan;
    store->GetModelVlanInfo(mac, port, vlan);
    QStringList parts;
    for (const VlanIdInfo &v : vlan.GetVlanIdList())
        parts << QStringLiteral("%1/%2").arg(v.GetVlanId()).arg(v.GetFlag());
    return parts.join(' ');
}

int PortSpeed(CModelInfo *store, const QByteArray &mac, int port)
{
    QList<ModelPortInfo> ports;
    store->GetModelPortInfo(mac, ports);
    for (const ModelPortInfo &p : qAsConst(ports)) {
        if (p.GetPortNo() == port)
            return p.GetSpeed();
    }
    return -1;
}

bool SameImage(const QLabel *label, const char *resource)
{
    const QPixmap *shown = label->pixmap();
    return shown && !shown->isNull() &&
           shown->toImage() == QPixmap(QStringLiteral(":/VRDmonitor/Resources/") + resource).toImage();
}

} // namespace

// ---- Inside the demo: the window on the demo network ----

class tst_DemoNetworkWindow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<BoxAnswerer> m_boxes;
    std::unique_ptr<VRDmonitor> m_window;

    CModelInfo *Store() { return m_window->GetModelInfo(); }
    template <class T> T *W(const char *name) { return m_window->findChild<T *>(name); }
    QTreeWidgetItem *Item(const QByteArray &mac) { return TreeItemOf(W<QTreeWidget>("treeWidget"), mac); }
    // The device table's VLAN text of the row on `port`.
    QString TableVlan(int port)
    {
        auto *table = W<QTableWidget>("tableWidget");
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->item(row, 0) && table->item(row, 0)->text() == QString::number(port))
                return table->item(row, 1) ? table->item(row, 1)->text() : QString();
        }
        return QString();
    }
    void Select(const QByteArray &mac)
    {
        QVERIFY2(WaitInEventLoop([&] { return Item(mac) != nullptr; }, 30000 * kSlack),
                 qPrintable(MacBytesToText(mac) + " not in the tree"));
        QVERIFY(ClickTreeItem(m_window.get(), mac));
    }

private slots:
    void initTestCase()
    {
        // The home the script gave: the user's own.
        UseWindowHome(qEnvironmentVariable("HOME"));
        m_boxes = std::make_unique<BoxAnswerer>(QMessageBox::Ok);
        m_window = std::make_unique<VRDmonitor>();
        m_window->show();
        m_window->ApplyWindowGeometry();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanupTestCase()
    {
        if (m_window)
            m_window->close();
        m_window.reset();
        m_boxes.reset();
    }

    // The core switch: its address (so Web GUI has one), its uplinks lit on
    // the front panel, and the VLANs of its ports in the device table.
    void switchWithAddressUplinksAndVlans()
    {
        Select(kFohCore);
        if (QTest::currentTestFailed())
            return;
        auto address = [&] {
            ModelDetailInfo detail;
            Store()->GetModelDetailInfo(kFohCore, detail);
            return detail.GetIpAddress();
        };
        QTRY_COMPARE_WITH_TIMEOUT(address(), QString("192.0.2.1"), 20000 * kSlack);
        QVERIFY(W<QWidget>("pushButtonWebSetting")->isVisible());
        // The PC's port and both uplinks at 1 Gbit/s, lit on the panel.
        for (int port : {1, 2, 3}) {
            QTRY_COMPARE_WITH_TIMEOUT(PortSpeed(Store(), kFohCore, port), 6, 10000 * kSlack);
            QTRY_VERIFY_WITH_TIMEOUT(W<QLabel>(qPrintable(QStringLiteral("labelPort%1").arg(port)))->isVisible(),
                                     5000 * kSlack);
        }
        QVERIFY(!W<QLabel>("labelPort4")->isVisible());
        // The uplink to stage-left: 1 untagged, 10 and 20 tagged; the
        // console's port on the audio VLAN.
        QTRY_COMPARE_WITH_TIMEOUT(TableVlan(2), QString("1(A),10(T),20(T)"), 20000 * kSlack);
        QTRY_COMPARE_WITH_TIMEOUT(TableVlan(7), QString("10"), 5000 * kSlack);
        // The KMT420's VLANs come by register and mode: its uplink the same.
        QTRY_COMPARE_WITH_TIMEOUT(VlanText(Store(), kStageLeft, 1), QString("1/0 10/1 20/1"), 20000 * kSlack);
        QTest::qWait(500);   // the panel and the table drawn
        QVERIFY(!WindowRig::Save(m_window.get(), QStringLiteral("demo-network-switch.png")).isEmpty());
    }

    // The wireless clients' VLAN on the switch port the access point hangs
    // on and on the access point's uplink, as README says; the clients' own
    // rows in the access point's table have none to show.
    void wirelessClientsVlan()
    {
        Select(kStageRight);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(TableVlan(5), QString("1(A),20(T)"), 20000 * kSlack);
        Select(kStageWifi);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(TableVlan(1), QString("1(A),20(T)"), 20000 * kSlack);
        auto *table = W<QTableWidget>("tableWidget");
        QStringList clients;
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->item(row, 0)->text() == QLatin1String("-"))
                clients << table->item(row, 1)->text();
        }
        const QString unknown = QString::fromUtf8("不明");
        QCOMPARE(clients, (QStringList{unknown, unknown}));
    }

    // One stage box muted, the other and the console not; the panel of an
    // unmuted one shows the mute indicator off.
    void danteDevicesOneMuted_data()
    {
        QTest::addColumn<QByteArray>("mac");
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QString>("screenshot");
        QTest::newRow("stagebox-1") << kStagebox1 << 48000 << false << QStringLiteral("demo-network-dante.png");
        QTest::newRow("stagebox-2") << kStagebox2 << 48000 << true << QString();
        QTest::newRow("foh-console") << kConsole << 96000 << false << QString();
    }
    void danteDevicesOneMuted()
    {
        QFETCH(QByteArray, mac);
        QFETCH(int, rate);
        QFETCH(bool, muted);
        QFETCH(QString, screenshot);
        QVERIFY2(WaitInEventLoop([&] { return Store()->GetModelType(mac) == ModelTypeDante; }, 30000 * kSlack),
                 "not recognised as a Dante device");
        Select(mac);
        if (QTest::currentTestFailed())
            return;
        // The whole reading is stored at once: with its sample rate, its mute.
        auto info = [&] {
            DanteInfo i;
            Store()->GetDanteInfo(mac, i);
            return i;
        };
        QTRY_COMPARE_WITH_TIMEOUT(info().GetSampleRate(), rate, 20000 * kSlack);
        QCOMPARE(info().GetMuted(), muted);
        QTRY_VERIFY_WITH_TIMEOUT(
            SameImage(W<QLabel>("labelMute"), muted ? "panel_dante_ind_mute_on.png" : "panel_dante_ind_mute_off.png"),
            5000 * kSlack);
        if (!screenshot.isEmpty()) {
            QTest::qWait(500);
            QVERIFY(!WindowRig::Save(m_window.get(), screenshot).isEmpty());
        }
    }

    // Device settings -> Set: the address set is the one the next Set
    // opens with, and the one the detail then shows.
    void addressSetIsReadBack()
    {
        Select(kFohCore);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(W<QWidget>("pushButtonBaseSetting")->isVisible(), 10000 * kSlack);
        const char *const octets[] = {"lineEditIpAddr1", "lineEditIpAddr2", "lineEditIpAddr3", "lineEditIpAddr4",
                                      "lineEditSubnet1", "lineEditSubnet2", "lineEditSubnet3", "lineEditSubnet4"};
        QStringList shown;   // what each Set opened with
        auto look = [&](ipaddrsetdialog *d) {
            QStringList fields;
            for (const char *name : octets)
                fields << d->findChild<QLineEdit *>(name)->text();
            shown << fields.join(' ');
        };
        ModalDriver driver;
        auto openSet = [](SlaveSettingDialog *d) { d->findChild<QPushButton *>("pushButtonDispIPSetting")->click(); };
        driver.On<SlaveSettingDialog>(openSet);
        driver.On<ipaddrsetdialog>([&](ipaddrsetdialog *d) {
            look(d);
            d->findChild<QLineEdit *>("lineEditIpAddr4")->setText("50");
            d->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        });
        // The confirmation is answered by m_boxes; then Set once more.
        QString addressLine;
        driver.On<SlaveSettingDialog>([&](SlaveSettingDialog *d) {
            addressLine = d->findChild<QLineEdit *>("lineEditIPAddress")->text();
            openSet(d);
        });
        driver.On<ipaddrsetdialog>([&](ipaddrsetdialog *d) {
            look(d);
            d->reject();
        });
        driver.On<SlaveSettingDialog>([](SlaveSettingDialog *d) { d->reject(); });
        // A dialog that never gets the state a step waits for is closed, so
        // that the test fails instead of hanging.
        QTimer deadline;
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, this, [] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
                    d->reject();
            }
        });
        deadline.start(60000 * kSlack);
        const int boxesBefore = m_boxes->texts.size();
        W<QPushButton>("pushButtonBaseSetting")->click();
        QVERIFY2(driver.Done(), qPrintable(QStringLiteral("%1 steps left; opened with: %2")
                                               .arg(driver.Left()).arg(shown.join(" | "))));
        QCOMPARE(m_boxes->texts.mid(boxesBefore), QStringList{QStringLiteral("IPアドレスを設定しました。")});
        QCOMPARE(shown, QStringList({"192 0 2 1 255 255 255 0", "192 0 2 50 255 255 255 0"}));
        QCOMPARE(addressLine, QString("192.0.2.50"));   // the address it now uses
        auto address = [&] {
            ModelDetailInfo detail;
            Store()->GetModelDetailInfo(kFohCore, detail);
            return detail.GetIpAddress();
        };
        QTRY_COMPARE_WITH_TIMEOUT(address(), QString("192.0.2.50"), 20000 * kSlack);
    }
};

// ---- Outside: the script ----

class tst_DemoNetwork : public QObject
{
    Q_OBJECT

private slots:
    // A root login has nobody to start the window for: the script says how
    // to start it as a user before it makes anything.
    void rootLoginStopsBeforeAnything()
    {
        RequireRootOrSkip();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"SUDO_USER", "SUDO_UID", "SUDO_GID"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("DEMO_NAME"), QLatin1String(kDemoName));
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":99"));
        QProcess demo;
        demo.setProcessEnvironment(env);
        demo.start(QStringLiteral("bash"), {qEnvironmentVariable("TESS_SOURCE_DIR") + QStringLiteral("/tools/demo-network"),
                                            QStringLiteral("start"), qEnvironmentVariable("TESS_BINARY_DIR")});
        QVERIFY(demo.waitForFinished(20000));
        QCOMPARE(demo.exitCode(), 1);
        const QByteArray said = demo.readAllStandardError();
        QVERIFY2(said.contains("does not run as root") && said.contains("sudo"), said.constData());
        QVERIFY(!QFileInfo::exists(QStringLiteral("/run/%1-network").arg(QLatin1String(kDemoName))));
        QProcess list;
        list.start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("list")});
        QVERIFY(list.waitForFinished(10000));
        QVERIFY2(!list.readAllStandardOutput().contains(kDemoName), "a namespace was made");
    }

    void newcomerSeesARealNetwork()
    {
        RequireRootOrSkip();
        for (const char *tool : {"ip", "setpriv", "getcap", "dbus-daemon", "avahi-daemon", "avahi-publish"}) {
            const QStringList path = {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin"),
                                      QStringLiteral("/bin")};
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty() &&
                QStandardPaths::findExecutable(QLatin1String(tool), path).isEmpty())
                SkipWholeTest(qPrintable(QStringLiteral("%1 not installed").arg(QLatin1String(tool))));
        }
        XvfbServer x;
        if (!x.Start())
            SkipWholeTest("Xvfb could not be started");

        QTemporaryDir work;
        QVERIFY(work.isValid());
        QVERIFY(QFile::setPermissions(work.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                       | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                       | QFile::ExeOther));
        // The user's home and the folder its run reports into.
        const QString home = work.filePath(QStringLiteral("home"));
        const QString out = work.filePath(QStringLiteral("out"));
        const QString cover = work.filePath(QStringLiteral("libexec"));
        for (const QString &folder : {home, out, cover})
            QVERIFY(QDir().mkpath(folder));
        for (const QString &folder : {home, out})
            QCOMPARE(chown(QFile::encodeName(folder).constData(), kUser, kUser), 0);
        QVERIFY(QFile::setPermissions(cover, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                 | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                 | QFile::ExeOther));
        const QByteArray name(kUserName), id = QByteArray::number(kUser);
        QVERIFY(Write(work.filePath(QStringLiteral("passwd")),
                      WithAccount(Read(QStringLiteral("/etc/passwd")),
                                  name + ":x:" + id + ':' + id + "::" + QFile::encodeName(home) + ":/bin/sh\n")));
        QVERIFY(Write(work.filePath(QStringLiteral("group")),
                      WithAccount(Read(QStringLiteral("/etc/group")), name + ":x:" + id + ":\n", kCaptureGroup, name)));

        // Only this thread and what it starts see the account and the
        // install folder: the machine's /etc and /usr/local stay untouched.
        QCOMPARE(unshare(CLONE_NEWNS), 0);
        QCOMPARE(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
        const QString covered = DeepestExisting(QStringLiteral(TESS_CAPTURE_HELPER_DIR_TEXT));
        QVERIFY(BindOver(work.filePath(QStringLiteral("passwd")), QStringLiteral("/etc/passwd")));
        QVERIFY(BindOver(work.filePath(QStringLiteral("group")), QStringLiteral("/etc/group")));
        QVERIFY2(BindOver(cover, covered), qPrintable(covered));

        const QString result = out + QStringLiteral("/result");
        const QString shots = WindowRig::ScreenshotFolder();
        const QDateTime started = QDateTime::currentDateTime().addSecs(-1);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(x.Display()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DEMO_NAME"), QLatin1String(kDemoName));
        env.insert(QStringLiteral("DEMO_PROGRAM"), QCoreApplication::applicationFilePath());
        env.insert(QLatin1String(kResultVariable), result);
        // As sudo leaves them for the command it runs.
        env.insert(QStringLiteral("SUDO_USER"), QLatin1String(kUserName));
        env.insert(QStringLiteral("SUDO_UID"), QString::number(kUser));
        env.insert(QStringLiteral("SUDO_GID"), QString::number(kUser));
        // The inner run saves its screenshots where the user may write.
        const QString binaryDir = qEnvironmentVariable("TESS_BINARY_DIR");
        env.insert(QStringLiteral("TESS_BINARY_DIR"), out);
        QProcess demo;
        demo.setProcessEnvironment(env);
        demo.setProcessChannelMode(QProcess::MergedChannels);
        demo.start(QStringLiteral("bash"), {qEnvironmentVariable("TESS_SOURCE_DIR") + QStringLiteral("/tools/demo-network"),
                                            QStringLiteral("start"), binaryDir});
        const bool ended = demo.waitForFinished(300000);
        if (!ended) {
            demo.terminate();   // the script's trap removes what it made
            demo.waitForFinished(20000);
        }
        const QByteArray output = demo.readAll();
        umount2(QFile::encodeName(covered).constData(), MNT_DETACH);
        umount2("/etc/group", MNT_DETACH);
        umount2("/etc/passwd", MNT_DETACH);
        QVERIFY2(ended, output.right(4000).constData());
        // The window's own debug lines left out.
        QByteArray report;
        for (const QByteArray &line : Read(result + QStringLiteral(".log")).split('\n')) {
            if (!line.startsWith("QDEBUG"))
                report += line + '\n';
        }
        qInfo("%s", report.constData());
        QVERIFY2(QFileInfo::exists(result), output.right(4000).constData());
        QCOMPARE(Read(result).trimmed(), QByteArray("0"));

        // The window ran as the user, with no capability, and its files are
        // that user's, in that user's home.
        const QByteArray status = Read(result + QStringLiteral(".status"));
        const QByteArray uid = QByteArray::number(kUser);
        QCOMPARE(ProcStatusLine(status, "Uid:").split('\t'), QList<QByteArray>({uid, uid, uid, uid}));
        QCOMPARE(ProcStatusLine(status, "CapEff:"), QByteArray("0000000000000000"));
        QCOMPARE(ProcStatusLine(status, "CapPrm:"), QByteArray("0000000000000000"));
        QVERIFY2(QFileInfo(home + QStringLiteral("/data/Kalvex/Tessavo")).isDir(), "no data folder in the user's home");
        QCOMPARE(NotOwnedBy(home, kUser), QStringList());
        QCOMPARE(NotOwnedBy(out, kUser), QStringList());

        for (const char *shot : {"demo-network-switch.png", "demo-network-dante.png"}) {
            const QString taken = out + QStringLiteral("/screenshots/") + QLatin1String(shot);
            const QFileInfo info(taken);
            QVERIFY2(info.exists() && info.lastModified() >= started, qPrintable(taken));
            QVERIFY(!QImage(taken).isNull());
            QFile::remove(shots + QLatin1Char('/') + QLatin1String(shot));
            QVERIFY(QFile::copy(taken, shots + QLatin1Char('/') + QLatin1String(shot)));
        }

        // Nothing of the demo is left.
        QProcess list;
        list.start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("list")});
        QVERIFY(list.waitForFinished(10000));
        QVERIFY2(!list.readAllStandardOutput().contains(kDemoName), "a namespace of the demo is left");
        QVERIFY(!QFileInfo::exists(QStringLiteral("/run/%1-network").arg(QLatin1String(kDemoName))));
    }
};

int main(int argc, char **argv)
{
    const QString result = qEnvironmentVariable(kResultVariable);
    if (result.isEmpty()) {
        QCoreApplication app(argc, argv);
        tst_DemoNetwork test;
        return QTest::qExec(&test, argc, argv);
    }
    // Started by the script as its program, on the test's display; as the
    // window, it captures through the installed helper.
    SetCaptureHelperProgramForTests(nullptr);
    Write(result + QStringLiteral(".status"), Read(QStringLiteral("/proc/self/status")));
    int status = 1;
    {
        QApplication app(argc, argv);
        tst_DemoNetworkWindow test;
        status = QTest::qExec(&test, {QCoreApplication::applicationFilePath(), QStringLiteral("-o"),
                                      result + QStringLiteral(".log,txt")});
    }
    QFile file(result);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray::number(status) + '\n');
    return status;
}

#include "tst_DemoNetwork.moc"
