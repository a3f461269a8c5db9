/*
 * Checks how a MAC address and a reported model name together yield a device type, a model number
 * and the names shown to the user, and how the store keeps one record per device. The type depends
 * on both the address prefix and the name, while the number can come from the name alone, so the
 * two are compared separately. The slots ending in _data fill tables, and Qt Test runs the slot of
 * the same base name once per row. Tests that need a store build their own CModelInfo, so no
 * record carries over from one test or row to the next.
 */
#include "CModelInfo.h"
#include "FakeMainWindow.h"
#include "ModelInfoTestSupport.h"

#include <QtTest>

// Kinds and model numbers of devices, the getters of the store and the
// display names.
class tst_ModelClassification : public QObject
{
    Q_OBJECT

private slots:
    void modelNames();
    void classify_data();
    void classify();
    void danteFlagWins();
    void rawMacOverloads();
    void records();
    void wlapTerminal();
    void displayNames_data();
    void displayNames();
};

// Joins the hex digits as text before decoding them: a three-byte prefix and a tail of six digits
// give the six bytes of a full MAC address. Callers pass different tails when they need several
// devices under the same prefix.
static QByteArray MakerMac(const char *tail = "0a0b0c")
{
    return QByteArray::fromHex(QByteArray(TESS_MAKER_OUI_1) + tail);
}

static QByteArray MakerMac2()
{
    return QByteArray::fromHex(QByteArray(TESS_MAKER_OUI_2) + "0d0e0f");
}

void tst_ModelClassification::modelNames()
{
    const QStringList names = {"VRD1-8",     "",          "VRD1-16",    "KMT410-8G",  "KMT410-16G", "KMT420-8G",
                               "KMT420-24G", "KMT420-8PoE", "KMT430-8G", "KMT430-16G", "KMT430-24G", "HTQ50"};
    // Model numbers start at 1 and the list at 0, so number 4 is compared with names.at(3),
    // "KMT410-8G". The order of the list is therefore part of the expectation.
    for (int no = 1; no <= 12; ++no) {
        QCOMPARE(ModelNameOfModelNo(no), names.at(no - 1));
        // The reserved number has an empty name, and an empty name leads back to ModelNoNone, so
        // the way back can't hold for it.
        if (no != ModelNoReserved)
            QCOMPARE(ModelNoOfModelName(names.at(no - 1)), no);
    }
    // Numbers outside the table and numbers without a reported name look the same to the caller:
    // both give an empty text.
    for (int no : {-1, 0, 2, 13, 14, int(ModelNoEnd)})
        QCOMPARE(ModelNameOfModelNo(no), QString());
    // An empty name and an unknown name are told apart: the first means no model, the second some
    // other model.
    QCOMPARE(ModelNoOfModelName(QString()), int(ModelNoNone));
    QCOMPARE(ModelNoOfModelName("vrd1-8"), int(ModelNoOther)); // case-sensitive
    QCOMPARE(ModelNoOfModelName("VRD1-8 "), int(ModelNoOther)); // whole text
}

void tst_ModelClassification::classify_data()
{
    QTest::addColumn<QByteArray>("mac");
    QTest::addColumn<QString>("modelName"); // "-": no record at all
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("no");

    // Type 0 needs a maker prefix together with a known switch name; the last column is the number
    // that name has in the model table.
    QTest::newRow("VRD1-8") << MakerMac() << "VRD1-8" << 0 << 1;
    QTest::newRow("VRD1-16") << MakerMac() << "VRD1-16" << 0 << 3;
    QTest::newRow("KMT410-8G") << MakerMac() << "KMT410-8G" << 0 << 4;
    QTest::newRow("KMT410-16G") << MakerMac() << "KMT410-16G" << 0 << 5;
    QTest::newRow("KMT420-8G") << MakerMac() << "KMT420-8G" << 0 << 6;
    QTest::newRow("KMT420-24G") << MakerMac() << "KMT420-24G" << 0 << 7;
    QTest::newRow("KMT420-8PoE") << MakerMac() << "KMT420-8PoE" << 0 << 8;
    QTest::newRow("KMT430-8G") << MakerMac() << "KMT430-8G" << 0 << 9;
    QTest::newRow("KMT430-16G") << MakerMac() << "KMT430-16G" << 0 << 10;
    QTest::newRow("KMT430-24G second prefix") << MakerMac2() << "KMT430-24G" << 0 << 11;
    QTest::newRow("HTQ50 access point") << MakerMac() << "HTQ50" << 2 << 12;
    // A maker device with a name the table doesn't know still counts as a maker device, type 3
    // with number 14. Without a name it falls to type 4 with number 0, as the rows below show.
    QTest::newRow("other maker model") << MakerMac() << "KMT999" << 3 << 14;
    QTest::newRow("maker, name case differs") << MakerMac() << "htq50" << 3 << 14;
    QTest::newRow("maker, no name") << MakerMac() << "" << 4 << 0;
    QTest::newRow("maker, no record") << MakerMac() << "-" << 4 << 0;
    // The name alone gives number 6, but without the maker prefix the type stays 4. Code that
    // needs a real switch can't go by the number only.
    QTest::newRow("switch name, other vendor") << Mac("0050c2010203") << "KMT420-8G" << 4 << 6;
    QTest::newRow("Dante prefix, named") << Mac("001dc1aabbcc") << "Stage Box" << 1 << 13;
    // The Dante prefix outranks a known switch name: "VRD1-8" would give number 1 but yields 13
    // here. An empty name, as in the next row, leaves the device unclassified in spite of its
    // prefix.
    QTest::newRow("Dante prefix, switch name") << Mac("001dc1aabbcc") << "VRD1-8" << 1 << 13;
    QTest::newRow("Dante prefix, no name") << Mac("001dc1aabbcc") << "" << 4 << 0;
    // Five bytes are no full address, so the maker prefix doesn't count and the type is 4, yet the
    // record is still found under this key and its name gives number 1.
    QTest::newRow("5-byte MAC") << Mac(TESS_MAKER_OUI_1 "0a0b") << "VRD1-8" << 4 << 1;
    QTest::newRow("null MAC") << Mac("000000000000") << "-" << 4 << 0;
}

void tst_ModelClassification::classify()
{
    QFETCH(QByteArray, mac);
    QFETCH(QString, modelName);
    QFETCH(int, type);
    QFETCH(int, no);

    CModelInfo info;
    // An empty name still goes through the setter, so a record without a name and no record at all
    // are separate cases, although the tables expect the same result for both.
    if (modelName != QLatin1String("-"))
        info.SetModelDataModelName(mac, modelName);
    QCOMPARE(int(info.GetModelType(mac)), type);
    QCOMPARE(int(info.GetModelNo(mac)), no);
    QVERIFY(info.GetModelNo(mac) != ModelNoReserved);
}

// The static checks answer 0 for yes and -1 for no, hence the comparisons with a number: in a
// plain condition the two answers would read the wrong way round.
void tst_ModelClassification::danteFlagWins()
{
    // A record whose Dante flag is set is Dante whatever its prefix and name.
    ModelDataInfo record;
    record.SetDanteDevice(true);
    QCOMPARE(CModelInfo::IsModelDante(MakerMac(), record), 0);
    record.SetModelName("KMT420-8G");
    QCOMPARE(CModelInfo::IsModelDante(Mac("0050c2010203"), record), 0);
    // Clearing the flag while name and address stay the same turns the answer to -1, which shows
    // that the flag alone had decided the check before.
    record.SetDanteDevice(false);
    QCOMPARE(CModelInfo::IsModelDante(Mac("0050c2010203"), record), -1);
    QCOMPARE(CModelInfo::IsDanteOui(Mac("001dc1000000")), 0);
    QCOMPARE(CModelInfo::IsDanteOui(Mac("001dc2000000")), -1);
    QCOMPARE(CModelInfo::IsDanteOui(QByteArray()), -1);

    // The product type is stored while the flag is off and must not show yet. Setting the flag on
    // the same record switches the display name from the model name to the product type.
    DanteInfo dante;
    dante.SetProductType("Amp 4ch");
    record.SetDanteInfo(dante);
    QCOMPARE(CModelInfo::ConvertDispModelName(record), QStringLiteral("KMT420-8G"));
    record.SetDanteDevice(true);
    QCOMPARE(CModelInfo::ConvertDispModelName(record), QStringLiteral("Amp 4ch"));
}

void tst_ModelClassification::rawMacOverloads()
{
    CModelInfo info;
    const QByteArray mac = MakerMac();
    info.SetModelDataModelName(mac, "KMT430-16G");
    unsigned char raw[6];
    // The array starts uninitialised. A failing QCOMPARE leaves the slot at once, so the lookups
    // below never read bytes that were not filled in.
    QCOMPARE(MacBytesToRaw(mac, raw), 0);
    QCOMPARE(info.GetModelNo(raw), ModelNoKMT430_16G);
    // The cast selects the pointer overload, which must answer a null address with ModelNoNone and
    // not read from it.
    QCOMPARE(info.GetModelNo(static_cast<const unsigned char *>(nullptr)), ModelNoNone);
    QCOMPARE(info.GetModelFwUpdateExec(raw), false);
}

void tst_ModelClassification::records()
{
    CModelInfo info;
    const QByteArray a = MakerMac("000001");
    const QByteArray b = MakerMac("000002");
    const QByteArray c = MakerMac("000003");
    // Device a enters the store first but gets its model name last. Finding it at index 0 later
    // shows that naming a device doesn't move its record.
    info.SetModelDataSystemName(a, "rack-1"); // seen, not yet named
    info.SetModelDataModelName(b, "KMT420-8G");
    info.SetModelDataModelName(c, "HTQ50");
    info.SetModelDataModelName(a, "KMT410-8G");

    QList<ModelDataInfo> list;
    info.GetModelDataInfoList(list);
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(0).GetMacAddress(), a); // order first seen
    QCOMPARE(list.at(0).GetSystemName(), QStringLiteral("rack-1"));
    QVERIFY(list.at(0).GetUpdateTime().isValid());

    // An unnamed record (a device seen only as a terminal) is left out.
    const QByteArray term = Mac("0050c2000009");
    info.SetModelDataSystemName(term, "x");
    // Emptied first, so that the count below reflects the second call alone.
    list.clear();
    info.GetModelDataInfoList(list);
    QCOMPARE(list.size(), 3);

    // A MAC without a record leaves the outputs as they were.
    ModelDataInfo out;
    out.SetModelName("untouched");
    info.GetModelDataInfo(Mac("0050c2777777"), out);
    QCOMPARE(out.GetModelName(), QStringLiteral("untouched"));
    // Device b does have a record, but this test stores no VLAN data for it. Asking for port 1
    // must leave the caller's object alone, so its port number is still 5.
    ModelVlanInfo vlan(5, {VlanIdInfo(10, 1)});
    info.GetModelVlanInfo(b, 1, vlan);
    QCOMPARE(vlan.GetPortNo(), 5);
    QCOMPARE(info.GetModelDataInfoPortCnt(Mac("0050c2777777")), 0);

    // Copies are copies.
    ModelDataInfo copy;
    // The same object is fetched, changed and fetched again. If the change had reached the store,
    // the second fetch would bring back "changed".
    info.GetModelDataInfo(b, copy);
    copy.SetModelName("changed");
    info.GetModelDataInfo(b, copy);
    QCOMPARE(copy.GetModelName(), QStringLiteral("KMT420-8G"));
}

void tst_ModelClassification::wlapTerminal()
{
    CModelInfo info;
    const QByteArray ap = MakerMac("0000a1");
    const QByteArray sw = MakerMac("0000a2");
    const QByteArray phone = Mac("0050c2000001");
    const QByteArray laptop = Mac("0050c2000002");
    const QByteArray unknown = Mac("0050c2000003");
    info.SetModelDataModelName(ap, "HTQ50");
    info.SetModelDataModelName(sw, "KMT420-8G");
    // Even an empty system name creates a record. That is all that separates phone from unknown,
    // which is otherwise listed in the same way.
    info.SetModelDataSystemName(phone, "");
    info.SetModelDataSystemName(laptop, "");

    QVERIFY(!info.IsWlapTerminal(phone)); // no network manager yet
    FakeNetworkManagerLink link;
    // Each entry holds a device, its port and the address seen there. Only phone meets all the
    // conditions: it is listed under the access point, with port -1 instead of a wired port, and
    // it has a record. The link isn't passed to info; its construction is enough for the lookups
    // below to see the entries.
    link.compare = {{sw, 3, ap}, {ap, -1, phone}, {sw, 4, laptop}, {ap, -1, unknown}, {ap, 2, sw}};
    QVERIFY(info.IsWlapTerminal(phone));
    QVERIFY(!info.IsWlapTerminal(laptop));  // on a switch port
    QVERIFY(!info.IsWlapTerminal(unknown)); // no record
    QVERIFY(!info.IsWlapTerminal(sw));      // wired port of the access point
}

void tst_ModelClassification::displayNames_data()
{
    QTest::addColumn<QByteArray>("mac");
    QTest::addColumn<QString>("modelName"); // "-": no record
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("dispName");
    QTest::addColumn<QString>("treeName");

    const QByteArray sw = MakerMac("0a0b0c");
    // The tree name's parts each stand isolated: "\u2068" to "\u2069".
    QTest::newRow("switch with label") << sw << "KMT420-8G" << "FOH rack" << "FOH rack"
                                       << "\u2068KMT420-8G\u2069 (\u2068FOH rack\u2069)";
    // Without a label the last three bytes of the address stand in, as upper-case hex: the tail
    // 0a0b0c becomes "0A0B0C".
    QTest::newRow("switch, MAC tail") << sw << "KMT420-8G" << "" << "0A0B0C" << "\u2068KMT420-8G\u2069 (\u20680A0B0C\u2069)";
    // With no model name the part before the brackets is empty, but the blank that follows it
    // stays, so the tree name begins with a blank.
    QTest::newRow("terminal only") << Mac("0050c2ab12ef") << "-" << "" << "AB12EF" << " (\u2068AB12EF\u2069)";
    // A Dante device's own name serves as its display name and isn't repeated as a model in front
    // of the brackets. A label replaces it, as in the next row.
    QTest::newRow("Dante, name") << Mac("001dc1000001") << "Stage-Left" << "" << "Stage-Left" << " (\u2068Stage-Left\u2069)";
    QTest::newRow("Dante, label") << Mac("001dc1000001") << "Stage-Left" << "Mics" << "Mics" << " (\u2068Mics\u2069)";
    // A short address has no tail to show. The brackets remain, without isolate characters around
    // the empty text.
    QTest::newRow("5-byte MAC") << Mac("0050c2ab12") << "-" << "" << "" << " ()";
}

void tst_ModelClassification::displayNames()
{
    QFETCH(QByteArray, mac);
    QFETCH(QString, modelName);
    QFETCH(QString, label);
    QFETCH(QString, dispName);
    QFETCH(QString, treeName);

    // Declared before the store, so it is set up first and, as locals are destroyed in reverse
    // order, outlives it.
    TestDataHome home;
    CModelInfo info;
    if (modelName != QLatin1String("-"))
        info.SetModelDataModelName(mac, modelName);
    if (!label.isEmpty()) {
        // The label entry is created before the label is set. Checking the result of
        // ChangeModelLabel makes a refused label fail here and not as a puzzling name mismatch
        // below.
        info.SetLabelSettingDefaultModelName(mac, modelName);
        QVERIFY(info.ChangeModelLabel(mac, label));
    }
    QCOMPARE(info.GetDispName(mac), dispName);
    QCOMPARE(info.GetTreeDispName(mac), treeName);
}

// Starts a QCoreApplication only, so the test runs without a display.
QTEST_GUILESS_MAIN(tst_ModelClassification)
#include "tst_ModelClassification.moc"
