/*
 * Keeps at most one open loss: Lost opens it, repeats are ignored, and Back closes it into a row,
 * dropping the oldest beyond 20.
 */
#include "CaptureLossHistory.h"

void CaptureLossHistory::Lost(const QByteArray &device, const QString &reason, const QDateTime &when)
{
    if (m_open)
        return;
    m_open = true;
    m_current = Loss{device, reason, when, QDateTime()};
}

bool CaptureLossHistory::Back(const QDateTime &when)
{
    if (!m_open)
        return false;
    m_open = false;
    m_current.back = when;
    m_rows.append(m_current);
    while (m_rows.size() > kMaxRows)
        m_rows.removeFirst();
    return true;
}
