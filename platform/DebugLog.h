#pragma once

#include <QDebug>
#include <QLoggingCategory>
#include <QString>

// Every diagnostic line starts with "Class::Method:L<line>:" and goes to the
// toolkit's debug output. TESS_DEBUG takes a printf-style format, so the fixed
// texts ("[ERR][%s][%d] GetPortSpeed Failed. (code:0x%08X)") stay greppable.
QString DebugPrefix(const char *prettyFunction, int line);
// One line, "<prefix> <text>", straight to the message handler: what
// qDebug() would write, without a stream built for it. The text is
// printf-style (the formats of the C library; a %s is taken as UTF-8); what
// each argument writes has its terminal controls and bidi overrides spelt
// out (LogLineFormat.h), so outside text never reaches the terminal raw.
void DebugWritef(const char *prettyFunction, int line, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// The bulk dumps: whole lists written entry by entry (the comparison's
// working lists after every pass, the connection list of a snapshot save, the
// tree's items). At a large site they are hundreds of megabytes an hour, so
// they are off unless the user turns them on:
//     QT_LOGGING_RULES="tessaline.dump.debug=true"
// The lines that say what happened (sent, received, found, lost, an error)
// stay in the default category.
Q_DECLARE_LOGGING_CATEGORY(tessDump)
// As DebugWritef, in the dump category.
void DebugDumpf(const char *prettyFunction, int line, const char *format, ...) __attribute__((format(printf, 3, 4)));

// Nothing is formatted while the debug output is filtered away: the lines sit
// on the request path and under the topology locks.
#define TESS_DEBUG(...) \
    (!QLoggingCategory::defaultCategory()->isDebugEnabled() \
         ? void() \
         : DebugWritef(Q_FUNC_INFO, __LINE__, __VA_ARGS__))

// Whether the dumps are on: asked before a dump copies or formats anything.
#define TESS_DUMP_ENABLED() (tessDump().isDebugEnabled())

// One line of a dump; nothing is formatted while the dumps are off.
#define TESS_DUMP(...) (!TESS_DUMP_ENABLED() ? void() : DebugDumpf(Q_FUNC_INFO, __LINE__, __VA_ARGS__))

// For lines built with QString::arg or streamed values; a statement of its
// own. Like TESS_DEBUG, nothing is built while the debug output is filtered.
// What it streams is written as it is: outside text goes through TESS_DEBUG,
// whose arguments are escaped.
#define TESS_DEBUG_STREAM() \
    if (!QLoggingCategory::defaultCategory()->isDebugEnabled()) { \
    } else \
        qDebug().noquote() << DebugPrefix(Q_FUNC_INFO, __LINE__)

// The streamed form of TESS_DUMP; a statement of its own.
#define TESS_DUMP_STREAM() \
    if (!TESS_DUMP_ENABLED()) { \
    } else \
        QMessageLogger().debug(tessDump()).noquote() << DebugPrefix(Q_FUNC_INFO, __LINE__)
