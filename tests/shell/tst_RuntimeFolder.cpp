// Every test runs with a runtime folder of its own: the window's
// single-instance socket lives there, so a window test neither takes the
// wake-up socket of a program running on the desktop nor another test's.
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Owner-only, as Qt requires of a runtime folder; empty when it is so.
QString FolderFault(const QString &path)
{
    struct stat st{};
    if (stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is no folder").arg(path);
    if (st.st_uid != geteuid())
        return QStringLiteral("%1 is owned by uid %2").arg(path).arg(st.st_uid);
    if ((st.st_mode & 07777) != 0700)
        return QStringLiteral("%1 has mode %2").arg(path).arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return QString();
}

QString Canonical(const QString &path) { return QFileInfo(path).canonicalFilePath(); }

} // namespace

class tst_RuntimeFolder : public QObject
{
    Q_OBJECT

private slots:
    void thisTestHasItsOwn();
    void noTwoTestsShareOne();
};

void tst_RuntimeFolder::thisTestHasItsOwn()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QVERIFY2(!runtime.isEmpty(), "XDG_RUNTIME_DIR is not set");
    // Looked at before Qt touches it: Qt would mend the mode silently.
    const QString fault = FolderFault(runtime);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    // Inside the build, named after this test, and not the home.
    const QString build = Canonical(qEnvironmentVariable("TESS_BINARY_DIR"));
    QVERIFY(!build.isEmpty());
    QVERIFY2(Canonical(runtime).startsWith(build + QLatin1Char('/')), qPrintable(runtime));
    QCOMPARE(QFileInfo(runtime).fileName(), QCoreApplication::applicationName());
    QVERIFY(Canonical(runtime) != Canonical(QDir::homePath()));

    // The window's wake-up socket goes there.
    QCOMPARE(Canonical(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)), Canonical(runtime));
    QCOMPARE(QFileInfo(SingleInstanceSocketPath(WakeUpServerName())).absolutePath(), runtime);
}

// Every test CTest knows of that runs with a home of its own (the test
// programs; the fuzzers and the layering script run no program of ours that
// opens a socket), from CTest's own listing of their environments.
void tst_RuntimeFolder::noTwoTestsShareOne()
{
    QProcess ctest;
    ctest.setWorkingDirectory(qEnvironmentVariable("TESS_BINARY_DIR"));
    ctest.start(QStringLiteral(TESS_CTEST_COMMAND), {QStringLiteral("--show-only=json-v1")});
    QVERIFY(ctest.waitForFinished(60000));
    QCOMPARE(ctest.exitCode(), 0);
    const QJsonArray tests = QJsonDocument::fromJson(ctest.readAllStandardOutput()).object().value("tests").toArray();
    QVERIFY2(tests.size() > 1, "ctest listed no tests");

    QHash<QString, QString> owner;   // canonical runtime folder -> test
    int checked = 0;
    for (const QJsonValue &test : tests) {
        const QString name = test.toObject().value("name").toString();
        QString home, runtime;
        for (const QJsonValue &property : test.toObject().value("properties").toArray()) {
            if (property.toObject().value("name").toString() != QLatin1String("ENVIRONMENT"))
                continue;
            for (const QJsonValue &entry : property.toObject().value("value").toArray()) {
                const QString text = entry.toString();
                if (text.startsWith(QLatin1String("HOME=")))
                    home = text.mid(5);
                if (text.startsWith(QLatin1String("XDG_RUNTIME_DIR=")))
                    runtime = text.mid(16);
            }
        }
        if (home.isEmpty())
            continue;
        ++checked;
        QVERIFY2(!runtime.isEmpty(), qPrintable(name + QStringLiteral(" runs without a runtime folder of its own")));
        const QString fault = FolderFault(runtime);
        QVERIFY2(fault.isEmpty(), qPrintable(name + QStringLiteral(": ") + fault));
        const QString key = Canonical(runtime);
        QVERIFY2(!owner.contains(key), qPrintable(name + QStringLiteral(" shares ") + runtime + QStringLiteral(" with ") +
                                                  owner.value(key)));
        owner.insert(key, name);
    }
    QVERIFY2(checked > 1, "no test with a home of its own listed");
}

QTEST_GUILESS_MAIN(tst_RuntimeFolder)
#include "tst_RuntimeFolder.moc"
