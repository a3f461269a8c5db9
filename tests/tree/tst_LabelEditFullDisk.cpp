// A label edit in the device table on a data folder that has no room left
// (a small tmpfs of its own, full): the edit stays shown and in the store,
// the label-setting file keeps its old contents, and the user gets one
// warning per save that failed. Once there is room again the next edit's
// save carries the earlier ones too.

#include "DiskFiller.h"
#include "SelectionTestSupport.h"
#include "TestSkip.h"

#include <QDir>
#include <QTableWidget>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace {

const QByteArray VRD = MakerMac(1), K420 = MakerMac(2), E1 = OtherMac(2);
enum { Label = 4 };

const QString kNotSaved = QStringLiteral("ラベル設定ファイルを保存できませんでした。");

QByteArray Bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class tst_LabelEditFullDisk : public QObject
{
    Q_OBJECT

private:
    SelectionFixture f;
    QString m_folder;
    bool m_mounted = false;

    QString Filler() const { return m_folder + QStringLiteral("/filler"); }
    void Fill() { QVERIFY(FillDisk(Filler())); }
    QTableWidgetItem *LabelCell() { return f.DeviceTable()->item(f.DeviceTableRow(E1), Label); }
    void Edit(const QString &text) { LabelCell()->setText(text); }
    // Runs what the edit queued, a warning box among it (answered inside).
    void Settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        RequireRootOrSkip();
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName("Kalvex");
        QCoreApplication::setApplicationName("Tessavo");
        m_folder = QFileInfo(CModelInfo::GetLabelSettingFilePath()).absolutePath();
        QVERIFY(QDir().mkpath(m_folder));
        if (mount("tess-labeledit", QFile::encodeName(m_folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                  "size=256k,mode=0700") != 0)
            SkipWholeTest(qPrintable(QStringLiteral("cannot mount a tmpfs on the data folder: %1")
                                         .arg(QString::fromLocal8Bit(strerror(errno)))));
        m_mounted = true;

        f.Create({{VRD, "VRD1-16"}, {K420, "KMT420-8G"}});
        f.UseAdapter(OtherMac(1));
        f.SeeVrd1(VRD);
        f.model->ChangeModelName(E1, "Light desk");
        f.Refresh({Entry(VRD, 1, OtherMac(1)), Entry(VRD, 2, K420), Entry(K420, 1, VRD), Entry(K420, 4, E1)});
        f.window->SelectTree(QByteArray(), true);
        f.Click(K420);
        QCOMPARE(f.window->GetMACAddressSelectTree(), K420);
        f.window->DispConnectDeviceInfo(K420);
        QVERIFY(f.DeviceTableRow(E1) >= 0);
    }
    void cleanupTestCase()
    {
        f.Destroy();
        if (m_mounted)
            umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }

    void editOnFullDiskWarnsAndKeepsFile()
    {
        const QString file = CModelInfo::GetLabelSettingFilePath();
        BoxAnswerer boxes;
        Edit(QStringLiteral("FOH desk"));
        Settle();
        QVERIFY(boxes.texts.isEmpty());
        const QByteArray before = Bytes(file);
        QVERIFY(before.contains("FOH desk"));

        Fill();
        Edit(QStringLiteral("Monitor desk, stage left"));
        QTRY_COMPARE(boxes.texts.size(), 1);
        QVERIFY2(boxes.texts.first().startsWith(kNotSaved), qPrintable(boxes.texts.first()));
        QCOMPARE(Bytes(file), before);
        // Shown and kept: the edit is not taken back behind the user's back.
        QCOMPARE(LabelCell()->text(), QStringLiteral("Monitor desk, stage left"));
        QCOMPARE(f.model->GetModelLabel(E1), QStringLiteral("Monitor desk, stage left"));

        // Every failed save says so, once.
        Edit(QStringLiteral("Monitor desk"));
        QTRY_COMPARE(boxes.texts.size(), 2);
        Settle();
        QCOMPARE(boxes.texts.size(), 2);
        QCOMPARE(Bytes(file), before);

        // With room again the next saved change carries the kept one.
        QVERIFY(QFile::remove(Filler()));
        auto *maker = f.DeviceTable()->item(f.DeviceTableRow(E1), 7);
        maker->setText(QStringLiteral("Lights Ltd"));
        Settle();
        QCOMPARE(boxes.texts.size(), 2);
        const QByteArray after = Bytes(file);
        QVERIFY(after.contains("\"Monitor desk\"") && after.contains("Lights Ltd"));
    }
};

QTEST_MAIN(tst_LabelEditFullDisk)
#include "tst_LabelEditFullDisk.moc"
