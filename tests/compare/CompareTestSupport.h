#pragma once

#include "CNetworkManager.h"
#include "CSnapshot.h"
#include "EModelType.h"
#include "MacAddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMetaType>
#include <QTextStream>

Q_DECLARE_METATYPE(ConnectInfo)
Q_DECLARE_METATYPE(TermConnectInfo)

inline QByteArray Mac(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// Devices of the test networks: two switches, an access point, the PC and a
// few end devices.
const QByteArray kS1 = Mac("00a0de000001");
const QByteArray kS2 = Mac("00a0de000002");
const QByteArray kS3 = Mac("00a0de000003");
const QByteArray kAp = Mac("00a0de0000a1");
const QByteArray kPc = Mac("0200000000cc");
const QByteArray kD1 = Mac("0000000000d1");
const QByteArray kD2 = Mac("0000000000d2");
const QByteArray kD3 = Mac("0000000000d3");
const QByteArray kW1 = Mac("0000000000e1");
const QByteArray kW2 = Mac("0000000000e2");

// Model types by MAC for the comparison; anything else is "not recognised".
inline CNetworkManager::CompareServices TestCompareServices(const QMap<QByteArray, int> &types)
{
    CNetworkManager::CompareServices s;
    s.getModelType = [types](const QByteArray &mac) { return types.value(mac, int(ModelTypeUnknown)); };
    return s;
}

// Writes the working snapshot file under `dataHome` with these connections
// and reads it into `snapshot`; the read result.
inline int LoadSnapshot(CSnapshot &snapshot, const QString &dataHome, const QList<ConnectInfo> &connections)
{
    qputenv("XDG_DATA_HOME", dataHome.toLocal8Bit());
    const QString path = CSnapshot::GetSnapshotFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return -1;
    QTextStream out(&file);
    out << "[FORMAT]\nTYPE = NETWORK_SNAPSHOT\nVERSION = 1.0\n\n[CONNECTION]\n";
    for (const ConnectInfo &c : connections)
        out << MacBytesToHex(c.GetParentMacAddr()) << '_' << c.GetPort() << " = " << MacBytesToHex(c.GetMacAddr())
            << '\n';
    out << '\n';
    out.flush();
    file.close();
    return snapshot.ReadSnapshotFile();
}
