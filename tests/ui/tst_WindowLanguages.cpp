// The window's dialogs in its two languages, as a user on a Japanese system
// and on an English one meets them: the toolkit's own buttons in Japanese
// through the program's start-up translation loading, the snapshot
// confirmation sized to its text, the address dialog's labels and the device
// table's headers fitting their texts (screenshots go to
// ${TESS_BINARY_DIR}/screenshots), and the About box's title. Runs on an X
// server of its own when one starts, with the process's system language
// Japanese; the English rows install the program's English translation.
#include "AboutDialog.h"
#include "FontSubstitution.h"
#include "IpAddressDialog.h"
#include "ModuleVersionInfo.h"
#include "SnapshotSaveDialog.h"
#include "Translation.h"
#include "TreeTestSupport.h"
#include "XvfbServer.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleOptionHeader>
#include <QTableWidget>
#include <QTranslator>
#include <QtTest>

#include <cstdlib>
#include <memory>

class tst_WindowLanguages : public QObject
{
    Q_OBJECT

private:
    static QString ScreenshotFolder()
    {
        const QString binary = qEnvironmentVariable("TESS_BINARY_DIR");
        const QString folder = (binary.isEmpty() ? QDir::currentPath() : binary) + "/screenshots";
        QDir().mkpath(folder);
        return folder;
    }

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

    // The row's language, and its point size as the desktop's font size.
    void UseRowLanguageAndSize()
    {
        QFETCH(QString, language);
        QFETCH(int, pointSize);
        UseLanguage(language);
        QFont font = QApplication::font();
        font.setPointSize(pointSize);
        QApplication::setFont(font);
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
        UseRowLanguageAndSize();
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
        QVERIFY(dialog.grab().save(QString("%1/snapshot-dialog-%2-%3pt.png").arg(ScreenshotFolder(), language).arg(pointSize)));
    }

    // The same languages and sizes.
    void textsFitTheirWidgets_data() { snapshotDialogFitsItsText_data(); }
    // Each text as its widget lays it out: the address dialog's labels and
    // buttons inside their widgets, its widgets inside the dialog; the
    // device table's header texts clear of the sort arrow, which any column
    // shows once the user sorts by it.
    void textsFitTheirWidgets()
    {
        QFETCH(QString, language);
        QFETCH(int, pointSize);
        UseRowLanguageAndSize();
        QStringList cut;

        const unsigned char mac[6] = {0xa4, 0xc1, 0xe0, 0, 0, 1};
        ipaddrsetdialog dialog(mac, false, "192.168.100.200", "255.255.255.0", nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (QLabel *label : dialog.findChildren<QLabel *>()) {
            const QRect area = label->contentsRect();
            const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
            const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, area.width(), 10000), flags,
                                                                    label->text());
            // A wrapped text is as high as the label lays out its lines.
            const int height = label->wordWrap() ? label->heightForWidth(label->width()) : needed.height();
            const int has = label->wordWrap() ? label->height() : area.height();
            if (needed.width() > area.width() || height > has)
                cut << QString("%1 \"%2\": needs %3x%4, has %5x%6")
                           .arg(label->objectName(), label->text())
                           .arg(needed.width()).arg(height).arg(area.width()).arg(has);
        }
        for (QAbstractButton *button : dialog.findChildren<QAbstractButton *>()) {
            if (button->width() < button->sizeHint().width() || button->height() < button->sizeHint().height())
                cut << QString("button \"%1\"").arg(button->text());
        }
        for (QLineEdit *edit : dialog.findChildren<QLineEdit *>()) {
            if (edit->width() < edit->fontMetrics().horizontalAdvance("255") + 6)
                cut << edit->objectName();
        }
        for (QWidget *child : dialog.findChildren<QWidget *>()) {
            const QRect inDialog(child->mapTo(&dialog, QPoint(0, 0)), child->size());
            if (child->isVisible() && !dialog.rect().contains(inDialog))
                cut << child->objectName() + " outside the dialog";
        }
        QVERIFY(dialog.width() >= 355 && dialog.height() >= 240);
        QVERIFY(dialog.grab().save(QString("%1/ip-dialog-%2-%3pt.png").arg(ScreenshotFolder(), language).arg(pointSize)));

        std::unique_ptr<TreeTestWindow> window;
        {
            // The start-up boxes: no adapter on the window's own facade, no OUI file.
            BoxAnswerer startUp;
            window = std::make_unique<TreeTestWindow>();
        }
        auto *table = window->findChild<QTableWidget *>("tableWidget");
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QHeaderView *header = table->horizontalHeader();
        QFont bold = header->font();
        bold.setBold(true);
        for (int c = 0; c < table->columnCount(); ++c) {
            QStyleOptionHeader option;
            option.initFrom(header);
            option.state |= QStyle::State_Horizontal;
            option.orientation = Qt::Horizontal;
            option.rect = QRect(0, 0, header->sectionSize(c), header->height());
            option.sortIndicator = QStyleOptionHeader::SortUp;
            const QRect label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
            const QRect arrow = header->style()->subElementRect(QStyle::SE_HeaderArrow, &option, header);
            const QString text = table->horizontalHeaderItem(c)->text();
            const QSize size(QFontMetrics(bold).horizontalAdvance(text), QFontMetrics(bold).height());
            const QRect drawn = QStyle::alignedRect(Qt::LeftToRight, header->defaultAlignment(), size, label);
            if (size.width() > label.width() || drawn.intersects(arrow))
                cut << QString("header \"%1\": %2 px of text, %3 px wide").arg(text).arg(size.width())
                           .arg(header->sectionSize(c));
        }
        table->sortByColumn(0, Qt::AscendingOrder);
        QVERIFY(header->grab(QRect(0, 0, 400, header->height()))
                    .save(QString("%1/device-table-header-%2-%3pt.png").arg(ScreenshotFolder(), language).arg(pointSize)));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
    }

    // The capture notice in the notification view's first row, at the
    // window's default size, for each thing that can stand in the way: the
    // advice after the reason, and every line of the text inside the part
    // of the row the user sees, as the row lays it out at its column's width.
    void captureNoticeShowsItsAdvice_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("problem");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("advice");
        using Problem = IMainWindow::CaptureProblem;
        const QString helper = "/usr/local/libexec/tessaline/tess-capture-helper";
        const QString denied = helper + ": Permission denied";
        // The user's name as the grant takes it, kept apart from the text
        // around it; the test runs as root.
        const QString user = QString::fromUtf8("\u2068root\u2069");
        const QString grantJa = QString::fromUtf8("sudo が使えるなら tools/start.sh を実行してください。使えないなら、root 所有のチェックアウトから権限を与えるよう管理者に頼み (root で /usr/local/src に clone し、そこで tools/setup-deps.sh、cmake --preset default && cmake --build build --target Tessaline、tools/grant-capture.sh ")
                                + user + QString::fromUtf8(" を実行)、ログインし直してからそのチェックアウトの build/bin/Tessaline を起動してください。");
        const QString grantEn = "With sudo, run tools/start.sh. Without it, ask an administrator to grant the right from a root-owned checkout (as root: clone into /usr/local/src, there run tools/setup-deps.sh, cmake --preset default && cmake --build build --target Tessaline, and tools/grant-capture.sh "
                                + user + "), then log in again and start that checkout's build/bin/Tessaline.";
        struct Case
        {
            const char *name;
            Problem problem;
            QString reason, japanese, english;
        };
        const Case cases[] = {
            {"no right", Problem::NoRight, denied,
             QString::fromUtf8("このユーザーにはキャプチャの権限がありません。") + grantJa, "This user may not capture. " + grantEn},
            {"new login needed", Problem::NewLoginNeeded, denied,
             QString::fromUtf8("このユーザーはキャプチャグループに加わっていますが、このログインはその前に始まりました。ログアウトしてログインし直してから、ウィンドウを起動してください。"),
             "This user is in the capture group, but this login began before it joined. Log out and in again, then start the window."},
            {"no helper", Problem::NoHelper, helper + ": No such file or directory",
             QString::fromUtf8("キャプチャヘルパーがインストールされていません。") + grantJa, "The capture helper is not installed. " + grantEn},
            {"another build", Problem::OtherBuild, helper + " is a capture helper of another build",
             QString::fromUtf8("インストールされているキャプチャヘルパーは別のビルドのものです。sudo が使えるなら、tools/start.sh がこのビルドのヘルパーをインストールします。使えないなら、root 所有のチェックアウトで権限を与え直すよう管理者に頼み (root でそこで tools/grant-capture.sh ")
                 + user + QString::fromUtf8(" を実行。そのチェックアウトのビルドがインストールし直されます)、そのチェックアウトの build/bin/Tessaline を起動してください。"),
             "The installed capture helper is of another build. With sudo, tools/start.sh installs this build's. Without it, ask an administrator to grant again in the root-owned checkout (as root, there: tools/grant-capture.sh "
                 + user + "; that installs the checkout's build again), then start that checkout's build/bin/Tessaline."},
            {"no adapter", Problem::NoAdapter, "unknown adapter enx00e04c68a1b2",
             QString::fromUtf8("アダプターが見つかりません。接続するか、別のアダプターを選んでください。"),
             "The adapter is not there. Connect it, or choose another adapter."},
            {"helper stopped", Problem::HelperStopped, "the capture helper stopped answering",
             QString::fromUtf8("ウィンドウはそのヘルパーを終了し、新しいヘルパーを起動します。キャプチャが戻ると、この通知は消えます。"),
             "The window ends that helper and starts a new one; this notice goes once the capture is back."},
            {"helper keeps stopping", Problem::HelperKeepsStopping, "the capture helper keeps stopping",
             QString::fromUtf8("新しいヘルパーも続けて止まりました。ウィンドウは新しいヘルパーを起動し続けますが、その間隔は次第に長くなります。マシンが過負荷になっていないか、ヘルパーを止めているもの (メモリ不足、他のプログラム) がないかを確かめてください。直らなければ、ウィンドウを起動し直すか、ログインし直してください。キャプチャが戻ると、この通知は消えます。"),
             "The new helpers stopped as well, one after another. The window goes on starting new ones, less and less often. Check whether the machine is overloaded, or whether something stops the helper (low memory, another program); if that does not help, start the window again, or log in again. This notice goes once the capture is back."},
            {"other", Problem::Other, "the capture helper did not start",
             QString::fromUtf8("括弧内の理由を確かめてください。アダプターのことなら接続するか別のアダプターを選び、キャプチャヘルパーのことなら sudo で tools/start.sh を実行するか、管理者に権限を与え直してもらってください。"),
             "See the reason in parentheses. If it names the adapter, connect it or choose another one; if it names the capture helper, run tools/start.sh with sudo, or ask an administrator to grant the right again."},
        };
        for (const Case &c : cases) {
            QTest::addRow("Japanese, %s", c.name) << "ja" << int(c.problem) << c.reason << c.japanese;
            QTest::addRow("English, %s", c.name) << "en" << int(c.problem) << c.reason << c.english;
        }
    }
    void captureNoticeShowsItsAdvice()
    {
        QFETCH(QString, language);
        QFETCH(int, problem);
        QFETCH(QString, reason);
        QFETCH(QString, advice);
        UseLanguage(language);
        std::unique_ptr<TreeTestWindow> window;
        {
            BoxAnswerer startUp;
            window = std::make_unique<TreeTestWindow>();
        }
        window->show();
        window->ApplyWindowGeometry();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(window->frameGeometry().size(), QSize(1200, 700));
        window->ReportCaptureProblem(IMainWindow::CaptureProblem(problem), "enx00e04c68a1b2", reason);
        auto *table = window->Widget<QTableWidget>("tableWidgetMessage");
        QTRY_COMPARE(table->rowCount(), 1);
        QTRY_VERIFY(table->isVisible());
        QTableWidgetItem *item = table->item(0, 1);
        QVERIFY(item->text().contains(reason));
        QVERIFY2(item->text().endsWith(advice), qPrintable(item->text()));

        // The item's text as the view draws it: wrapped at the cell's width
        // inside the text margins, centred in the row's height.
        const QRect cell = table->visualItemRect(item);
        const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
        const QRect area = cell.adjusted(margin, 0, -margin, 0);
        const QRect laidOut = table->fontMetrics().boundingRect(QRect(0, 0, area.width(), 100000),
                                                                int(Qt::TextWordWrap), item->text());
        const QRect drawn = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignLeft | Qt::AlignVCenter,
                                                laidOut.size(), area);
        const QRect seen = cell & table->viewport()->rect();
        const QString shot = QString("%1/capture-notice-%2.png")
                                 .arg(ScreenshotFolder(), QString(QTest::currentDataTag()).replace(", ", "-").replace(' ', '-'));
        QVERIFY(window->grab().save(shot));
        QVERIFY2(laidOut.width() <= area.width() && seen.contains(drawn),
                 qPrintable(QString("the text needs %1x%2 at (%3,%4), the row shows %5x%6 at (%7,%8)")
                                .arg(drawn.width()).arg(drawn.height()).arg(drawn.x()).arg(drawn.y())
                                .arg(seen.width()).arg(seen.height()).arg(seen.x()).arg(seen.y())));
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
    // Settings and data of the test's own: the window takes its default size.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    setenv("XDG_CONFIG_HOME", qPrintable(home.filePath("config")), 1);
    setenv("XDG_DATA_HOME", qPrintable(home.filePath("data")), 1);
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
