// The message text of every event code, with its placeholders filled, and
// the verdict which notification rows are shown, through the window's own
// operation on test-owned stores.

#include "EventCode.h"
#include "MessageTestSupport.h"
#include "SelectionTestSupport.h"

#include <QRegularExpression>
#include <QTranslator>
#include <QtTest>

// Lets verdict_data() hold a MacPortInfo in a test column, since QTest stores column values by
// metatype. The macro must stand at global scope, so it comes before the anonymous namespace.
Q_DECLARE_METATYPE(MacPortInfo)

namespace {

const QByteArray SW = MakerMac(1);     // a switch labelled "FOH"
const QByteArray D1 = DanteMac(1);     // a Dante device, its snapshot flag on
const QByteArray D2 = DanteMac(2);     // a Dante device, its snapshot flag off
const QByteArray E1 = OtherMac(1);     // not recognised, no label
const QByteArray E2 = OtherMac(2);     // not recognised, labelled "Stage PC"
// Six null bytes, with the length given explicitly. It serves as the MAC of entries that belong to
// no device, such as the snapshot and file notices in verdict_data().
const QByteArray Zero(6, '\0');

// A name in a message stands between the two isolate marks.
QString Iso(const QString &name)
{
    // U+2068 opens a first strong isolate and U+2069 closes it, so a name written right to left
    // cannot reorder the text around it. Both marks are invisible but count in every comparison.
    return QChar(0x2068) + name + QChar(0x2069);
}
QString Iso(const char *name) { return Iso(QString::fromUtf8(name)); }

// The address is SW's MAC written out and the name is the label set in initTestCase(). If either
// changes, this prefix must follow.
const QString kPrefix = "[a4:c1:e0:00:00:01] " + Iso("FOH") + ":";
// The switch's tree name: model and label each isolated.
const QString kTreeName = Iso("VRD1-16") + " (" + Iso("FOH") + ")";

} // namespace

// All tests share one window and one set of stores, filled once in initTestCase(). A test that
// changes a label or the comparison setting affects those after it, unless it or init() puts the
// value back.
class tst_EventMessageTexts : public QObject
{
    Q_OBJECT

private:
    SelectionFixture f;

    // Returns the text and, when verdict is given, stores there whether the row is shown.
    // ConvertEventMessage() yields both in one call, so the text tests and the verdict tests go
    // through the same path.
    QString Text(int code, const QByteArray &mac, const QList<int> &ports, const MacPortInfo &pair = {},
                 int queue = 0, const QString &entryText = {}, bool *verdict = nullptr)
    {
        // Starts empty, so a code that writes no text gives an empty string here.
        // prefixAndUnknownCodes() therefore makes its own call to tell an untouched text from an
        // emptied one.
        QString text;
        const bool shown = f.window->ConvertEventMessage(text, code, mac, ports, pair, queue, entryText);
        if (verdict)
            *verdict = shown;
        return text;
    }

    // The parameter types turn a braced list such as {7, 9} into a QList<int>, which the stream
    // operator could not take directly. The values go in the column order of everyText_data().
    static void Row(const char *name, int code, const QList<int> &ports, const QString &expected)
    {
        QTest::newRow(name) << code << ports << expected;
    }

private slots:
    void initTestCase()
    {
        UseOwnHome();
        f.Create({{SW, "VRD1-16"}, {D1, "Stagebox"}, {D2, "Amp"}});
        f.model->ChangeModelName(SW, "VRD1-16");
        QVERIFY(f.model->ChangeModelLabel(SW, "FOH"));
        f.model->ChangeModelName(D1, "Stagebox");
        f.model->ChangeModelName(D2, "Amp");
        // The call reports the flag's new state, so false confirms that it is now off. The D2 rows
        // of verdict_data() depend on this; D1 gets no such call.
        QVERIFY(!f.model->ChangeModelSnaplShotEnable(D2));
        // E2 gets an empty name and then a label, while E1 gets neither, which leaves E1 as the
        // case without a label.
        f.model->ChangeModelName(E2, "");
        QVERIFY(f.model->ChangeModelLabel(E2, "Stage PC"));
        // The third argument decides the speed shown by code 21: 6 gives 1000Mbps, 4 gives
        // 100Mbps, 3 gives 10Mbps, and 7 gives an empty speed. Port 11 is left without a record on
        // purpose for placeholders().
        f.model->SetModelPortInfo(SW, 7, 6, 0, 0);
        f.model->SetModelPortInfo(SW, 8, 4, 0, 0);
        f.model->SetModelPortInfo(SW, 9, 3, 0, 0);
        f.model->SetModelPortInfo(SW, 10, 7, 0, 0);
        // Texts and verdicts depend on the kind of device, so a wrong setup is caught here and not
        // as a puzzling mismatch in a later test.
        QCOMPARE(int(f.model->GetModelType(SW)), int(ModelTypeSwitch));
        QCOMPARE(int(f.model->GetModelType(D1)), int(ModelTypeDante));
        QCOMPARE(int(f.model->GetModelType(E1)), int(ModelTypeUnknown));
        QCOMPARE(int(f.model->GetModelType(E2)), int(ModelTypeUnknown));
        QCOMPARE(f.model->GetTreeDispName(SW), kTreeName);
    }
    void cleanupTestCase() { f.Destroy(); }
    // Runs before each test function and each data row. verdict() ends with the comparison
    // switched off, so without this the next row would start from the wrong setting.
    void init() { f.SetCompTarget(true); }

    // Every code's text for a switch entry with ports 7 and 9, the pair
    // {Stage PC, port 12}, queue 3 and the entry text "Amp-1".
    void everyText_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QList<int>>("ports");
        QTest::addColumn<QString>("expected");
    Row("1", 1, {7, 9}, kPrefix + "カルベクススイッチのファンが停止しています。");
    // For codes 1, 2, 16, 17 and 18 an empty port list selects the cleared text. Other codes keep
    // their text and only lose the port number, as placeholders() shows for code 3.
    Row("1 cleared", 1, {}, kPrefix + "カルベクススイッチのファン停止が解消されました。");
    Row("2", 2, {7, 9}, kPrefix + "カルベクススイッチのポート(7,9)でループが発生しています。");
    Row("2 cleared", 2, {}, kPrefix + "カルベクススイッチのループが解消されました。");
    Row("3", 3, {7, 9}, kPrefix + "カルベクススイッチのポート(7)の給電が停止しました。");
    Row("4", 4, {7, 9}, kPrefix + "カルベクススイッチのポート(7)でClass0の機器に給電を開始しました。");
    Row("5", 5, {7, 9}, kPrefix + "カルベクススイッチのポート(7)でClass1の機器に給電を開始しました。");
    Row("6", 6, {7, 9}, kPrefix + "カルベクススイッチのポート(7)でClass2の機器に給電を開始しました。");
    Row("7", 7, {7, 9}, kPrefix + "カルベクススイッチのポート(7)でClass3の機器に給電を開始しました。");
    Row("8", 8, {7, 9}, kPrefix + "カルベクススイッチのポート(7)でClass4の機器に給電を開始しました。");
    Row("9", 9, {7, 9}, kPrefix + "カルベクススイッチのポート(7)で給電クラス設定より大きなクラスを認識したため、給電が停止しています。");
    Row("10", 10, {7, 9}, kPrefix + "カルベクススイッチのポートでClass4(30W)給電を開始したため、対になっているポート(7)からのClass3(15.4W)給電を停止しています。");
    Row("11", 11, {7, 9}, kPrefix + "カルベクススイッチのポート(7)で過電流が生じたため、給電が停止しました。");
    Row("12", 12, {7, 9}, kPrefix + "カルベクススイッチの供給電力が最大給電能力を超えたため、ポート(7)の給電が停止しました。");
    Row("13", 13, {7, 9}, kPrefix + "カルベクススイッチの内部温度が60℃以上になったため、ポート(7)の給電が停止しました。");
    Row("14", 14, {7, 9}, kPrefix + "カルベクススイッチのファンが停止したため、ポート(7)の給電が停止しました。");
    Row("15", 15, {7, 9}, kPrefix + "カルベクススイッチの電源が故障したため、ポート(7)の給電が停止しました。");
    Row("16", 16, {7, 9}, kPrefix + "カルベクススイッチの給電が停止しています。");
    Row("16 cleared", 16, {}, kPrefix + "カルベクススイッチの給電停止が解消されました。");
    Row("17", 17, {7, 9}, kPrefix + "カルベクススイッチの電源に異常が発生しています。");
    Row("17 cleared", 17, {}, kPrefix + "カルベクススイッチの電源異常が解消されました。");
    Row("18", 18, {7, 9}, kPrefix + "カルベクススイッチの供給電力が最大給電能力を超えています。");
    Row("18 cleared", 18, {}, kPrefix + "カルベクススイッチの供給電力の最大給電能力超過が解消されました。");
    Row("19", 19, {7, 9}, kPrefix + "バックアップ経路で接続されています。(マスター経路:ポート(7))");
    Row("20", 20, {7, 9}, kPrefix + "マスター経路で接続されました。");
    // The speed is not part of the entry: it is looked up in the record of port 7, set to 6 in
    // initTestCase().
    Row("21", 21, {7, 9}, kPrefix + "カルベクススイッチのポート(7)がリンクアップした, 通信速度は(1000Mbps)");
    Row("22", 22, {7, 9}, kPrefix + "カルベクススイッチのポート(7)がリンクダウンした");
    Row("23", 23, {7, 9}, kPrefix + "機器の状態がスナップショットと一致しました。");
    // Codes 24 to 27 take the device, and where shown the port, from the pair and not from the
    // port list. Hence port 12 here, although the list holds 7 and 9.
    Row("24", 24, {7, 9}, kPrefix + "接続ポートの異なる機器があります。[0a:0b:0c:00:00:02] " + Iso("Stage PC") + " をポート12に接続してください。");
    Row("25", 25, {7, 9}, kPrefix + "接続機器の異なるポートがあります。ポート12に [0a:0b:0c:00:00:02] " + Iso("Stage PC") + "を接続してください。");
    Row("26", 26, {7, 9}, kPrefix + "登録されていない機器 [0a:0b:0c:00:00:02] " + Iso("Stage PC") + " が接続されています。");
    Row("27", 27, {7, 9}, kPrefix + "ポート12に [0a:0b:0c:00:00:02] " + Iso("Stage PC") + " が接続されていません。");
    // Codes 28 to 39 stand alone: the MAC, ports, pair and queue are all passed in, yet none may
    // appear in the text.
    Row("28", 28, {7, 9}, "スナップショットを作成してください。");
    Row("29", 29, {7, 9}, "スナップショットの作成を開始しました。");
    Row("30", 30, {7, 9}, "スナップショットの作成が完了しました。");
    Row("31", 31, {7, 9}, "スナップショットの作成中です。");
    Row("32", 32, {7, 9}, "スナップショットの作成を中断しました。");
    Row("33", 33, {7, 9}, "スナップショットの作成に失敗しました。");
    Row("34", 34, {7, 9}, "スナップショットファイルが不正です。スナップショットファイルの読み込みを中止しました。");
    Row("35", 35, {7, 9}, "スナップショットファイルの情報に不正値が含まれていました。正常な情報のみ反映しました。");
    Row("36", 36, {7, 9}, "スナップショットファイルに重複したMACアドレスがありました。先に記述されているMACアドレスの情報を反映しました。");
    Row("37", 37, {7, 9}, "ラベル設定ファイルが不正です。ラベル設定ファイルの読み込みを中止しました。");
    Row("38", 38, {7, 9}, "ラベル設定ファイルの情報に不正値が含まれていました。正常な情報のみ反映しました。");
    Row("39", 39, {7, 9}, "ラベル設定ファイルに重複したMACアドレスがありました。先に記述されているMACアドレスの情報を反映しました。");
    // Isolates are nested here: the model and the label each have their own pair of marks, and the
    // whole tree name is wrapped once more.
    Row("40", 40, {7, 9}, "<" + Iso(kTreeName) + "> のワードクロックがUnlockになりました。");
    Row("41", 41, {7, 9}, "<" + Iso(kTreeName) + "> のワードクロックがLockしました。");
    Row("42", 42, {7, 9}, "<" + Iso(kTreeName) + "> のPrimaryポートがリンクダウンしました。DanteはSecondaryポートのみで動作中です。");
    Row("43", 43, {7, 9}, "<" + Iso(kTreeName) + "> のSecondaryポートがリンクダウンしました。DanteはPrimaryポートのみで動作中です。");
    Row("44", 44, {7, 9}, "<" + Iso(kTreeName) + "> のPrimaryポートがリンクアップしました。");
    Row("45", 45, {7, 9}, "<" + Iso(kTreeName) + "> のSecondaryポートがリンクアップしました。");
    // The name is the entry text, not the tree name of SW that codes 40 to 45 use.
    Row("46", 46, {7, 9}, "<" + Iso("Amp-1") + "> のDanteモジュールがSafeモードで起動しています。");
    Row("47", 47, {7, 9}, kPrefix + "カルベクススイッチのポート(7)の受光レベルが弱すぎます。");
    Row("48", 48, {7, 9}, kPrefix + "カルベクススイッチのポート(7)の受光レベルが強すぎます。");
    Row("49", 49, {7, 9}, kPrefix + "カルベクススイッチのポート(7)の受光レベルが正常に戻りました。");
    Row("50", 50, {7, 9}, kPrefix + "カルベクススイッチのポート(7)の送信負荷が高くなっています。(QoS送信キュー:3)");
    Row("51", 51, {7, 9}, kPrefix + "カルベクススイッチのポート(7)の送信負荷が上限に達しました。(QoS送信キュー:3)");
    Row("52", 52, {7, 9}, kPrefix + "カルベクススイッチのポート(7)の送信負荷が正常に戻りました。(QoS送信キュー:3)");
    }
    void everyText()
    {
        QFETCH(int, code);
        QFETCH(QList<int>, ports);
        QFETCH(QString, expected);
        // Every row gets the same pair, queue and entry text, needed or not, so a text that picks
        // up a value it should not use fails the comparison.
        QCOMPARE(Text(code, SW, ports, MacPortInfo(E2, 12), 3, "Amp-1"), expected);
    }

    // The cases where a placeholder comes from elsewhere or stays empty.
    void placeholders()
    {
        const QString port = QString::fromUtf8("カルベクススイッチのポート(%1)の給電が停止しました。");
        // No ports: nothing between the parentheses.
        QCOMPARE(Text(3, SW, {}), kPrefix + port.arg(""));
        QCOMPARE(Text(22, SW, {}), kPrefix + QString::fromUtf8("カルベクススイッチのポート()がリンクダウンした"));
        // The queue number does not depend on the ports: it is filled with 2 even though the
        // parentheses for the port stay empty.
        QCOMPARE(Text(50, SW, {}, {}, 2), kPrefix + QString::fromUtf8(
                     "カルベクススイッチのポート()の送信負荷が高くなっています。(QoS送信キュー:2)"));
        // The loop lists its ports in list order; the others use the first.
        QCOMPARE(Text(2, SW, {3, 5}), kPrefix + QString::fromUtf8("カルベクススイッチのポート(3,5)でループが発生しています。"));
        // First means first in the list, not lowest: {5, 3} names port 5.
        QCOMPARE(Text(3, SW, {5, 3}), kPrefix + port.arg(5));
        // The link speed of the first port's record, empty without one.
        const QString up = QString::fromUtf8("カルベクススイッチのポート(%1)がリンクアップした, 通信速度は(%2)");
        QCOMPARE(Text(21, SW, {8}), kPrefix + up.arg(8).arg("100Mbps"));
        // Port and speed must come from the same port: 9 goes with 10Mbps, not with the 1000Mbps
        // of port 7.
        QCOMPARE(Text(21, SW, {9, 7}), kPrefix + up.arg(9).arg("10Mbps"));
        // Port 10 has a record whose value has no speed text, port 11 has no record at all; both
        // leave the speed empty.
        QCOMPARE(Text(21, SW, {10}), kPrefix + up.arg(10).arg(""));
        QCOMPARE(Text(21, SW, {11}), kPrefix + up.arg(11).arg(""));
        QCOMPARE(Text(21, SW, {}), kPrefix + up.arg("").arg(""));
        // A device of kind 4 is named by its label, empty without one.
        QCOMPARE(Text(20, E1, {}), "[0a:0b:0c:00:00:01] :" + QString::fromUtf8("マスター経路で接続されました。"));
        QCOMPARE(Text(20, E2, {}), "[0a:0b:0c:00:00:02] " + Iso("Stage PC") + ":" + QString::fromUtf8("マスター経路で接続されました。"));
        // An unlabelled device in a comparison entry: two blanks around the empty label.
        QCOMPARE(Text(26, SW, {}, MacPortInfo(E1, 4)),
                 kPrefix + QString::fromUtf8("登録されていない機器 [0a:0b:0c:00:00:01]  が接続されています。"));
        // A label that holds a placeholder is shown as it stands.
        QVERIFY(f.model->ChangeModelLabel(E2, "%1 %2"));
        // Chained arg() calls would treat a marker inside an inserted label as one still to fill,
        // so the 6 could land in the label. The expected text keeps "%1 %2" whole.
        QCOMPARE(Text(24, SW, {}, MacPortInfo(E2, 6)),
                 kPrefix + "接続ポートの異なる機器があります。[0a:0b:0c:00:00:02] " + Iso("%1 %2") + " をポート6に接続してください。");
        // Later tests read this label again. Left at "%1 %2", it would make englishTexts() report
        // an unfilled placeholder for code 24.
        QVERIFY(f.model->ChangeModelLabel(E2, "Stage PC"));
        // The safe-mode text names the device the entry carries.
        QCOMPARE(Text(46, D1, {}, {}, 0, "Amp-1"), "<" + Iso("Amp-1") + QString::fromUtf8("> のDanteモジュールがSafeモードで起動しています。"));
    }

    // Codes 28 to 46 never carry the prefix, 23 to 27 always; a code without
    // a text leaves the text alone.
    void prefixAndUnknownCodes()
    {
        for (int code = 1; code <= 52; ++code) {
            const bool prefixed = Text(code, SW, {1}, MacPortInfo(E2, 1)).startsWith(kPrefix);
            // Compares for equality, so a missing prefix on codes 1 to 27 and 47 to 52 fails just
            // as an extra one on 28 to 46 does.
            QVERIFY2(prefixed == !(code >= 28 && code <= 46), qPrintable(QString::number(code)));
        }
        for (int code : {0, kEventLastEntryCode + 1, -1, 0x10000001}) {
            QString text = "kept";
            f.window->ConvertEventMessage(text, code, SW, {1}, {}, 0, {});
            QCOMPARE(text, QString("kept"));
        }
    }

    // Which notification rows are shown, with end devices compared and not.
    void verdict_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("mac");
        QTest::addColumn<MacPortInfo>("pair");
        // The two expected verdicts of one row: first with end devices compared, then with the
        // comparison off.
        QTest::addColumn<bool>("compared");
        QTest::addColumn<bool>("notCompared");
        QTest::newRow("switch") << 1 << SW << MacPortInfo() << true << true;
        QTest::newRow("Dante, flag on") << 3 << D1 << MacPortInfo() << true << false;
        QTest::newRow("Dante, flag off") << 3 << D2 << MacPortInfo() << false << false;
        QTest::newRow("unknown, no label record") << 3 << E1 << MacPortInfo() << true << false;
        // The same null MAC gives different results by code: 28 and 29 are hidden when end devices
        // are not compared, while 34 to 39 below are shown either way.
        QTest::newRow("no snapshot, null MAC") << 28 << Zero << MacPortInfo() << true << false;
        QTest::newRow("save started, null MAC") << 29 << Zero << MacPortInfo() << true << false;
        for (int code = 34; code <= 39; ++code)
            QTest::addRow("rejected file %d", code) << code << Zero << MacPortInfo() << true << true;
        // For the comparison codes both devices count. SW alone would be shown, but D2 in the pair
        // hides the row; the case of code 26 below has the two swapped and is hidden as well.
        QTest::newRow("24, Dante flag off on a switch") << 24 << SW << MacPortInfo(D2, 3) << false << false;
        QTest::newRow("24, Dante flag on on a switch") << 24 << SW << MacPortInfo(D1, 3) << true << false;
        QTest::newRow("27, switch on a switch") << 27 << SW << MacPortInfo(MakerMac(1), 3) << true << true;
        QTest::newRow("26, Dante flag off itself") << 26 << D2 << MacPortInfo(SW, 3) << false << false;
        // D2 hides code 3 above, yet these codes are shown for it under both settings, so the
        // device plays no part in their verdict.
        for (int code : {40, 46, 47, 52})
            QTest::addRow("%d, Dante flag off", code) << code << D2 << MacPortInfo() << true << true;
        // A code outside the table is judged by its device alone, with the same results as codes 1
        // and 3 above.
        QTest::newRow("outside, switch") << kEventLastEntryCode + 1 << SW << MacPortInfo() << true << true;
        QTest::newRow("outside, Dante flag off") << 0 << D2 << MacPortInfo() << false << false;
        QTest::newRow("outside, Dante flag on") << 0 << D1 << MacPortInfo() << true << false;
    }
    void verdict()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, mac);
        QFETCH(MacPortInfo, pair);
        QFETCH(bool, compared);
        QFETCH(bool, notCompared);
        bool shown = false;
        Text(code, mac, {2}, pair, 0, {}, &shown);
        QCOMPARE(shown, compared);
        // Only the setting changes between the two calls, so any difference in the verdict comes
        // from it. init() switches the comparison on again for the next row.
        f.SetCompTarget(false);
        Text(code, mac, {2}, pair, 0, {}, &shown);
        QCOMPARE(shown, notCompared);
    }

    // With the English translation, no text of the table keeps Japanese.
    void englishTexts()
    {
        QTranslator english;
        QVERIFY(english.load(qEnvironmentVariable("TESS_BINARY_DIR") + "/bin/Tessaline_en"));
        QCoreApplication::installTranslator(&english);
        // A failing QVERIFY2 returns from the function at once, so the removal sits in a
        // destructor. Being declared after the translator, it is destroyed first, while the
        // translator still exists.
        struct Remove { QTranslator *t; ~Remove() { QCoreApplication::removeTranslator(t); } } remove{&english};
        // Covers Japanese punctuation, kana, the common kanji, and the full-width and half-width
        // forms. The isolate marks lie outside both ranges, and the names used are plain ASCII, so
        // a match can come only from the message text.
        const QRegularExpression japanese(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
        for (int code = 1; code <= 52; ++code) {
            // The empty list brings in the cleared texts of codes 1, 2, 16, 17 and 18, which port
            // 7 alone would never reach.
            for (const QList<int> &ports : {QList<int>{7}, QList<int>{}}) {
                const QString text = Text(code, SW, ports, MacPortInfo(E2, 12), 3, "Amp-1");
                QVERIFY2(!text.contains(japanese), qPrintable(QString::number(code) + ": " + text));
                QVERIFY2(!text.contains(QRegularExpression("%\\d")), qPrintable(QString::number(code) + ": " + text));
            }
        }
        // Guards against a translation that drops a value: the checks above would also pass for a
        // text with no port list or speed in it.
        QCOMPARE(Text(2, SW, {3, 5}).contains("3,5"), true);
        QVERIFY(Text(21, SW, {7}).contains("1000Mbps"));
    }
};

// The fixture works on a real window, so this test needs the full GUI application object and not
// the guiless main.
QTEST_MAIN(tst_EventMessageTexts)
#include "tst_EventMessageTexts.moc"
