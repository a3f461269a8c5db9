#pragma once

#include "AvahiDaemon.h"
#include "AvahiPublisher.h"
#include "NetnsVethPair.h"

#include <QString>

#include <memory>

// How an AvahiNamespace is laid out: which interface avahi serves, and the
// addresses (CIDR, "10.1.2.3/24") of the pair's two ends, where a test needs
// them. Empty addresses are left unset.
struct AvahiNamespaceLayout {
    bool serveVeth = false;   // the far end of the pair instead of the namespace's loopback
    QString hostAddress;
    QString peerAddress;
};

// The set-up every avahi test shares: a network namespace of the test's own
// (a veth pair into it), a D-Bus system bus and avahi-daemon running there,
// and this process's DNS-SD clients pointed at them. Needs root.
class AvahiNamespace
{
public:
    // tag: as for NetnsVethPair.
    explicit AvahiNamespace(const QString &tag) : m_pair(tag) {}
    ~AvahiNamespace() { Stop(); }
    AvahiNamespace(const AvahiNamespace &) = delete;
    AvahiNamespace &operator=(const AvahiNamespace &) = delete;

    // Why this machine cannot run it (not root, a program missing), or an
    // empty string.
    static QString Unavailable();

    bool Start(QString *error, const AvahiNamespaceLayout &layout = AvahiNamespaceLayout());
    // For a test program's initTestCase: where Unavailable() gives a reason,
    // skips the whole program with it (exit 77); otherwise Start().
    bool StartOrSkip(QString *error, const AvahiNamespaceLayout &layout = AvahiNamespaceLayout());
    void Stop();

    NetnsVethPair &Pair() { return m_pair; }
    AvahiDaemon &Daemon() { return m_avahi; }
    std::unique_ptr<AvahiPublisher> Publisher() const { return std::make_unique<AvahiPublisher>(m_avahi); }

private:
    NetnsVethPair m_pair;
    AvahiDaemon m_avahi;
};
