/*
 * Holds a switch's common information as a plain value whose setters return 0 and, apart from the
 * serial number, store their argument unchanged. Numbers start at -1, while the texts and the fan
 * speed list start empty.
 */
#pragma once

#include <QList>
#include <QString>

// A switch's common information; -1 marks a value not read.
class ModelDetailInfo
{
public:
    QString GetIpAddress() const { return m_ipAddress; }
    int SetIpAddress(const QString &ip) { m_ipAddress = ip; return 0; }
    QString GetSerialNo() const { return m_serialNo; }
    // The switch reports a missing serial number as "@".
    int SetSerialNo(const QString &serial)
    {
        // Only a text that is exactly "@" is replaced, so GetSerialNo() gives an empty string for
        // a missing number and callers need not know the marker.
        m_serialNo = serial == QLatin1String("@") ? QString() : serial;
        return 0;
    }
    QString GetFirmRevision() const { return m_firmRevision; }
    int SetFirmRevision(const QString &rev) { m_firmRevision = rev; return 0; }
    int GetEnergySaving() const { return m_energySaving; }
    int SetEnergySaving(int value) { m_energySaving = value; return 0; }
    int GetFanStatus() const { return m_fanStatus; }
    int SetFanStatus(int value) { m_fanStatus = value; return 0; }
    // May be empty, so check its size before indexing; it is not tied to the fan status.
    QList<int> GetFanRpmList() const { return m_fanRpmList; }
    int SetFanRpmList(const QList<int> &rpms) { m_fanRpmList = rpms; return 0; }
    int GetTemperature() const { return m_temperature; }
    int SetTemperature(int value) { m_temperature = value; return 0; }

private:
    QString m_ipAddress;
    QString m_serialNo;
    QString m_firmRevision;
    int m_energySaving = -1;
    int m_fanStatus = -1;
    QList<int> m_fanRpmList;
    // Starts at -1 rather than 0, because 0 is a possible reading.
    int m_temperature = -1;
};
