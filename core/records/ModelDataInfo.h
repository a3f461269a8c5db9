/*
 * Gathers what is known about one device into a single copyable value, with its detail, VLAN,
 * port, Dante and access point records nested inside. The getters return copies, so changing a
 * returned record does not reach the device until it is handed back through the setter. Port
 * records are the exception: FindPortInfo() gives an index and PortInfoAt() a reference to edit in
 * place. The setters check nothing and return 0.
 */
#pragma once

#include "DanteInfo.h"
#include "ModelDetailInfo.h"
#include "ModelPortInfo.h"
#include "ModelVlanInfo.h"
#include "WlessApInfo.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// One device seen on the network, keyed by its MAC.
class ModelDataInfo
{
public:
    QByteArray GetMacAddress() const { return m_mac; }
    int SetMacAddress(const QByteArray &mac) { m_mac = mac; return 0; }
    // An invalid QDateTime until the first SetUpdateTime().
    QDateTime GetUpdateTime() const { return m_updateTime; }
    int SetUpdateTime(const QDateTime &time) { m_updateTime = time; return 0; }
    // For a Dante device, its Dante device name.
    QString GetModelName() const { return m_modelName; }
    int SetModelName(const QString &name) { m_modelName = name; return 0; }
    QString GetSystemName() const { return m_systemName; }
    int SetSystemName(const QString &name) { m_systemName = name; return 0; }
    // Kept apart from the port list: neither AppendPortInfo() nor SetPortInfoList() changes this
    // number, so it need not equal the list's size.
    int GetPortNum() const { return m_portNum; }
    int SetPortNum(int num) { m_portNum = num; return 0; }
    ModelDetailInfo GetDetailInfo() const { return m_detail; }
    int SetDetailInfo(const ModelDetailInfo &detail) { m_detail = detail; return 0; }
    QList<ModelVlanInfo> GetVlanInfoList() const { return m_vlanList; }
    int SetVlanInfoList(const QList<ModelVlanInfo> &list) { m_vlanList = list; return 0; }
    QList<ModelPortInfo> GetPortInfoList() const { return m_portList; }
    // Replaces the whole list, so an index found earlier with FindPortInfo() must be looked up
    // again.
    int SetPortInfoList(const QList<ModelPortInfo> &list) { m_portList = list; return 0; }
    DanteInfo GetDanteInfo() const { return m_dante; }
    int SetDanteInfo(const DanteInfo &info) { m_dante = info; return 0; }
    WlessApInfo GetWlessApInfo() const { return m_wlessAp; }
    int SetWlessApInfo(const WlessApInfo &info) { m_wlessAp = info; return 0; }
    bool GetFwUpdateRunning() const { return m_fwUpdateRunning; }
    int SetFwUpdateRunning(bool on) { m_fwUpdateRunning = on; return 0; }
    // A flag of its own: storing a Dante record does not set it, and ResetDanteInfo() does not
    // clear it.
    bool GetDanteDevice() const { return m_danteDevice; }
    int SetDanteDevice(bool on) { m_danteDevice = on; return 0; }

    // Appends without looking for the same port number. A second record of a port would stay
    // hidden behind the first, which is the one FindPortInfo() returns.
    int AppendPortInfo(const ModelPortInfo &port) { m_portList.append(port); return 0; }
    // The first record of `portNo`; -1 when there is none.
    int FindPortInfo(int portNo) const;
    // The first VLAN entry of `portNo`; -1 when there is none.
    int FindVlanInfo(int portNo) const;
    // Direct access to a port record found with FindPortInfo.
    ModelPortInfo &PortInfoAt(int index) { return m_portList[index]; }
    // Works on the member itself; resetting the copy from GetDanteInfo() would leave the device
    // unchanged.
    int ResetDanteInfo() { m_dante.Reset(); return 0; }

private:
    QByteArray m_mac;
    QDateTime m_updateTime;
    QString m_modelName;
    QString m_systemName;
    int m_portNum = 0;
    ModelDetailInfo m_detail;
    QList<ModelVlanInfo> m_vlanList;
    QList<ModelPortInfo> m_portList;
    DanteInfo m_dante;
    WlessApInfo m_wlessAp;
    bool m_fwUpdateRunning = false;
    bool m_danteDevice = false;
};
