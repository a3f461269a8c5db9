// Terminal connections: the per-switch terminal threads and the reconciliation
// of the learned-address tables with the terminal list.
#include "CNetworkManager.h"

#include "AddressTables.h"
#include "CIpAddrUpdateThread.h"
#include "CModelInfo.h"
#include "CNetworkController.h"
#include "CTermConnectUpdateThread.h"
#include "DebugLog.h"
#include "IMainWindow.h"
#include "MacAddress.h"

#include <algorithm>
#include <mutex>

namespace {

using Lock = std::lock_guard<COrderedMutex>;

CNetworkController *Facade()
{
    const auto window = IMainWindow::GetMainWindow();
    return window ? window->GetNetworkController() : nullptr;
}

CModelInfo *Store()
{
    const auto window = IMainWindow::GetMainWindow();
    return window ? window->GetModelInfo() : nullptr;
}

const unsigned char *Raw(const QByteArray &mac)
{
    return reinterpret_cast<const unsigned char *>(mac.constData());
}

bool IsDantePrefix(const QByteArray &mac)
{
    return mac.size() == 6 && static_cast<unsigned char>(mac[0]) == 0x00 && static_cast<unsigned char>(mac[1]) == 0x1d
        && static_cast<unsigned char>(mac[2]) == 0xc1;
}

bool IsMakerKind(int kind)
{
    return kind == ModelTypeSwitch || kind == ModelTypeWlap || kind == ModelTypeOtherMaker;
}

// No facade counts as a device that does not answer.
constexpr int kNoFacade = VRD_ERR_TIMEOUT;

} // namespace

CNetworkManager::TerminalServices CNetworkManager::DefaultTerminalServices()
{
    // The store is looked up at every call, as for the model services.
    TerminalServices s;
    s.getModelType = [](const QByteArray &mac) {
        CModelInfo *info = Store();
        return info ? int(info->GetModelType(mac)) : int(ModelTypeUnknown);
    };
    s.getSerialNo = [](const QByteArray &mac) {
        ModelDetailInfo detail;
        if (CModelInfo *info = Store())
            info->GetModelDetailInfo(mac, detail);
        return detail.GetSerialNo();
    };
    s.setSerialNo = [](const QByteArray &mac, const QString &serial) {
        if (CModelInfo *info = Store())
            info->SetModelDataSerialNo(mac, serial);
    };
    s.setModelDataInfoListTerm = [](const TermConnectInfo &term) {
        if (CModelInfo *info = Store())
            info->SetModelDataInfoList(term);
    };
    s.requestDetailInfoUpdate = [] {
        if (CModelInfo *info = Store())
            info->RestartModelDetailInfoUpdateThread();
    };
    s.updateModelLabelInfoList = [](const QList<CompareMatchInfo> &entries) {
        if (CModelInfo *info = Store())
            info->UpdateModelLabelInfoList(entries);
    };
    s.startDanteDevNameUpdateThread = [](const QByteArray &mac) {
        if (CModelInfo *info = Store())
            info->StartDanteDevNameUpdateThread(mac);
    };
    s.setModelDataIpAddr = [](const QByteArray &mac, const QString &address) {
        if (CModelInfo *info = Store())
            info->SetModelDataIpAddr(mac, address);
    };
    s.readAdapterList = [](QStringList &lines) { return ReadAdapterListLines(lines); };
    s.readNeighbourTable = [](QStringList &lines) { return ReadNeighbourTableLines(lines); };
    return s;
}

void CNetworkManager::SetTerminalServices(const TerminalServices &services)
{
    m_term = services;
}

CNetworkManager::JobFactories CNetworkManager::TerminalJobFactories()
{
    JobFactories f;
    f.termConnect = [](CNetworkManager *manager, const NetworkSearchReply &reply) -> CNetmngWorkerThread * {
        return new CTermConnectUpdateThread(manager, reply);
    };
    f.ipAddr = [](CNetworkManager *manager, const QByteArray &mac) -> CNetmngWorkerThread * {
        return new CIpAddrUpdateThread(manager, mac);
    };
    return f;
}

int CNetworkManager::TerminalModelType(const QByteArray &mac)
{
    return m_term.getModelType ? m_term.getModelType(mac) : int(ModelTypeUnknown);
}

int CNetworkManager::NotifyTermConnectInfoForceUpdateRequest(const QByteArray &mac)
{
    Lock lock(m_termThreadMutex);
    if (auto *thread = dynamic_cast<CTermConnectUpdateThread *>(FindTermThread(mac)))
        thread->UpdateRequest();
    return 0;
}

int CNetworkManager::TerminateLostTermConnectUpdateThread()
{
    // A lost switch's thread was stopped by the loss check; it is deleted once
    // it has ended, unless the switch answered again in between (then the
    // search restarted it, under the same mutex). Without this a network with
    // changing switches would collect one ended thread per switch ever seen.
    Lock slaves(m_slaveMutex);
    Lock threads(m_termThreadMutex);
    for (auto it = m_termThreadList.begin(); it != m_termThreadList.end();) {
        QList<SlaveConnectInfo>::iterator s;
        if (!(*it)->IsEnded() || SearchSlaveConnectInfo((*it)->GetMacAddr(), &m_slaveList, &s)) {
            ++it;
            continue;
        }
        delete *it;
        it = m_termThreadList.erase(it);
    }
    return 0;
}

int CNetworkManager::UpdateTermConnectInfoSW(const std::atomic<bool> &stop, const std::atomic<bool> &restart,
                                             const QByteArray &mac, QList<ConnectInfo> &connects,
                                             QList<TermConnectInfo> &out)
{
    if (mac.size() != 6)
        return VRD_ERR_GENERAL;
    CNetworkController *facade = Facade();
    QList<ConnectInfo> children;
    for (const ConnectInfo &c : qAsConst(connects)) {
        if (c.GetParentMacAddr() == mac)
            children.append(c);
    }
    const int ports = m_model.getModelDataInfoPortCnt ? m_model.getModelDataInfoPortCnt(mac) : 0;
    for (int port = 1; port <= ports; ++port) {
        if (stop || restart)
            return VRD_ERR_GENERAL;
        QList<ConnectInfo>::iterator child;
        if (SearchConnectInfo(mac, port, &children, &child))
            continue;
        int speed = -1;
        int result = facade ? facade->GetPortSpeed(Raw(mac), port, &speed) : kNoFacade;
        if (result != 0) {
            TESS_DEBUG("[ERR][%s][%d] GetPortSpeed Failed. (code:0x%08X)", "CNetworkManager::UpdateTermConnectInfoSW",
                       __LINE__, unsigned(result));
            return VRD_ERR_GENERAL;
        }
        if (stop || restart)
            return VRD_ERR_GENERAL;
        if (speed == 0 && m_model.delModelPortInfo)
            m_model.delModelPortInfo(mac, port, false);
        QList<QByteArray> learned;
        result = facade->GetMacAddrConnectPort(Raw(mac), port, &learned);
        if (result != 0) {
            TESS_DEBUG("[ERR][%s][%d] GetMacAddrConnectPort Failed. (code:0x%08X)",
                       "CNetworkManager::UpdateTermConnectInfoSW", __LINE__, unsigned(result));
            return VRD_ERR_GENERAL;
        }
        for (const QByteArray &term : qAsConst(learned)) {
            if (TerminalModelType(term) == ModelTypeDante && facade->GetDanteLinkState(Raw(term)) != 1)
                continue;
            out.append(TermConnectInfo(mac, port, term, 0));
        }
    }
    return 0;
}

int CNetworkManager::UpdateTermConnectInfoWLAP(const std::atomic<bool> &stop, const std::atomic<bool> &restart,
                                               const QByteArray &mac, QList<ConnectInfo> &connects,
                                               QList<TermConnectInfo> &out)
{
    // One query; the flags are not consulted.
    Q_UNUSED(stop);
    Q_UNUSED(restart);
    QList<ConnectInfo>::iterator place;
    if (!SearchConnectInfo(mac, &connects, &place))
        return 0;
    const QByteArray parent = place->GetParentMacAddr();
    CNetworkController *facade = Facade();
    QList<QByteArray> learned;
    const int result = facade && parent.size() == 6
        ? facade->GetMacAddrConnectPort(Raw(parent), place->GetPort(), &learned) : kNoFacade;
    if (result != 0) {
        TESS_DEBUG("[ERR][%s][%d] GetMacAddrConnectPort Failed. (code:0x%08X)",
                   "CNetworkManager::UpdateTermConnectInfoWLAP", __LINE__, unsigned(result));
        return VRD_ERR_GENERAL;
    }
    for (const QByteArray &term : qAsConst(learned)) {
        if (term == mac)
            continue;
        if (TerminalModelType(term) == ModelTypeDante && facade->GetDanteLinkState(Raw(term)) != 1)
            continue;
        out.append(TermConnectInfo(mac, -1, term, 0));
    }
    return 0;
}

int CNetworkManager::ReadTermConnectInfo(const std::atomic<bool> &stop, const QByteArray &mac,
                                         QList<ConnectInfo> &connects, QList<TermConnectInfo> &out)
{
    const std::atomic<bool> restart{false};
    switch (TerminalModelType(mac)) {
    case ModelTypeSwitch:
        return UpdateTermConnectInfoSW(stop, restart, mac, connects, out);
    case ModelTypeWlap:
        return UpdateTermConnectInfoWLAP(stop, restart, mac, connects, out);
    default:
        return 0;
    }
}

int CNetworkManager::UpdateTermConnectInfo(const std::atomic<bool> &stop, const std::atomic<bool> &restart,
                                           const QByteArray &mac)
{
    int mask = 0;
    bool changed = false;

    if (m_term.getSerialNo && m_term.getSerialNo(mac).isEmpty()) {
        CNetworkController *facade = Facade();
        char serial[65] = {};
        const int result = facade && mac.size() == 6 ? facade->GetSerialNumber(Raw(mac), serial, sizeof serial)
                                                     : kNoFacade;
        serial[sizeof serial - 1] = '\0';
        if (result != 0) {
            TESS_DEBUG("[ERR][%s][%d] GetSerialNumber Failed. (code:0x%08X)", "CNetworkManager::UpdateTermConnectInfo",
                       __LINE__, unsigned(result));
        } else {
            // Decoded like every text the switch sends.
            const QString text = QString::fromUtf8(serial);
            if (!text.isEmpty() && text != QLatin1String("@")) {
                if (m_term.setSerialNo)
                    m_term.setSerialNo(mac, text);
                mask |= kNotifyNetworkState;
            }
        }
    }

    // What the read looks at: the connections on the device's ports (a
    // switch's neighbours) and its own place (an access point's port). A
    // copy of every connection for every pass of every switch would grow
    // with the network twice over.
    QList<ConnectInfo> connects;
    {
        Lock lock(m_connectMutex);
        for (const ConnectInfo &c : qAsConst(m_connectList)) {
            if (c.GetParentMacAddr() == mac || c.GetMacAddr() == mac)
                connects.append(c);
        }
    }
    QList<TermConnectInfo> table;
    const int kind = TerminalModelType(mac);
    int read = 0;
    if (kind == ModelTypeSwitch)
        read = UpdateTermConnectInfoSW(stop, restart, mac, connects, table);
    else if (kind == ModelTypeWlap)
        read = UpdateTermConnectInfoWLAP(stop, restart, mac, connects, table);
    // A table cut short by a failed query says nothing about the ports not
    // read: reconciling it would delete their terminals with their cautions
    // and Dante information after a single time-out.
    if (read != 0 || stop || restart)
        return VRD_ERR_GENERAL;

    const QByteArray selected = SelectedMac();
    // Jobs to start once the mutexes are released: MAC and port of each port
    // job, and the Dante terminals that ask for their name job.
    QList<QPair<QByteArray, int>> portJobs;
    QList<QByteArray> danteNameJobs;
    {
        // The four topology mutexes, in member order.
        Lock slaves(m_slaveMutex);
        Lock connections(m_connectMutex);
        Lock terminals(m_termMutex);
        Lock matches(m_matchMutex);
        // The loss check or an adapter change may have run while the table
        // was read: the switch is gone and its thread told to stop. Its
        // terminals must not come back.
        TopologyIndex *index = MemberIndex();
        const int self = index->SlavePosition(mac);
        if (stop || self < 0)
            return VRD_ERR_GENERAL;
        // The table is known from its second pass on: the comparison has its
        // devices to look at now.
        if (m_slaveList[self].NoteTablePass())
            changed = true;

        // The switch's terminals leave the index one by one and the list at
        // once: every switch does this every few seconds, so neither may
        // cost a rebuild of the index or a copy of the network's terminals.
        QList<TermConnectInfo> old = TakeTerminalsOf(mac, index);

        QList<TermConnectInfo> makers;
        for (const TermConnectInfo &t : qAsConst(table)) {
            if (IsMakerKind(TerminalModelType(t.GetMacAddr())))
                makers.append(t);
        }
        for (const TermConnectInfo &m : qAsConst(makers)) {
            for (auto it = table.begin(); it != table.end();) {
                if (it->GetParentMacAddr() == m.GetParentMacAddr() && it->GetPort() == m.GetPort())
                    it = table.erase(it);
                else
                    ++it;
            }
        }

        for (const TermConnectInfo &n : qAsConst(table)) {
            if (index->HasConnect(n.GetParentMacAddr(), n.GetPort()))
                continue;
            QList<TermConnectInfo>::iterator o;
            if (SearchTermConnectInfo(n.GetParentMacAddr(), n.GetPort(), n.GetMacAddr(), &old, &o)) {
                if (o->GetRecognitionCnt() == 1) {
                    if (IsDantePrefix(o->GetMacAddr()) && m_term.startDanteDevNameUpdateThread)
                        danteNameJobs.append(o->GetMacAddr());
                } else {
                    o->SetRecognitionCnt(1);
                    ForgetKeptDanteInterface(o->GetMacAddr());
                    TESS_DEBUG("Model Find(Term)!!! Parent:%s  Port:%02d  MacAddr:%s  RecognitionCnt:%d",
                               qUtf8Printable(MacBytesToText(n.GetParentMacAddr())), n.GetPort(),
                               qUtf8Printable(MacBytesToText(n.GetMacAddr())), 1);
                    changed = true;
                    portJobs.append({n.GetParentMacAddr(), n.GetPort()});
                    if (m_term.setModelDataInfoListTerm)
                        m_term.setModelDataInfoListTerm(*o);
                    if (m_term.requestDetailInfoUpdate)
                        m_term.requestDetailInfoUpdate();
                    if (m_term.updateModelLabelInfoList)
                        m_term.updateModelLabelInfoList(
                            {CompareMatchInfo(o->GetParentMacAddr(), o->GetPort(), o->GetMacAddr(), 0)});
                }
                m_termList.append(*o);
                index->TermAdded(*o);
                old.erase(o);
            } else {
                TESS_DEBUG("Model Find(Term)!!! Parent:%s  Port:%02d  MacAddr:%s  RecognitionCnt:%d",
                           qUtf8Printable(MacBytesToText(n.GetParentMacAddr())), n.GetPort(),
                           qUtf8Printable(MacBytesToText(n.GetMacAddr())), 0);
                m_termList.append(TermConnectInfo(n.GetParentMacAddr(), n.GetPort(), n.GetMacAddr(), 0));
                index->TermAdded(m_termList.last());
            }
        }

        if (!old.isEmpty()) {
            changed = true;
            for (const TermConnectInfo &o : qAsConst(old)) {
                TESS_DEBUG("Model Lost(Term)!!!  Parent:%s  Port:%02d  MacAddr:%s",
                           qUtf8Printable(MacBytesToText(o.GetParentMacAddr())), o.GetPort(),
                           qUtf8Printable(MacBytesToText(o.GetMacAddr())));
                mask |= ReleaseLostTerminal(o.GetMacAddr());
            }
        }

        // A pass that only confirmed or added terminals of this switch
        // changed nothing the comparison sees under any other parent.
        if (changed && old.isEmpty() && std::all_of(table.cbegin(), table.cend(), [&mac](const TermConnectInfo &t) {
                return t.GetParentMacAddr() == mac;
            }))
            mask |= UpdateNetworkInfoOfParent(mac);
        else if (changed)
            mask |= CompareMemberListsAgain();
    }
    for (const auto &job : qAsConst(portJobs))
        StartPortInfoUpdateThread(job.first, job.second);
    for (const QByteArray &dante : qAsConst(danteNameJobs))
        m_term.startDanteDevNameUpdateThread(dante);
    // Dispatched after the mutexes are released: a slot reached directly
    // (same thread) reads these lists again.
    if (changed) {
        SendNotifyRequest(mask, QStringLiteral("Update Term Connect."));
        if (mac == selected)
            StartIpAddrUpdateThread(mac);
    }
    return 0;
}

QList<TermConnectInfo> CNetworkManager::TakeTerminalsOf(const QByteArray &parentMac, TopologyIndex *index)
{
    // The last pass appended them together and the switches pass in turn,
    // so they usually stand in one run near the front: the walk stops once
    // it has as many as the index counts, and one erase takes the run.
    // Otherwise the rest close up in order.
    const int count = index->TermCountOf(parentMac);
    QList<TermConnectInfo> taken;
    int first = -1;
    bool oneRun = true;
    for (int i = 0; i < m_termList.size() && taken.size() < count; ++i) {
        const TermConnectInfo &t = m_termList.at(i);
        if (t.GetParentMacAddr() != parentMac)
            continue;
        if (first < 0)
            first = i;
        else if (i != first + taken.size())
            oneRun = false;
        taken.append(t);
    }
    for (const TermConnectInfo &t : qAsConst(taken))
        index->TermRemoved(t);
    if (first < 0)
        return taken;
    if (oneRun) {
        m_termList.erase(m_termList.begin() + first, m_termList.begin() + first + taken.size());
        return taken;
    }
    QList<TermConnectInfo> rest;
    rest.reserve(m_termList.size() - taken.size());
    for (const TermConnectInfo &t : qAsConst(m_termList)) {
        if (t.GetParentMacAddr() != parentMac)
            rest.append(t);
    }
    m_termList.swap(rest);
    return taken;
}

bool CNetworkManager::IsAnyTermDevice(const QList<QByteArray> &macs)
{
    const TopologyIndex *index = MemberIndex();
    for (const QByteArray &mac : macs) {
        if (index->HasTermDevice(mac))
            return true;
    }
    return false;
}

void CNetworkManager::ForgetKeptDanteInterface(const QByteArray &mac)
{
    const auto kept = m_keptDanteInterfaces.find(mac);
    if (kept == m_keptDanteInterfaces.end())
        return;
    for (const QByteArray &other : qAsConst(kept.value()))
        m_keptDanteWaiting.remove(other, mac);
    m_keptDanteInterfaces.erase(kept);
}

int CNetworkManager::ReleaseLostTerminal(const QByteArray &mac, bool ownRecord)
{
    // The device's other interfaces: those the Dante browser names, and
    // those kept while this one was connected, which the browser may have
    // forgotten by now.
    QList<QByteArray> others = m_keptDanteWaiting.values(mac);
    if (CNetworkController *facade = mac.size() == 6 ? Facade() : nullptr) {
        for (const QByteArray &other : facade->GetDanteInterfaceMacs(Raw(mac))) {
            if (other != mac && !others.contains(other))
                others.append(other);
        }
    }
    ForgetKeptDanteInterface(mac);
    if (IsAnyTermDevice(others)) {
        TESS_DEBUG("Dante interface kept, its device is connected through another. MacAddr:%s",
                   qUtf8Printable(MacBytesToText(mac)));
        m_keptDanteInterfaces.insert(mac, others);
        for (const QByteArray &other : qAsConst(others))
            m_keptDanteWaiting.insert(other, mac);
        return 0;
    }

    int mask = DeleteCautionEventTermLinkdown(mac);
    if (ownRecord && m_model.clearDanteInfo)
        m_model.clearDanteInfo(mac);
    // The device has gone on every interface: the ones kept for it go too.
    const QList<QByteArray> waiting = m_keptDanteWaiting.values(mac);
    for (const QByteArray &kept : waiting) {
        const auto it = m_keptDanteInterfaces.constFind(kept);
        if (it == m_keptDanteInterfaces.constEnd() || IsAnyTermDevice(it.value()))
            continue;
        ForgetKeptDanteInterface(kept);
        mask |= DeleteCautionEventTermLinkdown(kept);
        if (m_model.clearDanteInfo)
            m_model.clearDanteInfo(kept);
    }
    m_keptDanteWaiting.remove(mac);
    return mask;
}
