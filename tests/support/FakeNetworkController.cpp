/*
 * Answers network requests from a script in memory instead of a real network. A test adds switches
 * first, then gives them values, texts, lists, delays and failures keyed by MAC; most setters
 * ignore a MAC that was not added. Number, text and list reads go through Begin, which logs the
 * call, waits if told to, and either fails or hands back the switch with the mutex held. Searches
 * fill a queue of replies that the caller takes one at a time. SetCancel and Stop wake requests
 * that are waiting.
 */
#include "FakeNetworkController.h"

#include <chrono>
#include <cstring>

namespace {

// Copies six bytes into a key of its own, so the caller's buffer may go afterwards; mac must not
// be null.
QByteArray Mac(const unsigned char *mac) { return QByteArray(reinterpret_cast<const char *>(mac), 6); }

// The result of a request to a MAC without a switch and to a silent switch alike.
constexpr int NoReply = 0x50000002;

} // namespace

FakeNetworkController::~FakeNetworkController()
{
    // Wake any caller still waiting in a delayed request before the members go.
    Stop();
}

// ---- Script ----

void FakeNetworkController::AddSwitch(const QByteArray &mac, const QByteArray &modelName,
                                      const QByteArray &systemName, int portCount)
{
    // Adding a MAC again changes only these three fields; values, failures and neighbours scripted
    // earlier stay.
    std::lock_guard<std::mutex> lock(m_mutex);
    Switch &sw = m_switches[mac];
    sw.modelName = modelName;
    sw.systemName = systemName;
    // Ports index arrays of 28 entries, so the count is clamped: 30 becomes 28 and -1 becomes 0.
    // MakeSearchReply loops up to it unchecked.
    sw.portCount = qBound(0, portCount, 28);
}

void FakeNetworkController::RemoveSwitch(const QByteArray &mac)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_switches.remove(mac);
}

// Ports count from 1 here and from 0 in the array: port 28 goes to index 27, and 0 or 29 is
// ignored.
void FakeNetworkController::SetNeighbour(const QByteArray &mac, int port, const QByteArray &neighbourMac)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (port >= 1 && port <= 28 && m_switches.contains(mac))
        m_switches[mac].neighbour[port - 1] = neighbourMac;
}

void FakeNetworkController::SetModelNo(const QByteArray &mac, int modelNo)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_switches.contains(mac))
        m_switches[mac].modelNo = modelNo;
}

void FakeNetworkController::SetSilent(const QByteArray &mac, bool silent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_switches.contains(mac))
        m_switches[mac].silent = silent;
}

void FakeNetworkController::SetDelayMs(const QByteArray &mac, int delayMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_switches.contains(mac))
        m_switches[mac].delayMs = delayMs;
}

// While held, a request that reaches Begin waits without a time limit. Setting false lets it go
// on; setting true also notifies, but waiters then find their condition unchanged and sleep again.
void FakeNetworkController::SetHeld(const QByteArray &mac, bool held)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_switches.contains(mac))
            m_switches[mac].held = held;
    }
    m_wake.notify_all();
}

// An empty mac sets the failure for every switch, and code 0 takes a failure back. A switch's own
// code wins: with 5 set for all and 7 for one switch, that switch returns 7 and the others 5.
// NetworkSearch looks only at the codes set with an empty mac.
void FakeNetworkController::SetFailure(const QByteArray &mac, const QString &operation, int code)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QMap<QString, int> *failures = nullptr;
    if (mac.isEmpty())
        failures = &m_globalFailures;
    else if (m_switches.contains(mac))
        failures = &m_switches[mac].failures;
    if (!failures)
        return;
    if (code == 0)
        failures->remove(operation);
    else
        failures->insert(operation, code);
}

// The operation must be the exact string the reading method passes, which is not always its name:
// ReadAirlinkEnable looks for "GetAirlinkEnable" and ReadVlanRegisterId for "vlan-id". The index
// is the port, fan, radio or register entry, and 0 where the method has none.
void FakeNetworkController::SetValue(const QByteArray &mac, const QString &operation, int index, qint64 value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_switches.contains(mac))
        m_switches[mac].values[{operation, index}] = value;
}

void FakeNetworkController::SetText(const QByteArray &mac, const QString &operation, int index,
                                    const QByteArray &text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_switches.contains(mac))
        m_switches[mac].texts[{operation, index}] = text;
}

void FakeNetworkController::SetMacTable(const QByteArray &mac, int port, const QList<QByteArray> &macs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_switches.contains(mac))
        m_switches[mac].macTables[port] = macs;
}

// One map serves both trunk indexes and register numbers; the operation name in the key keeps them
// apart for the same port.
void FakeNetworkController::SetIndexList(const QByteArray &mac, const QString &operation, int port,
                                         const QList<int> &list)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_switches.contains(mac))
        m_switches[mac].indexLists[{operation, port}] = list;
}

void FakeNetworkController::SetVlanList(const QByteArray &mac, int port, const QList<VlanIdInfo> &list)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_switches.contains(mac))
        m_switches[mac].vlanLists[port] = list;
}

void FakeNetworkController::SetAutoSearchReplies(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_autoSearchReplies = on;
}

// Takes the mutex itself, so a caller must not hold it. The reply starts zeroed and copies are cut
// to the field sizes, so short names and unset neighbours leave zero bytes. An unknown MAC gives a
// reply with nothing but that MAC.
NetworkSearchReply FakeNetworkController::MakeSearchReply(const QByteArray &mac)
{
    NetworkSearchReply reply{};
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_switches.constFind(mac);
    std::memcpy(reply.mac, mac.constData(), size_t(qMin(6, mac.size())));
    if (it == m_switches.constEnd())
        return reply;
    std::memcpy(reply.modelName, it->modelName.constData(), size_t(qMin(64, it->modelName.size())));
    std::memcpy(reply.systemName, it->systemName.constData(), size_t(qMin(64, it->systemName.size())));
    for (int port = 0; port < it->portCount; ++port)
        std::memcpy(reply.portMac[port], it->neighbour[port].constData(), size_t(qMin(6, it->neighbour[port].size())));
    reply.portCount = it->portCount;
    return reply;
}

// Works in three steps because MakeSearchReply locks too: the MACs are gathered under the lock,
// the replies built without it, and the queue extended under it again. A switch removed in between
// still gets a reply, holding only its MAC.
void FakeNetworkController::QueueSearchReplies()
{
    QList<QByteArray> macs;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_switches.constBegin(); it != m_switches.constEnd(); ++it)
            if (!it->silent)
                macs.append(it.key());
    }
    QList<NetworkSearchReply> replies;
    for (const QByteArray &mac : macs)
        replies.append(MakeSearchReply(mac));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_searchReplies += replies;
}

void FakeNetworkController::QueueSearchReply(const NetworkSearchReply &reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_searchReplies.append(reply);
}

// Kept apart from the switches, so the MAC need not belong to one.
void FakeNetworkController::SetDanteLinkState(const QByteArray &mac, uint8_t state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_danteLinkStates[mac] = state;
}

// Each MAC leads to the whole list, itself included: after a call with A and B, asking for either
// returns both. A new call drops the earlier group.
void FakeNetworkController::SetDanteInterfaces(const QList<QByteArray> &macs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_danteInterfaces.clear();
    for (const QByteArray &mac : macs)
        m_danteInterfaces[mac] = macs;
}

uint8_t FakeNetworkController::GetDanteLinkState(const unsigned char *mac)
{
    if (!mac)
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_danteLinkStates.value(Mac(mac), 0);
}

QList<QByteArray> FakeNetworkController::GetDanteInterfaceMacs(const unsigned char *mac)
{
    if (!mac)
        return {};
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_danteInterfaces.value(Mac(mac));
}

// The record starts zeroed, so a MAC shorter than six bytes is padded with zeros.
void FakeNetworkController::PushTrap(const QByteArray &mac, int code, int value, int value2, int value3)
{
    EventData record{};
    std::memcpy(record.mac, mac.constData(), size_t(qMin(6, mac.size())));
    record.code = code;
    record.value = value;
    record.value2 = value2;
    record.value3 = value3;
    PushEventData(record);
}

void FakeNetworkController::SetNetworkIFList(const QList<PcapDeviceInfo> &list, int result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ifList = list;
    m_ifListResult = result;
}

void FakeNetworkController::SetChangeNetworkIFResult(int result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_changeIfResult = result;
}

void FakeNetworkController::SetFirmwareResult(int startResult, int cancelResult)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_firmwareStartResult = startResult;
    m_firmwareCancelResult = cancelResult;
}

// An empty mac counts the operation for all MACs. Requests are logged before Begin decides their
// result, so silent, cancelled and failing ones count too; those refused for a null argument do
// not.
int FakeNetworkController::CallCount(const QString &operation, const QByteArray &mac)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int count = 0;
    for (const Call &call : m_calls)
        if (call.operation == operation && (mac.isEmpty() || call.mac == mac))
            ++count;
    return count;
}

void FakeNetworkController::ClearCalls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}

QByteArray FakeNetworkController::LastSetIPAddress(const QByteArray &mac, int slot)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The contains check matters: operator[] on an unknown MAC would add an empty switch, which
    // would then answer searches.
    return m_switches.contains(mac) ? m_switches[mac].lastSetAddress.value(slot) : QByteArray();
}

// ---- Request plumbing ----

int FakeNetworkController::Begin(const QString &operation, const unsigned char *mac,
                                 std::unique_lock<std::mutex> &lock, Switch **sw)
{
    // A null mac is refused before locking and logging. On result 0 the caller's lock holds the
    // mutex and *sw points into the map, so the pointer may be used only while that lock lives.
    if (!mac)
        return 2;
    const QByteArray key = Mac(mac);
    lock = std::unique_lock<std::mutex>(m_mutex);
    m_calls.append({operation, key});
    // Checked before the lookup, so a cancelled request returns -1 even for a MAC that would not
    // have replied.
    if (m_cancel.load() || m_stop.load())
        return -1;
    auto it = m_switches.find(key);
    if (it == m_switches.end() || it->silent)
        return NoReply;
    // The wait gives up the mutex, so other threads can change the script or make requests
    // meanwhile. The end time is fixed once; being woken for another switch does not lengthen the
    // delay.
    if (it->delayMs > 0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(it->delayMs);
        m_wake.wait_until(lock, until, [this] { return m_cancel.load() || m_stop.load(); });
        if (m_cancel.load() || m_stop.load())
            return -1;
        // The script may have changed while we waited.
        it = m_switches.find(key);
        if (it == m_switches.end() || it->silent)
            return NoReply;
    }
    // Comes after the delay, so a switch with both waits twice. The condition looks the switch up
    // again each time, since the iterator may no longer be valid after the mutex was released; a
    // removed switch ends the wait and gives NoReply.
    if (it->held) {
        m_wake.wait(lock, [&] {
            const auto now = m_switches.find(key);
            return m_cancel.load() || m_stop.load() || now == m_switches.end() || !now->held;
        });
        if (m_cancel.load() || m_stop.load())
            return -1;
        it = m_switches.find(key);
        if (it == m_switches.end() || it->silent)
            return NoReply;
    }
    // Read after the waits, so a delayed switch fails late, and a failure set during the wait
    // still counts.
    if (const int code = it->failures.value(operation, 0))
        return code;
    if (const int code = m_globalFailures.value(operation, 0))
        return code;
    *sw = &it.value();
    return 0;
}

int FakeNetworkController::ReadNumber(const QString &operation, const unsigned char *mac, int index, qint64 *out)
{
    if (!out)
        return 2;
    std::unique_lock<std::mutex> lock;
    Switch *sw = nullptr;
    // Success with no scripted value gives -1, not an error; a test that needs an error uses
    // SetFailure or SetSilent.
    if (const int result = Begin(operation, mac, lock, &sw))
        return result;
    *out = sw->values.value({operation, index}, -1);
    return 0;
}

int FakeNetworkController::ReadText(const QString &operation, const unsigned char *mac, int index, char *buffer,
                                    int size)
{
    // Room for 64 characters and the terminator is required; a smaller buffer is refused before
    // the call is logged.
    if (!buffer || size < 65)
        return 2;
    std::unique_lock<std::mutex> lock;
    Switch *sw = nullptr;
    if (const int result = Begin(operation, mac, lock, &sw))
        return result;
    QByteArray text = sw->texts.value({operation, index});
    // The name from AddSwitch is the fallback. Testing for the key, not for empty text, lets a
    // test script an empty name.
    if (operation == QLatin1String("GetSystemName") && !sw->texts.contains({operation, index}))
        text = sw->systemName;
    // Clearing the whole buffer and copying at most size - 1 bytes keeps the text terminated: 65
    // bytes take 64 characters at most.
    std::memset(buffer, 0, size_t(size));
    std::memcpy(buffer, text.constData(), size_t(qMin(text.size(), size - 1)));
    return 0;
}

// ---- The facade ----

int FakeNetworkController::GetSystemName(const unsigned char *mac, char *buffer, int size)
{
    return ReadText("GetSystemName", mac, 0, buffer, size);
}

int FakeNetworkController::GetSerialNumber(const unsigned char *mac, char *buffer, int size)
{
    // Unlike the system name, this has no fallback: without a scripted text the result is 0 and
    // the buffer holds an empty string.
    return ReadText("GetSerialNumber", mac, 0, buffer, size);
}

int FakeNetworkController::GetFirmwareRevision(const unsigned char *mac, char *buffer, int size)
{
    return ReadText("GetFirmwareRevision", mac, 0, buffer, size);
}

// Narrows the scripted 64-bit value to the caller's type, and writes *out only on success. An
// unscripted -1 stays -1 in an int but becomes 255 in a uint8_t, as in ReadAirlinkEnable.
template <class T>
int FakeNetworkController::ReadInto(const QString &operation, const unsigned char *mac, int index, T *out)
{
    if (!out)
        return 2;
    qint64 value = -1;
    const int result = ReadNumber(operation, mac, index, &value);
    if (result == 0)
        *out = T(value);
    return result;
}

int FakeNetworkController::GetEnergySaving(const unsigned char *mac, int *value)
{
    return ReadInto("GetEnergySaving", mac, 0, value);
}

int FakeNetworkController::GetFanStatus(const unsigned char *mac, int *value)
{
    return ReadInto("GetFanStatus", mac, 0, value);
}

int FakeNetworkController::GetFanRpm(const unsigned char *mac, int fan, int *rpm)
{
    return ReadInto("GetFanRpm", mac, fan, rpm);
}

int FakeNetworkController::GetTemperature(const unsigned char *mac, int *value)
{
    return ReadInto("GetTemperature", mac, 0, value);
}

int FakeNetworkController::GetPortSpeed(const unsigned char *mac, int port, int *speed)
{
    return ReadInto("GetPortSpeed", mac, port, speed);
}

// Traffic counters keep all 64 bits, so values beyond the int range can be scripted.
int FakeNetworkController::GetPortRxTraffic(const unsigned char *mac, int port, int64_t *octets)
{
    return ReadInto("GetPortRxTraffic", mac, port, octets);
}

int FakeNetworkController::GetPortTxTraffic(const unsigned char *mac, int port, int64_t *octets)
{
    return ReadInto("GetPortTxTraffic", mac, port, octets);
}

int FakeNetworkController::GetBackupPortStatus(const unsigned char *mac, int port, int *status)
{
    return ReadInto("GetBackupPortStatus", mac, port, status);
}

int FakeNetworkController::ReadAirlinkEnable(const unsigned char *mac, int radio, uint8_t *enable)
{
    return ReadInto("GetAirlinkEnable", mac, radio, enable);
}

int FakeNetworkController::ReadAirlinkBandwidth(const unsigned char *mac, int radio, int *bandwidth)
{
    return ReadInto("GetAirlinkBandwidth", mac, radio, bandwidth);
}

int FakeNetworkController::ReadVlanPortMode(const unsigned char *mac, int port, int *mode)
{
    return ReadInto("GetVlanPortMode", mac, port, mode);
}

int FakeNetworkController::ReadVlanAccess(const unsigned char *mac, int port, int *index)
{
    return ReadInto("GetVlanAccess", mac, port, index);
}

int FakeNetworkController::ReadVlanRegisterId(const unsigned char *mac, int index, int *vlanId)
{
    return ReadInto("vlan-id", mac, index, vlanId);
}

int FakeNetworkController::SetIPAddress(const unsigned char *mac, std::string address, std::string mask, int slot,
                                        bool dhcp)
{
    std::unique_lock<std::mutex> lock;
    Switch *sw = nullptr;
    if (const int result = Begin("SetIPAddress", mac, lock, &sw))
        return result;
    // Remembered per slot for LastSetIPAddress only; with dhcp the address and mask are dropped.
    sw->lastSetAddress[slot] = dhcp ? QByteArray("dhcp") : QByteArray::fromStdString(address + "/" + mask);
    return 0;
}

bool FakeNetworkController::IsVlanModel(const unsigned char *mac)
{
    // Bypasses Begin: a silent, held or cancelled switch still answers, and scripted failures have
    // no effect.
    if (!mac)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.append({"IsVlanModel", Mac(mac)});
    const auto it = m_switches.constFind(Mac(mac));
    if (it == m_switches.constEnd())
        return false;
    const int model = it->modelNo;
    // True for 1 to 3 and 6 to 12; so 4, 5 and 13 give false.
    return model == 1 || model == 2 || model == 3 || (model >= 6 && model <= 12);
}

// Gives 0 for an unknown MAC and, unlike IsVlanModel, leaves no entry in the call log.
int FakeNetworkController::ModelNo(const unsigned char *mac)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_switches.constFind(Mac(mac));
    return it == m_switches.constEnd() ? 0 : it->modelNo;
}

int FakeNetworkController::ReadApIpVlanAddress(const unsigned char *mac, std::string *text, int slot)
{
    if (!text)
        return 2;
    std::unique_lock<std::mutex> lock;
    Switch *sw = nullptr;
    if (const int result = Begin("GetApIpVlanAddress", mac, lock, &sw))
        return result;
    *text = sw->texts.value({"GetApIpVlanAddress", slot}).toStdString();
    return 0;
}

// Replaces the caller's list; a port without a scripted table gives an empty one with result 0.
int FakeNetworkController::ReadPortMacTable(const unsigned char *mac, int port, QList<QByteArray> *macs)
{
    if (!macs)
        return 2;
    std::unique_lock<std::mutex> lock;
    Switch *sw = nullptr;
    if (const int result = Begin("GetStatusMacaddressPort", mac, lock, &sw))
        return result;
    *macs = sw->macTables.value(port);
    return 0;
}

int FakeNetworkController::ReadVlanTrunk(const unsigned char *mac, int port, QList<int> *indexes)
{
    if (!indexes)
        return 2;
    std::unique_lock<std::mutex> lock;
    Switch *sw = nullptr;
    if (const int result = Begin("GetVlanTrunk", mac, lock, &sw))
        return result;
    *indexes = sw->indexLists.value({"GetVlanTrunk", port});
    return 0;
}

int FakeNetworkController::ReadApVlanRegisterNumber(const unsigned char *mac, int port, QList<int> *numbers)
{
    if (!numbers)
        return 2;
    std::unique_lock<std::mutex> lock;
    Switch *sw = nullptr;
    if (const int result = Begin("GetApVlanRegisterNumber", mac, lock, &sw))
        return result;
    *numbers = sw->indexLists.value({"GetApVlanRegisterNumber", port});
    return 0;
}

int FakeNetworkController::ReadPortVlanIdAll(const unsigned char *mac, int port, QList<VlanIdInfo> *list)
{
    if (!list)
        return 2;
    std::unique_lock<std::mutex> lock;
    Switch *sw = nullptr;
    if (const int result = Begin("GetPortVlanIdAll", mac, lock, &sw))
        return result;
    *list = sw->vlanLists.value(port);
    return 0;
}

int FakeNetworkController::NetworkSearch()
{
    // The flag is carried out of the locked block because QueueSearchReplies locks the mutex
    // itself. A stopped or failing search returns earlier and leaves the queued replies alone.
    bool queue = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.append({"NetworkSearch", QByteArray()});
        if (m_stop.load())
            return -1;
        if (const int code = m_globalFailures.value("NetworkSearch", 0))
            return code;
        queue = m_autoSearchReplies;
        // Only replies to the latest search are handed out.
        if (queue)
            m_searchReplies.clear();
    }
    if (queue)
        QueueSearchReplies();
    return 0;
}

// Hands out the oldest reply first. Success is 0x50030000 and an empty queue 0x50030001, so a
// caller cannot test for 0.
int FakeNetworkController::GetNetworkSearchReply(NetworkSearchReply *reply)
{
    if (!reply)
        return 2;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_searchReplies.isEmpty())
        return 0x50030001;
    *reply = m_searchReplies.takeFirst();
    return 0x50030000;
}

int FakeNetworkController::GetNetworkIFList(QList<PcapDeviceInfo> *list)
{
    if (!list)
        return 2;
    std::lock_guard<std::mutex> lock(m_mutex);
    // A scripted result comes before the list, and an empty list is an error, so a test must
    // supply an adapter to get 0. Entries are appended to the caller's list.
    if (m_ifListResult != 0)
        return m_ifListResult;
    if (m_ifList.isEmpty())
        return -1;
    *list += m_ifList;
    return 0;
}

int FakeNetworkController::ChangeNetworkIF()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.append({"ChangeNetworkIF", QByteArray()});
    return m_changeIfResult;
}

// The flag changes under the mutex so that it cannot slip in between a waiter's check and its
// sleep, where the wake-up would be lost. It stays set until called with false.
int FakeNetworkController::SetCancel(bool cancel)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancel = cancel;
    }
    m_wake.notify_all();
    return 0;
}

// Clears an earlier Stop but not a cancel, which SetCancel(false) has to take back.
int FakeNetworkController::Start()
{
    m_stop = false;
    m_started = true;
    return 0;
}

// Locks for the same reason as SetCancel. Until the next Start, requests through Begin and
// searches return -1.
int FakeNetworkController::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_started = false;
    }
    m_wake.notify_all();
    return 0;
}

bool FakeNetworkController::AreThreadsStopped() { return !m_started.load(); }

// Drops only the waiting search replies; switches and their script stay.
int FakeNetworkController::ClearSwitchData()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.append({"ClearSwitchData", QByteArray()});
    m_searchReplies.clear();
    return 0;
}

// The image is neither read nor kept, and the MAC need not be a known switch; the result is the
// one given to SetFirmwareResult.
int FakeNetworkController::StartFirmwareUpdate(const unsigned char *mac, const unsigned char *image, int size)
{
    if (!mac || !image || size < 1)
        return 2;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.append({"StartFirmwareUpdate", Mac(mac)});
    return m_firmwareStartResult;
}

int FakeNetworkController::CancelFirmwareUpdate(const unsigned char *mac)
{
    if (!mac)
        return 2;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.append({"CancelFirmwareUpdate", Mac(mac)});
    return m_firmwareCancelResult;
}
