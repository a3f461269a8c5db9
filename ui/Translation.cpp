/*
 * Picks the translators by language: the application's English catalogue off Japanese systems, the
 * toolkit's Japanese one for a Japanese locale. The application keeps only a pointer to each
 * translator, so the caller's object must live as long as its texts are wanted.
 */
#include "Translation.h"

#include "DebugLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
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

bool InstallToolkitTranslation(QCoreApplication &app, QTranslator &translator, const QLocale &locale)
{
    if (locale.language() != QLocale::Japanese)
        return false;
    // "qt_ja" gathers the catalogues of the toolkit's modules (qtbase_ja
    // holds the widgets' texts).
    const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    // Prefix and separator go before the locale's name, and the load falls back from the fuller
    // "qt_ja_JP" to "qt_ja".
    if (!translator.load(QLocale(QLocale::Japanese), QStringLiteral("qt"), QStringLiteral("_"), folder)) {
        TESS_DEBUG("Qt translation qt_ja not found in %s", qUtf8Printable(folder));
        return false;
    }
    app.installTranslator(&translator);
    return true;
}
