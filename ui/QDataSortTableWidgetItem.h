#pragma once

#include <QTableWidgetItem>

// A table cell that sorts by the key under Qt::UserRole + 1 instead of its
// text: the cells under the snapshot check box and the kind icon.
class QDataSortTableWidgetItem : public QTableWidgetItem
{
public:
    using QTableWidgetItem::QTableWidgetItem;

    static constexpr int kSortKeyRole = Qt::UserRole + 1;

    bool operator<(const QTableWidgetItem &other) const override;
};
