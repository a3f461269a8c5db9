/*
 * Builds a ready-made device model for tests.
 */
#include "DanteDeviceModel.h"

DanteDeviceModel DanteDeviceModel::StageBox()
{
    DanteDeviceModel m;
    m.interfaces = 2;
    m.tx = {{"output1"}, {"output2"}, {"output3"}, {"output4"}};
    m.rx = {{"in1", "output1", "console", 0}, {"in2", "", "", 0}, {"in3", "", "", 0}, {"in4", "", "", 0}};
    m.txLabels = {"Vocal", "", "", ""};
    // Slots 0 and 1 carry transmit channels 1 and 2; the other two are empty.
    m.txFlows = {{1, 0x0000, "mic-feed", {{0xEFFF0A01u, 4321}}, {1, 2, 0, 0}}};
    // Two addresses match the two interfaces. Slot 0 feeds receive channel 1, slot 1 feeds
    // channels 2 and 3.
    m.rxFlows = {{3, 0x0001, {{0xC0A80105u, 14336}, {0xC0A80205u, 14336}}, {{1}, {2, 3}}}};
    m.properties = {{0x8204, 250000},  {0x8205, 500000}, {0x8301, 1000000}, {0x8302, 5000000},
                    {0x8306, 150000},  {0x8304, 200000}, {0x0210, 16},      {0x0310, 16},
                    {0x0311, 8},       {0x0303, 4},      {0x00F0, 0},       {0x8060, 7}};
    return m;
}
