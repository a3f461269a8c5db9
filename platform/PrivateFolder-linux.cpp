#include "PrivateFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Empty when `path` is a private folder of ours, else what is wrong with it.
QString PrivateFolderFault(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("%1 is a link").arg(path);
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is no folder").arg(path);
    if (st.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to uid %2").arg(path).arg(st.st_uid);
    if ((st.st_mode & 0777) != 0700)
        return QStringLiteral("%1 has mode %2, not 0700").arg(path).arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return QString();
}

} // namespace

QString MakeUserTemporaryFolder(const QString &prefix, QString &fault)
{
    const QString path = QDir::tempPath() + QLatin1Char('/') + prefix + QLatin1Char('-') + QString::number(::geteuid());
    // Whatever is there already is only looked at: a folder of someone
    // else's, or a link, is not ours to change.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) {
        fault = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return QString();
    }
    fault = PrivateFolderFault(path);
    return fault.isEmpty() ? path : QString();
}
