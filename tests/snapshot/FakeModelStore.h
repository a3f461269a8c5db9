/*
 * Backs a CSnapshot with plain in-memory data, so a test can feed it device kinds, records and
 * live lists and then see what it did with them. Services() hands out callbacks bound to the one
 * store object: the getters return copies of what the test set, the setters become text lines in a
 * single ordered log, and notify masks go to a list of their own. One mutex guards all of that
 * data. The callbacks hold a bare pointer to the store, so it must outlive the CSnapshot's use of
 * them.
 */
#pragma once

#include "CSnapshot.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QStringList>
#include <mutex>

// Stands in for the model store and the network manager behind the snapshot's
// services: device kinds and records the test sets, live lists, and a log of
// every setter call the reader makes.
class FakeModelStore
{
public:
    void SetType(const QByteArray &mac, int type)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_types[mac] = type;
    }
    void AddRecord(const QByteArray &mac, const QString &model, const QString &system)
    {
        ModelDataInfo r;
        r.SetMacAddress(mac);
        r.SetModelName(model);
        r.SetSystemName(system);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_records.append(r);
    }
    void SetLive(const QList<ConnectInfo> &connections, const QList<CSnapshot::Terminal> &terminals)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connections = connections;
        m_terminals = terminals;
    }
    QStringList Calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    void ClearCalls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.clear();
    }
    QList<int> NotifyMasks()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_masks;
    }

    CSnapshot::Services Services()
    {
        CSnapshot::Services s;
        s.getModelType = [this](const QByteArray &mac) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A MAC without a SetType() call answers 4, so a test sets only the kinds it cares
            // about.
            return m_types.value(mac, 4);
        };
        s.getModelDataInfoList = [this] {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_records;
        };
        s.setModelDataInfoList = [this](const QByteArray &parent, int port, const QByteArray &mac) {
            // Log() takes the mutex itself and std::mutex is not recursive, so a setter callback
            // must not hold it here.
            Log(QStringLiteral("device %1 %2 %3").arg(Hex(parent)).arg(port).arg(Hex(mac)));
        };
        s.setModelDataModelName = [this](const QByteArray &mac, const QString &name) {
            // Both texts go in with one arg() call, so a "%1" inside a name stays as it is.
            Log(QStringLiteral("model %1 %2").arg(Hex(mac), name));
        };
        s.setModelDataSystemName = [this](const QByteArray &mac, const QString &name) {
            Log(QStringLiteral("system %1 %2").arg(Hex(mac), name));
        };
        s.setDanteDeviceName = [this](const QByteArray &mac, const QString &name) {
            Log(QStringLiteral("dante %1 %2").arg(Hex(mac), name));
        };
        s.initLabelSettingData = [this] { Log(QStringLiteral("labels")); };
        s.getConnectInfoList = [this] {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_connections;
        };
        s.getTermConnectInfoList = [this] {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_terminals;
        };
        // Only the mask is kept; the text is dropped, and the call does not show up in Calls().
        s.sendNotifyRequest = [this](int mask, const QString &) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_masks.append(mask);
        };
        return s;
    }

private:
    static QString Hex(const QByteArray &mac) { return QString::fromLatin1(mac.toHex()); }
    void Log(const QString &line)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.append(line);
    }

    std::mutex m_mutex;
    QMap<QByteArray, int> m_types;
    QList<ModelDataInfo> m_records;
    QList<ConnectInfo> m_connections;
    QList<CSnapshot::Terminal> m_terminals;
    QStringList m_calls;
    QList<int> m_masks;
};

// Points the per-user data folder into `dataHome` and returns the folder the
// snapshot file lives in (created).
inline QString UseDataHome(const QString &dataHome)
{
    // The variable has to be set before the path is asked for, or the folder made would be that of
    // the previous data home.
    qputenv("XDG_DATA_HOME", dataHome.toLocal8Bit());
    const QString folder = QFileInfo(CSnapshot::GetSnapshotFilePath()).absolutePath();
    QDir().mkpath(folder);
    return folder;
}

inline QByteArray Mac(const char *hex)
{
    return QByteArray::fromHex(hex);
}
