// The snapshot grouped by parent: each parent's entries in list order, and
// the list without some parents, whether a parent's entries stand together
// or not, and after the snapshot changed.
#include "SnapshotByParent.h"

#include <QtTest>

namespace {

// One entry per letter: its parent is the letter, its device its position.
QList<ConnectInfo> Snapshot(const QString &parents)
{
    QList<ConnectInfo> list;
    for (int i = 0; i < parents.size(); ++i)
        list.append(ConnectInfo(QByteArray(1, parents.at(i).toLatin1()), 1, QByteArray(1, char('0' + i))));
    return list;
}

// The devices of `list`, as the positions they were made at.
QString Devices(const QList<ConnectInfo> &list)
{
    QString out;
    for (const ConnectInfo &c : list)
        out += QLatin1Char(c.GetMacAddr().at(0));
    return out;
}

QString Parents(const QList<QByteArray> &parents)
{
    QString out;
    for (const QByteArray &p : parents)
        out += QString::fromLatin1(p);
    return out;
}

} // namespace

class tst_SnapshotByParent : public QObject
{
    Q_OBJECT
private slots:
    void groups_data();
    void groups();
    void followsAChangedSnapshot();
};

void tst_SnapshotByParent::groups_data()
{
    QTest::addColumn<QString>("snapshot");
    QTest::addColumn<QString>("parents");
    QTest::addColumn<QString>("ofA");
    QTest::addColumn<QString>("withoutB");
    QTest::newRow("empty") << "" << "" << "" << "";
    QTest::newRow("one") << "A" << "A" << "0" << "0";
    QTest::newRow("runs") << "AABBC" << "ABC" << "01" << "014";
    QTest::newRow("parent apart") << "ABAAB" << "AB" << "023" << "023";
    QTest::newRow("every other") << "BABAB" << "BA" << "13" << "13";
}

void tst_SnapshotByParent::groups()
{
    QFETCH(QString, snapshot);
    QFETCH(QString, parents);
    QFETCH(QString, ofA);
    QFETCH(QString, withoutB);
    SnapshotByParent index;
    index.Sync(Snapshot(snapshot));
    QCOMPARE(Parents(index.Parents()), parents);
    QCOMPARE(Devices(index.Of("A")), ofA);
    QCOMPARE(Devices(index.Without(UnreadParents({"B"}))), withoutB);
    QCOMPARE(Devices(index.Without({})), Devices(Snapshot(snapshot)));
}

void tst_SnapshotByParent::followsAChangedSnapshot()
{
    SnapshotByParent index;
    index.Sync(Snapshot("AAB"));
    QCOMPARE(Devices(index.Of("B")), QStringLiteral("2"));
    index.Sync(Snapshot("BCC"));
    QCOMPARE(Parents(index.Parents()), QStringLiteral("BC"));
    QCOMPARE(Devices(index.Of("A")), QString());
    QCOMPARE(Devices(index.Of("B")), QStringLiteral("0"));
    QCOMPARE(Devices(index.Without(UnreadParents({"B"}))), QStringLiteral("12"));
}

QTEST_APPLESS_MAIN(tst_SnapshotByParent)
#include "tst_SnapshotByParent.moc"
