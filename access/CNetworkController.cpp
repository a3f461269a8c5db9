/*
 * Gives the rest of the program one entry point to the network devices, addressed by MAC: switch
 * requests go to the link controller, Dante requests to the Dante manager. Plain getters forward
 * directly, while the composite ones chain several reads and turn raw values into an address
 * setting, a neighbour list or VLAN IDs. Events from the Dante threads and from other callers meet
 * in one bounded queue under a mutex, which GetEventData empties record by record. A firmware
 * update runs on a thread of its own, guarded by a busy flag that start, cancel and the thread
 * itself share. Stop only asks the threads to end; the destructor also waits for them.
 */
#include "CNetworkController.h"

#include "CDanteManager.h"
#include "CWinPcapController.h"
#include "DebugLog.h"
#include "EventCode.h"
#include "IMainWindow.h"
#include "Ipv4Text.h"
#include "ManagementMessage.h"
#include "ModelTable.h"
#include "VlanIdInfo.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

constexpr int FirmwareCancelPollMs = 100;

// Copies the six bytes, so the result stays valid after the caller's buffer is gone; the firmware
// thread depends on that.
QByteArray MacBytes(const unsigned char *mac) { return QByteArray(reinterpret_cast<const char *>(mac), 6); }

bool IsZeroMac(const unsigned char *mac)
{
    static const unsigned char zero[6] = {};
    return std::memcmp(mac, zero, 6) == 0;
}

} // namespace

// The callback given to the manager writes into this object's event queue, so records can arrive
// from the Dante threads while other threads read. The destructor therefore joins those threads
// before any member goes.
CNetworkController::CNetworkController(uint16_t danteServicePort)
    : m_link(std::make_unique<CWinPcapController>()),
      m_dante(std::make_unique<CDanteManager>([this](const EventData &record) { AppendEvent(record); },
                                              danteServicePort)),
      m_host(*this)
{
    // Publishes a pointer into this object, which the destructor has to withdraw.
    ISwitchHost::Set(&m_host);
}

CNetworkController::~CNetworkController()
{
    // Stop flags first, so that a firmware transfer, a request still waiting
    // for a reply or a Dante read in flight ends at its next check instead of
    // running out its time-out.
    m_link->Stop();
    m_dante->Stop();
    // Has to come after the stop of the link controller, which cuts a transfer short, and before
    // m_link is reset, because the transfer runs on that object.
    JoinFirmwareThread();
    // Every device-access thread ends before anything it uses goes: the
    // Dante threads use one another's objects and the event queue, the
    // receive thread the link controller's own members, which its
    // destructor would otherwise take down around the still running thread.
    m_dante->Join();
    while (m_link->IsAnyThreadRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_dante.reset();
    m_link.reset();
    // Withdraws the pointer only if it is still this object's, so that a host registered later by
    // someone else stays in place.
    if (ISwitchHost::Get() == &m_host)
        ISwitchHost::Set(nullptr);
}

// ---- Switch getters ----
// Each getter forwards to the link controller's request function of its
// parameter; the capability matrix and the value conversions live there.

int CNetworkController::GetSystemName(const unsigned char *mac, char *buffer, int size)
{
    return m_link->GetSystemName(mac, buffer, size);
}

int CNetworkController::GetSerialNumber(const unsigned char *mac, char *buffer, int size)
{
    return m_link->GetSerialNumber(mac, buffer, size);
}

int CNetworkController::GetFirmwareRevision(const unsigned char *mac, char *buffer, int size)
{
    return m_link->GetFirmwareRevision(mac, buffer, size);
}

int CNetworkController::GetEnergySaving(const unsigned char *mac, int *value)
{
    return m_link->GetEnergySaving(mac, value);
}

int CNetworkController::GetFanStatus(const unsigned char *mac, int *value)
{
    return m_link->GetStatusFan(mac, value);
}

int CNetworkController::GetFanRpm(const unsigned char *mac, int fan, int *rpm)
{
    return m_link->GetStatusFanRpm(mac, fan, rpm);
}

int CNetworkController::GetTemperature(const unsigned char *mac, int *value)
{
    return m_link->GetStatusPoeTemperature(mac, value);
}

int CNetworkController::GetPortSpeed(const unsigned char *mac, int port, int *speed)
{
    return m_link->GetStatusPortSpeed(mac, port, speed);
}

int CNetworkController::GetPortRxTraffic(const unsigned char *mac, int port, int64_t *octets)
{
    return m_link->GetStatusCounterOctetRx(mac, port, octets);
}

int CNetworkController::GetPortTxTraffic(const unsigned char *mac, int port, int64_t *octets)
{
    return m_link->GetStatusCounterOctetTx(mac, port, octets);
}

int CNetworkController::GetBackupPortStatus(const unsigned char *mac, int port, int *status)
{
    return m_link->GetStatusRoutebackupPort(mac, port, status);
}

// Reads slot 0 and hands the text on unparsed, unlike GetIPAddressSetting, which reads slot 1 and
// splits it.
int CNetworkController::GetIPAddress(const unsigned char *mac, std::string *address)
{
    return ReadApIpVlanAddress(mac, address, 0);
}

int CNetworkController::SetIPAddress(const unsigned char *mac, std::string address, std::string mask, int slot, bool dhcp)
{
    return m_link->SetApIpVlanAddress(mac, address, mask, slot, dhcp);
}

bool CNetworkController::IsVlanModel(const unsigned char *mac) { return m_link->IsVlanModel(mac); }

// ---- Switch-layer reads behind the composite getters ----

int CNetworkController::ModelNo(const unsigned char *mac) { return m_host.GetModelNo(MacBytes(mac)); }

int CNetworkController::ReadApIpVlanAddress(const unsigned char *mac, std::string *text, int slot)
{
    return m_link->GetApIpVlanAddress(mac, text, slot);
}

int CNetworkController::ReadPortMacTable(const unsigned char *mac, int port, QList<QByteArray> *macs)
{
    return m_link->GetStatusMacaddressPort(mac, port, macs);
}

int CNetworkController::ReadAirlinkEnable(const unsigned char *mac, int radio, uint8_t *enable)
{
    return m_link->GetAirlinkEnable(mac, radio, enable);
}

int CNetworkController::ReadAirlinkBandwidth(const unsigned char *mac, int radio, int *bandwidth)
{
    return m_link->GetAirlinkBandwidth(mac, radio, bandwidth);
}

int CNetworkController::ReadVlanPortMode(const unsigned char *mac, int port, int *mode)
{
    return m_link->GetVlanPortMode(mac, port, mode);
}

int CNetworkController::ReadVlanTrunk(const unsigned char *mac, int port, QList<int> *registers)
{
    return m_link->GetVlanTrunk(mac, port, registers);
}

// Yields a register index and not a VLAN ID; GetVlanId turns the index into an ID through
// ReadVlanRegisterId.
int CNetworkController::ReadVlanAccess(const unsigned char *mac, int port, int *registerIndex)
{
    return m_link->GetVlanAccess(mac, port, registerIndex);
}

int CNetworkController::ReadApVlanRegisterNumber(const unsigned char *mac, int port, QList<int> *numbers)
{
    return m_link->GetApVlanRegisterNumber(mac, port, numbers);
}

int CNetworkController::ReadVlanRegisterId(const unsigned char *mac, int registerIndex, int *vlanId)
{
    return m_link->GetVlanId(mac, registerIndex, vlanId);
}

int CNetworkController::ReadPortVlanIdAll(const unsigned char *mac, int port, QList<VlanIdInfo> *list)
{
    return m_link->GetPortVlanIdAll(mac, port, list);
}

// ---- Composite switch getters ----

int CNetworkController::ParseIPAddressSetting(const std::string &value, std::string *address, std::string *mask)
{
    // The address lies between the first blank and the first slash, the prefix length after the
    // slash. In "a b/24" the blank is at 1 and the slash at 3, so the address is the one character
    // from 2, "b", and the mask comes from "24". Text without either mark, or with the slash
    // first, is an error.
    const size_t blank = value.find(' ');
    const size_t slash = value.find('/');
    if (blank == std::string::npos || slash == std::string::npos || slash < blank)
        return VRD_ERR_GENERAL;
    std::string dotted;
    // Converted before anything is written, so a bad prefix length leaves both outputs as they
    // were. Either output may be null if the caller does not need it.
    if (!PrefixLengthToSubnetMask(value.substr(slash + 1), &dotted))
        return VRD_ERR_GENERAL;
    if (address)
        *address = value.substr(blank + 1, slash - blank - 1);
    if (mask)
        *mask = dotted;
    return VRD_OK;
}

int CNetworkController::GetIPAddressSetting(const unsigned char *mac, std::string *address, std::string *mask,
                                            bool *dhcp)
{
    if (!mac || !address || !mask || !dhcp)
        return VRD_ERR_INVALID_ARG;
    std::string value;
    const int result = ReadApIpVlanAddress(mac, &value, 1);
    if (result != VRD_OK)
        return result;
    // With DHCP there is no fixed setting to parse, so address and mask keep the caller's values
    // and only the flag is set.
    if (value.find("dhcp") != std::string::npos) {
        *dhcp = true;
        return VRD_OK;
    }
    *dhcp = false;
    // The flag is already false at this point, even when the parsing fails.
    return ParseIPAddressSetting(value, address, mask);
}

void CNetworkController::RemoveGroupAddresses(QList<QByteArray> &macs)
{
    // The lowest bit of the first byte marks a group address in Ethernet, multicast or broadcast:
    // 0x01 and 0xFF are removed, 0x00 and 0x02 stay. The test for an empty entry comes first
    // because at(0) needs at least one byte.
    macs.erase(std::remove_if(macs.begin(), macs.end(),
                              [](const QByteArray &m) { return m.isEmpty() || (uint8_t(m.at(0)) & 0x01); }),
               macs.end());
}

// A port without a usable link gives VRD_OK and leaves the caller's list as it was, so a caller
// that reuses a list should clear it beforehand.
int CNetworkController::GetMacAddrConnectPort(const unsigned char *mac, int port, QList<QByteArray> *macs)
{
    if (!mac || !macs)
        return VRD_ERR_INVALID_ARG;
    int speed = -1;
    int result = GetPortSpeed(mac, port, &speed);
    if (result != VRD_OK)
        return result;
    // No link (0), abnormal (7) or unknown (-1): nothing learned to report.
    if (speed < 2 || speed > 6)
        return VRD_OK;
    // Filled and filtered locally, so the caller's list is replaced only after the read has
    // succeeded.
    QList<QByteArray> table;
    result = ReadPortMacTable(mac, port, &table);
    if (result != VRD_OK)
        return result;
    RemoveGroupAddresses(table);
    *macs = table;
    return VRD_OK;
}

// A radio counts as enabled only if its enable value is exactly 1 and its bandwidth is above 0.
// The bandwidth is not requested when the first test fails, which saves a round trip.
int CNetworkController::GetWirelessApEnable(const unsigned char *mac, int radio, bool *enable)
{
    if (!mac || !enable)
        return VRD_ERR_INVALID_ARG;
    uint8_t on = 0;
    int result = ReadAirlinkEnable(mac, radio, &on);
    if (result != VRD_OK)
        return result;
    if (on != 1) {
        *enable = false;
        return VRD_OK;
    }
    int bandwidth = -1;
    result = ReadAirlinkBandwidth(mac, radio, &bandwidth);
    if (result != VRD_OK)
        return result;
    *enable = bandwidth > 0;
    return VRD_OK;
}

// Works in two steps: it collects register indices for the port according to the model's VLAN
// scheme, then reads the ID held in each register. A failed read returns its code at once. A value
// of -1 on the way gives VRD_OK with the single entry (-1, -1), so callers must check for that
// entry as well as the result.
int CNetworkController::GetVlanId(const unsigned char *mac, int port, QList<VlanIdInfo> *list)
{
    if (!mac || !list)
        return VRD_ERR_INVALID_ARG;
    // A model without a row in the table counts as VlanNone and takes the last branch, where the
    // link controller fills the list itself.
    const ModelRow *row = ModelRowOf(ModelNo(mac));
    const EModelVlan vlan = row ? row->vlan : VlanNone;
    // Pairs of (register index, 0 tagged / 1 untagged access VLAN).
    QList<QPair<int, int>> pairs;
    int result = VRD_OK;
    if (vlan == VlanApRegisters) {
        QList<int> registers;
        result = ReadApVlanRegisterNumber(mac, port, &registers);
        if (result != VRD_OK)
            return result;
        // These models have no port mode to ask for: the registers of the port are all tagged, and
        // the access register follows as untagged.
        for (int index : registers)
            pairs.append({index, 0});
        int access = -1;
        result = ReadVlanAccess(mac, port, &access);
        if (result != VRD_OK)
            return result;
        pairs.append({access, 1});
    } else if (vlan == VlanPortMode) {
        int mode = -1;
        result = ReadVlanPortMode(mac, port, &mode);
        if (result != VRD_OK)
            return result;
        if (mode == -1) {
            *list = {VlanIdInfo(-1, -1)};
            return VRD_OK;
        }
        // Mode 1 reads the trunk registers only, mode 0 the access register only, and mode 2 both,
        // tagged ones first. Another mode adds no pairs and ends in an empty list.
        if (mode == 1 || mode == 2) {
            QList<int> trunk;
            result = ReadVlanTrunk(mac, port, &trunk);
            if (result != VRD_OK)
                return result;
            for (int index : trunk)
                pairs.append({index, 0});
        }
        if (mode == 0 || mode == 2) {
            int access = -1;
            result = ReadVlanAccess(mac, port, &access);
            if (result != VRD_OK)
                return result;
            pairs.append({access, 1});
        }
    } else {
        return ReadPortVlanIdAll(mac, port, list);
    }

    QList<VlanIdInfo> out;
    // With the pairs (3, 0), (0, 0) and (5, 1), and registers 3 and 5 holding IDs 10 and 20, the
    // list becomes (10, 0), (20, 1).
    for (const auto &pair : pairs) {
        if (pair.first == -1) {
            *list = {VlanIdInfo(-1, -1)};
            return VRD_OK;
        }
        // Index 0 stands for no register, so it is skipped without a request and without an entry
        // in the list.
        if (pair.first == 0)
            continue;
        int vlanId = -1;
        result = ReadVlanRegisterId(mac, pair.first, &vlanId);
        if (result != VRD_OK)
            return result;
        if (vlanId == -1) {
            *list = {VlanIdInfo(-1, -1)};
            return VRD_OK;
        }
        // Collected in a local list, so that neither a failure nor a -1 in a later register leaves
        // half a result with the caller.
        out.append(VlanIdInfo(vlanId, pair.second));
    }
    *list = out;
    return VRD_OK;
}

// ---- Dante getters ----
// Each names the Dante device of the interface MAC through the browse list,
// then forwards to the bridge.

namespace {

// The name is looked up anew on each call, so a renamed device is found under its current name as
// far as the browse list knows it. If the lookup fails, its code is returned, forward does not run
// and the caller's outputs stay untouched.
template <typename F>
int WithDanteName(CDanteManager &dante, const unsigned char *mac, F forward)
{
    std::string name;
    const int result = dante.GetDanteDeviceName(mac, &name);
    return result == VRD_OK ? forward(name) : result;
}

} // namespace

int CNetworkController::GetDanteDeviceName(const unsigned char *mac, QString *name)
{
    if (!mac || !name)
        return VRD_ERR_INVALID_ARG;
    std::string text;
    // Calls the manager directly because the name itself is the result here; the text is decoded
    // as UTF-8, and name is written only on success.
    const int result = m_dante->GetDanteDeviceName(mac, &text);
    if (result == VRD_OK)
        *name = QString::fromUtf8(text.c_str());
    return result;
}

int CNetworkController::GetDanteBitDepth(const unsigned char *mac, int32_t *encoding)
{
    if (!mac || !encoding)
        return VRD_ERR_INVALID_ARG;
    // Capturing by reference is sound here and in the getters below, because forward runs before
    // WithDanteName returns.
    return WithDanteName(*m_dante, mac, [&](const std::string &n) { return m_dante->GetDanteBitDepth(n, encoding); });
}

int CNetworkController::GetDanteMuteStatus(const unsigned char *mac, bool *mute, bool *locked)
{
    if (!mac || !mute || !locked)
        return VRD_ERR_INVALID_ARG;
    return WithDanteName(*m_dante, mac,
                         [&](const std::string &n) { return m_dante->GetDanteMuteStatus(n, mute, locked); });
}

int CNetworkController::GetDanteMode(const unsigned char *mac, int32_t *mode, int32_t *status0, int32_t *link0,
                                     int32_t *status1, int32_t *link1)
{
    // All five outputs are required, so a caller interested in the mode alone still has to pass
    // the others.
    if (!mac || !mode || !status0 || !link0 || !status1 || !link1)
        return VRD_ERR_INVALID_ARG;
    return WithDanteName(*m_dante, mac, [&](const std::string &n) {
        return m_dante->GetDanteMode(n, mode, status0, link0, status1, link1);
    });
}

int CNetworkController::GetDanteInputFlow(const unsigned char *mac, int32_t *w0, int32_t *w1, int32_t *w2,
                                          int32_t *w3)
{
    if (!mac || !w0 || !w1 || !w2 || !w3)
        return VRD_ERR_INVALID_ARG;
    return WithDanteName(*m_dante, mac,
                         [&](const std::string &n) { return m_dante->GetDanteInputFlow(n, w0, w1, w2, w3); });
}

int CNetworkController::GetDanteOutputFlow(const unsigned char *mac, int32_t *w0, int32_t *w1, int32_t *w2,
                                           int32_t *w3)
{
    if (!mac || !w0 || !w1 || !w2 || !w3)
        return VRD_ERR_INVALID_ARG;
    return WithDanteName(*m_dante, mac,
                         [&](const std::string &n) { return m_dante->GetDanteOutputFlow(n, w0, w1, w2, w3); });
}

int CNetworkController::GetDanteLatency(const unsigned char *mac, int32_t *latency)
{
    if (!mac || !latency)
        return VRD_ERR_INVALID_ARG;
    return WithDanteName(*m_dante, mac, [&](const std::string &n) { return m_dante->GetDanteLatency(n, latency); });
}

int CNetworkController::GetDanteManufacturerName(const unsigned char *mac, QString *maker, QString *product)
{
    if (!mac || !maker || !product)
        return VRD_ERR_INVALID_ARG;
    return WithDanteName(*m_dante, mac,
                         [&](const std::string &n) { return m_dante->GetDanteManufacturerName(n, maker, product); });
}

int CNetworkController::GetDantePortStatus(const unsigned char *mac, int32_t *txUtil, int32_t *txErrors,
                                           int32_t *rxUtil, int32_t *rxErrors, int32_t option)
{
    if (!mac || !txUtil || !txErrors || !rxUtil || !rxErrors)
        return VRD_ERR_INVALID_ARG;
    return WithDanteName(*m_dante, mac, [&](const std::string &n) {
        return m_dante->GetDantePortStatus(n, txUtil, txErrors, rxUtil, rxErrors, option);
    });
}

int CNetworkController::GetDantePullUpDown(const unsigned char *mac, int32_t *pullUp)
{
    if (!mac || !pullUp)
        return VRD_ERR_INVALID_ARG;
    return WithDanteName(*m_dante, mac, [&](const std::string &n) { return m_dante->GetDantePullUpDown(n, pullUp); });
}

int CNetworkController::GetDanteSampleRate(const unsigned char *mac, int32_t *sampleRate)
{
    if (!mac || !sampleRate)
        return VRD_ERR_INVALID_ARG;
    return WithDanteName(*m_dante, mac,
                         [&](const std::string &n) { return m_dante->GetDanteSampleRate(n, sampleRate); });
}

// Returns the state itself and not a result code, so there is no separate sign of failure.
uint8_t CNetworkController::GetDanteLinkState(const unsigned char *mac) { return m_dante->GetDanteLinkState(mac); }

QList<QByteArray> CNetworkController::GetDanteInterfaceMacs(const unsigned char *mac)
{
    QList<QByteArray> macs;
    // Copies each address into a byte array that owns its data, so the list does not depend on the
    // manager's storage.
    for (const auto &m : m_dante->GetDanteInterfaceMacs(mac))
        macs << QByteArray(reinterpret_cast<const char *>(m.data()), int(m.size()));
    return macs;
}

// The manager stays owned by this object, and the pointer must not be used after the destructor
// has run.
CDanteManager *CNetworkController::GetDanteManager() { return m_dante.get(); }

// ---- Search and events ----

int CNetworkController::NetworkSearch() { return m_link->NetworkSearch(); }

// VRD_SEARCH_REPLY is the success code here. Any other result of the link controller is passed on,
// and reply keeps its old contents.
int CNetworkController::GetNetworkSearchReply(NetworkSearchReply *reply)
{
    if (!reply)
        return VRD_ERR_INVALID_ARG;
    ManagementMessage message{};
    const int result = m_link->GetNetworkSearchReply(message);
    if (result != VRD_SEARCH_REPLY)
        return result;
    const SearchReplyBody &body = message.body.searchReply;
    std::memcpy(reply->mac, body.mac, sizeof reply->mac);
    std::memset(reply->modelName, 0, sizeof reply->modelName);
    std::memset(reply->systemName, 0, sizeof reply->systemName);
    // At most TextSize - 1 characters go into a buffer that was just cleared, so both names end
    // with a zero even if the device sent one that fills its field.
    std::memcpy(reply->modelName, body.modelName, strnlen(body.modelName, NetworkSearchReply::TextSize - 1));
    std::memcpy(reply->systemName, body.systemName, strnlen(body.systemName, NetworkSearchReply::TextSize - 1));
    // The switch lists its own MAC on the port it was asked through; what it
    // sends after that entry is not a neighbour.
    const int count = std::min<int>(std::max<int>(body.portCount, 0), NetworkSearchReply::PortCount);
    // A negative port count gives no pass at all, and one above PortCount is cut to the size of
    // the array. The switch's own MAC is still copied before the loop ends, so a reader can
    // recognise the end of the list by it.
    for (int port = 0; port < count; ++port) {
        std::memcpy(reply->portMac[port], body.ports[port], 6);
        if (std::memcmp(body.ports[port], body.mac, 6) == 0)
            break;
    }
    reply->portCount = body.portCount;
    return VRD_SEARCH_REPLY;
}

int CNetworkController::PushEventData(const EventData &record) { return AppendEvent(record); }

// Can be called from several threads at once. A record that is filtered out also gives VRD_OK, so
// the result does not tell whether it was queued.
int CNetworkController::AppendEvent(const EventData &record)
{
    if (IsZeroMac(record.mac) && record.code != EventDanteDeviceSafeMode)
        return VRD_OK;
    bool logOverflow = false;
    {
        std::lock_guard<std::mutex> lock(m_eventMutex);
        // When the queue is full the oldest record makes room, so the size stays at MaxEventCount
        // and the newest state of a device is kept. The flag limits the warning to one per
        // overflow, until GetEventData finds the queue empty.
        if (int(m_events.size()) >= MaxEventCount) {
            m_events.pop_front();
            logOverflow = !m_eventOverflowLogged;
            m_eventOverflowLogged = true;
        }
        m_events.push_back(record);
        // Counts the records accepted, including those that an overflow later removes, so it can
        // exceed the number that GetEventData hands out.
        ++m_appendedEvents;
    }
    // Logged after the lock is released, so that slow output does not hold up other threads at the
    // queue.
    if (logOverflow)
        TESS_DEBUG("[WARN] event queue full (%d); dropping the oldest records", MaxEventCount);
    return VRD_OK;
}

int CNetworkController::GetEventData(EventData *record)
{
    if (!record)
        return VRD_ERR_INVALID_ARG;
    std::lock_guard<std::mutex> lock(m_eventMutex);
    if (m_events.empty()) {
        // An empty queue means that the reader has caught up, so the next overflow may be logged
        // again.
        m_eventOverflowLogged = false;
        return VRD_EVENT_DATA_NONE;
    }
    *record = m_events.front();
    m_events.pop_front();
    return VRD_EVENT_DATA;
}

// ---- Control ----

int CNetworkController::GetNetworkIFList(QList<PcapDeviceInfo> *list)
{
    if (!list)
        return VRD_ERR_INVALID_ARG;
    // The link controller's different error codes are reduced to one general error for the caller.
    return m_link->GetNetworkIFList(list) == VRD_OK ? VRD_OK : VRD_ERR_GENERAL;
}

int CNetworkController::ChangeNetworkIF()
{
    // The old interface is closed before the new name is asked for, so it stays closed when no
    // name is given or the opening fails.
    m_link->CloseNetworkIF();
    const QByteArray deviceName = IMainWindow::Ask(&IMainWindow::GetNetworkIFDeviceName, QByteArray());
    // Without a chosen interface there is nothing to open, and that counts as success.
    if (deviceName.isEmpty())
        return VRD_OK;
    return m_link->OpenNetworkIF(deviceName.constData()) == VRD_OK ? VRD_OK : VRD_ERR_GENERAL;
}

int CNetworkController::SetCancel(bool cancel) { return m_link->SetCancel(cancel); }

int CNetworkController::Start()
{
    m_link->Start();
    m_dante->Start();
    return VRD_OK;
}

// Asks both sides to stop and returns without waiting; AreThreadsStopped can be polled afterwards.
int CNetworkController::Stop()
{
    m_link->Stop();
    m_dante->Stop();
    return VRD_OK;
}

bool CNetworkController::AreThreadsStopped()
{
    return !m_link->IsAnyThreadRunning() && !m_firmwareBusy.load() && !m_dante->AreAllThreadsRunning();
}

int CNetworkController::ClearSwitchData() { return m_link->ClearSwitchData(); }

// ---- Firmware ----

std::atomic<bool> &CNetworkController::FirmwareAbort() { return m_link->FirmwareAbort(); }

// VRD_OK means that the transfer has been started, not that it has succeeded; its outcome is
// reported as progress. MAC and image are copied, so the caller may release both as soon as this
// returns.
int CNetworkController::StartFirmwareUpdate(const unsigned char *mac, const unsigned char *image, int size)
{
    // Turns a caller away early, without waiting for the mutex; the exchange further down is what
    // decides between two callers that both get past this point.
    if (m_firmwareBusy.load())
        return VRD_ERR_GENERAL;
    if (!mac || !image || size < 1)
        return VRD_ERR_INVALID_ARG;
    std::lock_guard<std::mutex> lock(m_firmwareMutex);
    // Set here, not in the thread, so that a second start right after this
    // one cannot slip in before the thread has begun.
    bool idle = false;
    if (!m_firmwareBusy.compare_exchange_strong(idle, true))
        return VRD_ERR_GENERAL;
    // A thread that has finished stays joinable until it is joined, and assigning to a joinable
    // std::thread would terminate the program. The wait is short, since clearing the busy flag is
    // the last thing that thread does.
    if (m_firmwareThread.joinable())
        m_firmwareThread.join();
    m_firmwareThread = std::thread(&CNetworkController::FirmwareUpdateThread, this, FirmwareTransferFunction(),
                                   MacBytes(mac), QByteArray(reinterpret_cast<const char *>(image), size));
    return VRD_OK;
}

// Blocks until the transfer thread has cleared the busy flag, and with no transfer running it does
// not wait. The result is that of sending the abort to the device, not that of the transfer.
int CNetworkController::CancelFirmwareUpdate(const unsigned char *mac)
{
    if (!mac)
        return VRD_ERR_INVALID_ARG;
    // Raised before the abort is sent and lowered only after the thread is done. Lowered earlier,
    // it could be missed by the transfer; left raised, it would still stand when the next one
    // starts.
    FirmwareAbort() = true;
    const int result = m_link->SendAbort(mac);
    while (m_firmwareBusy.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(FirmwareCancelPollMs));
    FirmwareAbort() = false;
    return result;
}

CNetworkController::FirmwareTransfer CNetworkController::FirmwareTransferFunction()
{
    // The callable keeps this, which stays valid because the destructor joins the firmware thread
    // before the object goes.
    return [this](const QByteArray &mac, const QByteArray &image) { return RunFirmwareTransfer(mac, image); };
}

void CNetworkController::FirmwareUpdateThread(FirmwareTransfer transfer, QByteArray mac, QByteArray image)
{
    m_host.SetFwUpdateRunning(mac, true);
    // The result is not used here, since the transfer steps report their own outcome.
    transfer(mac, image);
    m_host.SetFwUpdateRunning(mac, false);
    // Must stay last: once the flag is false, CancelFirmwareUpdate returns and a new update may
    // begin, so the host must no longer list this MAC as updating.
    m_firmwareBusy = false;
}

int CNetworkController::RunFirmwareTransfer(const QByteArray &mac, const QByteArray &image)
{
    // Both steps report their own final progress (-1 on failure).
    const unsigned char *raw = reinterpret_cast<const unsigned char *>(mac.constData());
    // The device has to accept the start before any data is sent; if it does not, its code is
    // returned and the image stays unsent.
    const int result = m_link->StartFirmwareTransfer(raw);
    if (result != VRD_OK)
        return result;
    return m_link->TransferFirmwareData(raw, reinterpret_cast<const unsigned char *>(image.constData()),
                                        image.size());
}

void CNetworkController::JoinFirmwareThread()
{
    // The same mutex as in StartFirmwareUpdate, so that the thread object is not joined and
    // replaced at the same time.
    std::lock_guard<std::mutex> lock(m_firmwareMutex);
    if (m_firmwareThread.joinable())
        m_firmwareThread.join();
}
