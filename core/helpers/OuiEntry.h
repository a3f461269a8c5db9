#pragma once

#include <QByteArray>
#include <QString>

// One organisation of the vendor listing: its 3-byte prefix and its name.
class OuiEntry
{
public:
    OuiEntry() = default;
    OuiEntry(const QByteArray &prefix, const QString &vendorName) : m_prefix(prefix), m_vendorName(vendorName) {}

    QByteArray GetPrefix() const { return m_prefix; }
    QString GetVendorName() const { return m_vendorName; }

private:
    QByteArray m_prefix;
    QString m_vendorName;
};
