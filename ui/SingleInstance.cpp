#include "SingleInstance.h"

#include <QDataStream>
#include <QDir>
#include <QIODevice>
#include <QStandardPaths>

QString SingleInstanceSocketPath(const QString &name)
{
    // Qt makes the runtime folder (XDG_RUNTIME_DIR, else /tmp/runtime-<user>)
    // with owner-only access.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(folder).filePath(name);
}

QByteArray BuildWakeUpBlock()
{
    QByteArray block;
    QDataStream out(&block, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_6);
    out << qint64(0);
    out << "Multi-StartUp";
    out.device()->seek(0);
    out << qint64(block.size() - int(sizeof(qint64)));
    return block;
}
