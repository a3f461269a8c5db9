// The request functions of the switch link controller, one per parameter the
// program reads or sets.

#include "CWinPcapController.h"

#include "Ipv4Text.h"
#include "ParameterCatalogue.h"
#include "VlanIdInfo.h"

#include <QByteArray>

#include <cstring>

namespace {

constexpr int MaxListEntries = 8;   // VLAN and register lists: one part of at most 8
constexpr int MaxValueText = 64;

// Ports count from 1, so 0 and negative numbers fail, and PortCount itself is still a valid port.
bool ValidPort(int port) { return port >= 1 && port <= CWinPcapController::PortCount; }

// Builds a read for one catalogue row. The braces zero the fields not set here, and ValueNull
// marks that a read carries no value of its own. Both index integers are written whatever the
// index kind, so callers with a single index, or none, pass 0 for the rest.
ParamRequest GetRequest(const ParameterInfo &row, int indexKind, int index1, int index2, int part)
{
    ParamRequest request{};
    request.part = part;
    request.operation = OperationGet;
    request.parameterId = row.id;
    request.valueKind = ValueNull;
    request.indexKind = indexKind;
    request.index.integers[0] = index1;
    request.index.integers[1] = index2;
    return request;
}

// A code of `limit` or below as it came, anything above (the upper half of the
// 64-bit value included) as `above`.
int Capped(int64_t value, int limit, int above) { return value >= 0 && value <= limit ? int(value) : above; }

// Integer results are the low 32 bits of the value.
int Low32(int64_t value) { return int32_t(value); }
// Differs from IsOne for values above 1: a 2 gives 1 here and 0 there, so the two cannot be
// swapped.
int NonZero(int64_t value) { return value != 0 ? 1 : 0; }
int IsOne(int64_t value) { return value == 1 ? 1 : 0; }
// Speed codes: 1 is no rate the port record knows, so it counts as abnormal
// like 7 and up.
int SpeedCode(int64_t value) { return value == 0 || (value >= 2 && value <= 6) ? int(value) : 7; }
// Codes 0 to 3 pass unchanged; 4 stands for everything else, so both 9 and -1 become 4.
int BackupState(int64_t value) { return Capped(value, 3, 4); }
int PortMode(int64_t value) { return Capped(value, 2, 3); }

} // namespace

// One complete read: row lookup, exchange, status mapping. A result of 0 does not yet mean a value
// arrived; callers must still look at response.status, which can be other than StatusOk. The
// function takes m_requestMutex itself, and that mutex is not recursive, so code already holding
// it has to call SendParamRequest directly, as the list functions below do.
int CWinPcapController::GetValue(const unsigned char *mac, const char *name, int indexKind, int index1, int index2,
                                 ParamResponse &response)
{
    const ParameterInfo *row = FindParameter(name);
    if (!row)
        return VRD_ERR_GENERAL;
    const ParamRequest request = GetRequest(*row, indexKind, index1, index2, 0);
    int result;
    {
        // The lock covers the exchange only. The mapping afterwards works on the local response
        // and needs no protection.
        std::lock_guard<std::mutex> lock(m_requestMutex);
        result = SendParamRequest(request, response, mac);
    }
    if (result != 0)
        return result;
    return MapParamStatus(response, *row, OperationGet);
}

// The whole INTEGER value, or -1 when the switch cannot supply it.
int CWinPcapController::GetInteger(const unsigned char *mac, const char *name, int indexKind, int index1,
                                   int64_t *value)
{
    // Neither pointer is checked here; the octet counter functions do that before they call.
    ParamResponse response{};
    const int result = GetValue(mac, name, indexKind, index1, 0, response);
    if (result != 0)
        return result;
    *value = response.status == StatusOk ? response.value.integer : -1;
    return 0;
}

// Reads one integer and passes it through map. Three outcomes: a nonzero result leaves *out
// untouched, 0 with StatusOk stores the mapped value, and 0 with another status stores -1. The map
// function never sees the integer of a reply that was not StatusOk.
int CWinPcapController::GetMapped(const unsigned char *mac, const char *name, int indexKind, int index1, int *out,
                                  int (*map)(int64_t))
{
    if (!mac || !out)
        return VRD_ERR_INVALID_ARG;
    ParamResponse response{};
    const int result = GetValue(mac, name, indexKind, index1, 0, response);
    if (result == 0)
        *out = response.status == StatusOk ? map(response.value.integer) : -1;
    return result;
}

int CWinPcapController::GetText(const unsigned char *mac, const char *name, char *buffer, int size)
{
    if (!mac || !buffer || size < TextBufferSize)
        return VRD_ERR_INVALID_ARG;
    // Zeroing the whole buffer supplies the terminator for the copy below, and leaves an empty
    // string when the request fails or the switch has no value.
    std::memset(buffer, 0, size_t(size));
    ParamResponse response{};
    const int result = GetValue(mac, name, 0, 0, 0, response);
    if (result != 0)
        return result;
    if (response.status == StatusOk) {
        // The length comes from the reply, so it is cut twice: to ParamValueSize, so as not to
        // read past the response, and to size - 1, so that the last byte of the buffer stays zero.
        int length = response.octetLength;
        if (length > ParamValueSize)
            length = ParamValueSize;
        if (length > size - 1)
            length = size - 1;
        // A negative length would turn into a huge size_t in memcpy, so only positive lengths are
        // copied.
        if (length > 0)
            std::memcpy(buffer, response.value.octets, size_t(length));
    }
    return 0;
}

// ---- Integers ----

int CWinPcapController::GetAirlinkBandwidth(const unsigned char *mac, int radio, int *bandwidth)
{
    return GetMapped(mac, "airlink-bandwidth", 12, radio, bandwidth, Low32);
}

int CWinPcapController::GetAirlinkEnable(const unsigned char *mac, int radio, uint8_t *enable)
{
    // The check is needed here because GetMapped is handed the address of the local variable and
    // so cannot notice a null enable.
    if (!mac || !enable)
        return VRD_ERR_INVALID_ARG;
    // GetMapped can store -1 for unknown, which would become 255 in a uint8_t. The int in between
    // lets it be turned into 0 first.
    int on = 0;
    const int result = GetMapped(mac, "airlink-enable", 12, radio, &on, IsOne);
    if (result == 0)
        *enable = on == 1 ? 1 : 0;   // unknown counts as off
    return result;
}

int CWinPcapController::GetEnergySaving(const unsigned char *mac, int *value)
{
    return GetMapped(mac, "energy-saving", 0, 0, value, NonZero);
}

int CWinPcapController::GetStatusFan(const unsigned char *mac, int *value)
{
    return GetMapped(mac, "status-fan", 0, 0, value, IsOne);
}

int CWinPcapController::GetStatusFanRpm(const unsigned char *mac, int fan, int *rpm)
{
    return GetMapped(mac, "status-fan-rpm", 11, fan, rpm, Low32);
}

int CWinPcapController::GetStatusPoeTemperature(const unsigned char *mac, int *value)
{
    return GetMapped(mac, "status-poe-temperature", 0, 0, value, Low32);
}

int CWinPcapController::GetStatusCounterOctetRx(const unsigned char *mac, int port, int64_t *octets)
{
    // Counters go through GetInteger to keep all 64 bits. Through GetMapped with Low32,
    // 5,000,000,000 octets would come out as 705,032,704.
    if (!mac || !octets || !ValidPort(port))
        return VRD_ERR_INVALID_ARG;
    return GetInteger(mac, "status-counter-octet-rx", 1, port, octets);
}

int CWinPcapController::GetStatusCounterOctetTx(const unsigned char *mac, int port, int64_t *octets)
{
    if (!mac || !octets || !ValidPort(port))
        return VRD_ERR_INVALID_ARG;
    return GetInteger(mac, "status-counter-octet-tx", 1, port, octets);
}

int CWinPcapController::GetStatusPortSpeed(const unsigned char *mac, int port, int *speed)
{
    // A port out of range returns 2 before the pointers are looked at, with nothing sent and
    // *speed unchanged.
    return ValidPort(port) ? GetMapped(mac, "status-port-speed", 1, port, speed, SpeedCode) : 2;
}

// The port is not range-checked: the switch answers for any number it knows.
int CWinPcapController::GetStatusRoutebackupPort(const unsigned char *mac, int port, int *status)
{
    return GetMapped(mac, "status-routebackup-port", 1, port, status, BackupState);
}

int CWinPcapController::GetVlanAccess(const unsigned char *mac, int port, int *registerIndex)
{
    // What comes back is a register index, which GetVlanId takes to read the VLAN id. An unknown
    // -1 passed on to it is refused there without a request.
    return ValidPort(port) ? GetMapped(mac, "vlan-access", 1, port, registerIndex, Low32) : 2;
}

int CWinPcapController::GetVlanId(const unsigned char *mac, int registerIndex, int *vlanId)
{
    return registerIndex >= 1 ? GetMapped(mac, "vlan-id", 4, registerIndex, vlanId, Low32) : 2;
}

int CWinPcapController::GetVlanPortMode(const unsigned char *mac, int port, int *mode)
{
    return ValidPort(port) ? GetMapped(mac, "vlan-port-mode", 1, port, mode, PortMode) : 2;
}

// ---- Texts ----

int CWinPcapController::GetFirmwareRevision(const unsigned char *mac, char *buffer, int size)
{
    return GetText(mac, "firmware-revision", buffer, size);
}

int CWinPcapController::GetSerialNumber(const unsigned char *mac, char *buffer, int size)
{
    return GetText(mac, "serial-number", buffer, size);
}

int CWinPcapController::GetSystemName(const unsigned char *mac, char *buffer, int size)
{
    return GetText(mac, "system-name", buffer, size);
}

int CWinPcapController::GetApIpVlanAddress(const unsigned char *mac, std::string *text, int slot)
{
    if (!mac || !text)
        return VRD_ERR_INVALID_ARG;
    // The text is replaced only after the request has succeeded, so an error leaves the caller's
    // string as it was. A reply without a value gives an empty string. SetApIpVlanAddress writes
    // this same parameter, as "dhcp" or as address/prefix.
    ParamResponse response{};
    const int result = GetValue(mac, "ap-ip-vlan-address", 9, slot, 0, response);
    if (result != 0)
        return result;
    text->clear();
    if (response.status == StatusOk && response.octetLength > 0)
        text->assign(reinterpret_cast<const char *>(response.value.octets),
                     size_t(std::min(response.octetLength, ParamValueSize)));
    return 0;
}

// ---- Lists ----

int CWinPcapController::GetStatusMacaddressPort(const unsigned char *mac, int port, QList<QByteArray> *macs)
{
    if (!mac || !macs || !ValidPort(port))
        return VRD_ERR_INVALID_ARG;
    macs->clear();
    const ParameterInfo *row = FindParameter("status-macaddress-port");
    if (!row)
        return VRD_ERR_GENERAL;
    // Held across every part, so no other request of ours lands between them.
    std::lock_guard<std::mutex> lock(m_requestMutex);
    // Allows one fresh start for the whole call, so a switch that keeps going silent midway cannot
    // keep the loop running.
    bool restarted = false;
    int part = 0;
    for (;;) {
        if (part >= MaxMacTableParts) {
            // A switch that never says "last part" would hold the lock for good.
            SendAbort(mac);
            macs->clear();
            return VRD_ERR_REPLY;
        }
        ParamResponse response{};
        const int result = SendParamRequest(GetRequest(*row, 1, port, 0, part), response, mac);
        // A time-out after the first part drops what was collected and reads again from part 0;
        // keeping the old entries would list them twice. A second such time-out ends the call, and
        // one on part 0 is returned at once below.
        if (result == VRD_ERR_TIMEOUT && part > 0) {
            macs->clear();
            if (restarted)
                return result;
            restarted = true;
            part = 0;
            continue;
        }
        if (result != 0)
            return result;
        // A switch without this table counts as one with no addresses: empty list, result 0. The
        // VLAN lists below report the same case with a -1 entry instead.
        if (response.status == StatusNotSupported) {
            macs->clear();
            return 0;
        }
        if (response.status == StatusBadArgument)
            return VRD_ERR_INVALID_ARG;
        if (response.status != StatusOk)
            return VRD_ERR_REPLY;
        if (response.valueKind != ValueOctetString)
            return VRD_ERR_GENERAL;
        // Only whole addresses are taken. With 6-byte MACs, 20 octets give three, at offsets 0, 6
        // and 12, and the last two octets are ignored.
        const int length = std::min(response.octetLength, ParamValueSize);
        for (int offset = 0; offset + MacLength <= length; offset += MacLength)
            macs->append(QByteArray(reinterpret_cast<const char *>(response.value.octets + offset), MacLength));
        if (response.more == 0)
            return 0;
        ++part;
    }
}

int CWinPcapController::GetPortVlanIdAll(const unsigned char *mac, int port, QList<VlanIdInfo> *list)
{
    if (!mac || !list || !ValidPort(port))
        return VRD_ERR_INVALID_ARG;
    list->clear();
    const ParameterInfo *row = FindParameter("port-vlan-id-all");
    if (!row)
        return VRD_ERR_GENERAL;
    // Held over both lists and their aborts, so that no other request under this lock comes
    // between a cut-off list and its abort.
    std::lock_guard<std::mutex> lock(m_requestMutex);
    for (int listNumber = 0; listNumber <= 1; ++listNumber) {
        ParamResponse response{};
        int result = SendParamRequest(GetRequest(*row, 10, listNumber, port, 0), response, mac);
        if (result == 0)
            result = MapParamStatus(response, *row, OperationGet);
        if (result != 0)
            return result;
        // One list without a value makes the whole answer unknown: the single -1 entry also
        // replaces whatever list 0 had already added.
        if (response.status != StatusOk) {
            *list = {VlanIdInfo(-1, -1)};
            return 0;
        }
        // Each id takes two octets, so 17 octets give 8 ids and the odd one is ignored.
        const int count = std::min(std::min(response.octetLength, ParamValueSize) / 2, MaxListEntries);
        for (int i = 0; i < count; ++i) {
            // High octet first: 0x01 0x2C is 300.
            const int vlanId = (response.value.octets[2 * i] << 8) | response.value.octets[2 * i + 1];
            list->append(VlanIdInfo(vlanId, listNumber));
        }
        if (response.more)
            SendAbort(mac);   // only the first part of each list is read
    }
    return 0;
}

int CWinPcapController::GetApVlanRegisterNumber(const unsigned char *mac, int port, QList<int> *numbers)
{
    if (!mac || !numbers || !ValidPort(port))
        return VRD_ERR_INVALID_ARG;
    numbers->clear();
    const ParameterInfo *row = FindParameter("ap-vlan-register-number");
    if (!row)
        return VRD_ERR_GENERAL;
    std::lock_guard<std::mutex> lock(m_requestMutex);
    ParamResponse response{};
    int result = SendParamRequest(GetRequest(*row, 10, 0, port, 0), response, mac);
    if (result == 0)
        result = MapParamStatus(response, *row, OperationGet);
    if (result != 0)
        return result;
    // The entries below are an octet plus 1, so they run from 1 to 256 and cannot be confused with
    // this -1.
    if (response.status != StatusOk) {
        *numbers = {-1};
        return 0;
    }
    // One octet per entry here, counted from 0 by the switch; the added 1 gives numbers starting
    // at 1, like the indexes in GetVlanTrunk.
    const int count = std::min(std::min(response.octetLength, ParamValueSize), MaxListEntries);
    for (int i = 0; i < count; ++i)
        numbers->append(response.value.octets[i] + 1);
    if (response.more)
        SendAbort(mac);
    return 0;
}

int CWinPcapController::GetVlanTrunk(const unsigned char *mac, int port, QList<int> *registerIndexes)
{
    if (!mac || !registerIndexes || !ValidPort(port))
        return VRD_ERR_INVALID_ARG;
    registerIndexes->clear();
    // Asks for each register in turn, with the port as first index and the register as second.
    // Values 1, 0, 1 for the first three add 1 and 3. The lock is taken anew by each GetValue, so
    // other requests may run in between.
    for (int index = 1; index <= MaxListEntries; ++index) {
        ParamResponse response{};
        const int result = GetValue(mac, "vlan-trunk", 8, port, index, response);
        if (result != 0)
            return result;
        // The first register without a value ends the loop and discards the indexes found so far.
        if (response.status != StatusOk) {
            *registerIndexes = {-1};
            return 0;
        }
        if (response.value.integer == 1)
            registerIndexes->append(index);
    }
    return 0;
}

// ---- The one set ----

int CWinPcapController::SetApIpVlanAddress(const unsigned char *mac, const std::string &address,
                                           const std::string &mask, int slot, bool dhcp)
{
    if (!mac)
        return VRD_ERR_INVALID_ARG;
    const ParameterInfo *row = FindParameter("ap-ip-vlan-address");
    if (!row)
        return VRD_ERR_GENERAL;
    std::string value = "dhcp";
    if (!dhcp) {
        std::string normalized, prefix;
        if (!NormalizeIpv4Address(address, &normalized) || !SubnetMaskToPrefixLength(mask, &prefix))
            return VRD_ERR_INVALID_ARG;
        value = normalized + '/' + prefix;
    }
    // This has to come before the memcpy below, which copies value.size() bytes without a check of
    // its own.
    if (value.size() > size_t(MaxValueText))
        return VRD_ERR_INVALID_ARG;

    ParamRequest request{};
    request.part = 0;
    request.operation = OperationSet;
    request.parameterId = row->id;
    request.valueKind = ValueOctetString;
    std::memcpy(request.value.octets, value.data(), value.size());
    // The octets are sent without a terminating zero, so this length alone marks where the text
    // ends.
    request.octetLength = int(value.size());
    request.indexKind = 9;
    request.index.integers[0] = slot;

    ParamResponse response{};
    int result;
    {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        result = SendParamRequest(request, response, mac);
    }
    if (result != 0)
        return result;
    // A refused value (by the switch, or locally for a model that cannot
    // take it) is not set: the caller must not tell the user it was.
    if (response.status == StatusNotSupported)
        return VRD_ERR_REPLY;
    return MapParamStatus(response, *row, OperationSet);
}
