/*
 * Compares the sort keys as strings, so a key "10" sorts before "9".
 */
#include "QDataSortTableWidgetItem.h"

#include <QVariant>

bool QDataSortTableWidgetItem::operator<(const QTableWidgetItem &other) const
{
    return data(kSortKeyRole).toString() < other.data(kSortKeyRole).toString();
}
