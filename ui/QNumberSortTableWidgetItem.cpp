/*
 * Converts both texts at each comparison; a number too large for int also counts as 0.
 */
#include "QNumberSortTableWidgetItem.h"

bool QNumberSortTableWidgetItem::operator<(const QTableWidgetItem &other) const
{
    return text().toInt(nullptr, 10) < other.text().toInt(nullptr, 10);
}
