#include "EModelNo.h"

// Indexed by model number; entry 2 is reserved and matches nothing.
static const char *const kModelNames[] = {
    nullptr,       "VRD1-8",      nullptr,       "VRD1-16",    "KMT410-8G",  "KMT410-16G", "KMT420-8G",
    "KMT420-24G",  "KMT420-8PoE", "KMT430-8G",   "KMT430-16G", "KMT430-24G", "HTQ50",
};
static constexpr int kModelNameCount = int(sizeof(kModelNames) / sizeof(kModelNames[0]));

QString ModelNameOfModelNo(int modelNo)
{
    if (modelNo < 0 || modelNo >= kModelNameCount || !kModelNames[modelNo])
        return QString();
    return QString::fromLatin1(kModelNames[modelNo]);
}

int ModelNoOfModelName(const QString &modelName)
{
    if (modelName.isEmpty())
        return ModelNoNone;
    for (int no = 1; no < kModelNameCount; ++no) {
        if (kModelNames[no] && modelName == QLatin1String(kModelNames[no]))
            return no;
    }
    return ModelNoOther;
}
