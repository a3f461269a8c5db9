#pragma once

// Tells which image of the resource collection a label shows, by its pixels:
// "abnormal_down.png", or "link_color_100base.png turned" for one turned by
// 180 degrees; "" for no image and "?" for an image not in the collection.
// Failures then name the image instead of showing two pixmaps.

#include <QDirIterator>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QString>

class PanelImageNames
{
public:
    PanelImageNames()
    {
        QDirIterator it(QStringLiteral(":/VRDmonitor/Resources"));
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.endsWith(QLatin1String(".png")))
                continue;
            const QImage image(path);
            const QString name = it.fileName();
            m_names.insert(Key(image), name);
            const QImage turned = image.mirrored(true, true);
            if (!m_names.contains(Key(turned)))
                m_names.insert(Key(turned), name + QStringLiteral(" turned"));
        }
    }

    QString Of(const QPixmap &pixmap) const
    {
        if (pixmap.isNull())
            return QString();
        return m_names.value(Key(pixmap.toImage()), QStringLiteral("?"));
    }
    QString Of(const QLabel *label) const
    {
        const QPixmap *pixmap = label ? label->pixmap() : nullptr;
        return pixmap ? Of(*pixmap) : QString();
    }
    int Count() const { return m_names.size(); }

private:
    static QByteArray Key(const QImage &image)
    {
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        QByteArray key = QByteArray::number(argb.width()) + 'x' + QByteArray::number(argb.height()) + ':';
        for (int y = 0; y < argb.height(); ++y)
            key.append(reinterpret_cast<const char *>(argb.constScanLine(y)), argb.width() * 4);
        return key;
    }

    QHash<QByteArray, QString> m_names;
};
