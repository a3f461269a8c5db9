#include "DebugLog.h"

#include "LogLineFormat.h"

#include <QByteArray>
#include <QHash>
#include <QPair>

#include <cstdarg>
#include <cstring>
#include <string>

// Q_FUNC_INFO is the compiler's full signature ("int CFoo::Bar(QString) const");
// the prefix wants only the qualified name before the parameter list.
// clang names an anonymous namespace "(anonymous namespace)" where gcc writes
// "{anonymous}": the gcc spelling is taken, so a line reads the same from
// either build and its parenthesis is not the parameter list.
static QString QualifiedName(const char *prettyFunction)
{
    QByteArray signature(prettyFunction);
    signature.replace("(anonymous namespace)", "{anonymous}");
    const char *start = signature.constData();
    const char *open = std::strchr(start, '(');
    const char *end = open ? open : start + signature.size();
    const char *begin = end;
    int depth = 0;
    while (begin > start) {
        const char c = begin[-1];
        if (c == '>') {
            ++depth;
        } else if (c == '<') {
            --depth;
        } else if (c == ' ' && depth == 0) {
            break;
        }
        --begin;
    }
    return QString::fromLatin1(begin, int(end - begin));
}

QString DebugPrefix(const char *prettyFunction, int line)
{
    // The prefix of a call site never changes: made once per site and thread
    // (the tree redraw writes a few lines for each of thousands of items).
    thread_local QHash<QPair<const char *, int>, QString> made;
    const QPair<const char *, int> site(prettyFunction, line);
    auto it = made.constFind(site);
    if (it == made.constEnd())
        it = made.insert(site, QStringLiteral("%1:L%2:").arg(QualifiedName(prettyFunction)).arg(line));
    return it.value();
}

// Debug lines are off by default in this category; a rule turns them on.
Q_LOGGING_CATEGORY(tessDump, "tessaline.dump", QtInfoMsg)

static void DebugWrite(const QMessageLogContext &context, const char *prettyFunction, int line, const QString &text)
{
    const QString prefix = DebugPrefix(prettyFunction, line);
    QString out;
    out.reserve(prefix.size() + 1 + text.size());
    out += prefix;
    out += QLatin1Char(' ');
    out += text;
    qt_message_output(QtDebugMsg, context, out);
}

static void DebugVWritef(const QMessageLogContext &context, const char *prettyFunction, int line, const char *format,
                         va_list args)
{
    const std::string text = FormatLogLine(format, args);
    DebugWrite(context, prettyFunction, line, QString::fromUtf8(text.data(), int(text.size())));
}

void DebugWritef(const char *prettyFunction, int line, const char *format, ...)
{
    // The context qDebug() gives in a build without file and line records.
    static const QMessageLogContext context(nullptr, 0, nullptr, "default");
    va_list args;
    va_start(args, format);
    DebugVWritef(context, prettyFunction, line, format, args);
    va_end(args);
}

void DebugDumpf(const char *prettyFunction, int line, const char *format, ...)
{
    static const QMessageLogContext context(nullptr, 0, nullptr, tessDump().categoryName());
    va_list args;
    va_start(args, format);
    DebugVWritef(context, prettyFunction, line, format, args);
    va_end(args);
}
