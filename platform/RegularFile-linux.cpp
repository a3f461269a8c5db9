#include "RegularFile.h"

#include "DebugLog.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

RegularFileError Classify(const struct stat &st, qint64 maxBytes)
{
    if (!S_ISREG(st.st_mode))
        return RegularFileError::NotRegular;
    if (qint64(st.st_size) > maxBytes)
        return RegularFileError::TooLarge;
    return RegularFileError::None;
}

} // namespace

RegularFileError CheckRegularFile(const QString &path, qint64 maxBytes)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? RegularFileError::Missing : RegularFileError::OpenFailed;
    return Classify(st, maxBytes);
}

RegularFileError ReadRegularFile(const QString &path, qint64 maxBytes, QByteArray &bytes)
{
    bytes.clear();
    // The kind is looked at before the open as well as after it: opening some
    // devices already does something (a tape rewinds, a terminal becomes ours).
    const RegularFileError kind = CheckRegularFile(path, maxBytes);
    if (kind != RegularFileError::None)
        return kind;
    // Non-blocking, so that a FIFO put there since the look does not stall
    // the open; fstat then sees what was really opened.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? RegularFileError::Missing : RegularFileError::OpenFailed;
    struct stat st {};
    RegularFileError result = ::fstat(fd, &st) == 0 ? Classify(st, maxBytes) : RegularFileError::ReadFailed;
    if (result == RegularFileError::None) {
        // The file may grow while it is read: never more than the limit and one byte.
        QByteArray data(int(st.st_size), Qt::Uninitialized);
        qint64 have = 0;
        for (;;) {
            if (have == data.size()) {
                if (have > maxBytes) {
                    result = RegularFileError::TooLarge;
                    break;
                }
                data.resize(int(qMin<qint64>(maxBytes + 1, have + 65536)));
            }
            const ssize_t got = ::read(fd, data.data() + have, size_t(data.size() - have));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                result = RegularFileError::ReadFailed;
                break;
            }
            if (got == 0)
                break;
            have += got;
        }
        if (result == RegularFileError::None && have > maxBytes)
            result = RegularFileError::TooLarge;
        if (result == RegularFileError::None) {
            data.resize(int(have));
            bytes = data;
        }
    }
    ::close(fd);
    if (result != RegularFileError::None)
        TESS_DEBUG("[ERR] %s not read: %s", qUtf8Printable(path), RegularFileErrorName(result));
    return result;
}

const char *RegularFileErrorName(RegularFileError error)
{
    switch (error) {
    case RegularFileError::None:
        return "read";
    case RegularFileError::Missing:
        return "no such file";
    case RegularFileError::NotRegular:
        return "not a regular file";
    case RegularFileError::TooLarge:
        return "too large";
    case RegularFileError::OpenFailed:
        return "cannot be opened";
    case RegularFileError::ReadFailed:
        return "read failed";
    }
    return "?";
}

QString FreeAsideName(const QString &path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // One arg() call each: a later call would fill a "%1" of the path itself.
    QString aside = QStringLiteral("%1.%2.bak").arg(path, stamp);
    for (int n = 1; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = QStringLiteral("%1.%2-%3.bak").arg(path, stamp, QString::number(n));
    return aside;
}

QString MoveFileAside(const QString &path)
{
    const QString aside = FreeAsideName(path);
    // rename(2) moves a FIFO, a device node or a folder as it is, without
    // opening it.
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0) {
        TESS_DEBUG("[ERR] %s cannot be moved aside: %s", qUtf8Printable(path), strerror(errno));
        return QString();
    }
    TESS_DEBUG("%s moved aside to %s", qUtf8Printable(path), qUtf8Printable(aside));
    return aside;
}
