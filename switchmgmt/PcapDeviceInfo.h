#pragma once

#include <QByteArray>
#include <QString>

// One capture device: the name the open call takes and the library's
// description of it (empty when it gives none).
struct PcapDeviceInfo
{
    QByteArray name;
    QString description;
};
