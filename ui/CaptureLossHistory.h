#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// The captures that were lost and came back, for the history view: a lost
// capture's notice goes as soon as a new helper has it again, so a user who
// looked away would never learn of the gap. A loss becomes a row once the
// capture is back; while it lasts, the notice says so.
class CaptureLossHistory
{
public:
    struct Loss
    {
        QByteArray device;
        QString reason;
        QDateTime stopped;
        QDateTime back;
    };

    // Enough for the last hour of a flapping adapter; older rows go first.
    static constexpr int kMaxRows = 20;

    // The capture on `device` stopped for `reason`. While a loss is open,
    // the failed reopens that follow belong to it.
    void Lost(const QByteArray &device, const QString &reason, const QDateTime &when);
    // The capture is open again: true when that ended a loss, now a row.
    bool Back(const QDateTime &when);
    // Oldest first.
    const QList<Loss> &Rows() const { return m_rows; }
    // Delete all: the rows go; a loss still open stays one.
    void Clear() { m_rows.clear(); }

private:
    bool m_open = false;
    Loss m_current;
    QList<Loss> m_rows;
};
