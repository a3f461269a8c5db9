/*
 * Translates between model numbers and reported model names by looking both up in the model table.
 */
#include "EModelNo.h"

QString ModelNameOfModelNo(int modelNo)
{
    const ModelRow *row = ModelRowOf(modelNo);
    // A number without a row and a row without a name both end as an empty string.
    return row && row->name ? QString::fromLatin1(row->name) : QString();
}

int ModelNoOfModelName(const QString &modelName)
{
    // Tested before the search, because an empty name means no model, not an unlisted one.
    if (modelName.isEmpty())
        return ModelNoNone;
    for (const ModelRow *row = ModelRowsBegin(); row != ModelRowsEnd(); ++row) {
        if (row->name && modelName == QLatin1String(row->name))
            return row->no;
    }
    return ModelNoOther;
}
