// The busy mark of the window's refresh slots: a refresh reached from a
// nested event loop while another runs is kept and run after it, only the
// latest call of each site, in the order the sites first came.
#include "RefreshGuard.h"

#include <QStringList>
#include <QtTest>

class tst_RefreshGuard : public QObject
{
    Q_OBJECT

private slots:
    void latestCallOfASiteRunsAfterTheHolder();
};

void tst_RefreshGuard::latestCallOfASiteRunsAfterTheHolder()
{
    // Sites are told apart by address, as __func__ gives them.
    static const char outer[] = "outer";
    static const char siteA[] = "a";
    static const char siteB[] = "b";
    RefreshGuard guard;
    QStringList ran;
    bool heldWhileKeptRan = false;
    guard.Run(outer, [&] {
        guard.Run(siteA, [&] { ran << "a1"; });
        guard.Run(siteB, [&] { ran << "b1"; });
        guard.Run(siteA, [&] {
            heldWhileKeptRan = guard.IsHeld();
            ran << "a2";
            // A refresh that comes while a kept one runs waits behind it too.
            guard.Run(siteB, [&] { ran << "b2"; });
        });
        ran << "outer";
    });
    QCOMPARE(ran, QStringList({"outer", "a2", "b2"}));
    QVERIFY(heldWhileKeptRan);
    QVERIFY(!guard.IsHeld());

    // Given back, the next call runs at once.
    ran.clear();
    guard.Run(siteA, [&] { ran << "a3"; });
    QCOMPARE(ran, QStringList({"a3"}));
}

QTEST_GUILESS_MAIN(tst_RefreshGuard)
#include "tst_RefreshGuard.moc"
