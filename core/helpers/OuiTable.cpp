/*
 * Keeps vendor entries in the order they were added and finds a name through a hash from packed
 * prefix to list position.
 */
#include "OuiTable.h"

quint32 OuiTable::Key(const QByteArray &prefix)
{
    // The first byte is the highest, so 00 1B 21 packs to 0x001B21. Callers check for three bytes
    // beforehand.
    return quint32(quint8(prefix.at(0))) << 16 | quint32(quint8(prefix.at(1))) << 8 | quint8(prefix.at(2));
}

void OuiTable::Clear()
{
    m_entries.clear();
    m_firstIndex.clear();
}

void OuiTable::Append(const OuiEntry &entry)
{
    const QByteArray prefix = entry.GetPrefix();
    if (prefix.size() != 3)
        return;
    m_entries.append(entry);
    const quint32 key = Key(prefix);
    if (!m_firstIndex.contains(key))
        m_firstIndex.insert(key, m_entries.size() - 1);
}

QString OuiTable::FindVendorName(const QByteArray &prefix) const
{
    if (prefix.size() != 3)
        return QString();
    const auto it = m_firstIndex.constFind(Key(prefix));
    return it == m_firstIndex.constEnd() ? QString() : m_entries.at(it.value()).GetVendorName();
}
