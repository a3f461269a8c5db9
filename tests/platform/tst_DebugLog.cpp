#include "DebugLog.h"

#include <QtTest>

namespace {
QStringList g_lines;
QStringList g_categories;
void Capture(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    g_lines << text;
    g_categories << QString::fromLatin1(context.category ? context.category : "(none)");
}

int g_formatted = 0;
int Formatted()
{
    return ++g_formatted;
}

int DumpOne()
{
    TESS_DUMP("[%d] Parent:%s", Formatted(), "00:a0:de:00:00:01");
    return __LINE__ - 1;
}

int WriteOne(const char *text)
{
    TESS_DEBUG("%s", text);
    return __LINE__ - 1;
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
};

void tst_DebugLog::lineShape()
{
    QtMessageHandler old = qInstallMessageHandler(Capture);
    const int line1 = CSample().Method(0x50000002);
    const int line2 = CSample::Templated(QString());
    qInstallMessageHandler(old);

    QCOMPARE(g_lines.size(), 2);
    QCOMPARE(g_lines.at(0), QStringLiteral("{anonymous}::CSample::Method:L%1: [ERR][00:1d:c1:0a:0b:0c][3] GetPortSpeed Failed. (code:0x50000002)").arg(line1));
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
    QTest::newRow("dump on, default off") << QStringLiteral("default.debug=false\ntessaline.dump.debug=true") << true;
    QTest::newRow("all debug off") << QStringLiteral("*.debug=false") << false;
}

void tst_DebugLog::dumpCategory()
{
    QFETCH(QString, rules);
    QFETCH(bool, written);
    g_lines.clear();
    g_categories.clear();
    g_formatted = 0;
    QLoggingCategory::setFilterRules(rules);
    QtMessageHandler old = qInstallMessageHandler(Capture);
    const int line = DumpOne();
    qInstallMessageHandler(old);
    QLoggingCategory::setFilterRules(QString());
    // Off: not even the arguments are evaluated.
    QCOMPARE(g_formatted, written ? 1 : 0);
    QCOMPARE(g_lines.size(), written ? 1 : 0);
    if (!written)
        return;
    QCOMPARE(g_lines.at(0), QStringLiteral("{anonymous}::DumpOne:L%1: [1] Parent:00:a0:de:00:00:01").arg(line));
    QCOMPARE(g_categories.at(0), QStringLiteral("tessaline.dump"));
}

QTEST_APPLESS_MAIN(tst_DebugLog)
#include "tst_DebugLog.moc"
