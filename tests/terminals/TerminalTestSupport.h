/*
 * Gives the terminal tests a network manager that needs no real network: what the manager reads is
 * scripted, and what it stores or starts is written down as short text lines. The model store and
 * the job recorder hand it callbacks that point back into themselves, and the fixture plugs these
 * in and waits for the threads at the end. A test scripts a switch with AddSwitch, makes it known
 * with Announce, fills a port with Learn, then calls Pass and reads Terms or the recorded lines.
 * Those lines are kept under a mutex, as worker threads may add to them.
 */
#pragma once

#include "CNetworkManager.h"
#include "DebugLines.h"
#include "FakeMainWindow.h"
#include "FakeNetworkController.h"
#include "MacAddress.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QThread>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>

inline QByteArray TMac(const char *hex)
{
    // Two hex digits make one byte, so twelve digits give the six raw bytes that serve as key in
    // the store.
    return QByteArray::fromHex(hex);
}

// The model store as the terminal code sees it: device kinds by MAC, and a
// record of every setter call ("term <parent> <port> <mac>", "port <mac> <n>",
// "label", "dante", "ip <mac> <address>", "clear <mac>", "delport ...").
class TermModelStore
{
public:
    void SetType(const QByteArray &mac, int type)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_types[mac] = type;
    }
    // A MAC without a type reads as 4, so end devices need no SetType call.
    int Type(const QByteArray &mac)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_types.value(mac, 4);
    }
    QString IpAddress(const QByteArray &mac)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ip.value(mac);
    }
    // Leaves no line in the record, so a test can plant a known address and still count "ip "
    // lines to see what the manager wrote.
    void SetIpAddress(const QByteArray &mac, const QString &address)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ip[mac] = address;
    }
    QStringList Calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    // Works on the copy that Calls() returns. Locking m_mutex here as well would deadlock, since
    // std::mutex is not recursive.
    int Count(const QString &prefix)
    {
        int n = 0;
        for (const QString &c : Calls())
            n += c.startsWith(prefix) ? 1 : 0;
        return n;
    }
    // Drops the recorded calls only; types, addresses, table lines and read counters stay.
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.clear();
    }
    void Add(const QString &call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.append(call);
    }

    // Adapter list and neighbour table lines, and how often each was read.
    QStringList adapterLines;
    // The mutex does not cover the two line lists, so fill them before a thread that may read them
    // starts.
    QStringList neighbourLines;
    std::atomic<int> adapterReads{0};
    std::atomic<int> neighbourReads{0};
    // One flag for both tables: while it is true, both readers return -1 and leave the caller's
    // list as it was.
    std::atomic<bool> tablesFail{false};

    // The callbacks capture this store, so it must outlive the manager that holds them.
    CNetworkManager::ModelServices ModelServices()
    {
        CNetworkManager::ModelServices s;
        // Type 0 has 28 ports; other types, such as 2 or the default 4, have none.
        s.getModelDataInfoPortCnt = [this](const QByteArray &mac) { return Type(mac) == 0 ? 28 : 0; };
        s.delModelPortInfo = [this](const QByteArray &mac, int port, bool) {
            Add(QStringLiteral("delport %1 %2").arg(QString::fromLatin1(mac.toHex())).arg(port));
        };
        s.clearDanteInfo = [this](const QByteArray &mac) {
            Add(QStringLiteral("clear %1").arg(QString::fromLatin1(mac.toHex())));
        };
        return s;
    }
    CNetworkManager::TerminalServices TerminalServices()
    {
        CNetworkManager::TerminalServices s;
        s.getModelType = [this](const QByteArray &mac) { return Type(mac); };
        s.getSerialNo = [](const QByteArray &) { return QStringLiteral("S123"); };
        s.setModelDataInfoListTerm = [this](const TermConnectInfo &t) {
            Add(QStringLiteral("term %1 %2 %3").arg(QString::fromLatin1(t.GetParentMacAddr().toHex()))
                    .arg(t.GetPort()).arg(QString::fromLatin1(t.GetMacAddr().toHex())));
        };
        s.requestDetailInfoUpdate = [this] { Add(QStringLiteral("detail")); };
        // Keeps the size of the list, not its entries: two matches give "label 2".
        s.updateModelLabelInfoList = [this](const QList<CompareMatchInfo> &l) {
            Add(QStringLiteral("label %1").arg(l.size()));
        };
        s.startDanteDevNameUpdateThread = [this](const QByteArray &mac) {
            Add(QStringLiteral("dante %1").arg(QString::fromLatin1(mac.toHex())));
        };
        // Both calls take the lock themselves, so it must not be held here. The address goes in
        // first: whoever sees the "ip" line also finds the address.
        s.setModelDataIpAddr = [this](const QByteArray &mac, const QString &address) {
            SetIpAddress(mac, address);
            Add(QStringLiteral("ip %1 %2").arg(QString::fromLatin1(mac.toHex()), address));
        };
        s.readAdapterList = [this](QStringList &lines) {
            // Counted before the failure check, so failed attempts count as reads too.
            ++adapterReads;
            if (tablesFail)
                return -1;
            lines = adapterLines;
            return 0;
        };
        s.readNeighbourTable = [this](QStringList &lines) {
            ++neighbourReads;
            if (tablesFail)
                return -1;
            lines = neighbourLines;
            return 0;
        };
        return s;
    }

private:
    std::mutex m_mutex;
    QMap<QByteArray, int> m_types;
    QMap<QByteArray, QString> m_ip;
    QStringList m_calls;
};

// Records the jobs the manager asks for; creates none, except terminal
// threads when a factory for them is given.
class TermJobRecorder
{
public:
    CNetworkManager::JobFactories Factories(bool realTerminalThreads)
    {
        CNetworkManager::JobFactories f;
        // Copied into the termConnect callback, which is still called after this function has
        // returned.
        const CNetworkManager::JobFactories real = CNetworkManager::TerminalJobFactories();
        f.portInfo = [this](CNetworkManager *, const QByteArray &mac, int port) -> CNetmngWorkerThread * {
            Add(QStringLiteral("port %1 %2").arg(QString::fromLatin1(mac.toHex())).arg(port));
            return nullptr;
        };
        f.ipAddr = [this](CNetworkManager *, const QByteArray &mac) -> CNetmngWorkerThread * {
            Add(QStringLiteral("ip %1").arg(QString::fromLatin1(mac.toHex())));
            return nullptr;
        };
        f.termConnect = [this, real, realTerminalThreads](CNetworkManager *m,
                                                          const NetworkSearchReply &r) -> CNetmngWorkerThread * {
            // The length is given because the MAC is raw bytes: 00a0de000021 starts with a zero
            // byte and would otherwise read as an empty string.
            Add(QStringLiteral("termthread %1").arg(QString::fromLatin1(QByteArray((const char *)r.mac, 6).toHex())));
            return realTerminalThreads ? real.termConnect(m, r) : nullptr;
        };
        return f;
    }
    int Count(const QString &prefix)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int n = 0;
        for (const QString &c : qAsConst(m_calls))
            n += c.startsWith(prefix) ? 1 : 0;
        return n;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.clear();
    }

private:
    void Add(const QString &call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.append(call);
    }
    std::mutex m_mutex;
    QStringList m_calls;
};

// The terminals confirmed (seen by two passes) in the manager's list.
inline int ConfirmedTerminals(CNetworkManager &manager)
{
    QList<TermConnectInfo> terms;
    manager.GetTermConnectInfoList(terms);
    // A terminal with count 0 is in the list but not yet confirmed: counts 0, 1 and 1 give 2.
    int n = 0;
    for (const TermConnectInfo &t : qAsConst(terms))
        n += t.GetRecognitionCnt() != 0 ? 1 : 0;
    return n;
}

// A window, a scripted facade, a model store and a manager wired together.
struct TermFixture
{
    explicit TermFixture(bool realTerminalThreads = false)
    {
        // The interface name and pcMac must agree with the adapter lines a test scripts, or the
        // PC's own address is not found there.
        window.SetNetworkController(&facade);
        window.SetNetworkManager(&manager);
        window.SetNetworkIF("veth-test", pcMac);
        manager.SetModelServices(store.ModelServices());
        manager.SetTerminalServices(store.TerminalServices());
        manager.SetJobFactories(jobs.Factories(realTerminalThreads));
    }
    ~TermFixture()
    {
        // Threads still running would use the store and the facade, so they are told to end and
        // polled every 10 ms, for at most 5 seconds, before the members go.
        manager.EndAllThread();
        QElapsedTimer clock;
        clock.start();
        while (!manager.IsFinishAllThread() && clock.elapsed() < 5000)
            QThread::msleep(10);
    }

    // A switch (type 0) with `ports` learned tables; it answers the search
    // and is applied as a reply, so that it is a known switch.
    void AddSwitch(const QByteArray &mac, int type = 0)
    {
        // Scripts the facade and the store only; the manager hears of the switch through Announce.
        facade.AddSwitch(mac, "SWX-2100", "sw");
        store.SetType(mac, type);
    }
    // An empty list stands for an unplugged port: its speed becomes 0 and its table is emptied.
    void Learn(const QByteArray &sw, int port, const QList<QByteArray> &macs)
    {
        // A link at 1 Gbit/s, so that the learned table is read.
        facade.SetValue(sw, QStringLiteral("GetPortSpeed"), port, macs.isEmpty() ? 0 : 4);
        facade.SetMacTable(sw, port, macs);
    }
    void Announce(const QByteArray &sw)
    {
        // The reply is made from the facade's present script, so AddSwitch must come first.
        const NetworkSearchReply reply = facade.MakeSearchReply(sw);
        manager.UpdateNetworkInfo(&reply);
    }
    int Pass(const QByteArray &sw)
    {
        // Runs on the caller's thread, so the result can be checked as soon as it returns.
        return manager.UpdateTermConnectInfo(stop, restart, sw);
    }
    QList<TermConnectInfo> Terms()
    {
        QList<TermConnectInfo> list;
        manager.GetTermConnectInfoList(list);
        return list;
    }

    const QByteArray pcMac = TMac("02aabbccdd01");
    // Members are destroyed in reverse order, so the manager goes before the recorder, store,
    // facade and window that it was wired to. Keep it below them.
    FakeMainWindow window;
    FakeNetworkController facade;
    TermModelStore store;
    TermJobRecorder jobs;
    CNetworkManager manager;
    std::atomic<bool> stop{false};
    std::atomic<bool> restart{false};
};
