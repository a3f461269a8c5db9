#include "FontSubstitution.h"

#include <QFont>
#include <QStringList>

void InstallFontSubstitutions()
{
    // The proportional face first: Meiryo UI is proportional too.
    const QStringList gothic = {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")};
    QFont::insertSubstitutions(QStringLiteral("Meiryo UI"), gothic);
    QFont::insertSubstitutions(QStringLiteral("Meiryo"), gothic);
}
