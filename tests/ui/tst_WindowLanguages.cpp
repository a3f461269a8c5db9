// The window's dialogs in its two languages, as a user on a Japanese system
// and on an English one meets them: the toolkit's own buttons in Japanese
// through the program's start-up translation loading, the snapshot
// confirmation sized to its text (screenshots go to
// ${TESS_BINARY_DIR}/screenshots), and the About box's title. Runs on an X
// server of its own when one starts, with the process's system language
// Japanese; the English rows install the program's English translation.
#include "AboutDialog.h"
#include "FontSubstitution.h"
#include "ModuleVersionInfo.h"
#include "SnapshotSaveDialog.h"
#include "Translation.h"
#include "XvfbServer.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <QtTest>

#include <cstdlib>
#include <memory>

class tst_WindowLanguages : public QObject
{
    Q_OBJECT

private:
    QTranslator m_toolkit;
    QFont m_font;
    std::unique_ptr<QTranslator> m_english;

    // The program's English translation for the rows that ask for it.
    void UseLanguage(const QString &language)
    {
        m_english.reset();
        if (language != "en")
            return;
        const QString binary = qEnvironmentVariable("TESS_BINARY_DIR");
        if (binary.isEmpty())
            QSKIP("TESS_BINARY_DIR is not set (run through CTest)");
        m_english = std::make_unique<QTranslator>();
        QVERIFY(m_english->load(binary + "/bin/Tessaline_en"));
        QCoreApplication::installTranslator(m_english.get());
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QLocale::system().language(), QLocale::Japanese);
        m_font = QApplication::font();
        InstallFontSubstitutions();
        QVERIFY2(InstallToolkitTranslation(*qApp, m_toolkit), "Qt's Japanese catalogue (qttranslations5-l10n)");
        // Not on an English system: there the window and the toolkit stay English.
        QTranslator unused;
        QVERIFY(!InstallToolkitTranslation(*qApp, unused, QLocale(QLocale::English, QLocale::UnitedStates)));
    }
    void cleanup()
    {
        m_english.reset();
        QApplication::setFont(m_font);
    }

    void toolkitButtonsInJapanese()
    {
        QMessageBox question(QMessageBox::Question, "Kalvex Tessaline", "?", QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(question.button(QMessageBox::Yes)->text(), QStringLiteral("はい(&Y)"));
        QCOMPARE(question.button(QMessageBox::No)->text(), QStringLiteral("いいえ(&N)"));
        SnapshotSaveDialog snap;
        auto *buttons = snap.findChild<QDialogButtonBox *>("buttonBox");
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
        QFileDialog files(nullptr, "開く");
        files.setOption(QFileDialog::DontUseNativeDialog);
        auto *box = files.findChild<QDialogButtonBox *>();
        QVERIFY(box);
        QCOMPARE(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
    }

    void snapshotDialogFitsItsText_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("pointSize");   // the desktop's font size: a bare X server's, a desktop's
        QTest::addColumn<QString>("secondSentence");
        const QString ja = "(スナップショット設定がONになっている機器のみが監視対象となります)";
        const QString en = "(Only devices whose snapshot setting is ON are monitored.)";
        QTest::newRow("Japanese, 9 pt") << "ja" << 9 << ja;
        QTest::newRow("Japanese, 11 pt") << "ja" << 11 << ja;
        QTest::newRow("English, 9 pt") << "en" << 9 << en;
        QTest::newRow("English, 11 pt") << "en" << 11 << en;
    }
    void snapshotDialogFitsItsText()
    {
        QFETCH(QString, language);
        QFETCH(int, pointSize);
        QFETCH(QString, secondSentence);
        UseLanguage(language);
        QFont font = QApplication::font();
        font.setPointSize(pointSize);
        QApplication::setFont(font);
        SnapshotSaveDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *label = dialog.findChild<QLabel *>("label");
        auto *buttons = dialog.findChild<QDialogButtonBox *>("buttonBox");
        QVERIFY(label->text().endsWith(secondSentence));
        // The text as the label lays it out at its width, every line of it
        // inside the label, and the label above the buttons, all inside the
        // dialog.
        const QRect area = label->contentsRect();
        const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, area.width(), 10000),
                                                                Qt::TextWordWrap | int(label->alignment()),
                                                                label->text());
        QVERIFY2(needed.height() <= area.height(),
                 qPrintable(QString("needs %1 px, has %2 px").arg(needed.height()).arg(area.height())));
        QVERIFY(needed.width() <= area.width());
        QVERIFY(dialog.rect().contains(label->geometry()));
        QVERIFY(dialog.rect().contains(buttons->geometry()));
        QVERIFY(label->geometry().bottom() < buttons->geometry().top());
        // Still no smaller than the form's 420 x 90.
        QVERIFY(dialog.width() >= 420 && dialog.height() >= 90);
        const QString binary = qEnvironmentVariable("TESS_BINARY_DIR");
        const QString folder = (binary.isEmpty() ? QDir::currentPath() : binary) + "/screenshots";
        QDir().mkpath(folder);
        QVERIFY(dialog.grab().save(QString("%1/snapshot-dialog-%2-%3pt.png").arg(folder, language).arg(pointSize)));
    }

    void aboutBoxTitle_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::newRow("Japanese") << "ja" << "バージョン情報";
        QTest::newRow("English") << "en" << "About";
    }
    void aboutBoxTitle()
    {
        QFETCH(QString, language);
        QFETCH(QString, title);
        UseLanguage(language);
        ModuleVersionInfo info;
        AboutDialog box(info);
        QCOMPARE(box.windowTitle(), title);
    }
};

int main(int argc, char **argv)
{
    // The process's system language, as a Japanese desktop sets it.
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        unsetenv(name);
    setenv("LANG", "ja_JP.UTF-8", 1);
    XvfbServer x;
    XvfbServer::UseForThisProcess(x);
    int rc = 0;
    {
        QApplication app(argc, argv);
        tst_WindowLanguages test;
        rc = QTest::qExec(&test, argc, argv);
    }
    return rc;
}

#include "tst_WindowLanguages.moc"
