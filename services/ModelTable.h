#pragma once

#include "PortPoint.h"

// The device models the program knows, one row each: what the core asks to
// classify a device, what the switch layer asks before a request, what the
// window shows and what the image generator draws. It lives beneath every
// library and the generator, so each asks the same rows; a question about a
// model is a look-up here, never a range of numbers. The rows themselves are
// in ModelTable.cpp, so that changing one rebuilds that file alone.

// The model number of a device. The numbers are stored in files and sent
// between the layers: never renumber them, add a model at the end (before
// ModelNoEnd) and give it its row in ModelTable.cpp.
enum EModelNo {
    ModelNoNone = 0,
    ModelNoVRD1_8 = 1,
    ModelNoReserved = 2, // no model name gives it; drawn as the VRD1-8
    ModelNoVRD1_16 = 3,
    ModelNoKMT410_8G = 4,
    ModelNoKMT410_16G = 5,
    ModelNoKMT420_8G = 6,
    ModelNoKMT420_24G = 7,
    ModelNoKMT420_8PoE = 8,
    ModelNoKMT430_8G = 9,
    ModelNoKMT430_16G = 10,
    ModelNoKMT430_24G = 11,
    ModelNoHTQ50 = 12,
    ModelNoDante = 13,
    ModelNoOther = 14, // a named model the table does not know
    ModelNoEnd         // one past the last number; not a model
};

// What kind of device a MAC belongs to.
enum EModelType {
    ModelTypeSwitch = 0,     // a switch of the maker
    ModelTypeDante = 1,      // a Dante device (also one of the maker's make)
    ModelTypeWlap = 2,       // a wireless access point of the maker
    ModelTypeOtherMaker = 3, // another device of the maker that has a model name
    ModelTypeUnknown = 4     // no 6-byte MAC, another vendor, or no model name
};

// How the VLAN memberships of a port are read (the switch's parameter set).
enum EModelVlan {
    VlanNone = 0,         // no VLAN parameters; a query reads the ID lists
    VlanIdLists = 1,      // the tagged and untagged ID lists of a port
    VlanPortMode = 2,     // the port's mode, then its trunk and access registers
    VlanApRegisters = 3   // the access point's register numbers and access register
};

// The part of the device-settings dialog a model offers.
enum EModelDialogGroup {
    DialogGroupNone = 0,
    DialogGroupFirmware = 1,  // firmware update from the PC
    DialogGroupIpAddress = 2  // the device's IP address setting
};

// The words of the detail view's power-saving line.
enum EModelPowerSaving {
    PowerSavingNoWord = 0,        // the line without a word
    PowerSavingOnOff = 1,         // "無効" / "有効"
    PowerSavingNormalEconomy = 2  // "ノーマルモード" / "エコノミーモード"
};

struct ModelRow
{
    EModelNo no;
    const char *name;          // the model name a device reports; nullptr: none gives this number
    EModelType kind;           // how the window and the image generator treat the model
    int capabilityFamily;      // the switch parameter family; -1 none
    EModelVlan vlan;
    bool hasWebPage;           // the window offers the device's web settings page
    EModelDialogGroup dialogGroup;
    EModelPowerSaving powerSaving;
    const char *panelImage;    // front panel in the resource collection; nullptr none
    const char *icon;          // tree and table icon in the resource collection
    const char *iconCaption;   // the text under the icon
    PortPointRows ports;       // socket positions; the layout may hold more rows than the panel
    int panelPorts;            // sockets the panel shows
    int firstFibrePort;        // 0: no fibre ports
    EFibreKind fibre;
    bool smallSockets;         // small sockets, drawn with the "_mini" images
    EPortFacing facing;
    int panelWidth;
    int panelHeight;
    bool poe;
};

// The row of a model number; nullptr for 0 and every number without a row.
const ModelRow *ModelRowOf(int modelNo);

// Every row, in number order.
const ModelRow *ModelRowsBegin();
const ModelRow *ModelRowsEnd();

// One of the maker's switches or access points: it has a front panel, ports
// and a settings dialog.
bool IsMakerModel(int modelNo);

bool IsModelOfKind(int modelNo, EModelType kind);
