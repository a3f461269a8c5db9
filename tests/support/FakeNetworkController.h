#pragma once

#include "CNetworkController.h"
#include "VlanIdInfo.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>

// A scripted device access facade for the layers above it: no capture, no
// thread, no wire. A test adds switches (MAC, model name, system name, the
// neighbour MAC per port), scripts parameter values, failures and silence, and
// pushes events; the monitoring core calls it as it calls the real facade.
// Every method may be called from any thread.
//
// Values are keyed by operation name and index (port, fan, radio, address
// slot or VLAN register; 0 where the operation takes none). The names:
//   numbers: "GetEnergySaving", "GetFanStatus", "GetFanRpm" (fan), "GetTemperature",
//            "GetPortSpeed" (port), "GetPortRxTraffic" (port), "GetPortTxTraffic" (port),
//            "GetBackupPortStatus" (port), and the switch-layer reads behind the
//            composite getters: "GetAirlinkEnable" (radio), "GetAirlinkBandwidth" (radio),
//            "GetVlanPortMode" (port), "GetVlanAccess" (port), "vlan-id" (register)
//   texts:   "GetSystemName" (defaults to the switch's system name), "GetSerialNumber",
//            "GetFirmwareRevision", "GetApIpVlanAddress" (slot 0 current, 1 setting)
//   lists:   SetMacTable (port), SetIndexList "GetVlanTrunk" / "GetApVlanRegisterNumber"
//            (port), SetVlanList (port, the "port-vlan-id-all" read)
// A value never set reads as the switch's "unknown": -1, an empty text or an
// empty list, with result 0. The composite getters (GetMacAddrConnectPort,
// GetWirelessApEnable, GetIPAddressSetting, GetVlanId) run the real facade's
// logic over these reads; SetModelNo picks GetVlanId's model path.
//
// Requests to a MAC never added, or to a silent switch, give 0x50000002 (no
// reply); SetFailure makes one operation of one switch (or of every switch,
// with an empty MAC) return a code. SetDelayMs makes a switch's requests
// wait first, SetHeld until the test lets them go; SetCancel(true) and Stop
// end such waits at once with -1.
class FakeNetworkController : public CNetworkController
{
public:
    FakeNetworkController() = default;
    ~FakeNetworkController() override;

    // ---- Script ----
    void AddSwitch(const QByteArray &mac, const QByteArray &modelName, const QByteArray &systemName,
                   int portCount = 28);
    void RemoveSwitch(const QByteArray &mac);
    // Port 1 to 28; an empty MAC clears the port.
    void SetNeighbour(const QByteArray &mac, int port, const QByteArray &neighbourMac);
    void SetModelNo(const QByteArray &mac, int modelNo);
    // A silent switch answers neither the search nor a request.
    void SetSilent(const QByteArray &mac, bool silent);
    void SetDelayMs(const QByteArray &mac, int delayMs);
    // A held switch's requests wait until it is let go (a gate, where a
    // delay would guess how long the rest of the test takes).
    void SetHeld(const QByteArray &mac, bool held);
    // Code 0 clears the failure. An empty MAC applies it to every switch.
    void SetFailure(const QByteArray &mac, const QString &operation, int code);

    void SetValue(const QByteArray &mac, const QString &operation, int index, qint64 value);
    void SetText(const QByteArray &mac, const QString &operation, int index, const QByteArray &text);
    void SetMacTable(const QByteArray &mac, int port, const QList<QByteArray> &macs);
    void SetIndexList(const QByteArray &mac, const QString &operation, int port, const QList<int> &list);
    void SetVlanList(const QByteArray &mac, int port, const QList<VlanIdInfo> &list);

    // The search: by default every NetworkSearch queues one reply per
    // non-silent switch (replacing replies to the search before). With
    // automatic replies off, QueueSearchReplies does it when the test says.
    void SetAutoSearchReplies(bool on);
    void QueueSearchReplies();
    void QueueSearchReply(const NetworkSearchReply &reply);
    NetworkSearchReply MakeSearchReply(const QByteArray &mac);

    // The Dante browser's link state of an interface MAC (0 unknown, 1, 2);
    // the other Dante getters fail as the real facade's do without a bridge.
    void SetDanteLinkState(const QByteArray &mac, uint8_t state);
    // The interface MACs of the one Dante device the browser knows, in
    // interface order: what GetDanteInterfaceMacs gives for each of them. An
    // empty list: the browser knows no device.
    void SetDanteInterfaces(const QList<QByteArray> &macs);

    // Events: straight into the real queue (PushEventData keeps its rules).
    void PushTrap(const QByteArray &mac, int code, int value = 0, int value2 = 0, int value3 = 0);

    // Adapter list and ChangeNetworkIF's result.
    void SetNetworkIFList(const QList<PcapDeviceInfo> &list, int result = 0);
    void SetChangeNetworkIFResult(int result);
    void SetFirmwareResult(int startResult, int cancelResult);

    // ---- Observation ----
    // Calls of an operation, for one MAC or (empty MAC) for all.
    int CallCount(const QString &operation, const QByteArray &mac = QByteArray());
    void ClearCalls();
    bool IsStarted() const { return m_started.load(); }
    bool IsCancelled() const { return m_cancel.load(); }

    // ---- The facade ----
    int GetSystemName(const unsigned char *mac, char *buffer, int size) override;
    int GetSerialNumber(const unsigned char *mac, char *buffer, int size) override;
    int GetFirmwareRevision(const unsigned char *mac, char *buffer, int size) override;
    int GetEnergySaving(const unsigned char *mac, int *value) override;
    int GetFanStatus(const unsigned char *mac, int *value) override;
    int GetFanRpm(const unsigned char *mac, int fan, int *rpm) override;
    int GetTemperature(const unsigned char *mac, int *value) override;
    int GetPortSpeed(const unsigned char *mac, int port, int *speed) override;
    int GetPortRxTraffic(const unsigned char *mac, int port, int64_t *octets) override;
    int GetPortTxTraffic(const unsigned char *mac, int port, int64_t *octets) override;
    int GetBackupPortStatus(const unsigned char *mac, int port, int *status) override;
    int SetIPAddress(const unsigned char *mac, std::string address, std::string mask, int slot, bool dhcp) override;
    bool IsVlanModel(const unsigned char *mac) override;
    uint8_t GetDanteLinkState(const unsigned char *mac) override;
    QList<QByteArray> GetDanteInterfaceMacs(const unsigned char *mac) override;

    int NetworkSearch() override;
    int GetNetworkSearchReply(NetworkSearchReply *reply) override;

    int GetNetworkIFList(QList<PcapDeviceInfo> *list) override;
    int ChangeNetworkIF() override;
    int SetCancel(bool cancel) override;
    int Start() override;
    int Stop() override;
    bool AreThreadsStopped() override;
    int ClearSwitchData() override;
    int StartFirmwareUpdate(const unsigned char *mac, const unsigned char *image, int size) override;
    int CancelFirmwareUpdate(const unsigned char *mac) override;

    // What SetIPAddress was last given, per switch and slot: "dhcp", or the
    // address and the mask text as passed, joined by "/".
    QByteArray LastSetIPAddress(const QByteArray &mac, int slot);

protected:
    int ModelNo(const unsigned char *mac) override;
    int ReadApIpVlanAddress(const unsigned char *mac, std::string *text, int slot) override;
    int ReadPortMacTable(const unsigned char *mac, int port, QList<QByteArray> *macs) override;
    int ReadAirlinkEnable(const unsigned char *mac, int radio, uint8_t *enable) override;
    int ReadAirlinkBandwidth(const unsigned char *mac, int radio, int *bandwidth) override;
    int ReadVlanPortMode(const unsigned char *mac, int port, int *mode) override;
    int ReadVlanTrunk(const unsigned char *mac, int port, QList<int> *indexes) override;
    int ReadVlanAccess(const unsigned char *mac, int port, int *index) override;
    int ReadApVlanRegisterNumber(const unsigned char *mac, int port, QList<int> *numbers) override;
    int ReadVlanRegisterId(const unsigned char *mac, int index, int *vlanId) override;
    int ReadPortVlanIdAll(const unsigned char *mac, int port, QList<VlanIdInfo> *list) override;

private:
    using Key = QPair<QString, int>;
    struct Switch
    {
        QByteArray modelName;
        QByteArray systemName;
        QByteArray neighbour[28];
        int portCount = 28;
        int modelNo = 0;
        bool silent = false;
        int delayMs = 0;
        bool held = false;
        QMap<QString, int> failures;
        QMap<Key, qint64> values;
        QMap<Key, QByteArray> texts;
        QMap<int, QList<QByteArray>> macTables;
        QMap<Key, QList<int>> indexLists;
        QMap<int, QList<VlanIdInfo>> vlanLists;
        QMap<int, QByteArray> lastSetAddress;
    };
    struct Call
    {
        QString operation;
        QByteArray mac;
    };

    // Records the call, applies silence, delay and failures; 0 lets the
    // caller read the switch's value (under the lock it leaves held).
    int Begin(const QString &operation, const unsigned char *mac, std::unique_lock<std::mutex> &lock,
              Switch **sw);
    int ReadNumber(const QString &operation, const unsigned char *mac, int index, qint64 *out);
    template <class T>
    int ReadInto(const QString &operation, const unsigned char *mac, int index, T *out);
    int ReadText(const QString &operation, const unsigned char *mac, int index, char *buffer, int size);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    QMap<QByteArray, Switch> m_switches;
    QMap<QString, int> m_globalFailures;
    QList<Call> m_calls;
    QList<NetworkSearchReply> m_searchReplies;
    QMap<QByteArray, uint8_t> m_danteLinkStates;
    QMap<QByteArray, QList<QByteArray>> m_danteInterfaces;
    bool m_autoSearchReplies = true;
    QList<PcapDeviceInfo> m_ifList;
    int m_ifListResult = 0;
    int m_changeIfResult = 0;
    int m_firmwareStartResult = 0;
    int m_firmwareCancelResult = 0;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_started{false};
};
