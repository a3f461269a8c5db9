#pragma once

#include <QByteArray>
#include <QString>

// One adapter that can be chosen for the search: the interface's readable
// name (the combo-box text), its own MAC (6 bytes), the capture device name
// as the device access layer lists it, and the interface's flags (bit 0: up).
struct NetworkIFInfo
{
    QString name;
    QByteArray macAddress;
    QString deviceName;
    int flags = 0;
};
