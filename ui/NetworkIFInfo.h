#pragma once

#include <QByteArray>
#include <QString>

// One adapter the user can choose in the tool bar: an interface of the PC
// with the capture device that carries its frames.
class NetworkIFInfo
{
public:
    NetworkIFInfo() = default;
    NetworkIFInfo(const QString &name, const QByteArray &mac, const QString &deviceName, int flags)
        : m_name(name), m_mac(mac), m_deviceName(deviceName), m_flags(flags)
    {
    }

    // The interface's human-readable name, the combo-box text.
    QString GetName() const { return m_name; }
    // The interface's own hardware address, 6 bytes.
    QByteArray GetMacAddress() const { return m_mac; }
    // The capture device name as the device access layer lists it.
    QString GetDeviceName() const { return m_deviceName; }
    // QNetworkInterface::InterfaceFlags; bit 0 (IsUp) marks an active adapter.
    int GetFlags() const { return m_flags; }

private:
    QString m_name;
    QByteArray m_mac;
    QString m_deviceName;
    int m_flags = 0;
};
