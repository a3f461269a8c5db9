#include "SingleInstance.h"

#include "DebugLog.h"
#include "PrivateFolder.h"

#include <QDataStream>
#include <QDir>
#include <QIODevice>
#include <QStandardPaths>

namespace {

// Qt's runtime folder (XDG_RUNTIME_DIR, else <temp>/runtime-<user>; Qt
// refuses one that is not the user's, or a link, and makes it owner-only);
// else a folder of the user's own in the temporary folder; else none. Qt
// gives no runtime folder when XDG_RUNTIME_DIR is not the user's (su, cron, a
// session without a login manager) or its own fallback is taken: a socket
// name without a folder would land in the temporary folder all users share.
QString SocketFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime;
    QString fault;
    const QString own = MakeUserTemporaryFolder(QStringLiteral("tessaline"), fault);
    if (own.isEmpty())
        TESS_DEBUG("[ERR] no private folder for the single-instance sockets: %s", qUtf8Printable(fault));
    return own;
}

} // namespace

QString SingleInstanceSocketPath(const QString &name)
{
    const QString folder = SocketFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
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
