/*
 * Maps speed codes 2 to 6 to source strings that QT_TRANSLATE_NOOP only marks for translation, so
 * callers must translate them and handle null.
 */
#include "EventMessageTexts.h"

#include <QtGlobal>

const char *LinkSpeedText(int speedCode)
{
    switch (speedCode) {
    case 2: case 3:
        return QT_TRANSLATE_NOOP("VRDmonitor", "10Mbps");
    case 4: case 5:
        return QT_TRANSLATE_NOOP("VRDmonitor", "100Mbps");
    case 6:
        return QT_TRANSLATE_NOOP("VRDmonitor", "1000Mbps");
    default:
        return nullptr;
    }
}

const char *LoopPortSeparator()
{
    return QT_TRANSLATE_NOOP("VRDmonitor", ",");
}
