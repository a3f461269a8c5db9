// Draws the program's built-in images at build time: the resource folder and
// the collection file that lists it, and the default user icon of the
// program's icon folder.
//
//   tess_imagegen <resource folder> <collection file> <icon folder>

#include "DanteArt.h"
#include "IconArt.h"
#include "ImageSet.h"
#include "PanelArt.h"
#include "PortArt.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    // Text needs the font machinery, which needs a platform; none is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: tess_imagegen <resource folder> <collection file> <icon folder>\n");
        return 2;
    }

    ImageSet set(args[1]);
    PortArt::MakeAll(set);
    PanelArt::MakeAll(set);
    DanteArt::MakeAll(set);
    IconArt::MakeAll(set);
    set.WriteCollection(args[2]);
    if (!IconArt::MakeDefaultUserIcon(args[3])) {
        std::fprintf(stderr, "imagegen: cannot write the default icon into %s\n", qPrintable(args[3]));
        return 1;
    }
    if (!set.Ok())
        return 1;
    std::printf("imagegen: %d images\n", int(set.Names().size()));
    return 0;
}
