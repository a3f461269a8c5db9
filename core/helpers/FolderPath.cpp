/*
 * Maps a folder number to a cleaned path taken from Qt's application and standard locations.
 */
#include "FolderPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

QString GetFolderPath(int kind)
{
    QString path;
    switch (kind) {
    case FolderProgram:
        // Qt needs the application object to exist before it can tell this path.
        path = QCoreApplication::applicationDirPath();
        break;
    case FolderUserData:
        path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        break;
    case FolderDocuments:
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    default:
        return QString();
    }
    // An empty location stays empty here, so callers can get an empty text for a known kind too.
    return QDir::cleanPath(path);
}
