#pragma once

#include "ModelTable.h"

#include <QString>

// The model numbers and their rows are those of the model table.

// The model name a device reports for the numbers of the table's named rows
// (1 and 3 to 12); empty for every other number.
QString ModelNameOfModelNo(int modelNo);

// The number of a reported model name (exact, case-sensitive): the number of
// the table's row with that name, 14 for any other non-empty name, 0 for an
// empty one. Never 2 or 13, whose rows have no name.
int ModelNoOfModelName(const QString &modelName);
