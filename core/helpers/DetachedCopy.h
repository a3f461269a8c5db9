#pragma once

#include <QList>

// A copy that shares no list storage with the original. A plain QList copy
// shares it, and the member list's next append then decides from a relaxed
// reference count whether to grow in place: a race with the reader's release
// of its copy in another thread.
template <class T>
QList<T> DetachedCopy(const QList<T> &source)
{
    QList<T> copy;
    copy.reserve(source.size());
    for (const T &item : source)
        copy.append(item);
    return copy;
}
