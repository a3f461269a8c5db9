// The four file commands through the toolkit's real file dialogs: the
// folder each dialog opens in (the documents folder as the desktop names it,
// the home folder when there is none, never a missing folder's name in the
// file name line), and the suffix a name typed without one gets on Save As
// and Export, before the dialog asks about replacing a file.

#include "FileDialogs.h"
#include "FolderPath.h"
#include "ModalDriver.h"
#include "SelectionTestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray VRD = MakerMac(1);
const QByteArray kSnapshot = "\xEF\xBB\xBF[FORMAT]\nTYPE = NETWORK_SNAPSHOT\nVERSION = 1.0\n\n[CONNECTION]\n"
                             "a4c1e0000001_2 = a4c1e0000002\n";
const QByteArray kLabels = "\xEF\xBB\xBF[FORMAT]\nTYPE = TOPOLA_LABEL\nVERSION = 1.0\n";

void Write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

QByteArray Bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// What a file dialog showed when it opened.
struct Shown
{
    QString caption;
    QString folder;
    QString fileName;
};

} // namespace

class tst_FileDialogFolders : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    SelectionFixture f;

    QString Home() const { return m_home.path(); }
    QAction *Action(const char *name) { return f.window->findChild<QAction *>(name); }

    // Runs the command; its dialog is looked at, then given `typed` as the
    // file name (accepted) or, when empty, cancelled.
    Shown Run(const char *action, const QString &typed = QString())
    {
        Shown shown;
        ModalDriver driver;
        driver.On<QFileDialog>([&](QFileDialog *dialog) {
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            shown = {dialog->windowTitle(), dialog->directory().absolutePath(), name ? name->text() : "<none>"};
            if (typed.isEmpty() || !name) {
                dialog->reject();
                return;
            }
            name->setText(typed);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        Action(action)->trigger();
        if (!driver.Done())
            shown.caption = QStringLiteral("<no dialog>");
        return shown;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // A home of this run's own: each row decides which folders exist.
        qputenv("HOME", Home().toUtf8());
        qputenv("XDG_CONFIG_HOME", (Home() + "/.config").toUtf8());
        qputenv("XDG_DATA_HOME", (Home() + "/.local/share").toUtf8());
    }
    void init()
    {
        for (const char *folder : {"Documents", "書類", ".config"})
            QDir(Home() + "/" + folder).removeRecursively();
        f.Create({{VRD, "VRD1-16"}});
        // The toolkit's test mode ignores the desktop's folder names.
        QStandardPaths::setTestModeEnabled(false);
        f.SeeVrd1(VRD);
        Write(CSnapshot::GetSnapshotFilePath(), kSnapshot);
        Write(CModelInfo::GetLabelSettingFilePath(), kLabels);
    }
    void cleanup() { f.Destroy(); }

    void dialogsStartInTheDocumentsFolder_data()
    {
        QTest::addColumn<QString>("documents");    // the folder that exists, under the home
        QTest::addColumn<QString>("userDirs");     // the desktop's name for it, when it gives one
        QTest::addColumn<QString>("expected");     // where the dialogs open, under the home
        QTest::newRow("no documents folder") << "" << "" << "";
        QTest::newRow("Documents") << "Documents" << "" << "Documents";
        QTest::newRow("the desktop's own name") << "書類" << "書類" << "書類";
        QTest::newRow("the desktop names a missing folder") << "Documents" << "書類" << "";
    }
    void dialogsStartInTheDocumentsFolder()
    {
        QFETCH(QString, documents);
        QFETCH(QString, userDirs);
        QFETCH(QString, expected);
        if (!documents.isEmpty())
            QVERIFY(QDir().mkpath(Home() + "/" + documents));
        if (!userDirs.isEmpty())
            Write(Home() + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/" + userDirs.toUtf8() + "\"\n");
        const QString folder = QDir(Home() + "/" + expected).absolutePath();
        for (const char *action : {"actionOpen", "actionSaveAs", "actionImport", "actionExport"}) {
            const Shown shown = Run(action);
            QVERIFY2(shown.caption != "<no dialog>", action);
            QCOMPARE(shown.folder, folder);
            QVERIFY2(shown.fileName.isEmpty(), qPrintable(QString(action) + ": " + shown.fileName));
        }
        // Nothing was written in the home by a cancelled dialog.
        QCOMPARE(QDir(Home()).entryList(QDir::Files), QStringList());
    }

    void typedNameGetsTheFilterSuffix_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("Save As snap1") << "actionSaveAs" << "snap1" << "snap1.tss";
        QTest::newRow("Save As snap1.tss") << "actionSaveAs" << "snap1.tss" << "snap1.tss";
        QTest::newRow("Save As with a dot in the name") << "actionSaveAs" << "gig 16.12" << "gig 16.12.tss";
        QTest::newRow("Save As snap1.TSS") << "actionSaveAs" << "snap1.TSS" << "snap1.TSS";
        QTest::newRow("Export labels") << "actionExport" << "labels" << "labels.tsl";
        QTest::newRow("Export with a dot in the name") << "actionExport" << "gig 16.12" << "gig 16.12.tsl";
    }
    void typedNameGetsTheFilterSuffix()
    {
        QFETCH(QString, action);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        // Nothing of an earlier row: a file of the typed name would be asked about.
        QFile::remove(Home() + "/" + typed);
        QFile::remove(Home() + "/" + written);
        const Shown shown = Run(qPrintable(action), typed);
        QCOMPARE(shown.folder, QDir(Home()).absolutePath());
        const QByteArray expected = action == "actionSaveAs" ? kSnapshot : kLabels;
        QCOMPARE(Bytes(Home() + "/" + written), expected);
        if (written != typed)
            QVERIFY(!QFile::exists(Home() + "/" + typed));
        QFile::remove(Home() + "/" + written);
    }

    // The question about replacing a file is about the file with the suffix;
    // No leaves it as it was.
    void replacingTheSuffixedFileIsAsked_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("snap1") << "snap1";
        QTest::newRow("gig 16.12") << "gig 16.12";
    }
    void replacingTheSuffixedFileIsAsked()
    {
        QFETCH(QString, typed);
        const QString target = Home() + "/" + typed + ".tss";
        Write(target, "an older copy");
        QStringList asked;
        ModalDriver driver;
        driver.On<QFileDialog>([typed](QFileDialog *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(typed);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        driver.On<QMessageBox>([&](QMessageBox *box) {
            asked << box->text();
            box->button(QMessageBox::No)->click();
        });
        driver.On<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); });
        Action("actionSaveAs")->trigger();
        QVERIFY(driver.Done());
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().contains(typed + ".tss"), qPrintable(asked.first()));
        QCOMPARE(Bytes(target), QByteArray("an older copy"));
        QVERIFY(!QFile::exists(Home() + "/" + typed));
        QFile::remove(target);
    }
};

QTEST_MAIN(tst_FileDialogFolders)
#include "tst_FileDialogFolders.moc"
