/*
 * Keeps the parameter catalogue as one compile-time table and decides from it whether a device may
 * be asked for an operation. Each row gives a parameter and, per capability family, letters for
 * what is allowed; two arrays in the same row order are built from it, one describing the
 * parameters and one holding get, set and exec flags per family. A check goes from MAC to model
 * number through ISwitchHost, then to a family through the model table, then to the identifier
 * within that family's rows. A missing family or identifier ends in a refusal.
 */
#include "ParameterCatalogue.h"

#include "ISwitchHost.h"
#include "ManagementMessage.h"
#include "ModelTable.h"

#include <array>

namespace {

// One catalogue row with what each family allows: "G" get, "S" set, "X" exec,
// "-" nothing; families 0 to 5 in order.
struct CatalogueRow
{
    // A string literal, which is why ParameterInfo can keep the bare pointer for the life of the
    // program.
    const char *name;
    uint16_t id;
    int32_t valueKind;
    // Only copied into the parameter table; no function here checks a request's index against it.
    int32_t indexKind;
    // The position in this array is the family number, so the columns of all rows must keep the
    // same order.
    const char *families[CapabilityFamilyCount];
};

// ParameterCount must grow with each added row. Too many rows do not compile, and too few leave
// null cells that Allows would read during constant evaluation, which stops the build as well.
// Identifiers must stay unique, because the capability check settles on the first match. As an
// example of reading a row, "restart" has "X" for family 0 and "-" for family 3: the first may
// execute it, the second may do nothing with it.
constexpr CatalogueRow kRows[ParameterCount] = {
    {"boot-rom-version", 0x0101, ValueOctetString, 0, {"G", "G", "G", "G", "G", "G"}},
    {"firmware-revision", 0x0102, ValueOctetString, 0, {"G", "G", "G", "G", "G", "G"}},
    {"serial-number", 0x0103, ValueOctetString, 0, {"G", "G", "G", "G", "G", "G"}},
    {"model-name", 0x0104, ValueOctetString, 0, {"G", "G", "G", "G", "G", "G"}},
    {"system-macaddress", 0x0105, ValueOctetString, 0, {"G", "G", "G", "G", "G", "G"}},
    {"system-name", 0x0106, ValueOctetString, 0, {"GS", "GS", "G", "G", "G", "G"}},
    {"energy-saving", 0x0107, ValueInteger, 0, {"GS", "GS", "-", "-", "-", "G"}},
    {"led-brightness", 0x0108, ValueInteger, 0, {"GS", "GS", "-", "-", "-", "-"}},
    {"status-led-mode", 0x0109, ValueInteger, 0, {"G", "G", "-", "-", "-", "-"}},
    {"status-fan", 0x010A, ValueInteger, 0, {"G", "G", "-", "-", "-", "-"}},
    {"restart", 0x010B, ValueNull, 0, {"X", "X", "X", "-", "-", "X"}},
    {"system-uptime", 0x010C, ValueInteger, 0, {"G", "G", "G", "-", "-", "G"}},
    {"power-supply", 0x010D, ValueInteger, 0, {"-", "-", "G", "-", "-", "-"}},
    {"status-fan-rpm", 0x010E, ValueInteger, 0, {"-", "G", "-", "-", "-", "-"}},
    {"port-speed", 0x0201, ValueInteger, 1, {"GS", "GS", "-", "-", "-", "G"}},
    {"port-use", 0x0202, ValueInteger, 1, {"GS", "GS", "-", "-", "-", "G"}},
    {"port-auto-crossover", 0x0203, ValueInteger, 1, {"GS", "GS", "-", "-", "-", "G"}},
    {"port-speed-downshift", 0x0204, ValueInteger, 1, {"GS", "GS", "-", "-", "-", "G"}},
    {"port-flow-control", 0x0205, ValueInteger, 1, {"GS", "GS", "-", "-", "-", "G"}},
    {"status-port-speed", 0x0206, ValueInteger, 1, {"G", "G", "G", "G", "G", "G"}},
    {"port-blocking-control-packet", 0x0207, ValueInteger, 1, {"GS", "GS", "-", "-", "-", "-"}},
    {"port-blocking-data-packet", 0x0208, ValueInteger, 1, {"GS", "GS", "-", "-", "-", "-"}},
    {"port-eee", 0x0209, ValueInteger, 1, {"-", "-", "-", "G", "G", "-"}},
    {"status-port-eee", 0x020A, ValueInteger, 1, {"-", "-", "-", "G", "G", "-"}},
    {"macaddress-aging", 0x0301, ValueInteger, 0, {"GS", "GS", "-", "-", "-", "G"}},
    {"macaddress-aging-timer", 0x0302, ValueInteger, 0, {"GS", "GS", "-", "-", "-", "G"}},
    {"status-macaddress-addr", 0x0303, ValueInteger, 2, {"G", "G", "G", "G", "G", "G"}},
    {"status-macaddress-port", 0x0304, ValueOctetString, 1, {"G", "G", "-", "G", "G", "G"}},
    {"clear-macaddress-table", 0x0305, ValueNull, 0, {"X", "X", "X", "X", "X", "X"}},
    {"vlan-id", 0x0401, ValueInteger, 4, {"GS", "GS", "GS", "-", "-", "-"}},
    {"vlan-port-mode", 0x0402, ValueInteger, 1, {"GS", "GS", "GS", "-", "-", "-"}},
    {"vlan-access", 0x0403, ValueInteger, 1, {"GS", "GS", "GS", "-", "-", "-"}},
    {"vlan-trunk", 0x0404, ValueInteger, 8, {"GS", "GS", "GS", "-", "-", "-"}},
    {"vlan-multiple-use", 0x0405, ValueInteger, 0, {"GS", "GS", "-", "-", "-", "-"}},
    {"vlan-multiple", 0x0406, ValueInteger, 6, {"GS", "GS", "-", "-", "-", "-"}},
    {"qos-dscp-remark-type", 0x0501, ValueInteger, 1, {"GS", "GS", "-", "-", "-", "-"}},
    {"qos-dscp-remark-class", 0x0502, ValueInteger, 1, {"GS", "GS", "-", "-", "-", "-"}},
    {"qos-speed-unit", 0x0503, ValueInteger, 0, {"GS", "GS", "-", "-", "-", "-"}},
    {"qos-policing-use", 0x0504, ValueInteger, 1, {"GS", "GS", "-", "-", "-", "-"}},
    {"qos-policing-speed", 0x0505, ValueInteger, 1, {"GS", "GS", "-", "-", "-", "-"}},
    {"qos-shaping-use", 0x0506, ValueInteger, 1, {"GS", "GS", "-", "-", "-", "-"}},
    {"qos-shaping-speed", 0x0507, ValueInteger, 1, {"GS", "GS", "-", "-", "-", "-"}},
    {"mirroring-use", 0x0601, ValueInteger, 0, {"GS", "GS", "-", "-", "-", "-"}},
    {"mirroring-dest", 0x0602, ValueInteger, 0, {"GS", "GS", "-", "-", "-", "-"}},
    {"mirroring-src-rx", 0x0603, ValueInteger, 1, {"GS", "GS", "-", "-", "-", "-"}},
    {"mirroring-src-tx", 0x0604, ValueInteger, 1, {"GS", "GS", "-", "-", "-", "-"}},
    {"counter-frame-rx-type", 0x0701, ValueInteger, 7, {"GS", "GS", "-", "G", "G", "G"}},
    {"counter-frame-tx-type", 0x0702, ValueInteger, 7, {"GS", "GS", "-", "G", "G", "G"}},
    {"status-counter-frame-rx", 0x0703, ValueInteger, 7, {"G", "G", "-", "G", "G", "G"}},
    {"status-counter-frame-tx", 0x0704, ValueInteger, 7, {"G", "G", "-", "G", "G", "G"}},
    {"status-counter-octet-rx", 0x0705, ValueInteger, 1, {"G", "G", "-", "G", "G", "G"}},
    {"status-counter-octet-tx", 0x0706, ValueInteger, 1, {"G", "G", "-", "G", "G", "G"}},
    {"clear-counter", 0x0707, ValueNull, 0, {"X", "X", "-", "-", "-", "X"}},
    {"loopdetect-count", 0x0801, ValueInteger, 0, {"GS", "GS", "-", "-", "-", "-"}},
    {"loopdetect-time", 0x0802, ValueInteger, 0, {"GS", "GS", "-", "-", "-", "-"}},
    {"loopdetect-linkdown", 0x0803, ValueInteger, 0, {"GS", "GS", "-", "-", "-", "G"}},
    {"loopdetect-recovery-timer", 0x0804, ValueInteger, 0, {"GS", "GS", "-", "-", "-", "-"}},
    {"loopdetect-port-use", 0x0805, ValueInteger, 1, {"GS", "GS", "-", "-", "-", "G"}},
    {"status-loopdetect-port", 0x0806, ValueInteger, 1, {"G", "G", "-", "G", "G", "G"}},
    {"status-loopdetect-recovery-timer", 0x0807, ValueInteger, 1, {"G", "G", "-", "-", "-", "-"}},
    {"reset-loopdetect", 0x0808, ValueNull, 0, {"X", "X", "-", "-", "-", "X"}},
    {"loopdetect-use-control-packet", 0x0809, ValueInteger, 0, {"GS", "GS", "-", "-", "-", "-"}},
    {"poe-class", 0x0901, ValueInteger, 1, {"-", "GS", "-", "-", "-", "-"}},
    {"status-poe-supply", 0x0902, ValueInteger, 1, {"-", "G", "-", "-", "-", "-"}},
    {"status-poe-detect-class", 0x0903, ValueInteger, 1, {"-", "G", "-", "-", "-", "-"}},
    {"status-poe-temperature", 0x0904, ValueInteger, 0, {"-", "G", "-", "-", "-", "-"}},
    {"status-poe-state", 0x0905, ValueInteger, 1, {"-", "G", "-", "-", "-", "-"}},
    {"restart-poe-supply", 0x0906, ValueNull, 0, {"-", "X", "-", "-", "-", "-"}},
    {"routebackup-backup-port", 0x0A01, ValueInteger, 1, {"GS", "GS", "-", "-", "-", "-"}},
    {"status-routebackup-port", 0x0A02, ValueInteger, 1, {"G", "G", "-", "-", "-", "-"}},
    {"airlink-enable", 0x1001, ValueInteger, 12, {"-", "-", "G", "-", "-", "-"}},
    {"airlink-mode", 0x1002, ValueOctetString, 12, {"-", "-", "G", "-", "-", "-"}},
    {"airlink-channel", 0x1003, ValueOctetString, 12, {"-", "-", "G", "-", "-", "-"}},
    {"airlink-bandwidth", 0x1004, ValueInteger, 12, {"-", "-", "G", "-", "-", "-"}},
    {"airlink-station", 0x1005, ValueInteger, 12, {"-", "-", "G", "-", "-", "-"}},
    {"airlink-mdm-use", 0x1006, ValueInteger, 0, {"-", "-", "G", "-", "-", "-"}},
    {"ap-revup-go", 0x1011, ValueNull, 0, {"-", "-", "X", "-", "-", "-"}},
    {"ap-system-location", 0x1012, ValueInteger, 0, {"-", "-", "G", "-", "-", "-"}},
    {"ap-ip-vlan-address", 0x1013, ValueOctetString, 0, {"-", "-", "GS", "GS", "GS", "-"}},
    {"ap-vlan-register-number", 0x1014, ValueOctetString, 10, {"-", "-", "G", "-", "-", "-"}},
    {"port-vlan-id-all", 0x1015, ValueOctetString, 1, {"-", "-", "-", "G", "G", "-"}},
};

// Finds a letter anywhere in the cell, so "GS" answers true for both 'G' and 'S'. A "-" needs no
// special case, as it equals none of the letters asked for.
constexpr bool Allows(const char *cell, char what)
{
    for (; *cell; ++cell)
        if (*cell == what)
            return true;
    return false;
}

// Copies the descriptive columns of the catalogue and leaves the family cells out, keeping the row
// order.
constexpr std::array<ParameterInfo, ParameterCount> BuildTable()
{
    // The braces matter: before C++20 a constexpr function may not declare a variable without
    // initialising it.
    std::array<ParameterInfo, ParameterCount> table{};
    for (int i = 0; i < ParameterCount; ++i)
        table[i] = ParameterInfo{kRows[i].name, kRows[i].id, kRows[i].valueKind, kRows[i].indexKind};
    return table;
}

using FamilyRows = std::array<CapabilityInfo, ParameterCount>;

// Turns the letters into flags, family first and row second. That layout makes the rows of one
// family contiguous, so CapabilityMatrix can hand them out as a plain pointer.
constexpr std::array<FamilyRows, CapabilityFamilyCount> BuildMatrix()
{
    std::array<FamilyRows, CapabilityFamilyCount> matrix{};
    for (int f = 0; f < CapabilityFamilyCount; ++f) {
        for (int i = 0; i < ParameterCount; ++i) {
            const char *cell = kRows[i].families[f];
            // The values are matched to CapabilityInfo's fields by position, so this order must
            // follow its declaration. The identifier is repeated in every family, which lets a
            // family's rows be searched without the parameter table. A "GS" cell becomes 1, 1, 0.
            matrix[f][i] = CapabilityInfo{kRows[i].id, uint8_t(Allows(cell, 'G')),
                                          uint8_t(Allows(cell, 'S')), uint8_t(Allows(cell, 'X'))};
        }
    }
    return matrix;
}

// Built at compile time, so the data is complete before any thread runs.
constexpr std::array<ParameterInfo, ParameterCount> kTable = BuildTable();
constexpr std::array<FamilyRows, CapabilityFamilyCount> kMatrix = BuildMatrix();

} // namespace

const ParameterInfo *ParameterTable()
{
    return kTable.data();
}

// The pointer refers to constant static data, so callers neither free it nor lose it; they must
// stay within ParameterCount rows.
const CapabilityInfo *CapabilityMatrix(int family)
{
    // Also catches the -1 that CapabilityFamilyOf gives for a model without a family, so the two
    // calls can be chained without a check between them.
    if (family < 0 || family >= CapabilityFamilyCount)
        return nullptr;
    return kMatrix[family].data();
}

int CapabilityFamilyOf(int modelNo)
{
    const ModelRow *row = ModelRowOf(modelNo);
    return row ? row->capabilityFamily : -1;
}

// A linear search over the catalogue. The result points into the constant table and may be kept
// for the life of the program.
const ParameterInfo *FindParameter(std::string_view name)
{
    // Compares length and characters, so "port" does not find "port-speed", and an empty name
    // finds nothing.
    for (const ParameterInfo &row : kTable)
        if (name == row.name)
            return &row;
    return nullptr;
}

// Resolves the family first and then scans its rows for the identifier. For id 0x0106,
// "system-name", families 0 and 1 have "GS" and allow get and set, while family 2 has "G" and
// refuses the set; exec is refused in all of them.
bool CheckCapabilityForModel(int modelNo, uint16_t id, int operation)
{
    const CapabilityInfo *rows = CapabilityMatrix(CapabilityFamilyOf(modelNo));
    if (!rows)
        return false;
    for (int i = 0; i < ParameterCount; ++i) {
        if (rows[i].id != id)
            continue;
        // The matching row is final: each case returns, so an operation outside the four known
        // ones is refused even for a known parameter.
        switch (operation) {
        case OperationGet: return rows[i].get != 0;
        case OperationSet:
        case OperationSetAlt: return rows[i].set != 0;
        case OperationExec: return rows[i].exec != 0;
        default: return false;
        }
    }
    return false;
}

// Asks the host for the model number each time and keeps no copy, so a model learned later takes
// effect with the next request.
bool CheckCapability(const QByteArray &mac, uint16_t id, int operation)
{
    ISwitchHost *host = ISwitchHost::Get();
    // Without a host the model number is 0, the same value GetModelNo gives for a device it does
    // not know.
    const int modelNo = host ? host->GetModelNo(mac) : 0;
    return CheckCapabilityForModel(modelNo, id, operation);
}
