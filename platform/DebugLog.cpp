#include "DebugLog.h"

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
    return QStringLiteral("%1:L%2:").arg(QualifiedName(prettyFunction)).arg(line);
}
