/*
 * Writes generated images into one folder and keeps the list from which the resource collection
 * file is built. Save and SaveBytes add a name only after its file has been committed, so
 * WriteCollection belongs after the last of them. Errors go to stderr and clear m_ok, which is not
 * set again, so one check at the end covers the whole run.
 */
#include "ImageSet.h"

#include <QDir>
#include <QSaveFile>
#include <QTextStream>
#include <cstdio>

ImageSet::ImageSet(const QString &folder) : m_folder(folder)
{
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "imagegen: cannot create %s\n", qPrintable(folder));
        m_ok = false;
    }
}

void ImageSet::Remember(const QString &name)
{
    // A repeated name has already replaced the earlier file by now; the list keeps its single
    // entry and the run counts as failed.
    if (m_names.contains(name)) {
        std::fprintf(stderr, "imagegen: %s drawn twice\n", qPrintable(name));
        m_ok = false;
        return;
    }
    m_names << name;
}

void ImageSet::Save(const QImage &image, const QString &name)
{
    QSaveFile file(m_folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        std::fprintf(stderr, "imagegen: cannot write %s\n", qPrintable(file.fileName()));
        m_ok = false;
        return;
    }
    Remember(name);
}

void ImageSet::SaveBytes(const QByteArray &bytes, const QString &name)
{
    QSaveFile file(m_folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "imagegen: cannot write %s\n", qPrintable(file.fileName()));
        m_ok = false;
        return;
    }
    Remember(name);
}

void ImageSet::WriteCollection(const QString &qrcPath)
{
    QString text;
    QTextStream out(&text);
    out << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/VRDmonitor\">\n";
    // Only the last folder name goes into the entries, which rcc resolves relative to the
    // collection file, so that file belongs beside the image folder.
    const QString folderName = QDir(m_folder).dirName();
    for (const QString &name : m_names)
        out << "  <file>" << folderName << '/' << name.toHtmlEscaped() << "</file>\n";
    out << "</qresource>\n</RCC>\n";
    out.flush();

    QSaveFile file(qrcPath);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "imagegen: cannot write %s\n", qPrintable(qrcPath));
        m_ok = false;
    }
}
