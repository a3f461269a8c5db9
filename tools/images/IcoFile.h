#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

// A Windows icon file holding the given images as 32-bit bitmaps with their
// transparency mask, largest first as the images are given.
QByteArray IcoFileBytes(const QList<QImage> &images);
