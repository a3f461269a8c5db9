// The event code table against the code space and the shipped translation:
// every code has its row in place, every entry code a Japanese text with an
// English translation that fills the same placeholders, and every row's
// handling is one the event handling can carry out.

#include "EventCode.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>
#include <iterator>
#include <limits>

namespace {

struct TsMessage
{
    QString translation;
    QString type; // "unfinished", "vanished", "obsolete" or empty
};

// The messages of one context of a .ts file, by source text.
QHash<QString, TsMessage> ReadTsContext(const QString &path, const QString &context)
{
    QHash<QString, TsMessage> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&file);
    QString name;
    QString source;
    TsMessage message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            name = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            message.type = xml.attributes().value(QLatin1String("type")).toString();
            message.translation = xml.readElementText();
            if (name == context)
                messages.insert(source, message);
        }
    }
    return xml.hasError() ? QHash<QString, TsMessage>() : messages;
}

// The placeholders a text fills, as a sorted set of their numbers.
QList<int> Placeholders(const QString &text)
{
    QSet<int> found;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("%(\\d)")).globalMatch(text);
    while (it.hasNext())
        found.insert(it.next().captured(1).toInt());
    QList<int> sorted = found.values();
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

int ArgCount(const EventCodeInfo &row)
{
    int n = 0;
    for (EventTextArg arg : row.args) {
        if (arg != EventTextArg::None)
            ++n;
    }
    return n;
}

QList<int> AllCodes()
{
    QList<int> codes;
    for (int32_t c = kEventFirstEntryCode; c <= kEventLastEntryCode; ++c)
        codes << c;
    for (int32_t c = kEventFirstDanteCode; c <= kEventLastDanteCode; ++c)
        codes << c;
    return codes;
}

bool IsEntryCode(int code)
{
    return code >= kEventFirstEntryCode && code <= kEventLastEntryCode;
}

} // namespace

class tst_EventCodeTable : public QObject
{
    Q_OBJECT

    QHash<QString, TsMessage> m_ts;
    QTranslator m_english;

private slots:
    void initTestCase()
    {
        const QString ts = qEnvironmentVariable("TESS_SOURCE_DIR") + "/ui/translations/Tessaline_en.ts";
        m_ts = ReadTsContext(ts, QString::fromLatin1(kEventTextContext));
        QVERIFY2(!m_ts.isEmpty(), qPrintable(ts));
        QVERIFY(m_english.load(qEnvironmentVariable("TESS_BINARY_DIR") + "/bin/Tessaline_en"));
    }

    // Each code of both runs finds its own row, and the table holds no row
    // beyond them.
    void everyCodeHasItsRow()
    {
        const QList<int> codes = AllCodes();
        QSet<QByteArray> names;
        for (int code : codes) {
            const EventCodeInfo *row = FindEventCode(code);
            QVERIFY2(row, qPrintable(QString::number(code, 16)));
            QCOMPARE(int(row->code), code);
            QVERIFY(row->name && *row->name);
            QVERIFY2(!names.contains(row->name), row->name);
            names.insert(row->name);
        }
        QCOMPARE(EventCodeRowCount(), codes.size());
    }

    void codesWithoutRow_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("none") << int(EventNone);
        QTest::newRow("negative") << -1;
        QTest::newRow("after the entry codes") << kEventLastEntryCode + 1;
        QTest::newRow("before the Dante codes") << kEventFirstDanteCode - 1;
        QTest::newRow("after the Dante codes") << kEventLastDanteCode + 1;
        QTest::newRow("largest") << std::numeric_limits<int>::max();
    }

    void codesWithoutRow()
    {
        QFETCH(int, code);
        QVERIFY(!FindEventCode(code));
    }

    // Entry codes: a text (two for the conditions that clear) with as many
    // placeholders as the row fills, an English translation shipped in the
    // .ts file and in the built .qm, with the same placeholders; a colour.
    // Dante application codes never make an entry: no text, no colour.
    void textsInBothLanguages_data()
    {
        QTest::addColumn<int>("code");
        for (int code : AllCodes())
            QTest::newRow(FindEventCode(code) ? FindEventCode(code)->name : "missing") << code;
    }

    void textsInBothLanguages()
    {
        QFETCH(int, code);
        const EventCodeInfo *row = FindEventCode(code);
        QVERIFY(row);
        if (!IsEntryCode(code)) {
            QVERIFY(!row->text);
            QVERIFY(!row->clearedText);
            QCOMPARE(row->colour, kEventColourNone);
            QCOMPARE(row->handling, EventTakesDante);
            return;
        }
        QVERIFY(row->text);
        QVERIFY(row->colour != kEventColourNone);
        QList<int> expected;
        for (int n = 1; n <= ArgCount(*row); ++n)
            expected << n;
        QCOMPARE(Placeholders(QString::fromUtf8(row->text)), expected);
        if (row->clearedText)
            QCOMPARE(Placeholders(QString::fromUtf8(row->clearedText)), QList<int>());

        for (const char *text : {row->text, row->clearedText}) {
            if (!text)
                continue;
            const QString source = QString::fromUtf8(text);
            QVERIFY2(m_ts.contains(source), qPrintable(source));
            const TsMessage &message = m_ts.value(source);
            QVERIFY2(message.type.isEmpty(), qPrintable(source + " is " + message.type));
            QVERIFY2(!message.translation.isEmpty(), qPrintable(source));
            QVERIFY2(message.translation != source, qPrintable(source));
            QCOMPARE(Placeholders(message.translation), Placeholders(source));
            QCOMPARE(m_english.translate(kEventTextContext, text), message.translation);
        }
    }

    // Every row's verdict and handling are ones the window and the event
    // handling know, and its filter agrees with its producer.
    void handlingAndVerdict_data()
    {
        textsInBothLanguages_data();
    }

    void handlingAndVerdict()
    {
        QFETCH(int, code);
        const EventCodeInfo *row = FindEventCode(code);
        QVERIFY(row);
        QVERIFY(row->verdict == EventShownByDevice || row->verdict == EventShownByBothDevices
                || row->verdict == EventShownAlways);
        QVERIFY(row->handling >= EventTakesNothing && row->handling <= EventTakesDante);
        // Only a switch's trap is held to the switch filter, and only a
        // switch's trap carries a port of the switch.
        QCOMPARE(row->switchOnly, row->producer == EventFromSwitch);
        QVERIFY(!row->portValue || row->switchOnly);
        // A code that ends a caution names a code whose handling makes one.
        if (row->handling == EventTakesEndOfCaution) {
            const EventCodeInfo *ended = FindEventCode(row->ends);
            QVERIFY(ended);
            QCOMPARE(ended->handling, EventTakesCautionHistory);
        } else {
            QCOMPARE(row->ends, EventNone);
        }
        // The comparison's rows are judged by both devices; no other row is.
        QCOMPARE(row->verdict == EventShownByBothDevices,
                 row->producer == EventFromComparison && row->code != EventSnapMatchAgain);
    }
};

QTEST_GUILESS_MAIN(tst_EventCodeTable)
#include "tst_EventCodeTable.moc"
