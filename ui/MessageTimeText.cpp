/*
 * Turns a time into text through QLocale::system(), so a default set with QLocale::setDefault does
 * not alter it.
 */
#include "MessageTimeText.h"

#include <QLocale>

QString MessageTimeText(const QDateTime &time)
{
    return QLocale::system().toString(time, QLocale::LongFormat);
}
