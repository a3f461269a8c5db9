// Texts that come from devices, the network and the user's files, as the
// real window and its dialogs show them: literally (never as markup, so that
// no picture a text names is read), with controls and line separators
// blanked, and every name put into a sentence isolated, so that a direction
// override in it ends with the name.

#include "DanteInfo.h"
#include "FifoFeeder.h"
#include "FirmwareUpdateDialog.h"
#include "IpAddressDialog.h"
#include "ModelCommentInfo.h"
#include "ModelLabelInfo.h"
#include "PlainMessageBox.h"
#include "SelectionTestSupport.h"
#include "SlaveSettingDialog.h"

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

namespace {

const QByteArray VRD = MakerMac(1), SW = MakerMac(2), PC = OtherMac(1), D1 = DanteMac(1);

// Where a hostile text is put in: what a device reports or a file holds.
enum Source { SwitchSerial, DanteName, DanteMaker, DanteModel, Label, Comment };

const QChar kFsi(0x2068), kPdi(0x2069), kEllipsis(0x2026);
QString Iso(const QString &name) { return kFsi + name + kPdi; }

} // namespace

Q_DECLARE_METATYPE(Source)

class tst_OutsideTexts : public QObject
{
    Q_OBJECT

private:
    SelectionFixture f;
    QTemporaryDir m_dir;
    QString m_picture, m_fifo;
    std::unique_ptr<FifoFeeder> m_feeder;

    static QByteArray DeviceOf(Source source)
    {
        return source == SwitchSerial || source == Label || source == Comment ? SW : D1;
    }

    // The devices back at harmless texts.
    void Reset()
    {
        f.model->SetModelDataSerialNo(SW, "S-1");
        f.model->ChangeModelLabel(SW, "");
        f.snapshot->ChangeModelComment(SW, "");
        f.model->SetDanteDeviceName(D1, "Stagebox");
        f.model->SetDanteProductType(D1, "AVIO");
        f.model->ChangeModelName(D1, "AVIO");
        f.model->ChangeModelMaker(D1, "Audinate");
        DanteInfo info;
        f.model->GetDanteInfo(D1, info);
        info.SetDeviceName("Stagebox");
        f.model->SetDanteInfo(D1, info);
    }

    // Puts `text` where the source keeps it; returns what the store holds
    // (the label record and the comment keep at most 128 characters).
    QString Put(Source source, const QString &text)
    {
        const QString bounded = text.left(ModelLabelInfo::kMaxTextLength);
        switch (source) {
        case SwitchSerial:
            f.model->SetModelDataSerialNo(SW, text);
            return text;
        case DanteName: {
            f.model->SetDanteDeviceName(D1, text);
            DanteInfo info;
            f.model->GetDanteInfo(D1, info);
            info.SetDeviceName(text);
            f.model->SetDanteInfo(D1, info);
            return text;
        }
        case DanteMaker:
            f.model->ChangeModelMaker(D1, bounded);
            return bounded;
        case DanteModel:
            f.model->SetDanteProductType(D1, text);
            f.model->ChangeModelName(D1, bounded);
            return bounded;
        case Label:
            f.model->ChangeModelLabel(SW, bounded);
            return bounded;
        case Comment:
            f.snapshot->ChangeModelComment(SW, bounded);
            return bounded;
        }
        return text;
    }

    // `raw` as the window must show it: the stored text with the row's
    // controls blanked (`shown` is the blanked form of the whole input).
    static QString ShownIn(const QString &raw, const QString &stored, const QString &shown)
    {
        QString out = raw;
        return out.replace(stored, shown.left(stored.size()));
    }

    // No label of `root` may take a text that looks like markup as markup.
    static void NoMarkup(QWidget *root)
    {
        for (QLabel *label : root->findChildren<QLabel *>()) {
            if (Qt::mightBeRichText(label->text()))
                QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName() + ": " + label->text()));
        }
        for (QWidget *w : root->findChildren<QWidget *>()) {
            const QString tip = w->toolTip();
            QVERIFY2(tip.isEmpty() || !Qt::mightBeRichText(tip), qPrintable(w->objectName() + ": " + tip));
        }
    }

    // The rows of a message table, newest first.
    QStringList MessageRows()
    {
        QTableWidget *table = f.window->Widget<QTableWidget>("tableWidgetMessage");
        QStringList rows;
        for (int r = 0; r < table->rowCount(); ++r)
            rows << (table->item(r, 1) ? table->item(r, 1)->text() : QString());
        return rows;
    }

    static QString RowStartingWith(const QStringList &rows, const QString &start)
    {
        for (const QString &row : rows) {
            if (row.startsWith(start))
                return row;
        }
        return QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_picture = m_dir.filePath("picture.png");
        QImage(8, 8, QImage::Format_RGB32).save(m_picture);
        m_fifo = m_dir.filePath("fifo");
        // A reader of the FIFO gets a picture at once, so a fault shows as
        // a count here rather than as a hang.
        QFile picture(m_picture);
        QVERIFY(picture.open(QIODevice::ReadOnly));
        m_feeder = std::make_unique<FifoFeeder>(m_fifo, picture.readAll());
        QVERIFY(m_feeder->made);

        f.Create({{VRD, "VRD1-16"}, {SW, "KMT420-24G"}, {D1, "Stagebox"}});
        f.model->ChangeModelName(SW, "KMT420-24G");
        f.model->SetDanteDeviceName(D1, "Stagebox");
        f.model->ChangeModelName(D1, "AVIO");
        f.UseAdapter(PC);
        f.SeeVrd1(VRD);
        f.SetCompTarget(true);
        f.window->show();
    }
    void cleanupTestCase()
    {
        f.Destroy();
        m_feeder.reset();
    }

    // Every hostile text from every source, in every place the window shows
    // it.
    void shownAsText_data()
    {
        QTest::addColumn<Source>("source");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");

        const QString controls = QString("ab\tc\nd\re") + QChar(0x01) + "f" + QChar(0x7f) + "g" + QChar(0x85) + "h"
            + QChar(0x9f) + "i";
        const QString override = QString("KX") + QChar(0x202e) + "txt.exe";
        const QString separators = QString("one") + QChar(0x2028) + "two" + QChar(0x2029) + "three";
        const QString longText = QString(10000, QLatin1Char('N'));
        const struct
        {
            const char *name;
            QString text, shown;
        } texts[] = {
            {"bold", "<b>bold</b>", "<b>bold</b>"},
            {"picture", "<img src=" + m_picture + ">", "<img src=" + m_picture + ">"},
            {"/dev/zero", "<img src=/dev/zero>", "<img src=/dev/zero>"},
            {"FIFO", "<img src=" + m_fifo + ">", "<img src=" + m_fifo + ">"},
            {"C0 and C1", controls, "ab c d e f g h i"},
            {"override", override, override},
            {"separators", separators, "one two three"},
            {"10000 characters", longText, longText},
        };
        const struct
        {
            Source source;
            const char *name;
        } sources[] = {{SwitchSerial, "serial"}, {DanteName, "Dante name"}, {DanteMaker, "Dante maker"},
                       {DanteModel, "Dante model"}, {Label, "label"}, {Comment, "comment"}};
        for (const auto &s : sources) {
            for (const auto &t : texts)
                QTest::addRow("%s, %s", s.name, t.name) << s.source << t.text << t.shown;
        }
    }
    void shownAsText()
    {
        QFETCH(Source, source);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        const QByteArray mac = DeviceOf(source);
        Reset();
        const QString stored = Put(source, text);
        const int fedBefore = m_feeder->fed;
        f.manager->DeleteAllNetworkEventInfo();
        f.manager->RegistNetworkCautionInfoListCmn(SW, 1, 3, 0);
        f.manager->RegistNetworkCautionInfoListCmn(D1, 40, 0, 0);
        f.manager->RegistNetworkEventInfoListCmn(SW, 1, 3, 0);
        f.manager->RegistNetworkEventInfoListSafemode(D1, 46, 0, f.model->GetDispName(D1));
        f.Refresh({Entry(VRD, 1, PC), Entry(VRD, 2, SW), Entry(VRD, 3, D1), Entry(SW, 1, VRD)});

        // The tree: one line, the name as it is spelt.
        const QString treeName = ShownIn(f.model->GetTreeDispName(mac), stored, shown);
        QTreeWidgetItem *item = f.Item(mac);
        QVERIFY(item);
        QCOMPARE(item->text(0), treeName);

        // The device table below the reference switch.
        f.Click(VRD);
        QTableWidget *table = f.DeviceTable();
        const int row = f.DeviceTableRow(mac);
        QVERIFY(row >= 0);
        ModelLabelInfo label;
        f.model->GetModelLabelInfo(mac, label);
        ModelCommentInfo comment;
        f.snapshot->GetModelCommentInfo(mac, comment);
        const QString cells[] = {label.GetLabel(), label.GetModelName(), comment.GetComment(), label.GetMaker()};
        for (int column = 4; column <= 7; ++column) {
            const QString cell = table->item(row, column)->text();
            QCOMPARE(cell, ShownIn(cells[column - 4], stored, shown));
        }
        NoMarkup(f.window.get());

        // The detail text: every value on its own line, none split.
        f.Click(mac);
        const QStringList lines =
            f.window->Widget<QPlainTextEdit>("plainTextEditDetailInfo")->toPlainText().split('\n');
        QCOMPARE(lines.size(), mac == SW ? 9 : 6);
        const struct
        {
            Source source;
            int line;
            const char *format;
        } detail[] = {{Label, 0, "ラベル：%1"}, {DanteModel, 1, "機種名：%1"}, {Comment, 2, "コメント：%1"},
                      {DanteMaker, 3, "メーカー：%1"}, {SwitchSerial, 6, "シリアル番号：%1"}};
        for (const auto &d : detail) {
            if (d.source == source)
                QCOMPARE(lines.at(d.line), QString::fromUtf8(d.format).arg(shown.left(stored.size())));
        }

        // The Dante panel: the name plain, elided at most.
        if (mac == D1) {
            QLabel *name = f.window->Widget<QLabel>("labelDeviceName");
            QCOMPARE(name->textFormat(), Qt::PlainText);
            QString nameText = name->text();
            if (nameText.endsWith(kEllipsis))
                nameText.chop(1);
            QVERIFY(!nameText.isEmpty());
            QVERIFY2(ShownIn(f.model->GetDispName(D1), stored, shown).startsWith(nameText), qPrintable(nameText));
        }
        NoMarkup(f.window.get());

        // Notifications and history: each name isolated, the words after it
        // as written.
        const QString swName = Iso(ShownIn(f.model->GetDispName(SW), stored, shown));
        const QString swStart = "[" + MacBytesToText(SW) + "] ";
        const QString fan = QString::fromUtf8(":カルベクススイッチのファンが停止しています。");
        f.window->DispNotifyMessage();
        QStringList rows = MessageRows();
        QCOMPARE(RowStartingWith(rows, swStart), swStart + swName + fan);
        QCOMPARE(RowStartingWith(rows, "<"),
                 "<" + Iso(ShownIn(f.model->GetTreeDispName(D1), stored, shown))
                     + QString::fromUtf8("> のワードクロックがUnlockになりました。"));
        f.window->DispHisotryMessage();
        rows = MessageRows();
        QCOMPARE(RowStartingWith(rows, swStart), swStart + swName + fan);
        QCOMPARE(RowStartingWith(rows, "<"),
                 "<" + Iso(ShownIn(f.model->GetDispName(D1), stored, shown))
                     + QString::fromUtf8("> のDanteモジュールがSafeモードで起動しています。"));

        // The switch's dialogs, titled with its name.
        if (mac == SW) {
            const QString title = "-[" + Iso(treeName) + "]";
            const auto *raw = reinterpret_cast<const unsigned char *>(SW.constData());
            SlaveSettingDialog settings(SW, 7, true, nullptr);
            ipaddrsetdialog address(raw, false, "", "", nullptr);
            firmupdatedialog firmware(raw, nullptr);
            for (QDialog *dialog : {static_cast<QDialog *>(&settings), static_cast<QDialog *>(&address),
                                    static_cast<QDialog *>(&firmware)}) {
                QVERIFY2(dialog->windowTitle().endsWith(title), qPrintable(dialog->windowTitle()));
                NoMarkup(dialog);
                dialog->grab();
            }
        }

        // Drawn: no picture a text names was read.
        f.window->grab();
        QCOMPARE(int(m_feeder->fed), fedBefore);
    }

    // A message box shows its texts, the informative one too, as plain text.
    void messageBoxes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("bold") << "<b>bold</b>";
        QTest::newRow("picture") << "<img src=" + m_picture + ">";
        QTest::newRow("/dev/zero") << "<img src=/dev/zero>";
        QTest::newRow("FIFO") << "<img src=" + m_fifo + ">";
    }
    void messageBoxes()
    {
        QFETCH(QString, text);
        const int fedBefore = m_feeder->fed;
        {
            // A question whose text quotes a name.
            BoxAnswerer answer(QMessageBox::No);
            bool plain = false;
            answer.WhileOpen([&] {
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                        plain = box->textFormat() == Qt::PlainText && box->text() == text;
                        if (plain)
                            box->grab();
                    }
                }
            });
            QCOMPARE(f.window->DispMessageQuestion(text), int(QMessageBox::No));
            QVERIFY(plain);
        }
        {
            // A box with an informative text naming a file.
            QMessageBox box(QMessageBox::Warning, "t", "main", QMessageBox::Ok);
            box.setInformativeText(text);
            MakeMessageBoxPlain(box);
            int labels = 0;
            for (QLabel *label : box.findChildren<QLabel *>()) {
                if (label->text() == text) {
                    ++labels;
                    QCOMPARE(label->textFormat(), Qt::PlainText);
                }
            }
            QCOMPARE(labels, 1);
            box.grab();   // reached only with every label plain
        }
        QCOMPARE(int(m_feeder->fed), fedBefore);
    }
};

QTEST_MAIN(tst_OutsideTexts)
#include "tst_OutsideTexts.moc"
