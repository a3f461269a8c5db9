/*
 * Converts text to and from the quoted, backslash-escaped form of a comma-separated field. Writing
 * blanks control characters, escapes, then adds the quotes; reading takes a field off the line,
 * strips the quotes, blanks control characters and unescapes.
 */
#include "CsvField.h"

#include "ShownText.h"

QString ReplaceControlChars(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (IsFieldControlChar(c))
            c = QLatin1Char(' ');
    }
    return out;
}

QString EscapeField(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"') || c == QLatin1Char(','))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

bool UnquoteField(QString &text)
{
    // A lone quote both starts and ends with a quote, so the size test keeps it from passing as a
    // pair.
    if (text.size() < 2 || !text.startsWith(QLatin1Char('"')) || !text.endsWith(QLatin1Char('"')))
        return false;
    text = text.mid(1, text.size() - 2);
    return true;
}

QString UnescapeField(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        // A backslash gives way to whatever character follows it, so \, becomes a comma and \n
        // becomes the letter n. One at the very end is dropped.
        if (text.at(i) == QLatin1Char('\\')) {
            if (++i >= text.size())
                break;
        }
        out += text.at(i);
    }
    return out;
}

QString QuoteField(const QString &text)
{
    return QLatin1Char('"') + EscapeField(ReplaceControlChars(text)) + QLatin1Char('"');
}

QString TakeField(QString &rest)
{
    QString field;
    int i = 0;
    for (; i < rest.size(); ++i) {
        const QChar c = rest.at(i);
        // The backslash of an escaped comma stays in the field; UnescapeField removes it later.
        if (c == QLatin1Char(',') && !field.endsWith(QLatin1Char('\\')))
            break;
        field += c;
    }
    rest = i < rest.size() ? rest.mid(i + 1) : QString();
    return field.trimmed();
}

bool ReadQuotedField(const QString &field, QString &value)
{
    QString text = field;
    if (!UnquoteField(text))
        return false;
    value = UnescapeField(ReplaceControlChars(text));
    return true;
}
