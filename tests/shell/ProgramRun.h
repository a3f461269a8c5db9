#pragma once

// The real program started by a test: the adapters it finds, its
// environment with a home of its own, and the wait for what it says.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// Waits until the program's output (gathered by its readyRead) holds
// `said`, at most `ms`: no retry beyond the bound, unlike QTRY, which waits
// twice as long again before it reports.
inline bool WaitForOutput(QProcess &program, const QByteArray &output, const QByteArray &said, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!output.contains(said)) {
        if (deadline.hasExpired() || program.state() == QProcess::NotRunning)
            return false;
        program.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    return true;
}

// A veth pair `a` - `b`, both ends up: in a test's own network namespace,
// the only adapters the program finds. False when `ip` cannot make it.
inline bool AddVethPair(const QString &a, const QString &b)
{
    const QString ip = QStringLiteral("ip");
    return QProcess::execute(ip, {"link", "add", a, "type", "veth", "peer", "name", b}) == 0
           && QProcess::execute(ip, {"link", "set", a, "up"}) == 0
           && QProcess::execute(ip, {"link", "set", b, "up"}) == 0;
}

// The environment of a program with a home of its own in `home`, drawing
// offscreen, its debug lines on.
inline QProcessEnvironment ProgramEnvironment(const QString &home)
{
    QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("QT_LOGGING_RULES"));   // the start-up's debug line is the gate
    return env;
}
