/*
 * Checks the helpers that write and read one comma-separated line. Escaping puts a backslash
 * before a comma, quote or backslash, and splitting then cuts only at commas that are not escaped,
 * so a field's own commas survive. The split trims blanks but leaves quotes and escapes in place;
 * a separate read step removes those. The tables drive the helpers one by one, and the last test
 * runs the whole path from quoting to reading back.
 */
#include "CsvField.h"

#include <QtTest>

class tst_CsvField : public QObject
{
    Q_OBJECT

private slots:
    void replaceControlChars();
    void escapeRoundTrip_data();
    void escapeRoundTrip();
    void unquote_data();
    void unquote();
    void takeFields_data();
    void takeFields();
};

void tst_CsvField::replaceControlChars()
{
    QCOMPARE(ReplaceControlChars(QStringLiteral("a\tb")), QStringLiteral("a b"));
    // One blank per character, CR and LF included, so the length stays 4.
    QCOMPARE(ReplaceControlChars(QString::fromLatin1("\r\n\x7f\x01")), QStringLiteral("    "));
    QCOMPARE(ReplaceControlChars(QStringLiteral("ラベル ok")), QStringLiteral("ラベル ok"));
}

void tst_CsvField::escapeRoundTrip_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("escaped");

    QTest::newRow("comma and backslash") << "a,b\\" << "a\\,b\\\\";
    QTest::newRow("quote") << "say \"hi\"" << "say \\\"hi\\\"";
    QTest::newRow("nothing to escape") << "plain text" << "plain text";
    QTest::newRow("empty") << "" << "";
}

void tst_CsvField::escapeRoundTrip()
{
    QFETCH(QString, plain);
    QFETCH(QString, escaped);
    QCOMPARE(EscapeField(plain), escaped);
    QCOMPARE(UnescapeField(escaped), plain);
}

void tst_CsvField::unquote_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("after");

    QTest::newRow("single quote") << "\"" << false << "\"";
    QTest::newRow("two quotes") << "\"\"" << true << "";
    QTest::newRow("quoted") << "\"abc\"" << true << "abc";
    QTest::newRow("open only") << "\"abc" << false << "\"abc";
    QTest::newRow("bare") << "abc" << false << "abc";
}

void tst_CsvField::unquote()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, after);
    QCOMPARE(UnquoteField(text), ok);
    QCOMPARE(text, after);
}

void tst_CsvField::takeFields_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("plain") << " a , b,c" << QStringList{"a", "b", "c"};
    QTest::newRow("escaped comma stays") << "\"x\\,y\", z" << QStringList{"\"x\\,y\"", "z"};
    // The two backslashes in the text form one escaped backslash, so the quote after them closes
    // the field and the comma that follows is a separator.
    QTest::newRow("escaped backslash protected by quote") << "\"x\\\\\", z" << QStringList{"\"x\\\\\"", "z"};
    QTest::newRow("empty middle") << "a,,c" << QStringList{"a", "", "c"};
}

void tst_CsvField::takeFields()
{
    QFETCH(QString, value);
    QFETCH(QStringList, fields);
    QStringList taken;
    QString rest = value;
    // TakeField removes the field and its comma from rest, so each pass shortens the text until
    // the loop can end.
    while (!rest.isEmpty())
        taken << TakeField(rest);
    QCOMPARE(taken, fields);

    // What a writer writes, a reader reads back.
    const QString original = QString::fromUtf8("a,b\\c\"d\te");
    QString line = QuoteField(original) + QStringLiteral(", next");
    QString value2;
    QVERIFY(ReadQuotedField(TakeField(line), value2));
    // The tab comes back as a blank: that change is one-way, while the comma, backslash and quote
    // return as they were.
    QCOMPARE(value2, QString::fromUtf8("a,b\\c\"d e"));
    QCOMPARE(TakeField(line), QStringLiteral("next"));
    QVERIFY(!ReadQuotedField(QStringLiteral("bare"), value2));
}

QTEST_APPLESS_MAIN(tst_CsvField)
#include "tst_CsvField.moc"
