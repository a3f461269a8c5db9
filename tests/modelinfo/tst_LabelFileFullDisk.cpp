/*
 * Runs CModelInfo's rewrite of the label file on a 256 KiB tmpfs mounted over the data folder, so
 * that a save can really run out of space. The mount is made once in initTestCase() and shared, so
 * the test functions and their data rows work on the same label file one after another, each with
 * a CModelInfo of its own. They fill the rest of the space with a filler file, make a change, and
 * check that the save reports an error and leaves the old bytes in place. Then they remove the
 * filler and check that the next save succeeds.
 */
#include "CModelInfo.h"
#include "ModelInfoTestSupport.h"
#include "TestSkip.h"

#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

// A rewrite of the label-setting file on a full file system: the old file
// stays as it was and the failure is reported.
class tst_LabelFileFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Has to stay ahead of changesReportTheirSave(): it expects no label file yet in the shared
    // mount, and Qt Test runs the slots in the order they are declared.
    void fullDiskKeepsOldFile();
    void changesReportTheirSave_data();
    void changesReportTheirSave();

private:
    TestDataHome *m_home = nullptr;
    // Set only once mount() has succeeded, so that the cleanup does not unmount a folder that has
    // nothing mounted on it.
    bool m_mounted = false;
};

void tst_LabelFileFullDisk::initTestCase()
{
    RequireRootOrSkip();
    m_home = new TestDataHome;
    QVERIFY(m_home->IsValid());
    const QByteArray target = QFile::encodeName(m_home->DataFolder());
    // The tmpfs covers the folder TestDataHome has just made, so the label file, the filler and a
    // temporary file beside them all share the 256 KiB.
    if (mount("tess-labels", target.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0700") != 0)
        SkipWholeTest(qPrintable(QStringLiteral("cannot mount a tmpfs here: %1").arg(QString::fromLocal8Bit(strerror(errno)))));
    m_mounted = true;
}

void tst_LabelFileFullDisk::cleanupTestCase()
{
    // The mount has to go before m_home is deleted, because QTemporaryDir removes its folder tree
    // and a mount point inside it cannot be removed. MNT_DETACH unhooks it even while a file in it
    // is still open.
    if (m_mounted)
        umount2(QFile::encodeName(m_home->DataFolder()).constData(), MNT_DETACH);
    delete m_home;
}

void tst_LabelFileFullDisk::fullDiskKeepsOldFile()
{
    const QString file = m_home->LabelFile();
    CModelInfo info;
    QCOMPARE(info.ReadLabelSettingFile(), CModelInfo::kLabelFileOpenError); // none yet
    for (int i = 0; i < 20; ++i) {
        // The number gives only ten hex digits, as its leading zeros are lost; the padding brings
        // it back to twelve, which is six bytes. i = 19 gives 0050c2000013.
        const QByteArray mac = QByteArray::fromHex(QByteArray::number(0x0050c2000000LL + i, 16).rightJustified(12, '0'));
        QVERIFY(info.ChangeModelName(mac, QStringLiteral("model %1").arg(i)));
        QVERIFY(info.ChangeModelLabel(mac, QStringLiteral("label %1").arg(i)));
    }
    const QByteArray before = ReadAll(file);
    QVERIFY(before.contains("label 19"));

    // Fill the file system to the last byte.
    {
        QFile filler(m_home->DataFolder() + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        // flush() pushes QFile's buffer out after each block, so that the lack of space shows here
        // and not when the file is closed.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        // Single bytes take up what is left where a whole block no longer fits.
        QByteArray byte(1, 'f');
        while (filler.write(byte) == 1 && filler.flush()) {
        }
    }

    // A change that makes the file longer cannot be written.
    const QByteArray mac = QByteArray::fromHex("0050c2000000");
    // The label grows from "label 0" to 100 characters. True means that the change was made in
    // memory; it says nothing about the save.
    QVERIFY(info.ChangeModelLabel(mac, QString(100, QLatin1Char('L'))));
    QCOMPARE(ReadAll(file), before);
    QCOMPARE(info.SaveLabelSettingFile(), CModelInfo::kLabelFileWriteError);
    QCOMPARE(ReadAll(file), before);
    // No temporary file is left behind.
    QCOMPARE(QDir(m_home->DataFolder()).entryList(QDir::Files | QDir::Hidden),
             QStringList({"filler", "label_setting.tsl"}));

    // With room again the change that stayed in memory reaches the file.
    QVERIFY(QFile::remove(m_home->DataFolder() + QStringLiteral("/filler")));
    QCOMPARE(info.SaveLabelSettingFile(), 0);
    QVERIFY(ReadAll(file).contains(QByteArray(100, 'L')));
}

// Every change operation hands its caller the rewrite's result, so that the
// user can be told when a change is in memory only.
void tst_LabelFileFullDisk::changesReportTheirSave_data()
{
    QTest::addColumn<QString>("change");
    for (const char *change : {"label", "icon", "maker", "model name", "new record", "snapshot flag"})
        QTest::newRow(change) << QString::fromLatin1(change);
}

void tst_LabelFileFullDisk::changesReportTheirSave()
{
    QFETCH(QString, change);
    const QString file = m_home->LabelFile();
    const QString filler = m_home->DataFolder() + QStringLiteral("/filler");
    CModelInfo info;
    const QByteArray mac = QByteArray::fromHex("0050c2000001");
    // The other changes need an existing record, so one is made and saved while there is still
    // room.
    QVERIFY(info.ChangeModelName(mac, QStringLiteral("model")));
    int round = 0;
    const auto apply = [&](int *saveResult) {
        // The counter gives each call a new text, "label 1" and then "label 2", because a repeated
        // text would change nothing and write nothing.
        const QString text = QStringLiteral("%1 %2").arg(change).arg(++round);
        if (change == QLatin1String("label"))
            info.ChangeModelLabel(mac, text, saveResult);
        else if (change == QLatin1String("icon"))
            info.ChangeModelIcon(mac, text + QStringLiteral(".png"), saveResult);
        else if (change == QLatin1String("maker"))
            info.ChangeModelMaker(mac, text, saveResult);
        else if (change == QLatin1String("model name"))
            info.ChangeModelName(mac, text, saveResult);
        else if (change == QLatin1String("new record"))
            info.ChangeModelName(QByteArray::fromHex("0050c2100000") + QByteArray(1, char(round)), text, saveResult);
        else
            info.ChangeModelSnaplShotEnable(mac, saveResult);
    };

    {
        // Leaving this block closes the filler but keeps it on disk, so the file system is still
        // full when the change is applied.
        QFile fill(filler);
        QVERIFY(fill.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (fill.write(block) == block.size() && fill.flush()) {
        }
        const QByteArray byte(1, 'f');
        while (fill.write(byte) == 1 && fill.flush()) {
        }
    }
    const QByteArray before = ReadAll(file);
    int saved = -1;
    apply(&saved);
    QCOMPARE(saved, int(CModelInfo::kLabelFileWriteError));
    QCOMPARE(ReadAll(file), before);

    QVERIFY(QFile::remove(filler));
    // Set back to a value other than 0, so that the check passes only if apply() really stores a
    // result.
    saved = -1;
    apply(&saved);
    QCOMPARE(saved, 0);
    // That save wrote what the store holds.
    const QByteArray written = ReadAll(file);
    QCOMPARE(info.SaveLabelSettingFile(), 0);
    QCOMPARE(ReadAll(file), written);
}

QTEST_GUILESS_MAIN(tst_LabelFileFullDisk)
#include "tst_LabelFileFullDisk.moc"
