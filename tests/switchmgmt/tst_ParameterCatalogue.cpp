/*
 * Checks the parameter catalogue and the permission matrix against a separate copy in kExpected. A
 * model number leads to a family, the family picks a column of permission cells, and the cell
 * decides which operations are allowed. The tests cover the table and its lookup, the step from
 * model to family, the raw matrix, the check by model number, and the check by switch address,
 * which gets the model from the current ISwitchHost. Row order matters: row i here is compared
 * with row i of the table and of the matrix, so a new parameter needs its row at the same
 * position.
 */
#include "FakeSwitchHost.h"
#include "ManagementMessage.h"
#include "ModelTable.h"
#include "ParameterCatalogue.h"

#include <QSet>
#include <QtTest>

namespace {

// The catalogue as documented for the switches: name, id, value kind, index
// kind, and per family 0..5 what is allowed (G get, S set, X exec, - none).
struct ExpectedRow
{
    const char *name;
    uint16_t id;
    int valueKind;
    int indexKind;
    // Six cells separated by single spaces, one per family in order. A cell can hold several
    // letters, as GS does for get and set.
    const char *families;
};

// Must keep the order of ParameterTable() and have ParameterCount rows. A row in the wrong place
// fails on its name, even when its contents are right.
const ExpectedRow kExpected[] = {
    {"boot-rom-version", 0x0101, ValueOctetString, 0, "G G G G G G"},
    {"firmware-revision", 0x0102, ValueOctetString, 0, "G G G G G G"},
    {"serial-number", 0x0103, ValueOctetString, 0, "G G G G G G"},
    {"model-name", 0x0104, ValueOctetString, 0, "G G G G G G"},
    {"system-macaddress", 0x0105, ValueOctetString, 0, "G G G G G G"},
    {"system-name", 0x0106, ValueOctetString, 0, "GS GS G G G G"},
    {"energy-saving", 0x0107, ValueInteger, 0, "GS GS - - - G"},
    {"led-brightness", 0x0108, ValueInteger, 0, "GS GS - - - -"},
    {"status-led-mode", 0x0109, ValueInteger, 0, "G G - - - -"},
    {"status-fan", 0x010A, ValueInteger, 0, "G G - - - -"},
    {"restart", 0x010B, ValueNull, 0, "X X X - - X"},
    {"system-uptime", 0x010C, ValueInteger, 0, "G G G - - G"},
    {"power-supply", 0x010D, ValueInteger, 0, "- - G - - -"},
    {"status-fan-rpm", 0x010E, ValueInteger, 0, "- G - - - -"},
    {"port-speed", 0x0201, ValueInteger, 1, "GS GS - - - G"},
    {"port-use", 0x0202, ValueInteger, 1, "GS GS - - - G"},
    {"port-auto-crossover", 0x0203, ValueInteger, 1, "GS GS - - - G"},
    {"port-speed-downshift", 0x0204, ValueInteger, 1, "GS GS - - - G"},
    {"port-flow-control", 0x0205, ValueInteger, 1, "GS GS - - - G"},
    {"status-port-speed", 0x0206, ValueInteger, 1, "G G G G G G"},
    {"port-blocking-control-packet", 0x0207, ValueInteger, 1, "GS GS - - - -"},
    {"port-blocking-data-packet", 0x0208, ValueInteger, 1, "GS GS - - - -"},
    {"port-eee", 0x0209, ValueInteger, 1, "- - - G G -"},
    {"status-port-eee", 0x020A, ValueInteger, 1, "- - - G G -"},
    {"macaddress-aging", 0x0301, ValueInteger, 0, "GS GS - - - G"},
    {"macaddress-aging-timer", 0x0302, ValueInteger, 0, "GS GS - - - G"},
    {"status-macaddress-addr", 0x0303, ValueInteger, 2, "G G G G G G"},
    {"status-macaddress-port", 0x0304, ValueOctetString, 1, "G G - G G G"},
    {"clear-macaddress-table", 0x0305, ValueNull, 0, "X X X X X X"},
    {"vlan-id", 0x0401, ValueInteger, 4, "GS GS GS - - -"},
    {"vlan-port-mode", 0x0402, ValueInteger, 1, "GS GS GS - - -"},
    {"vlan-access", 0x0403, ValueInteger, 1, "GS GS GS - - -"},
    {"vlan-trunk", 0x0404, ValueInteger, 8, "GS GS GS - - -"},
    {"vlan-multiple-use", 0x0405, ValueInteger, 0, "GS GS - - - -"},
    {"vlan-multiple", 0x0406, ValueInteger, 6, "GS GS - - - -"},
    {"qos-dscp-remark-type", 0x0501, ValueInteger, 1, "GS GS - - - -"},
    {"qos-dscp-remark-class", 0x0502, ValueInteger, 1, "GS GS - - - -"},
    {"qos-speed-unit", 0x0503, ValueInteger, 0, "GS GS - - - -"},
    {"qos-policing-use", 0x0504, ValueInteger, 1, "GS GS - - - -"},
    {"qos-policing-speed", 0x0505, ValueInteger, 1, "GS GS - - - -"},
    {"qos-shaping-use", 0x0506, ValueInteger, 1, "GS GS - - - -"},
    {"qos-shaping-speed", 0x0507, ValueInteger, 1, "GS GS - - - -"},
    {"mirroring-use", 0x0601, ValueInteger, 0, "GS GS - - - -"},
    {"mirroring-dest", 0x0602, ValueInteger, 0, "GS GS - - - -"},
    {"mirroring-src-rx", 0x0603, ValueInteger, 1, "GS GS - - - -"},
    {"mirroring-src-tx", 0x0604, ValueInteger, 1, "GS GS - - - -"},
    {"counter-frame-rx-type", 0x0701, ValueInteger, 7, "GS GS - G G G"},
    {"counter-frame-tx-type", 0x0702, ValueInteger, 7, "GS GS - G G G"},
    {"status-counter-frame-rx", 0x0703, ValueInteger, 7, "G G - G G G"},
    {"status-counter-frame-tx", 0x0704, ValueInteger, 7, "G G - G G G"},
    {"status-counter-octet-rx", 0x0705, ValueInteger, 1, "G G - G G G"},
    {"status-counter-octet-tx", 0x0706, ValueInteger, 1, "G G - G G G"},
    {"clear-counter", 0x0707, ValueNull, 0, "X X - - - X"},
    {"loopdetect-count", 0x0801, ValueInteger, 0, "GS GS - - - -"},
    {"loopdetect-time", 0x0802, ValueInteger, 0, "GS GS - - - -"},
    {"loopdetect-linkdown", 0x0803, ValueInteger, 0, "GS GS - - - G"},
    {"loopdetect-recovery-timer", 0x0804, ValueInteger, 0, "GS GS - - - -"},
    {"loopdetect-port-use", 0x0805, ValueInteger, 1, "GS GS - - - G"},
    {"status-loopdetect-port", 0x0806, ValueInteger, 1, "G G - G G G"},
    {"status-loopdetect-recovery-timer", 0x0807, ValueInteger, 1, "G G - - - -"},
    {"reset-loopdetect", 0x0808, ValueNull, 0, "X X - - - X"},
    {"loopdetect-use-control-packet", 0x0809, ValueInteger, 0, "GS GS - - - -"},
    {"poe-class", 0x0901, ValueInteger, 1, "- GS - - - -"},
    {"status-poe-supply", 0x0902, ValueInteger, 1, "- G - - - -"},
    {"status-poe-detect-class", 0x0903, ValueInteger, 1, "- G - - - -"},
    {"status-poe-temperature", 0x0904, ValueInteger, 0, "- G - - - -"},
    {"status-poe-state", 0x0905, ValueInteger, 1, "- G - - - -"},
    {"restart-poe-supply", 0x0906, ValueNull, 0, "- X - - - -"},
    {"routebackup-backup-port", 0x0A01, ValueInteger, 1, "GS GS - - - -"},
    {"status-routebackup-port", 0x0A02, ValueInteger, 1, "G G - - - -"},
    {"airlink-enable", 0x1001, ValueInteger, 12, "- - G - - -"},
    {"airlink-mode", 0x1002, ValueOctetString, 12, "- - G - - -"},
    {"airlink-channel", 0x1003, ValueOctetString, 12, "- - G - - -"},
    {"airlink-bandwidth", 0x1004, ValueInteger, 12, "- - G - - -"},
    {"airlink-station", 0x1005, ValueInteger, 12, "- - G - - -"},
    {"airlink-mdm-use", 0x1006, ValueInteger, 0, "- - G - - -"},
    {"ap-revup-go", 0x1011, ValueNull, 0, "- - X - - -"},
    {"ap-system-location", 0x1012, ValueInteger, 0, "- - G - - -"},
    {"ap-ip-vlan-address", 0x1013, ValueOctetString, 0, "- - GS GS GS -"},
    {"ap-vlan-register-number", 0x1014, ValueOctetString, 10, "- - G - - -"},
    {"port-vlan-id-all", 0x1015, ValueOctetString, 1, "- - - G G -"},
};

// One model number per family, in family order.
const int kModelOfFamily[CapabilityFamilyCount] = {6, 8, 12, 9, 1, 4};

QStringList Cells(const char *families)
{
    // Splits at every single space, so a doubled space in a row would add an empty cell and shift
    // the later families by one.
    return QString::fromLatin1(families).split(' ');
}

QByteArray MacOf(int model)
{
    // Puts the model number into the sixth and last byte, which gives each model an address of its
    // own; model 12 ends in 0C.
    return QByteArray::fromHex("020000000000").replace(5, 1, QByteArray(1, char(model)));
}

} // namespace

class tst_ParameterCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void catalogueRows();
    void findParameterExact_data();
    void findParameterExact();
    void familyOfModel();
    void matrixMatchesCatalogue();
    void checkCapabilityByModel();
    void checkCapabilitySamples_data();
    void checkCapabilitySamples();
    void checkCapabilityThroughHost();
};

void tst_ParameterCatalogue::catalogueRows()
{
    // Compared first, because the loop below reads ParameterCount rows of kExpected and would run
    // past its end if the array were shorter.
    QCOMPARE(int(sizeof kExpected / sizeof kExpected[0]), ParameterCount);
    const ParameterInfo *table = ParameterTable();
    QSet<QString> names;
    QSet<int> ids;
    for (int i = 0; i < ParameterCount; ++i) {
        const ExpectedRow &e = kExpected[i];
        QCOMPARE(QString(table[i].name), QString(e.name));
        QCOMPARE(int(table[i].id), int(e.id));
        QCOMPARE(table[i].valueKind, e.valueKind);
        QCOMPARE(table[i].indexKind, e.indexKind);
        const ParameterInfo *found = FindParameter(e.name);
        // Compares addresses, not contents: the lookup has to return the table's own row. With a
        // name used twice, one of the two rows would fail here, since a single lookup can't return
        // both.
        QVERIFY2(found == &table[i], e.name);
        names.insert(e.name);
        ids.insert(e.id);
    }
    // A set drops duplicates, so a repeated name or id leaves it smaller than ParameterCount. For
    // ids this is the only place where a repetition shows up.
    QCOMPARE(names.size(), ParameterCount);
    QCOMPARE(ids.size(), ParameterCount);

    const ParameterInfo *sn = FindParameter("system-name");
    QVERIFY(sn);
    QCOMPARE(int(sn->id), 0x0106);
    QCOMPARE(sn->valueKind, int(ValueOctetString));
}

void tst_ParameterCatalogue::findParameterExact_data()
{
    // Near misses of one existing name, which the lookup has to refuse: other case, one character
    // less or more, another separator. A lookup that folded case, trimmed spaces or matched
    // prefixes would fail one of them.
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("upper case") << QByteArray("System-Name");
    QTest::newRow("all upper") << QByteArray("SYSTEM-NAME");
    QTest::newRow("prefix") << QByteArray("system-nam");
    QTest::newRow("longer") << QByteArray("system-names");
    QTest::newRow("trailing space") << QByteArray("system-name ");
    QTest::newRow("underscore") << QByteArray("system_name");
    QTest::newRow("empty") << QByteArray("");
    // The length is given because the text holds a NUL: 11 characters of the name, the NUL and an
    // x make 13. Without it the array would end at the NUL and hold the valid name.
    QTest::newRow("embedded NUL") << QByteArray("system-name\0x", 13);
}

void tst_ParameterCatalogue::findParameterExact()
{
    QFETCH(QByteArray, name);
    // Passes pointer and size, so the bytes after an embedded NUL take part in the comparison. A
    // plain C string would stop at the NUL and be found.
    QVERIFY(!FindParameter(std::string_view(name.constData(), size_t(name.size()))));
}

void tst_ParameterCatalogue::familyOfModel()
{
    // By model number from 0 on; a new model adds its family here, and the
    // list fails on its length until it does.
    const int expected[] = {-1, 4, 4, 4, 5, 5, 0, 0, 1, 3, 3, 3, 2, -1, -1};
    // Guards the loop, which uses the model number as index into the list. It also makes a raised
    // ModelNoEnd fail here until the list has grown.
    QCOMPARE(int(sizeof expected / sizeof expected[0]), int(ModelNoEnd));
    for (int model = 0; model < int(ModelNoEnd); ++model)
        QCOMPARE(CapabilityFamilyOf(model), expected[model]);
    // The first number past the end and the first below zero have no family, just like the models
    // listed with -1.
    QCOMPARE(CapabilityFamilyOf(ModelNoEnd), -1);
    QCOMPARE(CapabilityFamilyOf(-1), -1);
    // An invalid family gives a null matrix, so the -1 of an unknown model must not be used to
    // read rows without a test.
    QVERIFY(!CapabilityMatrix(-1));
    QVERIFY(!CapabilityMatrix(CapabilityFamilyCount));
}

// Every cell of every family, read straight from the matrix.
void tst_ParameterCatalogue::matrixMatchesCatalogue()
{
    for (int f = 0; f < CapabilityFamilyCount; ++f) {
        const CapabilityInfo *rows = CapabilityMatrix(f);
        QVERIFY(rows);
        for (int i = 0; i < ParameterCount; ++i) {
            // Reads an empty cell if the row has fewer than six, so a missing cell is expected to
            // allow nothing. The dash does the same, as it contains none of the three letters.
            const QString cell = Cells(kExpected[i].families).value(f);
            // Names the family and parameter in the failure message, since the loop position alone
            // is not reported.
            const QByteArray where = QStringLiteral("family %1 %2").arg(f).arg(kExpected[i].name).toLatin1();
            // The matrix carries its own ids, and they have to follow the catalogue's order in
            // every family, including rows where nothing is allowed.
            QVERIFY2(rows[i].id == kExpected[i].id, where.constData());
            // The flags are compared as numbers and must be exactly 0 or 1; another nonzero value
            // fails.
            QVERIFY2(rows[i].get == (cell.contains('G') ? 1 : 0), where.constData());
            QVERIFY2(rows[i].set == (cell.contains('S') ? 1 : 0), where.constData());
            QVERIFY2(rows[i].exec == (cell.contains('X') ? 1 : 0), where.constData());
        }
    }
}

// Every model number against every row and operation.
void tst_ParameterCatalogue::checkCapabilityByModel()
{
    // Starts one below the first model number and includes ModelNoEnd, so both sides of the valid
    // range are covered.
    for (int model = -1; model <= ModelNoEnd; ++model) {
        const int family = CapabilityFamilyOf(model);
        for (const ExpectedRow &e : kExpected) {
            // A model without a family gets an empty cell, which turns every expectation below
            // into a refusal. For model 9, family 3, the system-name row gives G: get is allowed,
            // set and exec are not.
            const QString cell = family < 0 ? QString() : Cells(e.families).value(family);
            const QByteArray where = QStringLiteral("model %1 %2").arg(model).arg(e.name).toLatin1();
            QVERIFY2(CheckCapabilityForModel(model, e.id, OperationGet) == cell.contains('G'), where);
            QVERIFY2(CheckCapabilityForModel(model, e.id, OperationSet) == cell.contains('S'), where);
            // Both set operations follow the same S; neither has a permission letter of its own.
            QVERIFY2(CheckCapabilityForModel(model, e.id, OperationSetAlt) == cell.contains('S'), where);
            QVERIFY2(CheckCapabilityForModel(model, e.id, OperationExec) == cell.contains('X'), where);
            // Operation numbers on either side of the known ones are refused even where the row
            // allows everything else.
            QVERIFY2(!CheckCapabilityForModel(model, e.id, 4), where);
            QVERIFY2(!CheckCapabilityForModel(model, e.id, -1), where);
        }
        // Ids without a catalogue row are refused for every model. 0x0110 lies in the gap between
        // 0x010E and 0x0201, so it also catches a check that only looks at the range.
        QVERIFY(!CheckCapabilityForModel(model, 0x0000, OperationGet));
        QVERIFY(!CheckCapabilityForModel(model, 0x0110, OperationGet));
    }
}

void tst_ParameterCatalogue::checkCapabilitySamples_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("operation");
    // A string of family digits, so "015" stands for families 0, 1 and 5. Operations are given as
    // plain numbers here: 0 and 1 are both set, 2 is get, 3 is exec and 4 is none of them.
    QTest::addColumn<QString>("families"); // families that allow it

    QTest::newRow("restart exec") << QByteArray("restart") << 3 << "0125";
    QTest::newRow("restart get") << QByteArray("restart") << 2 << "";
    QTest::newRow("status-fan-rpm get") << QByteArray("status-fan-rpm") << 2 << "1";
    QTest::newRow("port-speed get") << QByteArray("port-speed") << 2 << "015";
    QTest::newRow("port-speed set") << QByteArray("port-speed") << 0 << "01";
    QTest::newRow("ap-ip-vlan-address get") << QByteArray("ap-ip-vlan-address") << 2 << "234";
    QTest::newRow("ap-ip-vlan-address set") << QByteArray("ap-ip-vlan-address") << 1 << "234";
    QTest::newRow("port-vlan-id-all get") << QByteArray("port-vlan-id-all") << 2 << "34";
    QTest::newRow("clear-macaddress-table exec") << QByteArray("clear-macaddress-table") << 3 << "012345";
    QTest::newRow("clear-macaddress-table get") << QByteArray("clear-macaddress-table") << 2 << "";
    QTest::newRow("clear-macaddress-table set") << QByteArray("clear-macaddress-table") << 0 << "";
    QTest::newRow("system-name set") << QByteArray("system-name") << 0 << "01";
    QTest::newRow("system-name get") << QByteArray("system-name") << 2 << "012345";
    QTest::newRow("poe-class set") << QByteArray("poe-class") << 0 << "1";
    QTest::newRow("vlan-id set") << QByteArray("vlan-id") << 0 << "012";
    QTest::newRow("energy-saving get") << QByteArray("energy-saving") << 2 << "015";
    QTest::newRow("airlink-mode get") << QByteArray("airlink-mode") << 2 << "2";
    QTest::newRow("port-eee get") << QByteArray("port-eee") << 2 << "34";
    QTest::newRow("counter-frame-rx-type set") << QByteArray("counter-frame-rx-type") << 0 << "01";
    QTest::newRow("status-macaddress-port get") << QByteArray("status-macaddress-port") << 2 << "01345";
    QTest::newRow("power-supply get") << QByteArray("power-supply") << 2 << "2";
    QTest::newRow("system-name op 4") << QByteArray("system-name") << 4 << "";
}

void tst_ParameterCatalogue::checkCapabilitySamples()
{
    QFETCH(QByteArray, name);
    QFETCH(int, operation);
    QFETCH(QString, families);
    const ParameterInfo *p = FindParameter(name.constData());
    // Checked before p is used: a misspelt sample name ends the test here instead of reading
    // through a null pointer.
    QVERIFY(p);
    // Asks through one model per family and looks for the family's digit in the string. For
    // "port-speed get" with "015", family 2 asks as model 12 and expects false, while family 5
    // asks as model 4 and expects true.
    for (int f = 0; f < CapabilityFamilyCount; ++f)
        QCOMPARE(CheckCapabilityForModel(kModelOfFamily[f], p->id, operation),
                 families.contains(QChar('0' + f)));
}

void tst_ParameterCatalogue::checkCapabilityThroughHost()
{
    const uint16_t systemName = FindParameter("system-name")->id;
    const uint16_t clearTable = FindParameter("clear-macaddress-table")->id;

    // No host: every switch counts as unknown and is refused.
    ISwitchHost::Set(nullptr);
    QVERIFY(!CheckCapability(MacOf(6), systemName, OperationGet));

    // No further Set call follows, so the checks below depend on this object having become the
    // current host when it was created. It has to stay alive until the last of them.
    FakeSwitchHost host;
    for (int model = 1; model <= 12; ++model)
        host.SetModelNo(MacOf(model), model);
    // Models 13 and 14 are known to the host but belong to no family, so they test a different
    // refusal than an address the host has never been given.
    host.SetModelNo(MacOf(13), 13);
    host.SetModelNo(MacOf(14), 14);

    // These two permissions exist in all six families, so they hold for any model that has a
    // family. A refusal here means that the way from address to model or from model to family is
    // broken, not that a cell is wrong.
    for (int model = 1; model <= 12; ++model) {
        QVERIFY(CheckCapability(MacOf(model), systemName, OperationGet));
        QVERIFY(CheckCapability(MacOf(model), clearTable, OperationExec));
    }
    // Not in the store (0), a Dante device (13), another named model (14).
    for (const QByteArray &mac : {MacOf(0), MacOf(13), MacOf(14), QByteArray()}) {
        // Goes through all rows with the four valid operations, so the refusal comes from the
        // switch and not from an unknown parameter or operation. The empty address in the list
        // must be refused as well.
        for (const ExpectedRow &e : kExpected)
            for (int op = 0; op <= 3; ++op)
                QVERIFY(!CheckCapability(mac, e.id, op));
    }

    // The model is asked anew on every check: a reclassified switch changes.
    const QByteArray mac = MacOf(6);
    // Model 6 is family 0, where system-name has GS. Model 9 is family 3, where it has only G, so
    // the same address loses the set permission once its model changes.
    QVERIFY(CheckCapability(mac, systemName, OperationSet));
    host.SetModelNo(mac, 9);
    QVERIFY(!CheckCapability(mac, systemName, OperationSet));
    // Taken after the checks above, so only the two calls below count. A cached model would add
    // fewer than two queries. Their results are ignored because only the number of queries matters
    // here.
    const int before = host.ModelQueries();
    CheckCapability(mac, systemName, OperationGet);
    CheckCapability(mac, systemName, OperationGet);
    QCOMPARE(host.ModelQueries(), before + 2);
}

QTEST_APPLESS_MAIN(tst_ParameterCatalogue)
#include "tst_ParameterCatalogue.moc"
