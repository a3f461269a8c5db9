/*
 * Judges a file by its bytes: whether they decode as UTF-8 and whether the last line is complete.
 */
#include "DataFileCheck.h"

#include <QTextCodec>

bool IsUtf8Text(const QByteArray &bytes)
{
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    // A sequence cut off by the end of the data counts as remaining, not as invalid, so both are
    // tested.
    return state.invalidChars == 0 && state.remainingChars == 0;
}

bool EndsWithWholeLine(const QByteArray &bytes)
{
    // Without any line end lastIndexOf gives -1, so the whole text is taken as the last line.
    QByteArray last = bytes.mid(bytes.lastIndexOf('\n') + 1);
    if (last.endsWith('\r'))
        last.chop(1);
    if (last.trimmed().isEmpty())
        return true;
    return (last.startsWith('[') && last.endsWith(']')) || last.contains('=');
}
