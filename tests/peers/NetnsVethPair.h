#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A network namespace with one end of a veth pair inside it and the other end
// in the test's own namespace, where the program under test captures. Names
// carry a short tag and the process id, so parallel test programs (and other
// worktrees on the same machine) never collide. The pair is removed by the
// destructor, by exit handlers when a test aborts, and leftovers of a killed
// run are swept the next time a pair is created. Needs root.
//
// Create() first moves the whole test process into a network namespace of
// its own (threads started later inherit it), so the program under test sees
// only the loopback and the host end: veth pairs that other tests create and
// remove meanwhile do not change its interface list.
class NetnsVethPair
{
public:
    // tag: one to four lower-case letters naming the test program.
    explicit NetnsVethPair(const QString &tag);
    ~NetnsVethPair();
    NetnsVethPair(const NetnsVethPair &) = delete;
    NetnsVethPair &operator=(const NetnsVethPair &) = delete;

    bool Create(QString *error);
    void Remove();

    // Sets the host end down or up (the far end loses and regains carrier).
    bool SetHostLink(bool up, QString *error = nullptr);

    QString Namespace() const { return m_namespace; }
    QString HostInterface() const { return m_host; }
    QString PeerInterface() const { return m_peer; }
    QByteArray HostMac() const;   // 6 bytes
    QByteArray PeerMac() const;   // 6 bytes

    // Runs ip(8) with an argument list (never through a shell).
    static bool RunIp(const QStringList &arguments, QString *error = nullptr, QByteArray *output = nullptr);

private:
    static void SweepLeftovers();

    QString m_namespace;
    QString m_host;
    QString m_peer;
    bool m_created = false;
};
