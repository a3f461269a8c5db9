/*
 * Checks an address text part by part and gives up with an empty text at the first part that
 * breaks the form.
 */
#include "Ipv4Text.h"

#include <QStringList>

QString NormalizedIpv4Text(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return QString();
    QStringList numbers;
    for (const QString &part : parts) {
        // Three digits at most keep value within 999, so it cannot overflow before the range
        // check.
        if (part.isEmpty() || part.size() > 3)
            return QString();
        int value = 0;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return QString();
            value = value * 10 + (c.unicode() - '0');
        }
        if (value > 255)
            return QString();
        numbers << QString::number(value);
    }
    return numbers.join(QLatin1Char('.'));
}
