#pragma once

#include "INetworkManagerLink.h"
#include "MacAddress.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QTemporaryDir>

#include <mutex>

// The network manager as the store sees it: records what it is asked and
// answers from a comparison list the test sets. Registers itself while it lives.
class FakeNetworkManagerLink : public INetworkManagerLink
{
public:
    struct Place
    {
        QByteArray parent;
        int port;
        QByteArray mac;
    };
    struct Deleted
    {
        QByteArray mac;
        int code;
        int port;
    };

    FakeNetworkManagerLink() { SetNetworkManagerLink(this); }
    ~FakeNetworkManagerLink() override { SetNetworkManagerLink(nullptr); }

    int DeleteEventInfo(QByteArray mac, int code, int port) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        deleted.append({mac, code, port});
        return deleteMask;
    }
    int SendNotifyRequest(int mask, QString reason) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        notified.append(qMakePair(mask, reason));
        return 0;
    }
    int UpdateNetworkInfo() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++updates;
        return updateMask;
    }
    bool FindCompareMatch(const QByteArray &mac, QByteArray &parentMac, int &port) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Place &p : compare) {
            if (p.mac == mac) {
                parentMac = p.parent;
                port = p.port;
                return true;
            }
        }
        return false;
    }

    std::mutex m_mutex;
    QList<Place> compare;
    QList<Deleted> deleted;
    QList<QPair<int, QString>> notified;
    int updates = 0;
    int deleteMask = 0;
    int updateMask = 0;
};

// A comparison entry with the getters the store's template reads.
class FakeCompareEntry
{
public:
    FakeCompareEntry(const QByteArray &parent, int port, const QByteArray &mac) : m_parent(parent), m_port(port), m_mac(mac) {}
    QByteArray GetParentMacAddr() const { return m_parent; }
    int GetPort() const { return m_port; }
    QByteArray GetMacAddr() const { return m_mac; }

private:
    QByteArray m_parent;
    int m_port;
    QByteArray m_mac;
};

// A per-user data folder of its own for every test case: XDG_DATA_HOME points
// into a fresh temporary folder and the data folder is made, as the window does.
class TestDataHome
{
public:
    TestDataHome()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Kalvex"));
        QCoreApplication::setApplicationName(QStringLiteral("Tessavo"));
        qputenv("XDG_DATA_HOME", m_dir.path().toUtf8());
        QDir().mkpath(DataFolder());
    }
    bool IsValid() const { return m_dir.isValid(); }
    QString DataFolder() const { return m_dir.path() + QStringLiteral("/Kalvex/Tessavo"); }
    QString LabelFile() const { return DataFolder() + QStringLiteral("/label_setting.tsl"); }

private:
    QTemporaryDir m_dir;
};

inline QByteArray Mac(const char *hex)
{
    return QByteArray::fromHex(hex);
}

inline QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}
