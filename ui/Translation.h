#pragma once

#include <QString>

class QCoreApplication;
class QTranslator;

// On a system whose language is not Japanese: loads <folder>/<baseName>_en
// (the toolkit adds the suffix) into `translator` and installs it, also when
// loading failed (then the debug line says so and the Japanese texts stay).
// On a Japanese system nothing is loaded or installed. True when installed.
bool InstallEnglishTranslation(QCoreApplication &app, QTranslator &translator, const QString &folder,
                               const QString &baseName);
