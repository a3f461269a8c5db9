/*
 * Builds the callback tables through which the network manager and the snapshot reach the model
 * store, and the snapshot also reaches the manager. The callbacks capture nothing: each one asks
 * the main window for its target at the moment it is called, so the tables can be installed before
 * the window or the store exists. Until then a setter does nothing and a getter returns a neutral
 * value, such as 0, an unknown type or an empty list. WireCoreServices installs the tables,
 * together with the manager's terminal job factories.
 */
#include "CoreServiceWiring.h"

#include "CModelInfo.h"
#include "IMainWindow.h"
#include "TermConnectInfo.h"

namespace {

// Null without a main window, and possibly null with one, so each callback tests the result before
// using it.
CModelInfo *Store()
{
    const auto window = IMainWindow::GetMainWindow();
    return window ? window->GetModelInfo() : nullptr;
}

CNetworkManager *Manager()
{
    const auto window = IMainWindow::GetMainWindow();
    return window ? window->GetNetworkManager() : nullptr;
}

} // namespace

CNetworkManager::ModelServices StoreModelServices()
{
    CNetworkManager::ModelServices s;
    s.setModelDataInfoListReply = [](const NetworkSearchReply &reply) {
        if (CModelInfo *info = Store())
            info->SetModelDataInfoList(reply);
    };
    s.setModelDataInfoListConnect = [](const QByteArray &parent, int port, const QByteArray &mac) {
        if (CModelInfo *info = Store())
            info->SetModelDataInfoList(parent, port, mac);
    };
    s.delModelPortInfo = [](const QByteArray &mac, int port, bool keepLooped) {
        if (CModelInfo *info = Store())
            info->DelModelPortInfo(mac, port, keepLooped);
    };
    // A count of 0 can therefore also mean that there is no store yet.
    s.getModelDataInfoPortCnt = [](const QByteArray &mac) {
        CModelInfo *info = Store();
        return info ? info->GetModelDataInfoPortCnt(mac) : 0;
    };
    s.clearDanteInfo = [](const QByteArray &mac) {
        if (CModelInfo *info = Store())
            info->ClearDanteInfo(mac);
    };
    s.updateModelDataInfoLoopStatus = [](int code, const QByteArray &mac, int port, bool loop) {
        if (CModelInfo *info = Store())
            info->UpdateModelDataInfoLoopStatus(code, mac, port, loop);
    };
    return s;
}

CNetworkManager::EventModelServices StoreEventModelServices()
{
    CNetworkManager::EventModelServices s;
    s.getModelType = [](const QByteArray &mac) {
        CModelInfo *info = Store();
        return info ? info->GetModelType(mac) : ModelTypeUnknown;
    };
    s.setSfpRecvPortStatus = [](const QByteArray &mac, int port, int status) {
        if (CModelInfo *info = Store())
            info->SetModelPortInfoSfpRecvPortStatus(mac, port, status);
    };
    s.setSfpSendPortStatus = [](const QByteArray &mac, int port, int status) {
        if (CModelInfo *info = Store())
            info->SetModelPortInfoSfpSendPortStatus(mac, port, status);
    };
    // The result of the lookup is not passed on: without a store the caller gets a
    // default-constructed DanteInfo, which looks like any other answer.
    s.getDanteInfo = [](const QByteArray &mac) {
        DanteInfo dante;
        if (CModelInfo *info = Store())
            info->GetDanteInfo(mac, dante);
        return dante;
    };
    // The caller's edit is handed to the store as a function instead of being made on a copy from
    // getDanteInfo; without a store it is not run.
    s.updateDanteInfo = [](const QByteArray &mac, const std::function<void(DanteInfo &)> &change) {
        if (CModelInfo *info = Store())
            info->UpdateDanteInfo(mac, change);
    };
    return s;
}

CSnapshot::Services SnapshotServices()
{
    CSnapshot::Services s;
    // Hands the type out as a plain int, where the event services return the model type itself.
    s.getModelType = [](const QByteArray &mac) {
        CModelInfo *info = Store();
        return info ? int(info->GetModelType(mac)) : int(ModelTypeUnknown);
    };
    s.getModelDataInfoList = [] {
        QList<ModelDataInfo> list;
        if (CModelInfo *info = Store())
            info->GetModelDataInfoList(list);
        return list;
    };
    s.setModelDataInfoList = [](const QByteArray &parent, int port, const QByteArray &mac) {
        if (CModelInfo *info = Store())
            info->SetModelDataInfoList(parent, port, mac);
    };
    s.setModelDataModelName = [](const QByteArray &mac, const QString &name) {
        if (CModelInfo *info = Store())
            info->SetModelDataModelName(mac, name);
    };
    s.setModelDataSystemName = [](const QByteArray &mac, const QString &name) {
        if (CModelInfo *info = Store())
            info->SetModelDataSystemName(mac, name);
    };
    s.setDanteDeviceName = [](const QByteArray &mac, const QString &name) {
        if (CModelInfo *info = Store())
            info->SetDanteDeviceName(mac, name);
    };
    s.initLabelSettingData = [] {
        if (CModelInfo *info = Store())
            info->InitLabelSettingData();
    };
    s.getConnectInfoList = [] {
        QList<ConnectInfo> list;
        if (CNetworkManager *manager = Manager())
            manager->GetConnectInfoList(list);
        return list;
    };
    // Reduces each of the manager's terminals to what the snapshot takes: parent MAC, port and own
    // MAC as a ConnectInfo, plus the recognition count. The order of the manager's list is kept.
    s.getTermConnectInfoList = [] {
        QList<TermConnectInfo> terms;
        if (CNetworkManager *manager = Manager())
            manager->GetTermConnectInfoList(terms);
        QList<CSnapshot::Terminal> out;
        out.reserve(terms.size());
        // The const view keeps the loop from detaching the implicitly shared list, which would
        // copy it.
        for (const TermConnectInfo &t : qAsConst(terms))
            out.append({ConnectInfo(t.GetParentMacAddr(), t.GetPort(), t.GetMacAddr()), t.GetRecognitionCnt()});
        return out;
    };
    s.sendNotifyRequest = [](int mask, const QString &reason) {
        if (CNetworkManager *manager = Manager())
            manager->SendNotifyRequest(mask, reason);
    };
    return s;
}

// The two references only receive the tables. The callbacks work on the store and manager that the
// main window returns, not on the manager passed here, so both sides meet only when the window
// hands out the same object.
void WireCoreServices(CNetworkManager &manager, CSnapshot &snapshot)
{
    manager.SetModelServices(StoreModelServices());
    manager.SetEventModelServices(StoreEventModelServices());
    manager.SetJobFactories(CNetworkManager::TerminalJobFactories());
    snapshot.SetServices(SnapshotServices());
}
