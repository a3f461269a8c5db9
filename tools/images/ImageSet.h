#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// The generated images of one output folder: each saved image is remembered
// so that the resource collection file can list exactly what was made.
class ImageSet
{
public:
    explicit ImageSet(const QString &folder);

    // Saves a PNG under the folder; a failure is remembered and reported.
    void Save(const QImage &image, const QString &name);
    // Saves raw bytes (the window icon file) under the folder.
    void SaveBytes(const QByteArray &bytes, const QString &name);
    // Writes the collection file with every saved name under the prefix
    // "/VRDmonitor" and the folder name "Resources/".
    void WriteCollection(const QString &qrcPath);

    bool Ok() const { return m_ok; }
    const QStringList &Names() const { return m_names; }

private:
    void Remember(const QString &name);

    QString m_folder;
    QStringList m_names;
    bool m_ok = true;
};
