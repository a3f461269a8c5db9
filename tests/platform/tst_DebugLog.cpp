/*
 * Checks the text and category of each line the debug log writes, and how control characters in
 * arguments are escaped. Capture is installed as Qt's message handler around a write and collects
 * the results in g_lines and g_categories; the old handler is put back before anything is
 * compared. These lists, the formatting counter, the logging filter rules and the locale are
 * shared by the whole process, so a slot has to set or clear what it depends on.
 */
#include "DebugLog.h"
#include "TerminalControls.h"

#include <QtTest>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
QStringList g_lines;
QStringList g_categories;
// Receives the bare message with its context. A missing category is recorded as "(none)", so that
// both lists grow together and the same index belongs to the same line.
void Capture(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    g_lines << text;
    g_categories << QString::fromLatin1(context.category ? context.category : "(none)");
}

int g_formatted = 0;
// Used as a macro argument, so the count shows whether the argument was evaluated at all.
int Formatted()
{
    return ++g_formatted;
}

// Returns the line number of the macro call, which the expected text needs. __LINE__ - 1 is right
// only while the return stands directly below the call, so nothing may be put between them; the
// same holds for WriteOne and the CSample methods.
int DumpOne()
{
    TESS_DUMP("[%d] Parent:%s", Formatted(), "00:a0:de:00:00:01");
    return __LINE__ - 1;
}

// The text is passed as an argument of "%s", not as the format, so it takes the path on which
// arguments are escaped.
int WriteOne(const char *text)
{
    TESS_DEBUG("%s", text);
    return __LINE__ - 1;
}

// One line through the writer, as a call site writes it.
template <typename... Args> QString Written(const char *format, Args... args)
{
    // The fixed function text and line number give the prefix "Site:L1: ", whose 9 characters are
    // cut off, leaving just the formatted text. If no line or more than one arrives, the result is
    // "<no line>", which fails the caller's comparison.
    g_lines.clear();
    QtMessageHandler old = qInstallMessageHandler(Capture);
    DebugWritef("void Site()", 1, format, args...);
    qInstallMessageHandler(old);
    return g_lines.size() == 1 ? g_lines.at(0).mid(int(std::strlen("Site:L1: "))) : QStringLiteral("<no line>");
}

class CSample
{
public:
    int Method(int code) const
    {
        TESS_DEBUG("[ERR][%s][%d] GetPortSpeed Failed. (code:0x%08X)", "00:1d:c1:0a:0b:0c", 3, code);
        return __LINE__ - 1;
    }
    template <typename T> static int Templated(T)
    {
        TESS_DEBUG_STREAM() << "value" << 7;
        return __LINE__ - 1;
    }
};
} // namespace

class tst_DebugLog : public QObject
{
    Q_OBJECT

private slots:
    void lineShape();
    void textsAsWritten_data();
    void textsAsWritten();
    void dumpCategory_data();
    void dumpCategory();
    void argumentsEscaped_data();
    void argumentsEscaped();
    void charactersEscaped();
    void formatTextStays();
    void conversionsAsPrintf();
};

void tst_DebugLog::lineShape()
{
    // g_lines is not cleared here: the count of two below relies on no earlier slot having written
    // to it, so this slot has to stay ahead of the others.
    QtMessageHandler old = qInstallMessageHandler(Capture);
    const int line1 = CSample().Method(0x50000002);
    const int line2 = CSample::Templated(QString());
    qInstallMessageHandler(old);

    QCOMPARE(g_lines.size(), 2);
    QCOMPARE(g_lines.at(0), QStringLiteral("{anonymous}::CSample::Method:L%1: [ERR][00:1d:c1:0a:0b:0c][3] GetPortSpeed Failed. (code:0x50000002)").arg(line1));
    // For the template instance only the start and the end are compared, which leaves open what
    // the writer puts between the function's name and the line number.
    QVERIFY2(g_lines.at(1).startsWith(QStringLiteral("{anonymous}::CSample::Templated")), qPrintable(g_lines.at(1)));
    QVERIFY2(g_lines.at(1).endsWith(QStringLiteral(":L%1: value 7").arg(line2)), qPrintable(g_lines.at(1)));
}

void tst_DebugLog::textsAsWritten_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << QByteArray("Model Lost!!!") << QStringLiteral("Model Lost!!!");
    QTest::newRow("UTF-8") << QByteArray("ラベル：機器") << QStringLiteral("ラベル：機器");
    // As a QDebug stream writes them: the text's own blanks stay.
    QTest::newRow("trailing blanks stay") << QByteArray("end  ") << QStringLiteral("end  ");
    QTest::newRow("empty") << QByteArray() << QString();
    // 600 + 3 + 600 = 1203 bytes, with a three-byte character in the middle. The whole text is
    // compared, so a cut or a split character would show.
    const QByteArray longText = QByteArray(600, 'x') + "ラ" + QByteArray(600, 'y');
    QTest::newRow("longer than the stack buffer") << longText << QString::fromUtf8(longText);
}

void tst_DebugLog::textsAsWritten()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, written);
    g_lines.clear();
    g_categories.clear();
    QtMessageHandler old = qInstallMessageHandler(Capture);
    const int line = WriteOne(text.constData());
    qInstallMessageHandler(old);
    QCOMPARE(g_lines.size(), 1);
    QCOMPARE(g_lines.at(0), QStringLiteral("{anonymous}::WriteOne:L%1: ").arg(line) + written);
    QCOMPARE(g_categories.at(0), QStringLiteral("default"));
}

void tst_DebugLog::dumpCategory_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<bool>("written");
    QTest::newRow("default") << QString() << false;
    QTest::newRow("dump on") << QStringLiteral("tessaline.dump.debug=true") << true;
    // The dump category has its own rule, so it writes even with the default category's debug
    // output off.
    QTest::newRow("dump on, default off") << QStringLiteral("default.debug=false\ntessaline.dump.debug=true") << true;
    QTest::newRow("all debug off") << QStringLiteral("*.debug=false") << false;
}

void tst_DebugLog::dumpCategory()
{
    QFETCH(QString, rules);
    QFETCH(bool, written);
    g_lines.clear();
    g_categories.clear();
    // Starting from 0 makes the first evaluation return 1, the "[1]" in the expected line.
    g_formatted = 0;
    QLoggingCategory::setFilterRules(rules);
    QtMessageHandler old = qInstallMessageHandler(Capture);
    const int line = DumpOne();
    qInstallMessageHandler(old);
    // The rules hold for the whole process and a failing QCOMPARE leaves the function at once, so
    // they are reset before the first check.
    QLoggingCategory::setFilterRules(QString());
    // Off: not even the arguments are evaluated.
    QCOMPARE(g_formatted, written ? 1 : 0);
    QCOMPARE(g_lines.size(), written ? 1 : 0);
    if (!written)
        return;
    QCOMPARE(g_lines.at(0), QStringLiteral("{anonymous}::DumpOne:L%1: [1] Parent:00:a0:de:00:00:01").arg(line));
    QCOMPARE(g_categories.at(0), QStringLiteral("tessaline.dump"));
}

void tst_DebugLog::argumentsEscaped_data()
{
    // A wide text is written in the locale's encoding.
    QVERIFY(std::setlocale(LC_ALL, "C.UTF-8"));
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("C0: escape sequence, bell") << QByteArray("C0\x01\x07\x1b[31mRED") << QStringLiteral("C0\\x01\\x07\\x1b[31mRED");
    QTest::newRow("line ends and tab of an argument")
        << QByteArray("one\ntwo\r\tthree") << QStringLiteral("one\\x0atwo\\x0d\\x09three");
    // The literal is split because a hex escape takes every hex digit that follows: "\x7fb" would
    // be read as one number, not as DEL and the letter b.
    QTest::newRow("DEL") << QByteArray("a\x7f" "b") << QStringLiteral("a\\x7fb");
    QTest::newRow("C1 as a raw byte: 8-bit CSI") << QByteArray("\x9b" "2J.\x85") << QStringLiteral("\\x9b2J.\\x85");
    QTest::newRow("C1 in UTF-8: 8-bit CSI") << QByteArray("c.\xc2\x9b" "2J") << QStringLiteral("c.\\u009b2J");
    QTest::newRow("U+202E override") << QByteArray("pic\xe2\x80\xaegpj.exe") << QStringLiteral("pic\\u202egpj.exe");
    QTest::newRow("embeddings and isolates")
        << QByteArray("\xe2\x80\xaa" "a\xe2\x80\xac" "b\xe2\x81\xa6" "c\xe2\x81\xa9")
        << QStringLiteral("\\u202aa\\u202cb\\u2066c\\u2069");
    // The first and last of each escaped range, then their neighbours
    // outside it (no-break space, paragraph separator, narrow no-break
    // space, U+2065, U+206A), which stay.
    QTest::newRow("ends of the ranges")
        << QByteArray("\xc2\x80\xc2\x9f|\xe2\x80\xaa\xe2\x80\xae|\xe2\x81\xa6\xe2\x81\xa9|"
                      "\xc2\xa0\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa")
        << QString::fromUtf8("\\u0080\\u009f|\\u202a\\u202e|\\u2066\\u2069|\u00a0\u2029\u202f\u2065\u206a");
    // Bytes that form no valid character are escaped one by one, so the sequence ed a0 80 gives
    // three \x escapes.
    QTest::newRow("not UTF-8: cut, stray, overlong")
        << QByteArray("\xe2\x80|\xbf|\xc0\xaf|\xed\xa0\x80") << QStringLiteral("\\xe2\\x80|\\xbf|\\xc0\\xaf|\\xed\\xa0\\x80");
    QTest::newRow("other scripts stay") << QByteArray("ラベル é 😀 \xe2\x80\x8f") << QString::fromUtf8("ラベル é 😀 \u200f");
}

void tst_DebugLog::argumentsEscaped()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, escaped);
    // Bytes that are not UTF-8 decode to U+FFFD, which encodes as ef bf bd, so the round trip no
    // longer equals the input.
    const bool utf8 = QString::fromUtf8(text).toUtf8() == text;
    const std::wstring wide = QString::fromUtf8(text).toStdWString();
    // The same text goes through four string conversions, all with one expected result. The
    // precision of "%.*s" counts the bytes of the raw argument: "a", DEL, "b" has 3, though its
    // escaped form has 6 characters.
    const struct
    {
        const char *kind;
        QString line;
    } lines[] = {
        {"%s", Written("name=%s.", text.constData())},
        {"%.*s", Written("name=%.*s.", int(text.size()), text.constData())},
        {"%1s", Written("name=%1s.", text.constData())},
        {"%ls", Written("name=%ls.", wide.c_str())},
    };
    for (const auto &l : lines) {
        // A wide text holds no byte that is not UTF-8: such a row's wide
        // form has replacement characters of its own.
        if (!utf8 && std::strcmp(l.kind, "%ls") == 0)
            continue;
        // A second check beside the expected strings: it names the terminal controls left in the
        // line, so the failure message can show them.
        const QString raw = TerminalControlsIn(l.line);
        QVERIFY2(raw.isEmpty(), qPrintable(QStringLiteral("%1: %2in %3").arg(l.kind, raw, l.line)));
        QCOMPARE(l.line, QStringLiteral("name=") + escaped + QLatin1Char('.'));
    }

    // The dumps are written the same way.
    QLoggingCategory::setFilterRules(QStringLiteral("tessaline.dump.debug=true"));
    g_lines.clear();
    QtMessageHandler old = qInstallMessageHandler(Capture);
    // Called directly rather than by the macro, which fixes the function and line number to
    // "Site:L1: ".
    DebugDumpf("void Site()", 1, "name=%s.", text.constData());
    qInstallMessageHandler(old);
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(g_lines, QStringList(QStringLiteral("Site:L1: name=") + escaped + QLatin1Char('.')));
}

void tst_DebugLog::charactersEscaped()
{
    QCOMPARE(Written("[%c%c%c%c]", 0x1b, 0x7f, 0x9b, 'k'), QStringLiteral("[\\x1b\\x7f\\x9bk]"));
    // A zero character must appear as an escape and not end the line: the closing bracket still
    // has to follow.
    QCOMPARE(Written("[%c]", 0), QStringLiteral("[\\x00]"));
    QVERIFY(std::setlocale(LC_ALL, "C.UTF-8"));
    QCOMPARE(Written("[%lc%lc%lc]", wint_t(0x9b), wint_t(0x202e), wint_t(0x30e9)),
             QString::fromUtf8("[\\u009b\\u202eラ]"));
}

void tst_DebugLog::formatTextStays()
{
    // The format's own line end and text are the line's; only the argument
    // is escaped.
    QCOMPARE(Written("%s FW読み込みに失敗\n\tnext", "\x1b]0;title\x07"),
             QString::fromUtf8("\\x1b]0;title\\x07 FW読み込みに失敗\n\tnext"));
    // A positional conversion is not read: the rest stays as it is, escaped,
    // and no argument is taken.
    QCOMPARE(Written("a=%d %1$s\x1b", 5, "x"), QStringLiteral("a=5 %1$s\\x1b"));
}

void tst_DebugLog::conversionsAsPrintf()
{
    char expected[256];
    long long big = -1234567890123LL;
    const void *pointer = &big;
    // snprintf supplies the expected text, so both calls must keep the same format and arguments.
    // Among the edge cases, -4 as a width means left-aligned in 4 columns, precision 3 cuts
    // "abcdef" to "abc", and 300 as an unsigned char is 44.
    std::snprintf(expected, sizeof expected, "%08X|%02d|%lld|%zu|%lx|%*d|%-*d|%.*s|%-6s|%5.1f|%+i|%hhu|%p|%%|%o|%#x|%Lg",
                  0x50000002u, 7, big, size_t(42), 0xdeadbeefUL, 5, 3, -4, 9, 3, "abcdef", "ab", 3.14159, 12,
                  (unsigned char)300, pointer, 8u, 255u, (long double)1.5);
    QCOMPARE(Written("%08X|%02d|%lld|%zu|%lx|%*d|%-*d|%.*s|%-6s|%5.1f|%+i|%hhu|%p|%%|%o|%#x|%Lg", 0x50000002u, 7, big,
                     size_t(42), 0xdeadbeefUL, 5, 3, -4, 9, 3, "abcdef", "ab", 3.14159, 12, (unsigned char)300, pointer,
                     8u, 255u, (long double)1.5),
             QString::fromLatin1(expected));
    int count = 0;
    // The pointer for "%n" must still be taken from the arguments, or "%s" would be handed &count
    // instead of "c".
    QCOMPARE(Written("a%nb%s", &count, "c"), QStringLiteral("abc"));
    QCOMPARE(count, 0);   // nothing stored through the pointer
    QCOMPARE(Written("%s", static_cast<const char *>(nullptr)), QStringLiteral("(null)"));
    errno = ENOENT;
    // "%m" takes its text from errno and uses no argument, so the 3 belongs to "%d".
    QCOMPARE(Written("open: %m (%d)", 3), QString::fromLocal8Bit(std::strerror(ENOENT)).prepend("open: ") + " (3)");
}

QTEST_APPLESS_MAIN(tst_DebugLog)
#include "tst_DebugLog.moc"
