#pragma once

#include "PortPositionTable.h"

#include <QString>

// The front panel of each model number 1 to 12 and its physical ports, for
// the tests that lay port images on the panels. The position table gives
// some models more rows than they have ports (the 8-port models share a
// 24-row table).
inline QString PanelFile(int model)
{
    static const char *files[] = {nullptr, "panel_VRD1-8MMF.png", "panel_VRD1-8MMF.png",
                                  "panel_VRD1-16MMF.png", "panel_kmt410-8g.png",
                                  "panel_kmt410-16g.png", "panel_kmt420-8g.png",
                                  "panel_kmt420-24g.png", "panel_kmt420-8poe.png",
                                  "panel_kmt430-8g.png", "panel_kmt430-16g.png",
                                  "panel_kmt430-24g.png", "panel_htq50.png"};
    return model >= 1 && model <= 12 ? QString::fromLatin1(files[model]) : QString();
}

inline int PhysicalPortCount(int model)
{
    switch (model) {
    case 4: case 6: case 8: return 8;
    case 5: return 16;
    case 7: return 24;
    case 12: return 1; // the wired port; rows 2 and 3 are the radios
    default: return GetPortPointRows(model).count;
    }
}
