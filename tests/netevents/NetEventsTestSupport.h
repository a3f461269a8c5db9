#pragma once

#include "CNetworkManager.h"
#include "DebugLines.h"
#include "FakeMainWindow.h"
#include "FakeNetworkController.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstring>
#include <mutex>

// Devices of the fixtures, by the letter the expected texts use:
// A, B switches; W an access point; D a Dante device; P a switch that is
// only a parent in the comparison result; X a device nobody knows; Z the
// program events' null MAC.
inline QByteArray DevMac(char letter)
{
    if (letter == 'Z')
        return QByteArray(6, '\0');
    return QByteArray::fromHex("a4c1e0000000").left(5) + QByteArray(1, letter);
}

inline QString DevLetter(const QByteArray &mac)
{
    if (mac == QByteArray(6, '\0'))
        return QStringLiteral("Z");
    if (mac.size() == 6 && mac.left(5) == DevMac('A').left(5))
        return QString(QChar(mac.at(5)));
    return QStringLiteral("?") + QString::fromLatin1(mac.toHex());
}

inline QString PortsText(const QList<int> &ports)
{
    QStringList parts;
    for (int p : ports)
        parts << QString::number(p);
    return QStringLiteral("{") + parts.join(QLatin1Char(',')) + QStringLiteral("}");
}

// "<code hex> <device> {ports}[ q<queue>][ '<message>']" per entry, " | " between.
inline QString CautionText(const QList<NetworkCautionInfo> &list)
{
    QStringList out;
    for (const NetworkCautionInfo &c : list) {
        QString s = QStringLiteral("%1 %2 %3").arg(c.GetKind(), 0, 16).arg(DevLetter(c.GetMacAddr()))
                        .arg(PortsText(c.GetPortList()));
        if (c.GetQueueNo())
            s += QStringLiteral(" q%1").arg(c.GetQueueNo());
        out << s;
    }
    return out.join(QStringLiteral(" | "));
}

inline QString HistoryText(const QList<NetworkEventInfo> &list)
{
    QStringList out;
    for (const NetworkEventInfo &e : list) {
        QString s = QStringLiteral("%1 %2 %3").arg(e.GetKind(), 0, 16).arg(DevLetter(e.GetMacAddr()))
                        .arg(PortsText(e.GetPortList()));
        if (e.GetQueueNo())
            s += QStringLiteral(" q%1").arg(e.GetQueueNo());
        if (!e.GetMessage().isEmpty())
            s += QStringLiteral(" '%1'").arg(e.GetMessage());
        out << s;
    }
    return out.join(QStringLiteral(" | "));
}

// What the manager holds now: its cautions and its history.
inline QList<NetworkCautionInfo> CautionListOf(CNetworkManager &manager)
{
    QList<NetworkCautionInfo> list;
    manager.GetNetowrkCautionInfo(list);
    return list;
}

inline QList<NetworkEventInfo> HistoryListOf(CNetworkManager &manager)
{
    QList<NetworkEventInfo> list;
    manager.GetNetworkEventInfo(list);
    return list;
}

// The window, the scripted facade and the manager, with the model store's
// answers scripted: A, B, P switches, W an access point, D a Dante device.
// The comparison result holds A, B, W and D as devices and P as a parent.
// Every port-state write of the store is recorded as "loop A 3 1",
// "recv A 4 2" or "send A 7 1".
struct EventFixture
{
    FakeMainWindow window;
    FakeNetworkController facade;
    CNetworkManager manager;
    std::mutex storeMutex;
    QStringList storeCalls;

    EventFixture()
    {
        window.SetNetworkController(&facade);
        window.SetNetworkManager(&manager);
        CNetworkManager::EventModelServices events;
        events.getModelType = [](const QByteArray &mac) {
            switch (mac.size() == 6 ? mac.at(5) : 0) {
            case 'A': case 'B': case 'P': return ModelTypeSwitch;
            case 'W': return ModelTypeWlap;
            case 'D': return ModelTypeDante;
            default: return ModelTypeUnknown;
            }
        };
        events.setSfpRecvPortStatus = [this](const QByteArray &mac, int port, int state) {
            Record(QStringLiteral("recv %1 %2 %3").arg(DevLetter(mac)).arg(port).arg(state));
        };
        events.setSfpSendPortStatus = [this](const QByteArray &mac, int port, int state) {
            Record(QStringLiteral("send %1 %2 %3").arg(DevLetter(mac)).arg(port).arg(state));
        };
        manager.SetEventModelServices(events);
        CNetworkManager::ModelServices model;
        model.updateModelDataInfoLoopStatus = [this](int code, const QByteArray &mac, int port, bool loop) {
            Record(QStringLiteral("loop %1 %2 %3").arg(DevLetter(mac)).arg(port).arg(loop ? 1 : 0));
            Q_UNUSED(code);
        };
        manager.SetModelServices(model);
        const QByteArray root = QByteArray::fromHex("020000000001");
        manager.SetCompareMatchInfoListForTest({CompareMatchInfo(root, 1, DevMac('A'), 0),
                                                CompareMatchInfo(DevMac('A'), 2, DevMac('B'), 0),
                                                CompareMatchInfo(DevMac('A'), 3, DevMac('W'), 0),
                                                CompareMatchInfo(DevMac('P'), 4, DevMac('D'), 0)});
    }

    void Record(const QString &call)
    {
        std::lock_guard<std::mutex> lock(storeMutex);
        storeCalls << call;
    }
    QStringList TakeStoreCalls()
    {
        std::lock_guard<std::mutex> lock(storeMutex);
        QStringList calls = storeCalls;
        storeCalls.clear();
        return calls;
    }

    int Event(char device, int code, int value = 0, int queue = 0, const char *name = nullptr)
    {
        EventData data{};
        const QByteArray mac = DevMac(device);
        std::memcpy(data.mac, mac.constData(), 6);
        data.code = code;
        data.value = value;
        data.value3 = queue;
        if (name)
            qstrncpy(data.name, name, sizeof data.name);
        return manager.UpdateEventInfo(mac, code, value, 0, data);
    }

    QString Cautions() { return CautionText(CautionListOf(manager)); }
    QString History() { return HistoryText(HistoryListOf(manager)); }
    QList<NetworkCautionInfo> CautionList() { return CautionListOf(manager); }
    QList<NetworkEventInfo> HistoryList() { return HistoryListOf(manager); }
};
