#pragma once

#include <QByteArray>

// The verdict on a whole snapshot or label-setting file before it is allowed
// to replace the working one: the first thing that makes it unfit, and where.
struct DataFileCheck
{
    enum Problem {
        None,
        WrongKind,   // the header is not the one of this kind of file
        NotUtf8,     // bytes that are no UTF-8 (UTF-16 without its header, a binary)
        CutShort,    // the last line has no line end and is no line the reader takes
        BadValue,    // a line the reader would drop
        DuplicateKey,   // a MAC the reader would take only once
    };
    Problem problem = None;
    int line = 0;   // of BadValue and DuplicateKey, from 1; 0 when not known

    bool Ok() const { return problem == None; }
};

// True when every byte sequence is UTF-8.
bool IsUtf8Text(const QByteArray &bytes);

// Whether the text ends with a line the reader takes as it stands: a line
// end, or a last line without one that is a section header ("[...]") or a
// key with its "=". Anything else there is the start of a record whose rest
// is missing.
bool EndsWithWholeLine(const QByteArray &bytes);
