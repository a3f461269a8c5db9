#pragma once

#include "OuiEntry.h"

#include <QHash>
#include <QList>

// The vendor listing in file order, with an index by prefix so that a lookup
// does not walk tens of thousands of entries. A prefix listed twice keeps both
// entries; lookups give the first.
class OuiTable
{
public:
    void Clear();
    // A prefix of another size than 3 bytes is not stored.
    void Append(const OuiEntry &entry);
    // Entries stored, duplicated prefixes included.
    int Count() const { return m_entries.size(); }
    QList<OuiEntry> GetEntries() const { return m_entries; }
    // The first entry's vendor name of a 3-byte prefix; empty when none.
    QString FindVendorName(const QByteArray &prefix) const;

private:
    static quint32 Key(const QByteArray &prefix);

    QList<OuiEntry> m_entries;
    QHash<quint32, int> m_firstIndex;
};
