#include "ShownText.h"

bool IsFieldControlChar(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

QString ShownText(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const ushort u = c.unicode();
        if (IsFieldControlChar(c) || (u >= 0x80 && u <= 0x9f) || u == 0x2028 || u == 0x2029)
            c = QLatin1Char(' ');
    }
    return out;
}

QString IsolatedName(const QString &text)
{
    if (text.isEmpty())
        return text;
    return QChar(0x2068) + ShownText(text) + QChar(0x2069);
}
