#include "FolderPath.h"
#include "VRDmonitor.h"
#include "VrdSingleApplication.h"

#include <QDebug>
#include <QDir>
#include <QLocale>
#include <QTranslator>

int main(int argc, char *argv[])
{
    VrdSingleApplication app(argc, argv);

    QTranslator translator;
    if (QLocale::system().language() != QLocale::Japanese) {
        const QString file = GetFolderPath(FolderProgram) + QDir::separator()
                             + QCoreApplication::applicationName() + QStringLiteral("_en");
        if (!translator.load(file))
            qDebug() << "翻訳ファイルのロードに失敗";
        app.installTranslator(&translator);
    }

    VRDmonitor window;
    window.show();
    window.ApplyWindowGeometry();
    return app.exec();
}
