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

// The explicit direction context before each character of `text` (and after
// its end): the embeddings, overrides and isolates in force, outermost
// first, matched as the bidi algorithm matches them. A PDF ends the innermost
// opening when that is an embedding or override; a PDI ends the innermost
// open isolate and whatever was opened inside it; other closers do nothing.
QStringList DirectionContexts(const QString &text)
{
    QStringList contexts;
    QString open;
    auto isIsolate = [](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2068; };
    for (const QChar c : text) {
        contexts << open;
        const ushort u = c.unicode();
        if ((u >= 0x202a && u <= 0x202e && u != 0x202c) || isIsolate(c)) {
            open += c;
        } else if (u == 0x202c) {
            if (!open.isEmpty() && !isIsolate(open.back()))
                open.chop(1);
        } else if (u == 0x2069) {
            for (int k = open.size() - 1; k >= 0; --k) {
                if (isIsolate(open.at(k))) {
                    open.truncate(k);
                    break;
                }
            }
        }
    }
    contexts << open;
    return contexts;
}

// A name that holds no direction formatting, and is found again where it
// is shown.
const QString kPlainName = QStringLiteral("Q7Z");

// Empty when `hostile` is `harmless` with another name in the place of its
// kPlainName, and every character after the name stands in the direction
// context it has in `harmless` (so nothing the name opened reaches past it,
// and nothing in it closed what the program opened around it); else what
// differs.
QString DirectionLeak(const QString &harmless, const QString &hostile)
{
    const int at = harmless.indexOf(kPlainName);
    if (at < 0)
        return hostile == harmless ? QString() : QStringLiteral("changed, without the name in it");
    const QString before = harmless.left(at);
    const QString after = harmless.mid(at + kPlainName.size());
    if (hostile.size() < before.size() + after.size() || !hostile.startsWith(before) || !hostile.endsWith(after))
        return QStringLiteral("the text around the name changed");
    const QStringList plain = DirectionContexts(harmless);
    const QStringList shown = DirectionContexts(hostile);
    const int plainAfter = at + kPlainName.size();
    const int shownAfter = hostile.size() - after.size();
    for (int j = 0; j <= after.size(); ++j) {
        if (plain.at(plainAfter + j) != shown.at(shownAfter + j))
            return QStringLiteral("character %1 after the name stands in %2 open, not %3")
                .arg(j)
                .arg(shown.at(shownAfter + j).size())
                .arg(plain.at(plainAfter + j).size());
    }
    return QString();
}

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

    // A caution and an event of each device, named in each of the ways a
    // message names a device, and the tree drawn again.
    void ShowEverywhere()
    {
        f.manager->DeleteAllNetworkEventInfo();
        f.manager->RegistNetworkCautionInfoListCmn(SW, 1, 3, 0);
        f.manager->RegistNetworkCautionInfoListCmn(D1, 40, 0, 0);
        f.manager->RegistNetworkEventInfoListCmn(SW, 1, 3, 0);
        f.manager->RegistNetworkEventInfoListSafemode(D1, 46, 0, f.model->GetDispName(D1));
        f.Refresh({Entry(VRD, 1, PC), Entry(VRD, 2, SW), Entry(VRD, 3, D1), Entry(SW, 1, VRD)});
    }

    // Every text that names the source's device: its tree item, the
    // notification and history rows, and for the switch its dialogs' titles.
    QStringList NamingTexts(Source source)
    {
        const QByteArray mac = DeviceOf(source);
        ShowEverywhere();
        QStringList texts;
        QTreeWidgetItem *item = f.Item(mac);
        texts << (item ? item->text(0) : QStringLiteral("<no item>"));
        f.window->DispNotifyMessage();
        texts << MessageRows();
        f.window->DispHisotryMessage();
        texts << MessageRows();
        if (mac == SW) {
            const auto *raw = reinterpret_cast<const unsigned char *>(SW.constData());
            texts << SlaveSettingDialog(SW, 7, true, nullptr).windowTitle()
                  << ipaddrsetdialog(raw, false, "", "", nullptr).windowTitle()
                  << firmupdatedialog(raw, nullptr).windowTitle();
        }
        return texts;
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
        // What a name holding the text ends with inside its isolate: the
        // text's own openings closed.
        QTest::addColumn<QString>("closed");

        const QString controls = QString("ab\tc\nd\re") + QChar(0x01) + "f" + QChar(0x7f) + "g" + QChar(0x85) + "h"
            + QChar(0x9f) + "i";
        const QString override = QString("KX") + QChar(0x202e) + "txt.exe";
        const QString separators = QString("one") + QChar(0x2028) + "two" + QChar(0x2029) + "three";
        const QString longText = QString(10000, QLatin1Char('N'));
        const struct
        {
            const char *name;
            QString text, shown, closed;
        } texts[] = {
            {"bold", "<b>bold</b>", "<b>bold</b>", ""},
            {"picture", "<img src=" + m_picture + ">", "<img src=" + m_picture + ">", ""},
            {"/dev/zero", "<img src=/dev/zero>", "<img src=/dev/zero>", ""},
            {"FIFO", "<img src=" + m_fifo + ">", "<img src=" + m_fifo + ">", ""},
            {"C0 and C1", controls, "ab c d e f g h i", ""},
            {"override", override, override, QString(QChar(0x202c))},
            {"separators", separators, "one two three", ""},
            {"10000 characters", longText, longText, ""},
        };
        const struct
        {
            Source source;
            const char *name;
        } sources[] = {{SwitchSerial, "serial"}, {DanteName, "Dante name"}, {DanteMaker, "Dante maker"},
                       {DanteModel, "Dante model"}, {Label, "label"}, {Comment, "comment"}};
        for (const auto &s : sources) {
            for (const auto &t : texts)
                QTest::addRow("%s, %s", s.name, t.name) << s.source << t.text << t.shown << t.closed;
        }
    }
    void shownAsText()
    {
        QFETCH(Source, source);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, closed);
        const QByteArray mac = DeviceOf(source);
        Reset();
        const QString stored = Put(source, text);
        const int fedBefore = m_feeder->fed;
        ShowEverywhere();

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
        auto isolated = [&](const QByteArray &device) {
            const QString name = f.model->GetDispName(device);
            return Iso(ShownIn(name, stored, shown) + (name.contains(stored) ? closed : QString()));
        };
        const QString swName = isolated(SW);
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
                 "<" + isolated(D1) + QString::fromUtf8("> のDanteモジュールがSafeモードで起動しています。"));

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

    // A name's own direction formatting, closed or not, stays inside the
    // name wherever it is shown: in the tree (where "model (ident)" isolates
    // each part), in messages and in dialog titles.
    void directionsStayInTheirNames_data()
    {
        QTest::addColumn<Source>("source");
        QTest::addColumn<QString>("text");
        const QChar lre(0x202a), rle(0x202b), pdf(0x202c), lro(0x202d), rlo(0x202e);
        const QChar lri(0x2066), rli(0x2067), fsi(0x2068), pdi(0x2069);
        const struct
        {
            const char *name;
            QString text;
        } texts[] = {
            {"closing isolate, then an override", QString("ISO") + pdi + rlo + "close"},
            {"isolates left open", QString("a") + lri + "b" + rli + "c" + fsi + "d"},
            {"embeddings and overrides left open", QString("a") + lre + "b" + rle + "c" + lro + "d" + rlo + "e"},
            {"closers alone", QString(pdf) + pdf + pdi + "x" + pdi},
            {"an isolate closing the embeddings inside it", QString(rli) + "a" + rlo + "b" + pdi + "c" + lro},
            {"a PDF inside an isolate", QString(rlo) + "a" + lri + "b" + pdf + "c"},
            {"the override of the picture name", QString("pic") + rlo + "gpj.exe"},
        };
        const struct
        {
            Source source;
            const char *name;
        } sources[] = {{SwitchSerial, "serial"}, {DanteName, "Dante name"}, {DanteModel, "Dante model"},
                       {Label, "label"}};
        for (const auto &s : sources) {
            for (const auto &t : texts)
                QTest::addRow("%s, %s", s.name, t.name) << s.source << t.text;
        }
    }
    void directionsStayInTheirNames()
    {
        QFETCH(Source, source);
        QFETCH(QString, text);
        Reset();
        Put(source, kPlainName);
        const QStringList harmless = NamingTexts(source);
        Reset();
        Put(source, text);
        const QStringList hostile = NamingTexts(source);
        QCOMPARE(hostile.size(), harmless.size());
        int named = 0;
        for (int i = 0; i < harmless.size(); ++i) {
            named += harmless.at(i).contains(kPlainName) ? 1 : 0;
            const QString leak = DirectionLeak(harmless.at(i), hostile.at(i));
            QVERIFY2(leak.isEmpty(), qPrintable(leak + ": " + hostile.at(i)));
        }
        // The tree item and at least one message, for the switch its titles.
        QVERIFY2(named >= (DeviceOf(source) == SW ? 5 : 2), qPrintable(harmless.join(" | ")));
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
