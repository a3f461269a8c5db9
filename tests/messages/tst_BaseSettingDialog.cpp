// The basic settings dialog through its real widgets, and the window's
// command that opens it and hands each changed value to its consumer.

#include "MessageTestSupport.h"
#include "ShellTestSupport.h"

#include "CSnapshot.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

namespace {

// The space after each key ends the match at the whole name, so a longer name that starts the same
// is not taken. The order here doesn't matter: LinesWithKeys keeps the order in which the lines
// were written.
const QStringList kConsumerLines{"MoniTimeIntSlave ", "MoniNumTimeLossDetectSlave ", "MoniTimeIntTermInfo ",
                                 "CompTargetDevice "};

// Searches all descendants by object name and gives null if the name or the type T doesn't match.
// Callers use the result unchecked, so renaming a widget in the dialog or window means renaming it
// here too.
template <class T> T *Child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QString::fromLatin1(name));
}

// `n` runs from 0 to 2, in the order of the dialog's first three constructor arguments and of
// Values(). okFollowsTheFields relies on this when it uses the same number as an index into the
// expected values.
QLineEdit *Field(QWidget *dialog, int n)
{
    const char *names[] = {"lineEditTimeIntervalSlave", "lineEditNumLossSlave", "lineEditTimeIntervalTermlInfo"};
    return Child<QLineEdit>(dialog, names[n]);
}

// What a user does: select the field's text and type over it.
void Type(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    // Backspace removes the selection even when `text` is empty, which is how the "empty" rows
    // clear a field. The keys then go in one by one, so the field judges each step ("1", "17",
    // "179", "1799"), which setText would not put to a validator.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

bool OkEnabled(QWidget *dialog) { return Child<QPushButton>(dialog, "pushButtonOK")->isEnabled(); }

} // namespace

class tst_BaseSettingDialog : public QObject
{
    Q_OBJECT

private:
    // One window serves all slots, which run in the order declared, so the settings one slot
    // leaves behind are the starting values of the next.
    std::unique_ptr<VRDmonitor> m_window;

    // Gives "closed" or the heading text only when the frame and the notify button agree. If they
    // disagree it gives "?", which matches no expected state. isHidden asks about the frame's own
    // flag, whatever its parents do.
    QString State()
    {
        auto *notify = Child<QPushButton>(m_window.get(), "pushButtonNotify");
        const bool frame = !Child<QFrame>(m_window.get(), "frameMessage")->isHidden();
        if (!frame && !notify->isChecked())
            return "closed";
        if (frame && notify->isChecked())
            return Child<QLabel>(m_window.get(), "labelNotifyHistory")->text();
        return "?";
    }
    QStringList Rows()
    {
        auto *table = Child<QTableWidget>(m_window.get(), "tableWidgetMessage");
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r)
            out << table->item(r, 1)->text();
        return out;
    }
    // The command run from the menu, with `action` done in the dialog.
    QStringList RunCommand(std::function<void(BaseSettingDialog *)> action)
    {
        // Both objects must exist before the trigger: the trigger returns only once the dialog is
        // closed, and the driver's timer finds the dialog from inside that modal run. `action`
        // therefore has to end by closing the dialog.
        DebugLines lines;
        SettingDialogDriver driver(std::move(action));
        Child<QAction>(m_window.get(), "actionBasicSetting")->trigger();
        // Only a warning, and the list then comes back empty, just as it does when no value
        // changed.
        if (!driver.seen)
            qWarning("the dialog did not come up");
        return LinesWithKeys(lines.All(), kConsumerLines);
    }
    // The flag becomes 0 or 1 so that all four settings compare as one list.
    QList<int> Values()
    {
        return {m_window->GetMoniTimeIntSlave(), m_window->GetMoniNumTimeLossDetectSlave(),
                m_window->GetMoniTimeIntTermInfo(), int(m_window->GetCompTargetDevice())};
    }

private slots:
    void initTestCase()
    {
        // Has to come before the snapshot path is asked for and the window is made, or they could
        // still see the user's real folders.
        UseOwnHome();
        // A snapshot file that cannot be read is what the snapshot store
        // reports as "no snapshot" (a file that is missing altogether
        // raises nothing).
        QCoreApplication::setOrganizationName("Kalvex");
        QCoreApplication::setApplicationName("Tessavo");
        // Makes a folder at the very path of the snapshot file: something exists there, but it
        // can't be opened as a file.
        QVERIFY(QDir().mkpath(CSnapshot::GetSnapshotFilePath()));
        BoxCloser boxes;
        m_window = MakeWindow();
        m_window->show();
    }
    void cleanupTestCase()
    {
        // The mkpath check can leave initTestCase before the window is made, and this slot still
        // runs then.
        if (m_window)
            m_window->close();
        m_window.reset();
    }

    // The window starts without a readable snapshot file, with end devices
    // compared: the notice is shown in red. Turning the comparison of end devices off
    // hides it and closes the area.
    void noSnapshotNoticeAndTheCheckBox()
    {
        // Waits, since the notice need not be there as soon as show() returns.
        QTRY_COMPARE(State(), QString::fromUtf8("通知内容"));
        QCOMPARE(Rows(), QStringList{QString::fromUtf8("スナップショットを作成してください。")});
        auto *table = Child<QTableWidget>(m_window.get(), "tableWidgetMessage");
        QCOMPARE(table->item(0, 1)->foreground().color(), QColor(244, 20, 0));
        QCOMPARE(table->item(0, 0)->foreground().color(), QColor(244, 20, 0));

        // The checks in the lambda count for nothing if it never runs, so `opened` proves that it
        // did.
        bool opened = false;
        const QStringList lines = RunCommand([&](BaseSettingDialog *dialog) {
            opened = true;
            QCOMPARE(dialog->windowTitle(), QString::fromUtf8("基本設定"));
            QCOMPARE(Field(dialog, 0)->text(), QString("3"));
            QCOMPARE(Field(dialog, 1)->text(), QString("3"));
            QCOMPARE(Field(dialog, 2)->text(), QString("1800"));
            auto *box = Child<QCheckBox>(dialog, "checkBoxDevice");
            QCOMPARE(box->text(), QString::fromUtf8("端末も比較対象に含める"));
            QVERIFY(box->isChecked());
            QVERIFY(OkEnabled(dialog));
            // Clicks near the left edge, on the box itself, instead of at the widget's centre.
            QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, box->height() / 2));
            QVERIFY(!box->isChecked());
            QTest::mouseClick(Child<QPushButton>(dialog, "pushButtonOK"), Qt::LeftButton);
        });
        QVERIFY(opened);
        QCOMPARE(lines, QStringList{"CompTargetDevice 1 -> 0"});
        QCOMPARE(Values(), (QList<int>{3, 3, 1800, 0}));
        // Compared without waiting: the area must already be closed when the command returns.
        QCOMPARE(State(), QString("closed"));
        QCOMPARE(table->rowCount(), 0);
    }

    // Typing 1 in the first field or 1799 in the third greys out OK; Cancel
    // after editing every field changes nothing.
    void outOfRangeAndCancel()
    {
        const QList<int> before = Values();
        const QStringList lines = RunCommand([](BaseSettingDialog *dialog) {
            Type(Field(dialog, 0), "1");
            QVERIFY(!OkEnabled(dialog));
            Type(Field(dialog, 0), "4");
            QVERIFY(OkEnabled(dialog));
            // One below the lowest accepted value. It stays in the field, so Cancel is tried with
            // one refused and one changed value in the dialog.
            Type(Field(dialog, 2), "1799");
            QVERIFY(!OkEnabled(dialog));
            Type(Field(dialog, 1), "9");
            QTest::mouseClick(Child<QCheckBox>(dialog, "checkBoxDevice"), Qt::LeftButton);
            QTest::mouseClick(Child<QPushButton>(dialog, "pushButtonCancel"), Qt::LeftButton);
        });
        QVERIFY(lines.isEmpty());
        QCOMPARE(Values(), before);
    }

    // OK without a change calls no consumer; all four changed call them in
    // their order, each after its value is stored.
    void consumers()
    {
        // Starts from 3, 3, 1800 and 0, as the earlier slots left them.
        QStringList lines = RunCommand([](BaseSettingDialog *dialog) {
            QTest::mouseClick(Child<QPushButton>(dialog, "pushButtonOK"), Qt::LeftButton);
        });
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join('|')));

        lines = RunCommand([](BaseSettingDialog *dialog) {
            Type(Field(dialog, 0), "5");
            Type(Field(dialog, 1), "7");
            Type(Field(dialog, 2), "3600");
            QTest::mouseClick(Child<QCheckBox>(dialog, "checkBoxDevice"), Qt::LeftButton);
            QTest::mouseClick(Child<QPushButton>(dialog, "pushButtonOK"), Qt::LeftButton);
        });
        // The last entry goes from 0 to 1 because noSnapshotNoticeAndTheCheckBox switched the
        // comparison off; this slot needs that one to have run first.
        QCOMPARE(lines, (QStringList{"MoniTimeIntSlave 3 -> 5", "MoniNumTimeLossDetectSlave 3 -> 7",
                                     "MoniTimeIntTermInfo 1800 -> 3600", "CompTargetDevice 0 -> 1"}));
        QCOMPARE(Values(), (QList<int>{5, 7, 3600, 1}));

        // The check box alone redraws and restarts no worker.
        lines = RunCommand([](BaseSettingDialog *dialog) {
            QTest::mouseClick(Child<QCheckBox>(dialog, "checkBoxDevice"), Qt::LeftButton);
            QTest::mouseClick(Child<QPushButton>(dialog, "pushButtonOK"), Qt::LeftButton);
        });
        QCOMPARE(lines, QStringList{"CompTargetDevice 1 -> 0"});
        QCOMPARE(Values(), (QList<int>{5, 7, 3600, 0}));
    }

    void opensWithTheValues_data()
    {
        QTest::addColumn<QList<int>>("values");
        QTest::newRow("defaults") << QList<int>{3, 3, 1800, 1};
        // Highest, lowest and highest accepted value, so an opening dialog must take its limits as
        // valid.
        QTest::newRow("limits, not compared") << QList<int>{10, 2, 86400, 0};
    }
    void opensWithTheValues()
    {
        QFETCH(QList<int>, values);
        // Built directly and shown without a modal run, so the test goes on and can read the
        // widgets itself.
        BaseSettingDialog dialog(values[0], values[1], values[2], values[3], nullptr);
        dialog.show();
        QCOMPARE(Field(&dialog, 0)->text(), QString::number(values[0]));
        QCOMPARE(Field(&dialog, 1)->text(), QString::number(values[1]));
        QCOMPARE(Field(&dialog, 2)->text(), QString::number(values[2]));
        QCOMPARE(Child<QCheckBox>(&dialog, "checkBoxDevice")->isChecked(), bool(values[3]));
        QVERIFY(OkEnabled(&dialog));
        QCOMPARE(dialog.size(), QSize(380, 210));
    }

    // The OK button follows every field's input; refused input keeps the
    // dialog open with its values.
    void okFollowsTheFields_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::newRow("interval 1") << 0 << "1" << false;
        QTest::newRow("interval 2") << 0 << "2" << true;
        QTest::newRow("interval 10") << 0 << "10" << true;
        QTest::newRow("interval empty") << 0 << "" << false;
        QTest::newRow("loss 1") << 1 << "1" << false;
        QTest::newRow("loss 10") << 1 << "10" << true;
        QTest::newRow("loss empty") << 1 << "" << false;
        QTest::newRow("terminals 1799") << 2 << "1799" << false;
        QTest::newRow("terminals 1800") << 2 << "1800" << true;
        QTest::newRow("terminals 86400") << 2 << "86400" << true;
        QTest::newRow("terminals empty") << 2 << "" << false;
    }
    void okFollowsTheFields()
    {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        BaseSettingDialog dialog(3, 3, 1800, true, nullptr);
        dialog.show();
        Type(Field(&dialog, field), typed);
        // The text must have stayed as typed, so a row can only hold text the field lets in, even
        // if OK then refuses it.
        QCOMPARE(Field(&dialog, field)->text(), typed);
        QCOMPARE(OkEnabled(&dialog), ok);
        // Called directly because a disabled button takes no click. A refused accept leaves the
        // result at Rejected, its initial value.
        dialog.accept();
        QCOMPARE(dialog.result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
        const QList<int> held{dialog.GetMoniTimeIntSlave(), dialog.GetMoniNumTimeLossDetectSlave(),
                              dialog.GetMoniTimeIntTermInfo()};
        // Refused input must leave the constructor's values: "interval 10" expects 10, 3, 1800,
        // but "interval 1" expects 3, 3, 1800.
        QList<int> expected{3, 3, 1800};
        if (ok)
            expected[field] = typed.toInt();
        QCOMPARE(held, expected);
    }

    // Under a locale with digit grouping the validator takes "1,800" and
    // "86,400"; the value read is the number shown, never 0.
    void groupSeparators_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("value");
        QTest::newRow("en_US 1,800") << "en_US" << "1,800" << 1800;
        QTest::newRow("en_US 86,400") << "en_US" << "86,400" << 86400;
        // Here the point is the grouping sign, so the text means 2400 and not 2.4. A plain toInt()
        // would give 0 for every row.
        QTest::newRow("de_DE 2.400") << "de_DE" << "2.400" << 2400;
        QTest::newRow("ja_JP 1,900") << "ja_JP" << "1,900" << 1900;
    }
    void groupSeparators()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(int, value);
        const QLocale before;
        // The locale is switched only while the dialog is built, since widgets and validators take
        // the default at creation. It is put back before the first check, so a failure can't carry
        // it into the next row.
        QLocale::setDefault(QLocale(locale));
        // Starts at 3600, which no row types, so an unchanged value can't pass for a correctly
        // read one.
        BaseSettingDialog dialog(3, 3, 3600, true, nullptr);
        QLocale::setDefault(before);
        dialog.show();
        Type(Field(&dialog, 2), typed);
        QCOMPARE(Field(&dialog, 2)->text(), typed);   // the validator took it
        QVERIFY(OkEnabled(&dialog));
        QTest::mouseClick(Child<QPushButton>(&dialog, "pushButtonOK"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.GetMoniTimeIntTermInfo(), value);
    }
};

QTEST_MAIN(tst_BaseSettingDialog)
#include "tst_BaseSettingDialog.moc"
