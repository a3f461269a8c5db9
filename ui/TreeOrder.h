#pragma once

#include "CompareMatchInfo.h"
#include "TreeEntries.h"

#include <QByteArray>
#include <QHash>
#include <QList>

// The order in which the connection tree takes a comparison list: parent MAC
// byte-wise unsigned (a shorter MAC first when it is the other's beginning),
// then port as an unsigned 32-bit number, so -1 comes last.
bool TreeOrder(const CompareMatchInfo &a, const CompareMatchInfo &b);

// A stable sort of `list` in TreeOrder.
void SortForTree(QList<CompareMatchInfo> &list);

// The stretch of each parent in a list sorted by parent.
QHash<QByteArray, TreeEntries> EntriesByParent(const QList<CompareMatchInfo> &sorted);
