#pragma once

#include <QString>

// What a terminal would act on in a written debug line (C0 and C1 controls,
// DEL, bidi embeddings, overrides and isolates), or what shows that a byte
// that was not UTF-8 reached the stream (U+FFFD): each one found, as
// "U+001b ", in order; empty for a line with none. A line's own line end is
// the caller's to strip first.
inline QString TerminalControlsIn(const QString &line)
{
    QString found;
    for (const QChar c : line) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u <= 0x9f) || (u >= 0x202a && u <= 0x202e)
            || (u >= 0x2066 && u <= 0x2069) || u == 0xfffd)
            found += QStringLiteral("U+%1 ").arg(u, 4, 16, QLatin1Char('0'));
    }
    return found;
}
