#pragma once

#include "CSwitchHost.h"
#include "EVrdRet.h"
#include "EventData.h"
#include "NetworkSearchReply.h"
#include "PcapDeviceInfo.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CDanteManager;
class CWinPcapController;
class VlanIdInfo;

// The one object through which the program reaches its devices: the switches
// through the switch link controller, the Dante devices through the Dante
// bridge. It also keeps the event queue that the receive thread and the Dante
// bridge threads fill and the monitor thread drains, and runs the firmware
// transfer on a thread of its own.
//
// Constructing one is cheap: it opens no capture and starts no thread (Start
// does). Every operation the monitoring core and the window call is virtual,
// so tests can put a scripted double in its place (FakeNetworkController).
// Every operation returns an EVrdRet unless said otherwise; failures pass up
// unchanged and the facade logs nothing of them.
class CNetworkController
{
public:
    // The event queue keeps at most this many records; beyond it the oldest
    // goes, so a monitor thread that stops draining cannot eat the memory.
    static constexpr int MaxEventCount = 4096;

    // danteServicePort: the ConMon service's port for the Dante bridge (0:
    // its own, 8900; tests run a service peer elsewhere).
    explicit CNetworkController(uint16_t danteServicePort = 0);
    virtual ~CNetworkController();
    CNetworkController(const CNetworkController &) = delete;
    CNetworkController &operator=(const CNetworkController &) = delete;

    // ---- Switch getters (MAC: 6 raw bytes) ----
    // Texts go into a caller buffer of at least 65 bytes.
    virtual int GetSystemName(const unsigned char *mac, char *buffer, int size);
    virtual int GetSerialNumber(const unsigned char *mac, char *buffer, int size);
    virtual int GetFirmwareRevision(const unsigned char *mac, char *buffer, int size);
    virtual int GetEnergySaving(const unsigned char *mac, int *value);
    virtual int GetFanStatus(const unsigned char *mac, int *value);
    virtual int GetFanRpm(const unsigned char *mac, int fan, int *rpm);
    virtual int GetTemperature(const unsigned char *mac, int *value);
    // Speed code: 0 link down, 2 to 6 as received, 7 abnormal, -1 unknown.
    virtual int GetPortSpeed(const unsigned char *mac, int port, int *speed);
    virtual int GetPortRxTraffic(const unsigned char *mac, int port, int64_t *octets);
    virtual int GetPortTxTraffic(const unsigned char *mac, int port, int64_t *octets);
    virtual int GetBackupPortStatus(const unsigned char *mac, int port, int *status);
    // The switch's current address, as the switch sends it ("" when unknown).
    virtual int GetIPAddress(const unsigned char *mac, std::string *address);
    // Sets "ap-ip-vlan-address" value `slot` (the address dialog passes 1).
    virtual int SetIPAddress(const unsigned char *mac, std::string address, std::string mask, int slot, bool dhcp);
    virtual bool IsVlanModel(const unsigned char *mac);

    // ---- Composite switch getters ----
    // The configured address setting: DHCP, or the address and the dotted mask.
    virtual int GetIPAddressSetting(const unsigned char *mac, std::string *address, std::string *mask, bool *dhcp);
    // The unicast MACs learned on a port; the list is left as it is while the
    // port has no link.
    virtual int GetMacAddrConnectPort(const unsigned char *mac, int port, QList<QByteArray> *macs);
    // Radio 1 is the 2.4 GHz radio, radio 2 the 5 GHz radio.
    virtual int GetWirelessApEnable(const unsigned char *mac, int radio, bool *enable);
    // {VLAN ID, 0 tagged / 1 the untagged access VLAN} per membership, or
    // the single entry {-1, -1} when the switch cannot tell.
    virtual int GetVlanId(const unsigned char *mac, int port, QList<VlanIdInfo> *list);

    // ---- Dante getters (MAC: the Dante interface) ----
    virtual int GetDanteDeviceName(const unsigned char *mac, QString *name);
    virtual int GetDanteBitDepth(const unsigned char *mac, int32_t *encoding);
    virtual int GetDanteMuteStatus(const unsigned char *mac, bool *mute, bool *locked);
    virtual int GetDanteMode(const unsigned char *mac, int32_t *mode, int32_t *status0, int32_t *link0,
                             int32_t *status1, int32_t *link1);
    virtual int GetDanteInputFlow(const unsigned char *mac, int32_t *w0, int32_t *w1, int32_t *w2, int32_t *w3);
    virtual int GetDanteOutputFlow(const unsigned char *mac, int32_t *w0, int32_t *w1, int32_t *w2, int32_t *w3);
    virtual int GetDanteLatency(const unsigned char *mac, int32_t *latency);
    virtual int GetDanteManufacturerName(const unsigned char *mac, QString *maker, QString *product);
    virtual int GetDantePortStatus(const unsigned char *mac, int32_t *txUtil, int32_t *txErrors, int32_t *rxUtil,
                                   int32_t *rxErrors, int32_t option);
    virtual int GetDantePullUpDown(const unsigned char *mac, int32_t *pullUp);
    virtual int GetDanteSampleRate(const unsigned char *mac, int32_t *sampleRate);
    // 0 for a MAC the Dante browser does not know, else 1 or 2.
    virtual uint8_t GetDanteLinkState(const unsigned char *mac);
    // Every interface MAC of the Dante device that has this interface, in
    // interface order, this one included; empty for a MAC the browser does
    // not know.
    virtual QList<QByteArray> GetDanteInterfaceMacs(const unsigned char *mac);
    CDanteManager *GetDanteManager();

    // ---- Search and events ----
    virtual int NetworkSearch();
    // VRD_SEARCH_REPLY with the next reply to the latest search, or
    // VRD_SEARCH_REPLY_NONE. Port entries after the one naming the switch
    // itself keep what the caller put there.
    virtual int GetNetworkSearchReply(NetworkSearchReply *reply);
    // Drops a record with an all-zero MAC unless it is a safe-mode event.
    virtual int PushEventData(const EventData &record);
    // VRD_EVENT_DATA with the oldest record, or VRD_EVENT_DATA_NONE with the
    // output untouched.
    virtual int GetEventData(EventData *record);
    // For tests: how many records were put into the event queue so far.
    int AppendedEventsForTest() const { return m_appendedEvents.load(); }

    // ---- Control ----
    virtual int GetNetworkIFList(QList<PcapDeviceInfo> *list);
    // Closes the capture and opens the adapter chosen in the window (none
    // chosen: stays closed, 0).
    virtual int ChangeNetworkIF();
    // True ends every pending wait for a switch's reply at once, and new ones,
    // until it is called with false.
    virtual int SetCancel(bool cancel);
    // Starts the receive, adapter-watch and Dante bridge threads.
    virtual int Start();
    // Asks those threads to stop and returns at once.
    virtual int Stop();
    // True once the receive, adapter-watch, firmware and Dante bridge threads
    // (all of them, the name client's too) have ended.
    virtual bool AreThreadsStopped();
    // Empties the search-reply queue and the pending-request table.
    virtual int ClearSwitchData();

    // ---- Firmware ----
    // Starts the transfer on the firmware thread and returns at once; it works
    // on its own copies of the MAC and the image. -1 while one runs.
    virtual int StartFirmwareUpdate(const unsigned char *mac, const unsigned char *image, int size);
    // Aborts a running transfer and waits until the firmware thread has ended.
    virtual int CancelFirmwareUpdate(const unsigned char *mac);
    bool IsFirmwareUpdateRunning() const { return m_firmwareBusy.load(); }

    // ---- Pure conversions behind the composite getters ----
    // "<word> <address>/<prefix>" into the address and the dotted mask; the
    // caller has already taken out "dhcp". -1 when the text has no blank, no
    // "/", or a prefix that is not a decimal number.
    static int ParseIPAddressSetting(const std::string &value, std::string *address, std::string *mask);
    // Removes group addresses (lowest bit of the first octet set).
    static void RemoveGroupAddresses(QList<QByteArray> &macs);

protected:
    // The switch-layer reads the composite getters are built from, each a
    // direct forward to the link controller; tests replace them to script a
    // switch without a wire.
    virtual int ModelNo(const unsigned char *mac);
    virtual int ReadApIpVlanAddress(const unsigned char *mac, std::string *text, int slot);
    virtual int ReadPortMacTable(const unsigned char *mac, int port, QList<QByteArray> *macs);
    virtual int ReadAirlinkEnable(const unsigned char *mac, int radio, uint8_t *enable);
    virtual int ReadAirlinkBandwidth(const unsigned char *mac, int radio, int *bandwidth);
    virtual int ReadVlanPortMode(const unsigned char *mac, int port, int *mode);
    virtual int ReadVlanTrunk(const unsigned char *mac, int port, QList<int> *indexes);
    virtual int ReadVlanAccess(const unsigned char *mac, int port, int *index);
    virtual int ReadApVlanRegisterNumber(const unsigned char *mac, int port, QList<int> *numbers);
    virtual int ReadVlanRegisterId(const unsigned char *mac, int index, int *vlanId);
    virtual int ReadPortVlanIdAll(const unsigned char *mac, int port, QList<VlanIdInfo> *list);

    // What the firmware thread runs. It is chosen in the starting thread,
    // where the object is whole, so that the firmware thread makes no virtual
    // call: the object may be in its destructor by then. The default is
    // RunFirmwareTransfer; tests return their own to drive the busy and
    // cancel paths.
    using FirmwareTransfer = std::function<int(const QByteArray &mac, const QByteArray &image)>;
    virtual FirmwareTransfer FirmwareTransferFunction();
    // The two phases of a transfer; the result is the start phase's.
    int RunFirmwareTransfer(const QByteArray &mac, const QByteArray &image);
    std::atomic<bool> &FirmwareAbort();
    CWinPcapController &Link() { return *m_link; }
    // A subclass whose transfer function uses its own members joins the
    // firmware thread in its own destructor, before its part is gone.
    void JoinFirmwareThread();

private:
    friend class CSwitchHost;

    // The queue itself. The receive thread comes here without a virtual
    // call, so that a subclass being destroyed (its destructor runs before
    // ours has joined the thread) is never dispatched into.
    int AppendEvent(const EventData &record);
    void FirmwareUpdateThread(FirmwareTransfer transfer, QByteArray mac, QByteArray image);

    // The link controller is held by pointer so that the destructor can join
    // its threads before the event queue they write to goes away.
    std::unique_ptr<CWinPcapController> m_link;
    // The Dante bridge. Held by pointer so that the destructor can join its
    // threads while the event queue they push into still exists.
    std::unique_ptr<CDanteManager> m_dante;
    std::atomic<bool> m_firmwareBusy{false};
    std::mutex m_firmwareMutex;   // guards m_firmwareThread (start, cancel, join)
    std::thread m_firmwareThread;
    std::deque<EventData> m_events;
    std::mutex m_eventMutex;
    bool m_eventOverflowLogged = false;   // under m_eventMutex
    std::atomic<int> m_appendedEvents{0};
    CSwitchHost m_host;
};
