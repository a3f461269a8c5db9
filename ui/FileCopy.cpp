#include "FileCopy.h"

#include "DebugLog.h"
#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool WriteWholeFile(const QString &path, const QByteArray &bytes)
{
    // Unbuffered and flushed before the commit: a write that fails while
    // QSaveFile empties its own buffer at commit time (a full disk) would go
    // unnoticed and put a short file in place of the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        TESS_DEBUG("[ERR] cannot write %s: %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        TESS_DEBUG("[ERR] write of %s failed: %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        TESS_DEBUG("[ERR] commit of %s failed: %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
        return false;
    }
    return true;
}

bool IsSameFile(const QString &a, const QString &b)
{
    const QString first = QFileInfo(a).canonicalFilePath();
    return !first.isEmpty() && first == QFileInfo(b).canonicalFilePath();
}

bool CopyWholeFile(const QString &source, const QString &target, qint64 maxBytes)
{
    if (IsSameFile(source, target))
        return true;
    QByteArray bytes;
    return ReadRegularFile(source, maxBytes, bytes) == RegularFileError::None && WriteWholeFile(target, bytes);
}

bool MakeWorkingFileWritable(const QString &path)
{
    QFileDevice::Permissions permissions = QFile::permissions(path);
    permissions |= QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
    permissions &= ~(QFileDevice::WriteGroup | QFileDevice::WriteOther | QFileDevice::ExeOwner | QFileDevice::ExeUser
                     | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    return QFile::setPermissions(path, permissions);
}
