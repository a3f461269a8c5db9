// CModelInfo: the queries that read a switch, an access point or a Dante
// device through the device access facade, the firmware path, and the record updates they and
// the VLAN, port and trap handling store through.

#include "CModelInfo.h"

#include "CNetworkController.h"
#include "CNetworkManager.h"
#include "DebugLog.h"
#include "IMainWindow.h"
#include "MacAddress.h"
#include "NetworkSearchReply.h"
#include "TermConnectInfo.h"

#include <QDateTime>

#include <cstring>
#include <string>

namespace {

// Text buffers of the facade's text getters: 64 characters and the terminator.
constexpr int kTextFieldSize = 65;

// The controller is looked up anew on each call instead of being kept, and null comes back while
// there is no main window. QueryFacade hands that null on, and the queries answer it with
// VRD_ERR_GENERAL.
CNetworkController *Facade()
{
    const auto window = IMainWindow::GetMainWindow();
    return window ? window->GetNetworkController() : nullptr;
}

// False while there is no main window, so a query or update made then still stores its result and
// just skips the notice. The callers here ask without holding m_deviceMutex; keep it so, since the
// question goes to the window.
bool IsSelected(const QByteArray &mac)
{
    const auto window = IMainWindow::GetMainWindow();
    return window && window->GetSelectMACAddress() == mac;
}

// Either pointer may be null, which means that flag is not watched. The relaxed loads see the
// flags alone and order no other data, so do not rely here on anything written before a flag was
// raised.
bool IsInterrupted(const CModelInfo::Flag *stop, const CModelInfo::Flag *restart)
{
    return (stop && stop->load(std::memory_order_relaxed)) || (restart && restart->load(std::memory_order_relaxed));
}

// After one facade read of a pass: false when the read failed (its line
// written as the pass's own, with the pass's function and line) or the worker
// was told to stop or restart meanwhile; either ends the pass.
bool GoOn(int ret, const char *read, const char *function, const char *pass, int line, const CModelInfo::Flag *stop,
          const CModelInfo::Flag *restart)
{
    // The result is tested before the flags, so a failed read is logged even when the worker is
    // being stopped, while an interrupt on its own ends the pass without a line. The callers turn
    // both cases into VRD_ERR_GENERAL, so their own callers cannot tell them apart.
    if (ret != 0) {
        if (QLoggingCategory::defaultCategory()->isDebugEnabled())
            qDebug().noquote() << DebugPrefix(function, line)
                               << QString::asprintf("[ERR][%s][%d] %s Failed. (code:0x%08X)", pass, line, read, ret);
        return false;
    }
    return !IsInterrupted(stop, restart);
}

// A switch text: at most the field's characters up to the first terminator,
// decoded as UTF-8 whatever the locale, so names read the same on every PC.
QString FieldText(const char *text, size_t fieldSize)
{
    // The search stops one byte short of the field, so text that fills it without a terminator is
    // not read past its end: a 65-byte buffer gives at most 64 bytes. fieldSize must be at least
    // 1, because 0 - 1 would wrap round to a huge size_t.
    return QString::fromUtf8(text, int(strnlen(text, fieldSize - 1)));
}

QString FieldText(const std::string &text)
{
    // The added 1 counts the terminator of c_str(), which the other overload takes off again. An
    // 11-character string gives a field of 12 and is read whole, an empty one gives 1 and reads
    // nothing, and one of 100 characters is capped at 65 and cut to 64.
    return FieldText(text.c_str(), std::min<size_t>(text.size() + 1, kTextFieldSize));
}

// The facade a query talks to, with the MAC as its six raw bytes; null when
// the MAC is not six bytes long or there is no facade.
CNetworkController *QueryFacade(const QByteArray &mac, unsigned char *raw)
{
    // raw must have room for six bytes and is to be used only when the result is not null. The MAC
    // is converted first, so the window is not asked at all for one of the wrong length.
    return MacBytesToRaw(mac, raw) == 0 ? Facade() : nullptr;
}

// Shared by SetFwStatusEmitter and FwUpdateStatusCallback, and atomic so that the two may run on
// different threads. It is null until an emitter is set, and a status that arrives before then is
// dropped.
std::atomic<CModelInfo::FwStatusEmitter> s_fwStatusEmitter{nullptr};

// The port status of a Dante device (utilisation and errors per direction),
// carrying the user's counter clear; the clear request is taken back only
// once this read took it to the device.
bool ReadDantePortStatus(CModelInfo &info, CNetworkController *facade, const unsigned char *raw, int32_t w[4],
                         const char *pass, const CModelInfo::Flag *stop, const CModelInfo::Flag *restart)
{
    // Sampled once, so the value sent to the device and the one tested after the read are the
    // same. A request raised while a read without a clear is under way is therefore left standing
    // and goes out with the next read.
    const bool clear = info.GetDanteStatusClear();
    // w is filled with transmit utilisation, transmit errors, receive utilisation and receive
    // errors, in that order; GetDanteDetailInfo2nd stores the four by position.
    const int ret = facade->GetDantePortStatus(raw, &w[0], &w[1], &w[2], &w[3], clear ? 1 : 0);
    // An interrupt ends here too, even after a good read. The request then stays raised and the
    // next read carries the clear again.
    if (!GoOn(ret, "GetDantePortStatus", Q_FUNC_INFO, pass, __LINE__, stop, restart))
        return false;
    if (clear)
        info.SetDanteStatusClear(false);
    return true;
}

// The Dante panel redraws when the device read is the one shown.
void NotifyDantePanel(const QByteArray &mac)
{
    if (IsSelected(mac)) {
        TESS_DEBUG("** [Emit] NotifyDANTEInfoUpdate *****");
        if (const auto window = IMainWindow::GetMainWindow())
            window->NotifyDANTEInfoUpdate();
    }
}

} // namespace

// ---- Queries ----

int CModelInfo::GetSwCommonInfo(const Flag *stop, const Flag *restart, QByteArray mac)
{
    // Every value is read into a local and the record is written by one call at the end, so a pass
    // that fails or is interrupted halfway leaves the stored record as it was. The reads run
    // without m_deviceMutex, which keeps a slow device from blocking other users of the list.
    unsigned char raw[6];
    CNetworkController *facade = QueryFacade(mac, raw);
    if (!facade)
        return VRD_ERR_GENERAL;
    static const char *const kName = "CModelInfo::GetSwCommonInfo";

    char systemName[kTextFieldSize] = {};
    int ret = facade->GetSystemName(raw, systemName, kTextFieldSize);
    if (!GoOn(ret, "GetSystemName", Q_FUNC_INFO, kName, __LINE__, stop, restart))
        return VRD_ERR_GENERAL;

    std::string ipAddress;
    ret = facade->GetIPAddress(raw, &ipAddress);
    if (!GoOn(ret, "GetIPAddress", Q_FUNC_INFO, kName, __LINE__, stop, restart))
        return VRD_ERR_GENERAL;

    char serialNo[kTextFieldSize] = {};
    ret = facade->GetSerialNumber(raw, serialNo, kTextFieldSize);
    if (!GoOn(ret, "GetSerialNumber", Q_FUNC_INFO, kName, __LINE__, stop, restart))
        return VRD_ERR_GENERAL;

    char firmRevision[kTextFieldSize] = {};
    ret = facade->GetFirmwareRevision(raw, firmRevision, kTextFieldSize);
    if (!GoOn(ret, "GetFirmwareRevision", Q_FUNC_INFO, kName, __LINE__, stop, restart))
        return VRD_ERR_GENERAL;

    int energySaving = -1;
    ret = facade->GetEnergySaving(raw, &energySaving);
    if (!GoOn(ret, "GetEnergySaving", Q_FUNC_INFO, kName, __LINE__, stop, restart))
        return VRD_ERR_GENERAL;

    int fanStatus = -1;
    ret = facade->GetFanStatus(raw, &fanStatus);
    if (!GoOn(ret, "GetFanStatus", Q_FUNC_INFO, kName, __LINE__, stop, restart))
        return VRD_ERR_GENERAL;

    // Fans are asked one by one until the switch says there is no such fan
    // (invalid argument) or has no speed for it.
    QList<int> fanRpms;
    // Fans are numbered from 1 and the list from 0. On a switch with two fans, fans 1 and 2 are
    // appended, fan 3 ends the loop, and fanRpms holds two entries with fan 1 at index 0. kMaxFans
    // bounds the loop when a device answers for every number.
    for (int fan = 1; fan <= kMaxFans; ++fan) {
        int rpm = -1;
        ret = facade->GetFanRpm(raw, fan, &rpm);
        // This must come before GoOn, which would take the code for a failed read and end the
        // whole pass, losing the values already read. Here it just marks the end of the fans.
        if (ret == VRD_ERR_INVALID_ARG)
            break;
        if (!GoOn(ret, "GetFanRpm", Q_FUNC_INFO, kName, __LINE__, stop, restart))
            return VRD_ERR_GENERAL;
        // -1 is also the start value, so a successful call that leaves rpm alone counts as having
        // no speed. A speed of 0 is kept, so a fan that stands still remains in the list.
        if (rpm == -1)
            break;
        fanRpms.append(rpm);
    }

    int temperature = -1;
    ret = facade->GetTemperature(raw, &temperature);
    if (!GoOn(ret, "GetTemperature", Q_FUNC_INFO, kName, __LINE__, stop, restart))
        return VRD_ERR_GENERAL;

    // The record is stored before the window is told, so a panel that redraws on the notice finds
    // the new values.
    SetModelDataSwDetailInfo(mac, FieldText(systemName, kTextFieldSize), FieldText(ipAddress),
                             FieldText(serialNo, kTextFieldSize), FieldText(firmRevision, kTextFieldSize),
                             energySaving, fanStatus, fanRpms, temperature);
    if (IsSelected(mac)) {
        TESS_DEBUG("** [Emit] ModelCmnInfoUpdateThread *****");
        if (const auto window = IMainWindow::GetMainWindow())
            window->NotifyDetailDevInfoUpdate();
    }
    return 0;
}

// Unlike GetSwCommonInfo, this stores each port as soon as it is read. A pass stopped at port 5
// leaves ports 1 to 4 updated and the rest as they were, and sends no notice. The port count comes
// from the stored record, so a device with a count of 0 gets no port read.
int CModelInfo::GetSwDetailInfo(const Flag *stop, const Flag *restart, QByteArray mac)
{
    unsigned char raw[6];
    CNetworkController *facade = QueryFacade(mac, raw);
    if (!facade)
        return VRD_ERR_GENERAL;
    static const char *const kName = "CModelInfo::GetSwDetailInfo";

    const int portCount = GetModelDataInfoPortCnt(mac);
    for (int port = 1; port <= portCount; ++port) {
        int speed = -1;
        int ret = facade->GetPortSpeed(raw, port, &speed);
        if (!GoOn(ret, "GetPortSpeed", Q_FUNC_INFO, kName, __LINE__, stop, restart))
            return VRD_ERR_GENERAL;
        // Zero means the link is down, and the two traffic reads are skipped for such a port.
        if (speed == 0) {
            // A port that went down loses its record, unless a loop is on it.
            DelModelPortInfo(mac, port, true);
            continue;
        }
        int64_t txOctets = 0;
        ret = facade->GetPortTxTraffic(raw, port, &txOctets);
        if (!GoOn(ret, "GetPortTxTraffic", Q_FUNC_INFO, kName, __LINE__, stop, restart))
            return VRD_ERR_GENERAL;
        int64_t rxOctets = 0;
        ret = facade->GetPortRxTraffic(raw, port, &rxOctets);
        if (!GoOn(ret, "GetPortRxTraffic", Q_FUNC_INFO, kName, __LINE__, stop, restart))
            return VRD_ERR_GENERAL;
        // When the port's record was deleted while it was down, this appends a new one, so its
        // traffic begins with these counters instead of going through UpdateTraffic against the
        // ones from before.
        SetModelPortInfo(mac, port, speed, quint64(txOctets), quint64(rxOctets));
    }
    if (IsSelected(mac)) {
        TESS_DEBUG("** [Emit] NotifyConnectPortInfoUpdate *****");
        if (const auto window = IMainWindow::GetMainWindow())
            window->NotifyConnectPortInfoUpdate();
    }
    return 0;
}

// The port walk is that of GetSwDetailInfo, with the radios asked in place of the traffic. The
// radio state belongs to the device and not to a port: it is read again for each port that is up,
// the last answer stands, and with no port up the stored state is left alone.
int CModelInfo::GetWlapDetailInfo(const Flag *stop, const Flag *restart, QByteArray mac)
{
    unsigned char raw[6];
    CNetworkController *facade = QueryFacade(mac, raw);
    if (!facade)
        return VRD_ERR_GENERAL;
    static const char *const kName = "CModelInfo::GetWlapDetailInfo";

    const int portCount = GetModelDataInfoPortCnt(mac);
    for (int port = 1; port <= portCount; ++port) {
        int speed = -1;
        int ret = facade->GetPortSpeed(raw, port, &speed);
        if (!GoOn(ret, "GetPortSpeed", Q_FUNC_INFO, kName, __LINE__, stop, restart))
            return VRD_ERR_GENERAL;
        if (speed != 0) {
            bool radio1 = false;
            ret = facade->GetWirelessApEnable(raw, 1, &radio1);
            if (!GoOn(ret, "GetWirelessApEnable", Q_FUNC_INFO, kName, __LINE__, stop, restart))
                return VRD_ERR_GENERAL;
            bool radio2 = false;
            ret = facade->GetWirelessApEnable(raw, 2, &radio2);
            if (!GoOn(ret, "GetWirelessApEnable", Q_FUNC_INFO, kName, __LINE__, stop, restart))
                return VRD_ERR_GENERAL;
            // Both radios are stored together and only after both reads succeeded, so the record
            // does not mix a new state of one with an old state of the other.
            SetWlessApInfo(mac, WlessApInfo(radio1, radio2));
        }
        // An access point's port keeps its record while down; its traffic
        // is not read.
        SetModelPortInfo(mac, port, speed, 0, 0);
    }
    if (IsSelected(mac)) {
        TESS_DEBUG("** [Emit] NotifyWirelessAPInfoUpdate *****");
        if (const auto window = IMainWindow::GetMainWindow())
            window->NotifyWirelessAPInfoUpdate();
    }
    return 0;
}

// ---- Dante queries ----

int CModelInfo::GetDanteCommonInfo(const Flag *stop, const Flag *restart, QByteArray mac)
{
    unsigned char raw[6];
    CNetworkController *facade = QueryFacade(mac, raw);
    if (!facade)
        return VRD_ERR_GENERAL;
    static const char *const kName = "CModelInfo::GetDanteCommonInfo";

    QString name;
    const int ret = facade->GetDanteDeviceName(raw, &name);
    if (!GoOn(ret, "GetDanteDeviceName", Q_FUNC_INFO, kName, __LINE__, stop, restart))
        return VRD_ERR_GENERAL;

    // The copy has to be taken before the setters below run; taken after them it would already
    // hold the new name, and the comparison further down would find no change.
    ModelDataInfo before;
    GetModelDataInfo(mac, before);
    SetModelDataModelName(mac, name);
    SetDanteDeviceName(mac, name);
    const auto window = IMainWindow::GetMainWindow();
    if (IsSelected(mac)) {
        TESS_DEBUG("** [Emit] ModelCmnInfoUpdateThread *****");
        if (window)
            window->NotifyDetailDevInfoUpdate();
    }
    // This notice goes out for any device whose name changed, selected or not, while the one above
    // goes out on every pass but for the selected device alone. A selected device with a new name
    // thus causes both.
    if (before.GetModelName() != name) {
        if (CNetworkManager *manager = window ? window->GetNetworkManager() : nullptr)
            manager->SendNotifyRequest(CNetworkManager::kNotifyNetworkState, QStringLiteral("Dante DevName Update."));
        TESS_DEBUG("** [Emit] ModelCmnInfoUpdateThread *****");
        if (window)
            window->NotifyDetailDevInfoUpdate();
    }
    return 0;
}

// The full Dante read. Everything is gathered in name and r and stored at the end, so a failure at
// any step leaves the record as it was. What does remain is a counter clear that the port status
// read has already taken to the device.
int CModelInfo::GetDanteDetailInfo(const Flag *stop, const Flag *restart, QByteArray mac)
{
    unsigned char raw[6];
    CNetworkController *facade = QueryFacade(mac, raw);
    if (!facade)
        return VRD_ERR_GENERAL;
    static const char *const kName = "CModelInfo::GetDanteDetailInfo";

    QString name;
    int ret = facade->GetDanteDeviceName(raw, &name);
    if (!GoOn(ret, "GetDanteDeviceName", Q_FUNC_INFO, kName, __LINE__, stop, restart))
        return VRD_ERR_GENERAL;

    DanteReadings r;
    // Scratch space shared by the reads below: each group must be copied into r before the next
    // call overwrites it. Five slots are needed for the mode; the flows and the port status use
    // the first four, and the single values use the first.
    int32_t w[5] = {};
    ret = facade->GetDanteInputFlow(raw, &w[0], &w[1], &w[2], &w[3]);
    if (!GoOn(ret, "GetDanteInputFlow", Q_FUNC_INFO, kName, __LINE__, stop, restart))
        return VRD_ERR_GENERAL;
    r.rxFlow = {{w[0], w[1], w[2], w[3]}};

    ret = facade->GetDanteOutputFlow(raw, &w[0], &w[1], &w[2], &w[3]);
    if (!GoOn(ret, "GetDanteOutputFlow", Q_FUNC_INFO, kName, __LINE__, stop, restart))
        return VRD_ERR_GENERAL;
    r.txFlow = {{w[0], w[1], w[2], w[3]}};

    ret = facade->GetDanteSampleRate(raw, &w[0]);
    if (!GoOn(ret, "GetDanteSampleRate", Q_FUNC_INFO, kName, __LINE__, stop, restart))
        return VRD_ERR_GENERAL;
    r.sampleRate = w[0];

    ret = facade->GetDanteBitDepth(raw, &w[0]);
    if (!GoOn(ret, "GetDanteBitDepth", Q_FUNC_INFO, kName, __LINE__, stop, restart))
        return VRD_ERR_GENERAL;
    r.bitDepth = w[0];

    ret = facade->GetDanteLatency(raw, &w[0]);
    if (!GoOn(ret, "GetDanteLatency", Q_FUNC_INFO, kName, __LINE__, stop, restart))
        return VRD_ERR_GENERAL;
    r.latency = w[0];

    if (!ReadDantePortStatus(*this, facade, raw, w, kName, stop, restart))
        return VRD_ERR_GENERAL;
    r.portStatus = {{w[0], w[1], w[2], w[3]}};

    ret = facade->GetDanteMode(raw, &w[0], &w[1], &w[2], &w[3], &w[4]);
    if (!GoOn(ret, "GetDanteMode", Q_FUNC_INFO, kName, __LINE__, stop, restart))
        return VRD_ERR_GENERAL;
    r.mode = {{w[0], w[1], w[2], w[3], w[4]}};

    bool muted = false;
    bool locked = true;
    ret = facade->GetDanteMuteStatus(raw, &muted, &locked);
    if (!GoOn(ret, "GetDanteMuteStatus", Q_FUNC_INFO, kName, __LINE__, stop, restart))
        return VRD_ERR_GENERAL;
    r.muted = muted;
    r.clockLocked = locked;

    ret = facade->GetDantePullUpDown(raw, &w[0]);
    if (!GoOn(ret, "GetDantePullUpDown", Q_FUNC_INFO, kName, __LINE__, stop, restart))
        return VRD_ERR_GENERAL;
    r.pullUpDown = w[0];

    SetModelDataModelName(mac, name);
    SetDanteDeviceName(mac, name);
    SetDanteInfo(mac, name, r);
    NotifyDantePanel(mac);
    return 0;
}

// The short Dante read: name, latency and port status only. The flows, sample rate, bit depth,
// mode, mute state and pull-up/down are not asked, and this pass leaves what is stored for them
// alone.
int CModelInfo::GetDanteDetailInfo2nd(const Flag *stop, const Flag *restart, QByteArray mac)
{
    unsigned char raw[6];
    CNetworkController *facade = QueryFacade(mac, raw);
    if (!facade)
        return VRD_ERR_GENERAL;
    static const char *const kName = "CModelInfo::GetDanteDetailInfo2nd";

    QString name;
    int ret = facade->GetDanteDeviceName(raw, &name);
    if (!GoOn(ret, "GetDanteDeviceName", Q_FUNC_INFO, kName, __LINE__, stop, restart))
        return VRD_ERR_GENERAL;

    int32_t latency = 0;
    ret = facade->GetDanteLatency(raw, &latency);
    if (!GoOn(ret, "GetDanteLatency", Q_FUNC_INFO, kName, __LINE__, stop, restart))
        return VRD_ERR_GENERAL;

    int32_t w[4] = {};
    if (!ReadDantePortStatus(*this, facade, raw, w, kName, stop, restart))
        return VRD_ERR_GENERAL;

    SetModelDataModelName(mac, name);
    SetDanteDeviceName(mac, name);
    // In place: a status event or a full read between a copy and its
    // write-back would otherwise be undone.
    UpdateDanteInfo(mac, [&](DanteInfo &info) {
        // The lambda borrows latency and w from this stack frame by reference, so it must have run
        // by the time UpdateDanteInfo returns and must not be kept for later.
        info.SetLatency(latency);
        info.SetTxUtilization(w[0]);
        info.SetTxErrors(w[1]);
        info.SetRxUtilization(w[2]);
        info.SetRxErrors(w[3]);
    });
    NotifyDantePanel(mac);
    return 0;
}

// ---- Firmware path ----

int CModelInfo::SetModelFwUpdateExec(const unsigned char *mac, bool running)
{
    // A null pointer and an unknown device both return 0 and change nothing; unlike most setters
    // below, this one adds no record. A non-null mac must point to at least six bytes.
    if (!mac)
        return 0;
    // The length is given explicitly, so a MAC with a zero byte in it is copied whole and not cut
    // there as a C string would be.
    const QByteArray key(reinterpret_cast<const char *>(mac), 6);
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    int pos = 0;
    if (SearchModelDataInfo(key, m_deviceList, pos))
        m_deviceList[pos].SetFwUpdateRunning(running);
    return 0;
}

// Setting null turns the forwarding off: FwUpdateStatusCallback then drops each status.
void CModelInfo::SetFwStatusEmitter(FwStatusEmitter emitter)
{
    s_fwStatusEmitter.store(emitter);
}

int CModelInfo::FwUpdateStatusCallback(int status)
{
    TESS_DEBUG("** [Emit] NotifyStatusFWUpdate *****");
    // The dialog is looked up for every status and not remembered, since it may be opened or
    // closed while an update runs.
    const auto window = IMainWindow::GetMainWindow();
    SlaveSettingDialog *dialog = window ? window->GetSlaveSettingDialog() : nullptr;
    // No device dialog open: nobody shows the progress, it is dropped.
    if (!dialog)
        return 0;
    // The pointer is loaded once into a local, so the one tested is the one called even if
    // SetFwStatusEmitter stores another value in between.
    if (FwStatusEmitter emitter = s_fwStatusEmitter.load())
        emitter(dialog, status);
    return 0;
}

// ---- Record updates ----

int CModelInfo::SetModelDataInfoList(const NetworkSearchReply &reply)
{
    const QByteArray mac(reinterpret_cast<const char *>(reply.mac), 6);
    if (IsMacNull(reply.mac, 6))
        return 0;
    const QString modelName = FieldText(reply.modelName, NetworkSearchReply::TextSize);
    const QString systemName = FieldText(reply.systemName, NetworkSearchReply::TextSize);
    // The count comes off the wire; a reply has room for 28 ports.
    const int portCount = qBound(0, int(reply.portCount), int(NetworkSearchReply::PortCount));
    // Declared outside the block to carry the name out of it: the lock ends with the block, and
    // the label setting is written without m_deviceMutex held.
    QString displayName;
    {
        std::lock_guard<std::mutex> lock(m_deviceMutex);
        int pos = 0;
        if (!SearchModelDataInfo(mac, m_deviceList, pos)) {
            ModelDataInfo record;
            record.SetMacAddress(mac);
            record.SetModelName(modelName);
            record.SetSystemName(systemName);
            record.SetPortNum(portCount);
            record.SetUpdateTime(QDateTime::currentDateTime());
            displayName = ConvertDispModelName(record);
            m_deviceList.append(record);
        } else {
            ModelDataInfo &record = m_deviceList[pos];
            // A reply that brings nothing new ends here, before the label setting is touched.
            // Devices answer searches repeatedly, so this is the usual way out.
            if (record.GetModelName() == modelName && record.GetSystemName() == systemName
                && record.GetPortNum() == portCount)
                return 0;
            // The record is changed in place, so the ports, details and VLANs already gathered for
            // the device are kept.
            record.SetModelName(modelName);
            record.SetSystemName(systemName);
            record.SetPortNum(portCount);
            displayName = ConvertDispModelName(record);
        }
    }
    SetLabelSettingDefaultModelName(mac, displayName);
    return 0;
}

// Stores the terminal through the overload that takes the parent's MAC, the port and the
// terminal's own MAC. IsDanteOui answers 0 for a match, so the comparison with 0 is the yes case,
// and only then is the name thread started.
int CModelInfo::SetModelDataInfoList(const TermConnectInfo &term)
{
    SetModelDataInfoList(term.GetParentMacAddr(), term.GetPort(), term.GetMacAddr());
    // Started after the record lock is released: the start may ask the
    // facade whether the Dante browser knows the device yet.
    if (IsDanteOui(term.GetMacAddr()) == 0)
        StartDanteDevNameUpdateThread(term.GetMacAddr());
    return 0;
}

int CModelInfo::SetModelDataIpAddr(const QByteArray &mac, const QString &address)
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    int pos = 0;
    if (SearchModelDataInfo(mac, m_deviceList, pos)) {
        ModelDataInfo &record = m_deviceList[pos];
        // The detail is a copy, so a change to it reaches the record only through SetDetailInfo.
        // Reading, changing and writing back under one lock keeps another thread's update from
        // being lost in between.
        ModelDetailInfo detail = record.GetDetailInfo();
        if (detail.GetIpAddress() != address) {
            detail.SetIpAddress(address);
            record.SetDetailInfo(detail);
        }
        return 0;
    }
    // An address may become known before the device has answered a search. The new record then
    // holds just the MAC, the address and the time; SetModelDataInfoList fills in the names and
    // the port count when a reply arrives.
    ModelDetailInfo detail;
    detail.SetIpAddress(address);
    ModelDataInfo record;
    record.SetMacAddress(mac);
    record.SetDetailInfo(detail);
    record.SetUpdateTime(QDateTime::currentDateTime());
    m_deviceList.append(record);
    return 0;
}

// Replaces the whole detail: fields the caller left at their defaults overwrite the stored ones.
// To change a single field, copy the stored detail and write it back, as SetModelDataSerialNo
// does.
int CModelInfo::SetModelDetailInfo(const QByteArray &mac, const ModelDetailInfo &detail)
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    int pos = 0;
    if (SearchModelDataInfo(mac, m_deviceList, pos)) {
        m_deviceList[pos].SetDetailInfo(detail);
        return 0;
    }
    ModelDataInfo record;
    record.SetMacAddress(mac);
    record.SetDetailInfo(detail);
    m_deviceList.append(record);
    return 0;
}

// Only the serial number changes; the address, firmware revision and other details of a known
// device are carried over by the copy.
int CModelInfo::SetModelDataSerialNo(const QByteArray &mac, const QString &serial)
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    int pos = 0;
    if (SearchModelDataInfo(mac, m_deviceList, pos)) {
        ModelDetailInfo detail = m_deviceList[pos].GetDetailInfo();
        detail.SetSerialNo(serial);
        m_deviceList[pos].SetDetailInfo(detail);
        return 0;
    }
    ModelDetailInfo detail;
    detail.SetSerialNo(serial);
    ModelDataInfo record;
    record.SetMacAddress(mac);
    record.SetDetailInfo(detail);
    m_deviceList.append(record);
    return 0;
}

int CModelInfo::SetModelDataSwDetailInfo(const QByteArray &mac, const QString &systemName, const QString &ipAddress,
                                         const QString &serialNo, const QString &firmRevision, int energySaving,
                                         int fanStatus, const QList<int> &fanRpms, int temperature)
{
    // Built before the lock is taken, so the list is held only for the search, the comparison and
    // the store.
    ModelDetailInfo fresh;
    fresh.SetIpAddress(ipAddress);
    fresh.SetSerialNo(serialNo);
    fresh.SetFirmRevision(firmRevision);
    fresh.SetEnergySaving(energySaving);
    fresh.SetFanStatus(fanStatus);
    fresh.SetFanRpmList(fanRpms);
    fresh.SetTemperature(temperature);

    std::lock_guard<std::mutex> lock(m_deviceMutex);
    int pos = 0;
    if (!SearchModelDataInfo(mac, m_deviceList, pos)) {
        ModelDataInfo record;
        record.SetMacAddress(mac);
        record.SetSystemName(systemName);
        record.SetDetailInfo(fresh);
        record.SetUpdateTime(QDateTime::currentDateTime());
        m_deviceList.append(record);
        return 0;
    }
    // This reference points into m_deviceList and is good only while the lock is held and nothing
    // is appended or removed.
    ModelDataInfo &record = m_deviceList[pos];
    // The update time moves only when something differs. A temperature going from 40 to 41 is
    // enough: the whole detail is replaced and the time set, while an identical reading leaves
    // both alone.
    bool changed = false;
    if (record.GetSystemName() != systemName) {
        record.SetSystemName(systemName);
        changed = true;
    }
    // Compared as received: a stored "@" serial number reads back empty.
    const ModelDetailInfo old = record.GetDetailInfo();
    if (old.GetIpAddress() != ipAddress || old.GetSerialNo() != serialNo || old.GetFirmRevision() != firmRevision
        || old.GetEnergySaving() != energySaving || old.GetFanStatus() != fanStatus
        || old.GetFanRpmList() != fanRpms || old.GetTemperature() != temperature) {
        record.SetDetailInfo(fresh);
        changed = true;
    }
    if (changed)
        record.SetUpdateTime(QDateTime::currentDateTime());
    return 0;
}

int CModelInfo::SetModelPortInfo(const QByteArray &mac, int portNo, int speed, quint64 txOctets, quint64 rxOctets)
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    // Used only when the device or the port has no record yet; a known port is updated in place
    // further down.
    const ModelPortInfo fresh(portNo, speed, false, txOctets, rxOctets, 0, 0, 0, 0);
    int pos = 0;
    if (!SearchModelDataInfo(mac, m_deviceList, pos)) {
        ModelDataInfo record;
        record.SetMacAddress(mac);
        record.AppendPortInfo(fresh);
        m_deviceList.append(record);
        return 0;
    }
    ModelDataInfo &record = m_deviceList[pos];
    // The result is an index into the record's port list, not a port number, and is negative when
    // the port is absent. Ports are appended as they are reported, so port 5 may well sit at index
    // 0.
    const int index = record.FindPortInfo(portNo);
    if (index < 0) {
        record.AppendPortInfo(fresh);
        return 0;
    }
    // Replacing the entry with fresh would reset its SFP statuses to 0, so only the number, speed
    // and traffic are set. The traffic goes through UpdateTraffic and not a plain setter, so the
    // port handles the new counters against what it holds.
    ModelPortInfo &port = record.PortInfoAt(index);
    port.SetPortNo(portNo);
    port.SetSpeed(speed);
    port.UpdateTraffic(txOctets, rxOctets);
    return 0;
}

int CModelInfo::SetWlessApInfo(const QByteArray &mac, const WlessApInfo &info)
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    int pos = 0;
    if (SearchModelDataInfo(mac, m_deviceList, pos)) {
        m_deviceList[pos].SetWlessApInfo(info);
        return 0;
    }
    ModelDataInfo record;
    record.SetMacAddress(mac);
    record.SetWlessApInfo(info);
    m_deviceList.append(record);
    return 0;
}

// An unknown MAC adds no record and causes no notice. The inner block releases the lock before the
// window is called, so a list redraw that reads the records does not wait on this thread.
int CModelInfo::SetModelUpdateTime(const QByteArray &mac)
{
    {
        std::lock_guard<std::mutex> lock(m_deviceMutex);
        int pos = 0;
        if (!SearchModelDataInfo(mac, m_deviceList, pos))
            return 0;
        m_deviceList[pos].SetUpdateTime(QDateTime::currentDateTime());
    }
    if (IsSelected(mac)) {
        TESS_DEBUG("** [Emit] NotifyListUpdateRequest  Func:%s *****", "CModelInfo::SetModelUpdateTime");
        if (const auto window = IMainWindow::GetMainWindow())
            window->NotifyListUpdateRequest();
    }
    return 0;
}

// The list replaces the stored one as a whole, so an empty list clears the device's VLANs. There
// is no comparison with the old list: a selected device causes a redraw on each call.
int CModelInfo::UpdateModelVlanInfo(const QByteArray &mac, const QList<ModelVlanInfo> &list)
{
    {
        std::lock_guard<std::mutex> lock(m_deviceMutex);
        int pos = 0;
        if (SearchModelDataInfo(mac, m_deviceList, pos)) {
            m_deviceList[pos].SetVlanInfoList(list);
        } else {
            ModelDataInfo record;
            record.SetMacAddress(mac);
            record.SetVlanInfoList(list);
            m_deviceList.append(record);
        }
    }
    if (IsSelected(mac)) {
        TESS_DEBUG("** [Emit] NotifyListUpdateRequest *****");
        if (const auto window = IMainWindow::GetMainWindow())
            window->NotifyListUpdateRequest();
    }
    return 0;
}

int CModelInfo::SetModelPortInfoSfpStatus(const QByteArray &mac, int portNo, int status, bool receive)
{
    const bool selected = IsSelected(mac);
    {
        std::lock_guard<std::mutex> lock(m_deviceMutex);
        // The last two arguments are the receive and the transmit status. Status 2 with receive
        // set gives 2 and 0, without it 0 and 2. Speed and traffic start at 0 until
        // SetModelPortInfo brings real values.
        const ModelPortInfo fresh(portNo, 0, false, 0, 0, 0, 0, receive ? status : 0, receive ? 0 : status);
        int pos = 0;
        if (!SearchModelDataInfo(mac, m_deviceList, pos)) {
            ModelDataInfo record;
            record.SetMacAddress(mac);
            record.AppendPortInfo(fresh);
            m_deviceList.append(record);
        } else {
            ModelDataInfo &record = m_deviceList[pos];
            // For a known port only the direction reported is changed; the other direction's
            // status, the speed and the traffic stay.
            const int index = record.FindPortInfo(portNo);
            if (index < 0)
                record.AppendPortInfo(fresh);
            else if (receive)
                record.PortInfoAt(index).SetSfpRxStatus(status);
            else
                record.PortInfoAt(index).SetSfpTxStatus(status);
        }
    }
    if (selected) {
        TESS_DEBUG("** [Emit] NotifyConnectPortInfoUpdate *****");
        if (const auto window = IMainWindow::GetMainWindow())
            window->NotifyConnectPortInfoUpdate();
    }
    return 0;
}

int CModelInfo::SetModelPortInfoSfpRecvPortStatus(const QByteArray &mac, int portNo, int status)
{
    return SetModelPortInfoSfpStatus(mac, portNo, status, true);
}

int CModelInfo::SetModelPortInfoSfpSendPortStatus(const QByteArray &mac, int portNo, int status)
{
    return SetModelPortInfoSfpStatus(mac, portNo, status, false);
}

// Sends nothing itself: the request waits until the next ReadDantePortStatus takes it along, and
// that function lowers it again through this setter. Relaxed order is enough because the flag
// carries no other data with it.
int CModelInfo::SetDanteStatusClear(bool clear)
{
    m_danteStatusClear.store(clear, std::memory_order_relaxed);
    return 0;
}
