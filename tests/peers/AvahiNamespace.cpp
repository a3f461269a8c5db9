/*
 * Start() builds from the bottom up: the veth pair with its namespace, the requested addresses,
 * avahi inside the namespace, and finally this process's environment. Each step needs the ones
 * before it, and the first failure ends the sequence with its error. Whatever was made by then
 * stays until Stop() or the destructor.
 */
#include "AvahiNamespace.h"

#include "TestSkip.h"

#include <unistd.h>

QString AvahiNamespace::Unavailable()
{
    if (geteuid() != 0)
        return QStringLiteral("needs root (a network namespace with avahi of its own); CI runs it as root");
    const QString missing = AvahiDaemon::MissingProgram();
    if (!missing.isEmpty())
        return QStringLiteral("%1 is not installed (tools/setup-deps.sh installs it)").arg(missing);
    return QString();
}

bool AvahiNamespace::Start(QString *error, const AvahiNamespaceLayout &layout)
{
    if (!m_pair.Create(error))
        return false;
    if (!layout.hostAddress.isEmpty() &&
        !NetnsVethPair::RunIp({"addr", "add", layout.hostAddress, "dev", m_pair.HostInterface()}, error))
        return false;
    if (!layout.peerAddress.isEmpty() &&
        !NetnsVethPair::RunIp({"-n", m_pair.Namespace(), "addr", "add", layout.peerAddress, "dev",
                               m_pair.PeerInterface()},
                              error))
        return false;
    const QString served = layout.serveVeth ? m_pair.PeerInterface() : QStringLiteral("lo");
    if (!m_avahi.Start(m_pair.Namespace(), {served}, error))
        return false;
    // Comes last, so a failed start leaves the environment as it was.
    m_avahi.UseInThisProcess();
    return true;
}

bool AvahiNamespace::StartOrSkip(QString *error, const AvahiNamespaceLayout &layout)
{
    const QString unavailable = Unavailable();
    if (!unavailable.isEmpty())
        SkipWholeTest(qPrintable(unavailable));
    return Start(error, layout);
}

void AvahiNamespace::Stop()
{
    // Avahi runs inside the namespace, so it ends before the pair is removed.
    m_avahi.Stop();
    m_pair.Remove();
}
