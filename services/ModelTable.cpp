/*
 * Keeps the fixed table of device models and answers questions about a model by its number. The
 * table is constexpr, so it is complete before any code runs and can be read from several threads
 * without a lock. Each look-up by number goes through ModelRowOf, which turns the number into an
 * array index, and the two yes/no questions then test the kind in the row it returns. The begin
 * and end pointers serve callers that must search by something other than the number. The port
 * positions in a row point into the constant arrays of ModelPortLayouts.h, so a row pointer and
 * its positions stay valid for the whole run and nobody frees them.
 */
#include "ModelTable.h"

#include "ModelPortLayouts.h"

// Row i holds model number i + 1 (tst_ModelTable checks every number against
// its row, so a row out of place or missing fails there).

namespace {

using namespace PortLayout;

// clang-format off
constexpr ModelRow kRows[] = {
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

constexpr int kRowCount = int(sizeof(kRows) / sizeof(kRows[0]));

} // namespace

// The position in the array alone decides the answer; the number stored in the row is not
// compared, so a row inserted in the middle would shift every model after it.
const ModelRow *ModelRowOf(int modelNo)
{
    // The range test comes before the indexing because numbers start at 1 and the array at 0. With
    // the 14 rows here, 1 gives kRows[0] and 14 gives kRows[13], while 0, -1 and 15 (ModelNoEnd)
    // give nullptr.
    return modelNo >= 1 && modelNo <= kRowCount ? &kRows[modelNo - 1] : nullptr;
}

// A search by name has to skip the rows whose name is nullptr: the reserved number, Dante and the
// unknown model.
const ModelRow *ModelRowsBegin() { return kRows; }
// One past the last row, for use as a loop bound and not to be dereferenced. It follows the
// array's size, so an added row is included without a change here.
const ModelRow *ModelRowsEnd() { return kRows + kRowCount; }

// Having a row is not enough: 13 (Dante) and 14 (other) have one and still give false, whereas the
// reserved number 2 is a switch row and gives true.
bool IsMakerModel(int modelNo)
{
    const ModelRow *row = ModelRowOf(modelNo);
    // The null test must stay first, since a number without a row would otherwise be dereferenced.
    return row && (row->kind == ModelTypeSwitch || row->kind == ModelTypeWlap);
}

// A number without a row matches no kind, not even ModelTypeUnknown: 14 with that kind gives true,
// 0 gives false. No row has ModelTypeOtherMaker, so asking for it gives false for every number.
bool IsModelOfKind(int modelNo, EModelType kind)
{
    const ModelRow *row = ModelRowOf(modelNo);
    return row && row->kind == kind;
}
