#include "DebugLog.h"

#include <QHash>
#include <QPair>

#include <cstring>

// Q_FUNC_INFO is the compiler's full signature ("int CFoo::Bar(QString) const");
// the prefix wants only the qualified name before the parameter list.
static QString QualifiedName(const char *prettyFunction)
{
    const char *open = std::strchr(prettyFunction, '(');
    const char *end = open ? open : prettyFunction + std::strlen(prettyFunction);
    const char *begin = end;
    int depth = 0;
    while (begin > prettyFunction) {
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

void DebugWrite(const char *prettyFunction, int line, const QString &text)
{
    const QString prefix = DebugPrefix(prettyFunction, line);
    // As a QDebug stream ends its line: one trailing blank goes.
    const int length = text.endsWith(QLatin1Char(' ')) ? text.size() - 1 : text.size();
    QString out;
    out.reserve(prefix.size() + 1 + length);
    out += prefix;
    out += QLatin1Char(' ');
    out.append(text.constData(), length);
    // The context qDebug() gives in a build without file and line records.
    static const QMessageLogContext context(nullptr, 0, nullptr, "default");
    qt_message_output(QtDebugMsg, context, out);
}
