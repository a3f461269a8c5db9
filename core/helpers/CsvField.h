#pragma once

#include <QString>

// Character rules of the comma-separated value fields in the label-setting and
// snapshot files. Characters are the 16-bit code units of the text.

QString ReplaceControlChars(const QString &text);
QString EscapeField(const QString &text);
bool UnquoteField(QString &text);
QString UnescapeField(const QString &text);

// Writes one text field: control characters blanked, escaped, in quotes.
QString QuoteField(const QString &text);

// Takes the next field off the front of a line's value part. A comma ends the
// field unless the field taken so far ends in a backslash. `rest` becomes what
// follows that comma (empty when the value ran out); the field comes back
// trimmed. An empty field means the value is not given.
QString TakeField(QString &rest);

// A field that must be quoted: unquotes, blanks control characters and
// unescapes. False (and `value` untouched) when the quotes are missing.
bool ReadQuotedField(const QString &field, QString &value);
