#pragma once

#include "ModelPortLayouts.h"

#include <cstddef>

// The device models the program knows, one row each: what the core asks to
// classify a device, what the switch layer asks before a request, what the
// window shows and what the image generator draws. It lives beneath every
// library and the generator, so each asks the same rows; a question about a
// model is a look-up here, never a range of numbers.

// The model number of a device. The numbers are stored in files and sent
// between the layers: never renumber them, add a model at the end (before
// ModelNoEnd) and give it a row below.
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

namespace ModelTableDetail {

using namespace PortLayout;

// clang-format off
inline constexpr ModelRow kRows[] = {
    // no, name, kind, family, vlan, web, dialog, power saving,
    // panel, icon, caption, ports, panel ports, first fibre, fibre, small, facing, width, height, PoE
    {ModelNoVRD1_8, "VRD1-8", ModelTypeSwitch, 4, VlanIdLists, true, DialogGroupIpAddress, PowerSavingOnOff,
     "panel_VRD1-8MMF.png", "icon_vrd1-8_65x32.png", "VRD1-8",
     Rows(kVrd1_8), 10, 9, FibreMultimode, true, PortFacingVrd1_8, 548, 100, false},
    {ModelNoReserved, nullptr, ModelTypeSwitch, 4, VlanIdLists, true, DialogGroupIpAddress, PowerSavingOnOff,
     "panel_VRD1-8MMF.png", "icon_vrd1-8MMF_65x32.png", "VRD1-8 MMF",
     Rows(kVrd1_8), 10, 9, FibreMultimode, true, PortFacingVrd1_8, 548, 100, false},
    {ModelNoVRD1_16, "VRD1-16", ModelTypeSwitch, 4, VlanIdLists, true, DialogGroupIpAddress, PowerSavingOnOff,
     "panel_VRD1-16MMF.png", "icon_vrd1-16MMF_65x32.png", "VRD1-16 MMF",
     Rows(kVrd1_16), 18, 17, FibreMultimode, true, PortFacingVrd1_16, 548, 100, false},
    {ModelNoKMT410_8G, "KMT410-8G", ModelTypeSwitch, 5, VlanNone, false, DialogGroupFirmware, PowerSavingOnOff,
     "panel_kmt410-8g.png", "icon_kmt410-8g.png", "KMT410-8G",
     Rows(kKmt410), 8, 0, FibreNone, false, PortFacingEvenDown, 331, 98, false},
    {ModelNoKMT410_16G, "KMT410-16G", ModelTypeSwitch, 5, VlanNone, false, DialogGroupFirmware, PowerSavingOnOff,
     "panel_kmt410-16g.png", "icon_kmt410-16g.png", "KMT410-16G",
     Rows(kKmt410), 16, 0, FibreNone, false, PortFacingEvenDown, 465, 98, false},
    {ModelNoKMT420_8G, "KMT420-8G", ModelTypeSwitch, 0, VlanPortMode, false, DialogGroupFirmware,
     PowerSavingNormalEconomy,
     "panel_kmt420-8g.png", "icon_kmt420-8g.png", "KMT420-8G",
     Rows(kKmt420), 8, 0, FibreNone, false, PortFacingEvenDown, 321, 98, false},
    {ModelNoKMT420_24G, "KMT420-24G", ModelTypeSwitch, 0, VlanPortMode, false, DialogGroupFirmware,
     PowerSavingNormalEconomy,
     "panel_kmt420-24g.png", "icon_kmt420-24g.png", "KMT420-24G",
     Rows(kKmt420), 24, 0, FibreNone, false, PortFacingEvenDown, 586, 98, false},
    {ModelNoKMT420_8PoE, "KMT420-8PoE", ModelTypeSwitch, 1, VlanPortMode, false, DialogGroupFirmware,
     PowerSavingNormalEconomy,
     "panel_kmt420-8poe.png", "icon_kmt420-8poe.png", "KMT420-8PoE",
     Rows(kKmt420), 8, 0, FibreNone, false, PortFacingEvenDown, 321, 98, true},
    {ModelNoKMT430_8G, "KMT430-8G", ModelTypeSwitch, 3, VlanIdLists, true, DialogGroupIpAddress, PowerSavingOnOff,
     "panel_kmt430-8g.png", "kmt430_8g.png", "KMT430-8G",
     Rows(kKmt430_8), 9, 9, FibreSfp, false, PortFacingEvenDown, 373, 98, false},
    {ModelNoKMT430_16G, "KMT430-16G", ModelTypeSwitch, 3, VlanIdLists, true, DialogGroupIpAddress, PowerSavingOnOff,
     "panel_kmt430-16g.png", "kmt430_16g.png", "KMT430-16G",
     Rows(kKmt430_16), 18, 17, FibreSfp, false, PortFacingEvenDown, 535, 98, false},
    {ModelNoKMT430_24G, "KMT430-24G", ModelTypeSwitch, 3, VlanIdLists, true, DialogGroupIpAddress, PowerSavingOnOff,
     "panel_kmt430-24g.png", "kmt430_24g.png", "KMT430-24G",
     Rows(kKmt430_24), 28, 25, FibreSfp, false, PortFacingEvenDown, 646, 98, false},
    // Panel port 1 is the wired port; layout rows 2 and 3 are the radios.
    {ModelNoHTQ50, "HTQ50", ModelTypeWlap, 2, VlanApRegisters, true, DialogGroupIpAddress, PowerSavingOnOff,
     "panel_htq50.png", "icon_htq50.png", "HTQ50",
     Rows(kHtq50), 1, 0, FibreNone, false, PortFacingEvenDown, 317, 89, false},
    // Named by the Dante flag or vendor prefix, never by a model name.
    {ModelNoDante, nullptr, ModelTypeDante, -1, VlanNone, false, DialogGroupNone, PowerSavingOnOff,
     nullptr, "icon_Dante.png", "Dante",
     PortPointRows{}, 0, 0, FibreNone, false, PortFacingUp, 0, 0, false},
    {ModelNoOther, nullptr, ModelTypeUnknown, -1, VlanNone, false, DialogGroupNone, PowerSavingNoWord,
     nullptr, "icon_unknowndevice.png", "Unknown",
     PortPointRows{}, 0, 0, FibreNone, false, PortFacingUp, 0, 0, false},
};
// clang-format on

inline constexpr int kRowCount = int(sizeof(kRows) / sizeof(kRows[0]));

// Row i holds model number i + 1, and every number has its row.
constexpr bool RowsInNumberOrder()
{
    for (int i = 0; i < kRowCount; ++i) {
        if (kRows[i].no != i + 1)
            return false;
    }
    return kRowCount == ModelNoEnd - 1;
}
static_assert(RowsInNumberOrder(), "the model table needs one row per model number, in number order");

} // namespace ModelTableDetail

// The row of a model number; nullptr for 0 and every number without a row.
constexpr const ModelRow *ModelRowOf(int modelNo)
{
    using namespace ModelTableDetail;
    return modelNo >= 1 && modelNo <= kRowCount ? &kRows[modelNo - 1] : nullptr;
}

// Every row, in number order.
constexpr const ModelRow *ModelRowsBegin() { return ModelTableDetail::kRows; }
constexpr const ModelRow *ModelRowsEnd() { return ModelTableDetail::kRows + ModelTableDetail::kRowCount; }

// One of the maker's switches or access points: it has a front panel, ports
// and a settings dialog.
constexpr bool IsMakerModel(int modelNo)
{
    const ModelRow *row = ModelRowOf(modelNo);
    return row && (row->kind == ModelTypeSwitch || row->kind == ModelTypeWlap);
}

constexpr bool IsModelOfKind(int modelNo, EModelType kind)
{
    const ModelRow *row = ModelRowOf(modelNo);
    return row && row->kind == kind;
}
