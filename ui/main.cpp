#include "VRDmonitor.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    VRDmonitor window;
    window.resize(1200, 700);
    window.show();
    return app.exec();
}
