#include "FolderPath.h"
#include "FontSubstitution.h"
#include "TerminationSignalClose.h"
#include "Translation.h"
#include "VRDmonitor.h"
#include "VrdSingleApplication.h"

#include <QTranslator>

int main(int argc, char *argv[])
{
    // The window draws with the raster engine alone: without this Qt's X11
    // plugin loads its GL integration and the GL driver, half the window's
    // memory, for nothing. Read when the application is made; the user's
    // own choice stands.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    // A second start hands over to the first one and ends in here.
    VrdSingleApplication app(argc, argv);
    InstallFontSubstitutions();

    // The application name is still the executable's base name here.
    QTranslator translator;
    InstallEnglishTranslation(app, translator, GetFolderPath(FolderProgram), QCoreApplication::applicationName());
    QTranslator toolkitTranslator;
    InstallToolkitTranslation(app, toolkitTranslator);

    VRDmonitor window;
    QObject::connect(&window, &VRDmonitor::quit, &app, &QApplication::quit);
    // A logout or a service manager's stop closes the window as the user
    // would, so the settings reach the settings store.
    CloseOnTerminationSignals(&window);
    window.show();
    window.ApplyWindowGeometry();
    return app.exec();
}
