#include "Translation.h"

#include "DebugLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTranslator>

bool InstallEnglishTranslation(QCoreApplication &app, QTranslator &translator, const QString &folder,
                               const QString &baseName)
{
    if (QLocale::system().language() == QLocale::Japanese)
        return false;
    const QString file = folder + QDir::separator() + baseName + QStringLiteral("_en");
    if (!translator.load(file))
        TESS_DEBUG("翻訳ファイルのロードに失敗");
    app.installTranslator(&translator);
    return true;
}
