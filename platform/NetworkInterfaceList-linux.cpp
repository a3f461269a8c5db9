/*
 * Turns Qt's view of the machine's network interfaces into plain entries, and those entries into
 * one byte string that can be compared. The fingerprint is built from a fresh list on each call,
 * so nothing is cached between calls.
 */
#include "NetworkInterfaceList.h"

#include <QNetworkInterface>

#include <algorithm>

// Separators are dropped before decoding: "00:1a:2b:3c:4d:5e" becomes 12 hex digits, then 6 raw
// bytes. An address of another length, or none, gives an empty array, so callers see either 6
// bytes or nothing.
static QByteArray MacBytes(const QString &text)
{
    QByteArray hex = text.toLatin1();
    hex.replace(':', "");
    QByteArray raw = QByteArray::fromHex(hex);
    return raw.size() == 6 ? raw : QByteArray();
}

bool IsEthernetFramedInterfaceType(int type)
{
    return type == QNetworkInterface::Ethernet || type == QNetworkInterface::Wifi;
}

QList<NetworkInterfaceEntry> ListNetworkInterfaces()
{
    QList<NetworkInterfaceEntry> list;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &itf : all) {
        NetworkInterfaceEntry e;
        e.name = itf.name().toLocal8Bit();
        const QNetworkInterface::InterfaceFlags flags = itf.flags();
        e.up = flags.testFlag(QNetworkInterface::IsUp);
        e.running = flags.testFlag(QNetworkInterface::IsRunning);
        e.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
        e.ethernet = IsEthernetFramedInterfaceType(int(itf.type())) && !e.loopback;
        e.mac = MacBytes(itf.hardwareAddress());
        for (const QNetworkAddressEntry &a : itf.addressEntries())
            e.addresses << a.ip().toString().toLatin1();
        list << e;
    }
    return list;
}

QByteArray NetworkInterfaceFingerprint()
{
    QList<NetworkInterfaceEntry> list = ListNetworkInterfaces();
    // Sorted by name, and the addresses within each entry too, so that a mere change in the
    // system's order does not look like a change of the interfaces.
    std::sort(list.begin(), list.end(), [](const NetworkInterfaceEntry &a, const NetworkInterfaceEntry &b) {
        return a.name < b.name;
    });
    QByteArray print;
    for (const NetworkInterfaceEntry &e : list) {
        QList<QByteArray> addresses = e.addresses;
        std::sort(addresses.begin(), addresses.end());
        print += e.name + '|' + (e.up ? 'U' : '-') + (e.running ? 'R' : '-') + '|' + e.mac.toHex() + '|'
                 + addresses.join(',') + '\n';
    }
    return print;
}
