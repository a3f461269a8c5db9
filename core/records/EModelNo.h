#pragma once

#include <QString>

// The model number of a device; 1 to 12 index the maker's models (icons,
// front panels, capability families). 2 is reserved: no model name gives it.
enum EModelNo {
    ModelNoNone = 0,
    ModelNoVRD1_8 = 1,
    ModelNoReserved = 2,
    ModelNoVRD1_16 = 3,
    ModelNoKMT410_8G = 4,
    ModelNoKMT410_16G = 5,
    ModelNoKMT420_8G = 6,
    ModelNoKMT420_24G = 7,
    ModelNoKMT420_8PoE = 8,
    ModelNoKMT430_8G = 9,
    ModelNoKMT430_16G = 10,
    ModelNoKMT430_24G = 11,
    ModelNoHTQ50 = 12,
    ModelNoDante = 13,
    ModelNoOther = 14
};

// The model name a device reports for numbers 1 and 3 to 12; empty for 2 and
// every other number.
QString ModelNameOfModelNo(int modelNo);

// The number of a reported model name (exact, case-sensitive): 1 and 3 to 12,
// 14 for any other non-empty name, 0 for an empty one. Never 2 or 13.
int ModelNoOfModelName(const QString &modelName);
