#pragma once

// The basic settings' ranges and defaults, the one place that holds them:
// the settings store's reader, the window's values before it has read the
// store, and the settings dialog's fields all take them from here.
struct BasicSettingLimit
{
    int min;
    int max;
    int defaultValue;

    constexpr bool Holds(int value) const { return value >= min && value <= max; }
};

// Seconds between two network searches.
constexpr BasicSettingLimit kMoniTimeIntSlaveLimit{2, 10, 3};
// Missed searches after which a switch counts as lost.
constexpr BasicSettingLimit kMoniNumTimeLossDetectSlaveLimit{2, 10, 3};
// Seconds between two reads of every device's information.
constexpr BasicSettingLimit kMoniTimeIntTermInfoLimit{1800, 86400, 1800};
// Whether end devices take part in the snapshot comparison.
constexpr bool kCompTargetDeviceDefault = true;
