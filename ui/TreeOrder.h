#pragma once

#include "CompareMatchOrder.h"
#include "TreeEntries.h"

#include <QByteArray>
#include <QHash>
#include <QList>

// A stable sort of `list` in TreeOrder.
void SortForTree(QList<CompareMatchInfo> &list);

// The stretch of each parent in a list sorted by parent.
QHash<QByteArray, TreeEntries> EntriesByParent(const QList<CompareMatchInfo> &sorted);
