// The tree's sort of a comparison list against the plain stable sort by the
// tree's order, and the stretches of each parent in the sorted list.

#include "TreeOrder.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>

// Sorts pseudo-random lists of parent, port and MAC entries with SortForTree and compares the
// result with std::stable_sort under TreeOrder, so the library sort is the reference both for the
// order of keys and for the order of ties. RandomList makes the input from a seed, and Describe
// turns a list into text lines that can be compared. The second test takes a sorted list on to
// EntriesByParent and joins the pieces again, to see that no entry is lost, repeated or misplaced.
class tst_TreeOrder : public QObject
{
    Q_OBJECT

private:
    // Each entry's own MAC is its position in the unsorted list, so equal
    // keys show whether the sort kept their order.
    static QList<CompareMatchInfo> RandomList(const QList<QByteArray> &parents, int size, quint32 seed)
    {
        // A fixed seed gives the same list in each run, so a failure can be repeated.
        QRandomGenerator random(seed);
        // Besides usual ports the list has -1 and both ends of the int range, where a comparison
        // by subtraction would overflow.
        const int ports[] = {-1, 0, 1, 2, 27, 28, 0x7FFFFFFF, int(0x80000000)};
        QList<CompareMatchInfo> list;
        for (int i = 0; i < size; ++i) {
            // The index is below parents.size(), so the list of parents must not be empty.
            const QByteArray parent = parents.at(random.bounded(parents.size()));
            const int port = ports[random.bounded(int(std::size(ports)))];
            list << CompareMatchInfo(parent, port, QByteArray::number(i), int(random.bounded(5)));
        }
        return list;
    }

    static QStringList Describe(const QList<CompareMatchInfo> &list)
    {
        // The parent is raw bytes and goes out as hex; the own MAC is already the decimal position
        // written by RandomList.
        QStringList lines;
        for (const CompareMatchInfo &e : list)
            lines << QStringLiteral("%1/%2/%3")
                         .arg(QString::fromLatin1(e.GetParentMacAddr().toHex()))
                         .arg(e.GetPort())
                         .arg(QString::fromLatin1(e.GetMacAddr()));
        return lines;
    }

private slots:
    void sortsLikeTheStableSortByTreeOrder_data()
    {
        QTest::addColumn<QList<QByteArray>>("parents");
        const QList<QByteArray> macs = {QByteArray::fromHex("a4c1e0000001"), QByteArray::fromHex("a4c1e0000002"),
                                        QByteArray::fromHex("ffffffffffff"), QByteArray::fromHex("000000000000"),
                                        QByteArray::fromHex("a4c1e0800001")};
        QTest::newRow("MACs") << macs;
        // Prefixes of each other, zero bytes at the end and bytes above 0x7F:
        // where padding and length have to give the byte-wise order.
        QTest::newRow("prefixes and lengths")
            << QList<QByteArray>{QByteArray(), QByteArray::fromHex("00"), QByteArray::fromHex("0000"),
                                 QByteArray::fromHex("a4"), QByteArray::fromHex("a400"), QByteArray::fromHex("a401"),
                                 QByteArray::fromHex("a4c1e000"), QByteArray::fromHex("a4c1e0000000"),
                                 QByteArray::fromHex("a4c1e000000000"), QByteArray::fromHex("ffffffffffffffff"),
                                 QByteArray::fromHex("80")};
        // Nine bytes, too many for a 64-bit integer, and different from the first MAC only by
        // three zero bytes at the end.
        QTest::newRow("one longer than 8 bytes")
            << (macs + QList<QByteArray>{QByteArray::fromHex("a4c1e0000001000000")});
    }

    void sortsLikeTheStableSortByTreeOrder()
    {
        QFETCH(QList<QByteArray>, parents);
        for (quint32 seed = 1; seed <= 20; ++seed) {
            // Even 11 parents with 8 ports give only 88 pairs for 300 entries, so pairs repeat and
            // a sort that reorders ties is noticed.
            const QList<CompareMatchInfo> list = RandomList(parents, 300, seed);
            QList<CompareMatchInfo> expected = list;
            std::stable_sort(expected.begin(), expected.end(), TreeOrder);
            QList<CompareMatchInfo> sorted = list;
            SortForTree(sorted);
            QCOMPARE(Describe(sorted), Describe(expected));
        }
        QList<CompareMatchInfo> empty;
        SortForTree(empty);
        QVERIFY(empty.isEmpty());
    }

    void eachParentHasItsStretch()
    {
        QList<CompareMatchInfo> sorted = RandomList(
            {QByteArray::fromHex("a4c1e0000001"), QByteArray::fromHex("a4c1e0000002"), QByteArray()}, 200, 7);
        SortForTree(sorted);
        const QHash<QByteArray, TreeEntries> byParent = EntriesByParent(sorted);
        QCOMPARE(byParent.size(), 3);
        QList<CompareMatchInfo> joined;
        // The order here matters: the empty parent first, then the MACs ascending, because the
        // joined stretches must equal the whole sorted list.
        for (const QByteArray &parent : {QByteArray(), QByteArray::fromHex("a4c1e0000001"),
                                         QByteArray::fromHex("a4c1e0000002")}) {
            QVERIFY(byParent.contains(parent));
            for (const CompareMatchInfo &e : byParent.value(parent)) {
                QCOMPARE(e.GetParentMacAddr(), parent);
                joined << e;
            }
        }
        QCOMPARE(Describe(joined), Describe(sorted));
        QVERIFY(EntriesByParent({}).isEmpty());
    }
};

QTEST_APPLESS_MAIN(tst_TreeOrder)
#include "tst_TreeOrder.moc"
