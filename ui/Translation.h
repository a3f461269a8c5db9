#pragma once

#include <QLocale>
#include <QString>

class QCoreApplication;
class QTranslator;

// On a system whose language is not Japanese: loads <folder>/<baseName>_en
// (the toolkit adds the suffix) into `translator` and installs it, also when
// loading failed (then the debug line says so and the Japanese texts stay).
// On a Japanese system nothing is loaded or installed. True when installed.
bool InstallEnglishTranslation(QCoreApplication &app, QTranslator &translator, const QString &folder,
                               const QString &baseName);

// The toolkit's own texts (the buttons of message boxes and dialog button
// boxes, the file dialogs) in the window's language: on a Japanese system
// the toolkit's Japanese catalogue from its translation folder (Debian's
// qttranslations5-l10n) is loaded into `translator` and installed; any
// other system keeps the toolkit's built-in English, as the window is then
// English. True when installed; a missing catalogue leaves a debug line.
bool InstallToolkitTranslation(QCoreApplication &app, QTranslator &translator,
                               const QLocale &locale = QLocale::system());
