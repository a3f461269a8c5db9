/*
 * Puts a real model store between a fake window and a scripted controller, so that tests can drive
 * its queries and workers without hardware. A test scripts switches and failures, then calls the
 * store, whose requests come back into the facade's getters. Except for the filled system name,
 * the overridden getters go through one private wrapper, which either returns an injected code or
 * runs the base getter and then the test's hook. Those settings sit behind a mutex, because a test
 * may change them while store threads are calling. The free functions build the MACs and search
 * replies that the tests feed in.
 */
#pragma once

#include "CModelInfo.h"
#include "DebugLines.h"
#include "FakeMainWindow.h"
#include "FakeNetworkController.h"
#include "NetworkSearchReply.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <mutex>

// A MAC of the maker's first prefix, so the store classifies it by model name.
inline QByteArray MakerMac(int n)
{
    // The added 0x100000 gives six hex digits up to n = 0xEFFFFF: n = 1 becomes 100001, so the MAC
    // ends in the bytes 10 00 01.
    return QByteArray::fromHex(QByteArray(TESS_MAKER_OUI_1) + QByteArray::number(0x100000 + n, 16).right(6));
}

// The scripted facade with two more hooks: a failure on one index (port,
// fan, radio) of one operation, and a callback after every successful call,
// by which a test sets a worker flag between two calls.
class HookedFacade : public FakeNetworkController
{
public:
    // One failure is held at a time, and a new call replaces it. Getters without an index match
    // index 0.
    void FailAt(const QString &operation, int index, int code)
    {
        std::lock_guard<std::mutex> lock(m_hookMutex);
        m_failOp = operation;
        m_failIndex = index;
        m_failCode = code;
    }
    void AfterCall(std::function<void(const QString &operation, int index)> hook)
    {
        std::lock_guard<std::mutex> lock(m_hookMutex);
        m_after = std::move(hook);
    }
    // The next system name fills the whole buffer, with no terminator.
    void FillSystemNameBuffer(bool on) { m_fillName = on; }

    int GetSystemName(const unsigned char *mac, char *buffer, int size) override
    {
        // This path skips Wrap, so neither an injected failure nor the hook applies while it is
        // on.
        if (m_fillName) {
            std::memset(buffer, 'A', size_t(size));
            return 0;
        }
        return Wrap("GetSystemName", 0, [&] { return FakeNetworkController::GetSystemName(mac, buffer, size); });
    }
    int GetIPAddress(const unsigned char *mac, std::string *a) override
    {
        return Wrap("GetIPAddress", 0, [&] { return FakeNetworkController::GetIPAddress(mac, a); });
    }
    int GetSerialNumber(const unsigned char *mac, char *b, int s) override
    {
        return Wrap("GetSerialNumber", 0, [&] { return FakeNetworkController::GetSerialNumber(mac, b, s); });
    }
    int GetFirmwareRevision(const unsigned char *mac, char *b, int s) override
    {
        return Wrap("GetFirmwareRevision", 0, [&] { return FakeNetworkController::GetFirmwareRevision(mac, b, s); });
    }
    int GetEnergySaving(const unsigned char *mac, int *v) override
    {
        return Wrap("GetEnergySaving", 0, [&] { return FakeNetworkController::GetEnergySaving(mac, v); });
    }
    int GetFanStatus(const unsigned char *mac, int *v) override
    {
        return Wrap("GetFanStatus", 0, [&] { return FakeNetworkController::GetFanStatus(mac, v); });
    }
    int GetFanRpm(const unsigned char *mac, int fan, int *v) override
    {
        return Wrap("GetFanRpm", fan, [&] { return FakeNetworkController::GetFanRpm(mac, fan, v); });
    }
    int GetTemperature(const unsigned char *mac, int *v) override
    {
        return Wrap("GetTemperature", 0, [&] { return FakeNetworkController::GetTemperature(mac, v); });
    }
    int GetPortSpeed(const unsigned char *mac, int port, int *v) override
    {
        return Wrap("GetPortSpeed", port, [&] { return FakeNetworkController::GetPortSpeed(mac, port, v); });
    }
    int GetPortTxTraffic(const unsigned char *mac, int port, int64_t *v) override
    {
        return Wrap("GetPortTxTraffic", port, [&] { return FakeNetworkController::GetPortTxTraffic(mac, port, v); });
    }
    int GetPortRxTraffic(const unsigned char *mac, int port, int64_t *v) override
    {
        return Wrap("GetPortRxTraffic", port, [&] { return FakeNetworkController::GetPortRxTraffic(mac, port, v); });
    }
    int GetWirelessApEnable(const unsigned char *mac, int radio, bool *v) override
    {
        return Wrap("GetWirelessApEnable", radio,
                    [&] { return FakeNetworkController::GetWirelessApEnable(mac, radio, v); });
    }
    int GetVlanId(const unsigned char *mac, int port, QList<VlanIdInfo> *list) override
    {
        return Wrap("GetVlanId", port, [&] { return FakeNetworkController::GetVlanId(mac, port, list); });
    }

private:
    int Wrap(const QString &operation, int index, const std::function<int()> &call)
    {
        // The hook is copied under the lock and called after the lock is released: the mutex is
        // not recursive, so a hook that called FailAt or another getter would otherwise deadlock.
        std::function<void(const QString &, int)> after;
        {
            std::lock_guard<std::mutex> lock(m_hookMutex);
            // An injected failure returns before the base getter runs, so the output arguments
            // stay untouched and the hook is not called.
            if (operation == m_failOp && index == m_failIndex)
                return m_failCode;
            after = m_after;
        }
        const int result = call();
        if (result == 0 && after)
            after(operation, index);
        return result;
    }

    std::mutex m_hookMutex;
    QString m_failOp;
    int m_failIndex = 0;
    int m_failCode = 0;
    std::function<void(const QString &, int)> m_after;
    // Atomic because GetSystemName reads it without taking the mutex.
    std::atomic<bool> m_fillName{false};
};

inline NetworkSearchReply MakeReply(const QByteArray &mac, const char *model, const char *system, int ports)
{
    NetworkSearchReply reply{};
    std::memcpy(reply.mac, mac.constData(), 6);
    // Each copy stops one short of TextSize and the reply starts zeroed, so a name that is too
    // long is cut but still terminated.
    std::strncpy(reply.modelName, model, NetworkSearchReply::TextSize - 1);
    std::strncpy(reply.systemName, system, NetworkSearchReply::TextSize - 1);
    reply.portCount = ports;
    return reply;
}

// A window, a facade and a store wired together; the label-setting file goes
// to a temporary home.
struct QueryFixture
{
    QueryFixture()
    {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
        QStandardPaths::setTestModeEnabled(true);
        window.SetNetworkController(&facade);
        window.SetModelInfo(&info);
    }
    // A switch known to the facade and, through a search reply, to the store.
    void AddSwitch(const QByteArray &mac, const char *model, int ports)
    {
        // Both sides get the same model, name and port count, so the store asks for ports the
        // facade knows.
        facade.AddSwitch(mac, model, "sw", ports);
        info.SetModelDataInfoList(MakeReply(mac, model, "sw", ports));
    }

    // Destroyed in reverse order: the store goes first, while the facade and the window still
    // exist, and the temporary home last.
    QTemporaryDir home;
    FakeMainWindow window;
    HookedFacade facade;
    CModelInfo info;
};
