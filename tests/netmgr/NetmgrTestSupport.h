/*
 * Stands in for the manager's two collaborators, the model store and the job factories, and builds
 * the MACs and search replies fed to it. The manager calls the lambdas from either fake, each adds
 * a line of text to a list under a mutex, and the test reads that list back through copies. The
 * lambdas hold a pointer to their fake, so it must outlive every use of them.
 */
#pragma once

#include "CNetmngWorkerThread.h"
#include "CNetworkManager.h"
#include "DebugLines.h"
#include "NetworkSearchReply.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstring>
#include <mutex>

// The model store as the manager sees it, recording every call.
class FakeNetmgrModelStore
{
public:
    CNetworkManager::ModelServices Services()
    {
        CNetworkManager::ModelServices s;
        s.setModelDataInfoListReply = [this](const NetworkSearchReply &r) {
            Add(QStringLiteral("reply %1").arg(QString::fromLatin1(QByteArray((const char *)r.mac, 6).toHex())));
        };
        s.setModelDataInfoListConnect = [this](const QByteArray &parent, int port, const QByteArray &mac) {
            Add(QStringLiteral("record %1 %2 %3").arg(QString::fromLatin1(parent.toHex())).arg(port)
                    .arg(QString::fromLatin1(mac.toHex())));
        };
        s.delModelPortInfo = [this](const QByteArray &mac, int port, bool) {
            Add(QStringLiteral("delport %1 %2").arg(QString::fromLatin1(mac.toHex())).arg(port));
        };
        // A fixed answer for any MAC, equal to the default port count of MakeReply; this query
        // leaves no entry in the call list.
        s.getModelDataInfoPortCnt = [](const QByteArray &) { return 28; };
        s.clearDanteInfo = [this](const QByteArray &mac) {
            Add(QStringLiteral("cleardante %1").arg(QString::fromLatin1(mac.toHex())));
        };
        return s;
    }
    QStringList Calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    // Takes no lock itself: Calls() locks the mutex, which is not recursive, and hands back a copy
    // to walk. A longer prefix narrows the count, for example to one MAC.
    int Count(const QString &prefix)
    {
        int n = 0;
        for (const QString &c : Calls())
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

// A job that runs until released (or at once with holdUntilReleased false)
// and honours stop requests unless told to ignore them.
class TestJob : public CNetmngWorkerThread
{
public:
    TestJob(const QByteArray &mac, int port, bool hold, bool ignoreStop = false)
        : CNetmngWorkerThread(mac, port), m_hold(hold), m_ignoreStop(ignoreStop)
    {
    }
    void Release() { m_hold = false; }

protected:
    void run() override
    {
        // With hold set, a stop request or Release() ends the loop within about 5 ms; with
        // ignoreStop also set, only Release() does.
        while (m_hold && (m_ignoreStop || !m_stop))
            msleep(5);
        ClearStopFlag();
    }

private:
    // Atomic because the test thread clears it while run() polls it.
    std::atomic<bool> m_hold;
    const bool m_ignoreStop;
};

// Records which jobs the manager asked for.
class JobRecorder
{
public:
    CNetworkManager::JobFactories Factories(bool hold = false)
    {
        CNetworkManager::JobFactories f;
        f.ipAddr = [this, hold](CNetworkManager *, const QByteArray &mac) { return Make("ip", mac, 0, hold); };
        f.vlanInfo = [this, hold](CNetworkManager *, const QByteArray &mac, int n) { return Make("vlan", mac, n, hold); };
        f.portInfo = [this, hold](CNetworkManager *, const QByteArray &mac, int p) { return Make("port", mac, p, hold); };
        // Terminal jobs are held whatever `hold` says, so they run until stopped or released.
        f.termConnect = [this](CNetworkManager *, const NetworkSearchReply &r) {
            return Make("term", QByteArray((const char *)r.mac, 6), 0, true);
        };
        return f;
    }
    QStringList Calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    int Count(const QString &kind)
    {
        int n = 0;
        // The added space makes the whole first word match, not just its beginning.
        for (const QString &c : Calls())
            n += c.startsWith(kind + ' ') ? 1 : 0;
        return n;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.clear();
    }

private:
    CNetmngWorkerThread *Make(const char *kind, const QByteArray &mac, int n, bool hold)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.append(QStringLiteral("%1 %2 %3").arg(kind, QString::fromLatin1(mac.toHex())).arg(n));
        // Only port jobs carry the number; for a VLAN job it is the port count and is just logged,
        // as in "vlan 001122000001 8". The recorder keeps no pointer, so deleting the job is up to
        // the caller.
        return new TestJob(mac, QByteArray(kind) == "port" ? n : 0, hold);
    }
    std::mutex m_mutex;
    QStringList m_calls;
};

inline QByteArray Mac(int n)
{
    // Padding restores the leading zeros that the number loses: Mac(0x200) gives 1122000200, then
    // 001122000200, six bytes.
    return QByteArray::fromHex(QByteArray::number(0x001122000000LL + n, 16).rightJustified(12, '0'));
}

// A reply of `mac` with `neighbours` given as (port, MAC) pairs.
inline NetworkSearchReply MakeReply(const QByteArray &mac, const char *model,
                                    const QList<QPair<int, QByteArray>> &neighbours, int portCount = 28)
{
    NetworkSearchReply r;
    // Ports without a given neighbour keep an all-zero MAC.
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.mac, mac.constData(), 6);
    std::strncpy(r.modelName, model, 64);
    std::strncpy(r.systemName, model, 64);
    // Ports count from 1, so port 8 fills portMac[7]; port 0 would write before the array.
    for (const auto &n : neighbours)
        std::memcpy(r.portMac[n.first - 1], n.second.constData(), 6);
    r.portCount = portCount;
    return r;
}
