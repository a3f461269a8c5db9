/*
 * Builds an ICO file in memory from a list of images. Each image first becomes a complete entry
 * with header, colour rows and mask, because the directory at the front of the file needs the size
 * and offset of every entry. The directory is written next and then the entries, both in the order
 * of the input.
 */
#include "IcoFile.h"

#include <QDataStream>

QByteArray IcoFileBytes(const QList<QImage> &images)
{
    QList<QByteArray> entries;
    for (const QImage &source : images) {
        const QImage image = source.convertToFormat(QImage::Format_ARGB32);
        const int w = image.width();
        const int h = image.height();
        // Mask rows hold one bit per pixel and are padded to whole 32-bit words: width 16 gives 4
        // bytes, width 48 gives 8.
        const int maskStride = ((w + 31) / 32) * 4;

        QByteArray entry;
        QDataStream out(&entry, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        // Bitmap header; the height counts the colour rows and the mask rows.
        out << quint32(40) << qint32(w) << qint32(2 * h) << quint16(1) << quint16(32)
            << quint32(0) << quint32(w * h * 4 + maskStride * h) << qint32(0) << qint32(0)
            << quint32(0) << quint32(0);
        // Bitmap rows are stored bottom up, so this loop and the mask loop run from the last line
        // to the first.
        for (int y = h - 1; y >= 0; --y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < w; ++x)
                out << quint8(qBlue(line[x])) << quint8(qGreen(line[x])) << quint8(qRed(line[x]))
                    << quint8(qAlpha(line[x]));
        }
        for (int y = h - 1; y >= 0; --y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            QByteArray row(maskStride, '\0');
            for (int x = 0; x < w; ++x) {
                if (qAlpha(line[x]) == 0)
                    row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
            }
            out.writeRawData(row.constData(), row.size());
        }
        entries << entry;
    }

    QByteArray file;
    QDataStream out(&file, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(images.size());
    // The first entry follows the 6-byte header and one 16-byte record per image: five images put
    // it at byte 86.
    quint32 offset = 6 + 16 * quint32(images.size());
    for (int i = 0; i < images.size(); ++i) {
        const int w = images[i].width();
        const int h = images[i].height();
        // A size byte cannot hold 256; the format writes 0 for it.
        out << quint8(w >= 256 ? 0 : w) << quint8(h >= 256 ? 0 : h) << quint8(0) << quint8(0)
            << quint16(1) << quint16(32) << quint32(entries[i].size()) << offset;
        offset += quint32(entries[i].size());
    }
    for (const QByteArray &entry : entries)
        out.writeRawData(entry.constData(), entry.size());
    return file;
}
