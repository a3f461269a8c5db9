/*
 * Checks that each folder kind maps to its path without a trailing slash, and that unknown kinds
 * give an empty string.
 */
#include "FolderPath.h"

#include <QtTest>

class tst_FolderPath : public QObject
{
    Q_OBJECT

private slots:
    void kinds();
};

void tst_FolderPath::kinds()
{
    QCOMPARE(GetFolderPath(0), QCoreApplication::applicationDirPath());
    QCOMPARE(GetFolderPath(3), QString());
    QCOMPARE(GetFolderPath(-1), QString());

    // The per-user data folder follows XDG and the names the window sets.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // Qt's test mode would use its own folders and pass over XDG_DATA_HOME, so it is off before
    // the variable is set and the path is asked for.
    QStandardPaths::setTestModeEnabled(false);
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QCoreApplication::setOrganizationName(QStringLiteral("Kalvex"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessavo"));
    const QString data = GetFolderPath(1);
    QCOMPARE(data, home.path() + QStringLiteral("/Kalvex/Tessavo"));
    QVERIFY(!data.endsWith(QLatin1Char('/')));
    QVERIFY(!QFileInfo::exists(data)); // not created here
    QVERIFY(!GetFolderPath(2).isEmpty());
    QVERIFY(!GetFolderPath(2).endsWith(QLatin1Char('/')));
}

QTEST_GUILESS_MAIN(tst_FolderPath)
#include "tst_FolderPath.moc"
