/*
 * Looks images up in a cache that lasts the whole run and loads them on first use.
 */
#include "PanelPixmapCache.h"

#include <QHash>

QPixmap PanelPixmap(const QString &path)
{
    if (path.isEmpty())
        return QPixmap();
    static QHash<QString, QPixmap> cache;
    auto it = cache.constFind(path);
    // An image that fails to load is kept too, as a null pixmap, and not tried again.
    if (it == cache.constEnd())
        it = cache.insert(path, QPixmap(path));
    return *it;
}
