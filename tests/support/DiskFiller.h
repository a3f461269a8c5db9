#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Fills the file system under `path` to its last byte (a small tmpfs in the
// full-disk tests); false when the filler file cannot be opened.
inline bool FillDisk(const QString &path)
{
    QFile filler(path);
    if (!filler.open(QIODevice::Append))
        return false;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    const QByteArray byte(1, 'f');
    while (filler.write(byte) == 1 && filler.flush()) {
    }
    return true;
}
