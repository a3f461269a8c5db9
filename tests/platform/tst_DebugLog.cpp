#include "DebugLog.h"

#include <QtTest>

namespace {
QStringList g_lines;
void Capture(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_lines << text;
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

QTEST_APPLESS_MAIN(tst_DebugLog)
#include "tst_DebugLog.moc"
