#pragma once

#include <QTableWidgetItem>

// A table cell that sorts by its text read as a decimal number (a text that
// is no number counts as 0), so that port 10 comes after port 9.
class QNumberSortTableWidgetItem : public QTableWidgetItem
{
public:
    using QTableWidgetItem::QTableWidgetItem;

    bool operator<(const QTableWidgetItem &other) const override;
};
