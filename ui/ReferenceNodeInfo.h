#pragma once

#include <QByteArray>
#include <QString>

// One switch the tree can be drawn from: an item of the reference-node box.
struct ReferenceNodeInfo
{
    QByteArray macAddress;
    QString dispName;
};
