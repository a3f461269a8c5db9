#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QtGlobal>

#include <cstring>

// Hash keys of a MAC, of a switch port (parent MAC and port) and of a placed
// device (parent MAC, port and MAC), built without a heap allocation: the
// search processing asks its indexes a few questions for every port of every
// reply, and thousands of short-lived key buffers a pass made the allocator's
// own book-keeping grow faster than the network.
//
// Two keys are equal exactly when the MACs they were made of are equal
// (length and bytes). A MAC of up to six bytes is packed with its length
// into one integer; a longer one, which no device has but a list may still
// hold, is kept as it is.
class MacKey
{
public:
    MacKey() = default;
    explicit MacKey(const QByteArray &mac)
    {
        if (mac.size() > 6) {
            m_packed = quint64(mac.size()) << 56;
            m_long = mac;
        } else {
            Pack(reinterpret_cast<const unsigned char *>(mac.constData()), mac.size());
        }
    }
    // Six raw bytes, as a search reply carries them.
    explicit MacKey(const unsigned char *six) { Pack(six, 6); }

    bool operator==(const MacKey &other) const { return m_packed == other.m_packed && m_long == other.m_long; }
    bool operator!=(const MacKey &other) const { return !(*this == other); }

    friend uint qHash(const MacKey &key, uint seed = 0)
    {
        const uint h = ::qHash(key.m_packed, seed);
        return key.m_long.isEmpty() ? h : h ^ ::qHash(key.m_long, seed);
    }

private:
    void Pack(const unsigned char *bytes, int size)
    {
        quint64 packed = 0;
        for (int i = 0; i < size; ++i)
            packed = (packed << 8) | bytes[i];
        m_packed = (quint64(size) << 56) | packed;
    }

    quint64 m_packed = 0;
    QByteArray m_long;
};

// A switch port: the parent's MAC and the port.
struct MacPortKey
{
    MacKey parent;
    int port = 0;

    bool operator==(const MacPortKey &other) const { return port == other.port && parent == other.parent; }
    friend uint qHash(const MacPortKey &key, uint seed = 0)
    {
        return qHash(key.parent, seed) ^ (uint(key.port) * 0x9e3779b1u);
    }
};

// A device in its place: parent MAC, port and the device's MAC.
struct MacPlaceKey
{
    MacKey parent;
    int port = 0;
    MacKey mac;

    bool operator==(const MacPlaceKey &other) const
    {
        return port == other.port && parent == other.parent && mac == other.mac;
    }
    friend uint qHash(const MacPlaceKey &key, uint seed = 0)
    {
        const uint h = qHash(key.parent, seed) ^ (uint(key.port) * 0x9e3779b1u);
        return h ^ (qHash(key.mac, seed) + 0x9e3779b9u + (h << 6) + (h >> 2));
    }
};
