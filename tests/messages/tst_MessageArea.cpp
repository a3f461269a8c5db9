// The message area through the real window on test-owned stores: the views
// it opens and closes, the rows (newest first, coloured by code, hidden by
// the verdict) and the delete-all button.

#include "EventCode.h"
#include "MessageTestSupport.h"
#include "SelectionTestSupport.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

namespace {

const QByteArray SW = MakerMac(1);
const QByteArray D2 = DanteMac(2);   // its snapshot flag off
const QByteArray Zero(6, '\0');
const QColor kRed(244, 20, 0), kBlue(0, 126, 230);

const QString kNoSnapshot = QString::fromUtf8("スナップショットを作成してください。");
const QString kFanStop = QString::fromUtf8("カルベクススイッチのファンが停止しています。");

} // namespace

class tst_MessageArea : public QObject
{
    Q_OBJECT

private:
    SelectionFixture f;

    template <class T> T *W(const char *name) { return f.window->Widget<T>(name); }
    QTableWidget *Table() { return W<QTableWidget>("tableWidgetMessage"); }
    QPushButton *Notify() { return W<QPushButton>("pushButtonNotify"); }
    QPushButton *History() { return W<QPushButton>("pushButtonHistory"); }
    // closed, notify or history, from the widgets; "?" for a mixed state.
    QString State()
    {
        const bool frame = !W<QFrame>("frameMessage")->isHidden();
        const bool deleteShown = !W<QPushButton>("pushButtonAllDeleteHistory")->isHidden();
        const QString title = W<QLabel>("labelNotifyHistory")->text();
        if (!frame && !Notify()->isChecked() && !History()->isChecked())
            return "closed";
        if (frame && Notify()->isChecked() && !History()->isChecked() && !deleteShown
            && title == QString::fromUtf8("通知内容"))
            return "notify";
        if (frame && !Notify()->isChecked() && History()->isChecked() && deleteShown
            && title == QString::fromUtf8("履歴"))
            return "history";
        return "?";
    }
    QStringList Texts()
    {
        QStringList out;
        for (int r = 0; r < Table()->rowCount(); ++r)
            out << Table()->item(r, 1)->text();
        return out;
    }
    void NotifyChanged() { emit f.window->NotifyNotifyMessageDispRequest(); }
    void HistoryChanged() { emit f.window->NotifyHistoryMessageDispRequest(); }
    void ClearLists()
    {
        f.window->manager = nullptr;
        f.manager.reset();
        f.manager = std::make_unique<CNetworkManager>();
        f.window->manager = f.manager.get();
    }
    // The user closes whatever view is open.
    void CloseArea()
    {
        if (Notify()->isChecked())
            QTest::mouseClick(Notify(), Qt::LeftButton);
        if (History()->isChecked())
            QTest::mouseClick(History(), Qt::LeftButton);
        QCOMPARE(State(), QString("closed"));
    }
    // A fan caution of the switch, and its history entry.
    void FanStops()
    {
        f.manager->RegistNetworkCautionInfoListCmn(SW, 1, 0, 0);
        f.manager->RegistNetworkEventInfoListLoopTrap(SW, 1, 0);
    }

private slots:
    void initTestCase()
    {
        UseOwnHome();
        f.Create({{SW, "VRD1-16"}, {D2, "Amp"}});
        f.model->ChangeModelName(D2, "Amp");
        QVERIFY(!f.model->ChangeModelSnaplShotEnable(D2));
        f.window->show();
    }
    void cleanupTestCase() { f.Destroy(); }
    void init()
    {
        f.SetCompTarget(true);
        ClearLists();
    }
    void cleanup() { CloseArea(); }

    void headersAtStart()
    {
        QCOMPARE(State(), QString("closed"));
        QCOMPARE(Table()->horizontalHeaderItem(0)->text(), QString::fromUtf8("日時"));
        QCOMPARE(Table()->horizontalHeaderItem(1)->text(), QString::fromUtf8("内容"));
        QCOMPARE(Table()->columnWidth(1), 900);
        QCOMPARE(Table()->rowCount(), 0);
    }

    // A new notification opens the notification view; the toggles switch
    // between the views and close them.
    void viewsAndToggles()
    {
        NotifyChanged();
        QCOMPARE(State(), QString("closed"));   // nothing to show
        FanStops();
        NotifyChanged();
        QCOMPARE(State(), QString("notify"));
        QCOMPARE(Texts(), QStringList{"[a4:c1:e0:00:00:01] \u2068000001\u2069:" + kFanStop});
        QList<NetworkCautionInfo> list;
        f.manager->GetNetowrkCautionInfo(list);
        QCOMPARE(Table()->item(0, 0)->text(), QLocale::system().toString(list.first().GetDateTime(), QLocale::LongFormat));

        QTest::mouseClick(History(), Qt::LeftButton);
        QCOMPARE(State(), QString("history"));
        QCOMPARE(Texts().size(), 1);
        // Toggling the history off closes the area, the notification button stays off.
        QTest::mouseClick(History(), Qt::LeftButton);
        QCOMPARE(State(), QString("closed"));
        QTest::mouseClick(Notify(), Qt::LeftButton);
        QCOMPARE(State(), QString("notify"));
        QCOMPARE(Texts().size(), 1);
        QTest::mouseClick(Notify(), Qt::LeftButton);
        QCOMPARE(State(), QString("closed"));
        // A history change alone opens nothing.
        HistoryChanged();
        QCOMPARE(State(), QString("closed"));
    }

    // A notification change with no row to show returns to an open history,
    // or closes the area.
    void emptyNotificationsChange()
    {
        FanStops();
        QTest::mouseClick(History(), Qt::LeftButton);
        f.manager->DeleteNetworkCautionInfoListCmn(SW, 1, 0);
        NotifyChanged();
        QCOMPARE(State(), QString("history"));
        QCOMPARE(Texts(), QStringList{"[a4:c1:e0:00:00:01] \u2068000001\u2069:" + kFanStop});

        QTest::mouseClick(Notify(), Qt::LeftButton);
        QCOMPARE(State(), QString("notify"));
        QCOMPARE(Table()->rowCount(), 0);
        NotifyChanged();
        QCOMPARE(State(), QString("closed"));
    }

    // Entries the verdict hides count as no entries: only the no-snapshot
    // notice while end devices are not compared.
    void hiddenEntriesCountAsNone()
    {
        f.manager->UpdateEventInfo(Zero, 28, 0, 7, EventData{});
        f.SetCompTarget(false);
        NotifyChanged();
        QCOMPARE(State(), QString("closed"));
        f.SetCompTarget(true);
        NotifyChanged();
        QCOMPARE(State(), QString("notify"));
        QCOMPARE(Texts(), QStringList{kNoSnapshot});
    }

    // The history shows every entry, also those hidden from the
    // notifications, newest first and uncoloured.
    void historyListsEverything()
    {
        f.manager->RegistNetworkEventInfoListCmn(D2, 3, 4, 0);
        f.manager->RegistNetworkEventInfoListCmn(SW, 3, 5, 0);
        f.manager->RegistNetworkCautionInfoListCmn(D2, 0x13, 4, 0);
        NotifyChanged();
        QCOMPARE(State(), QString("closed"));
        QTest::mouseClick(History(), Qt::LeftButton);
        QCOMPARE(Texts(), (QStringList{
                              "[a4:c1:e0:00:00:01] \u2068000001\u2069:" + QString::fromUtf8("カルベクススイッチのポート(5)の給電が停止しました。"),
                              "[00:1d:c1:00:00:02] \u2068Amp\u2069:" + QString::fromUtf8("カルベクススイッチのポート(4)の給電が停止しました。")}));
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < 2; ++c)
                QCOMPARE(Table()->item(r, c)->foreground().style(), Qt::NoBrush);
        }
        // Delete all: an empty table, the history view still open, the
        // notifications untouched.
        QTest::mouseClick(W<QPushButton>("pushButtonAllDeleteHistory"), Qt::LeftButton);
        QCOMPARE(State(), QString("history"));
        QCOMPARE(Table()->rowCount(), 0);
        QList<NetworkEventInfo> history;
        f.manager->GetNetworkEventInfo(history);
        QVERIFY(history.isEmpty());
        QList<NetworkCautionInfo> cautions;
        f.manager->GetNetowrkCautionInfo(cautions);
        QCOMPARE(cautions.size(), 1);
    }

    // Red for the caution codes, blue for an unregistered device, both
    // cells; the default colour for a code past the table.
    void rowColours()
    {
        f.manager->RegistNetworkCautionInfoListCmn(SW, EventSnapUnknown, 0, 0);
        f.manager->RegistNetworkCautionInfoListCmn(SW, EventBackupRoute, 3, 0);
        f.manager->RegistNetworkCautionInfoListCmn(SW, kEventLastEntryCode + 1, 0, 0);
        NotifyChanged();
        QCOMPARE(Table()->rowCount(), 3);
        const QColor expected[] = {QColor(), kRed, kBlue};   // newest first
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 2; ++c) {
                const QBrush brush = Table()->item(r, c)->foreground();
                if (expected[r].isValid())
                    QCOMPARE(brush.color(), expected[r]);
                else
                    QCOMPARE(brush.style(), Qt::NoBrush);
            }
        }
        QCOMPARE(Table()->item(0, 1)->text(), QString());
        QColor colour;
        for (int code = 1; code <= 52; ++code) {
            QVERIFY(f.window->IsCautionColor(code, colour));
            QCOMPARE(colour, code == 26 ? kBlue : kRed);
        }
    }

    // The capture notice's row is as high as its wrapped lines; the row that
    // takes its place once it is gone, or in the history, is of the default
    // height again.
    void noticeRowHeightEndsWithIt_data()
    {
        QTest::addColumn<bool>("history");
        QTest::newRow("notice ended") << false;
        QTest::newRow("history shown") << true;
    }
    void noticeRowHeightEndsWithIt()
    {
        QFETCH(bool, history);
        FanStops();
        f.window->ReportCaptureProblem(IMainWindow::CaptureProblem::NoRight, "enx00e04c68a1b2",
                                       QStringLiteral("/usr/local/libexec/tessaline/tess-capture-helper: Permission denied"));
        QTRY_COMPARE(Table()->rowCount(), 2);
        const int standard = Table()->verticalHeader()->defaultSectionSize();
        QVERIFY2(Table()->rowHeight(0) > standard, "the notice's row wraps");
        if (history)
            QTest::mouseClick(History(), Qt::LeftButton);
        else
            f.window->ReportCaptureProblem(IMainWindow::CaptureProblem::None, "enx00e04c68a1b2", QString());
        QTRY_COMPARE(Table()->rowCount(), 1);
        QCOMPARE(Table()->item(0, 1)->text(), "[a4:c1:e0:00:00:01] \u2068000001\u2069:" + kFanStop);
        QCOMPARE(Table()->rowHeight(0), standard);
        if (history) {
            f.window->ReportCaptureProblem(IMainWindow::CaptureProblem::None, "enx00e04c68a1b2", QString());
            QTRY_VERIFY(f.window->CaptureNotice().isEmpty());
        }
    }

    // At the lists' limit the newest entry is in row 0, the oldest kept in row 999.
    void thousandRows()
    {
        for (int port = 1; port <= 1001; ++port) {
            f.manager->RegistNetworkCautionInfoListCmn1Port(SW, 47, port, 0);
            f.manager->RegistNetworkEventInfoListCmn(SW, 49, port, 0);
        }
        NotifyChanged();
        const QString weak = QString::fromUtf8("カルベクススイッチのポート(%1)の受光レベルが弱すぎます。");
        QCOMPARE(Table()->rowCount(), 1000);
        QCOMPARE(Table()->item(0, 1)->text(), "[a4:c1:e0:00:00:01] \u2068000001\u2069:" + weak.arg(1001));
        QCOMPARE(Table()->item(999, 1)->text(), "[a4:c1:e0:00:00:01] \u2068000001\u2069:" + weak.arg(2));
        QTest::mouseClick(History(), Qt::LeftButton);
        const QString normal = QString::fromUtf8("カルベクススイッチのポート(%1)の受光レベルが正常に戻りました。");
        QCOMPARE(Table()->rowCount(), 1000);
        QCOMPARE(Table()->item(0, 1)->text(), "[a4:c1:e0:00:00:01] \u2068000001\u2069:" + normal.arg(1001));
        QCOMPARE(Table()->item(999, 1)->text(), "[a4:c1:e0:00:00:01] \u2068000001\u2069:" + normal.arg(2));
    }
};

QTEST_MAIN(tst_MessageArea)
#include "tst_MessageArea.moc"
