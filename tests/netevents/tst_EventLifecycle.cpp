// Every row of the event table against what the manager does with a caution
// of its code: how DeleteEventInfo removes it, whether it goes with its
// device or its port, and whether the periodic re-check ends it. The rows are
// walked, so a code added to the table is held to its own row here without
// an edit of this test.

#include "EventCode.h"
#include "NetEventsTestSupport.h"

#include <QtTest>

namespace {

constexpr int kPort = 3;

bool HoldsCaution(EventFixture &f, int code)
{
    for (const NetworkCautionInfo &c : f.CautionList()) {
        if (c.GetKind() == code)
            return true;
    }
    return false;
}

// A caution of the code on switch A's port, with the history entry whose
// ports follow it.
void Raise(EventFixture &f, int code)
{
    f.manager.RegistNetworkCautionInfoListCmn(DevMac('A'), code, kPort, 0);
    f.manager.RegistNetworkEventInfoListLoopTrap(DevMac('A'), code, kPort);
}

} // namespace

class tst_EventLifecycle : public QObject
{
    Q_OBJECT

private slots:
    void everyRow_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < EventCodeRowCount(); ++i)
            QTest::newRow(EventCodeRowAt(i).name) << i;
    }

    void everyRow()
    {
        QFETCH(int, index);
        const EventCodeInfo &row = EventCodeRowAt(index);
        const int code = row.code;

        {   // Removal by code.
            EventFixture f;
            Raise(f, code);
            const QString history = f.History();
            f.manager.DeleteEventInfo(DevMac('A'), code, kPort);
            QCOMPARE(HoldsCaution(f, code), row.deletion == EventDeletion::None);
            QString expected = history;
            if (row.deletion == EventDeletion::CautionAndPortHistory)
                expected += QStringLiteral(" | %1 A {}").arg(code, 0, 16);
            if (row.deletion == EventDeletion::CautionThenEndHistory) {
                const EEventCode end = FindEndingEventCode(code);
                QVERIFY2(end != EventNone, "a caution ended by history needs a code that ends it");
                expected += QStringLiteral(" | %1 A {%2}").arg(int(end), 0, 16).arg(kPort);
            }
            QCOMPARE(f.History(), expected);
        }
        {   // The device leaves.
            EventFixture f;
            Raise(f, code);
            f.manager.DeleteCautionEventTermLinkdown(DevMac('A'));
            QCOMPARE(HoldsCaution(f, code), row.lifetime == EventStays);
        }
        {   // Nothing hangs on the port any more.
            EventFixture f;
            Raise(f, code);
            f.manager.UpdatePortEventInfo({}, {});
            QCOMPARE(HoldsCaution(f, code), row.lifetime != EventEndsWithDeviceOrPort);
        }
        {   // Two re-check periods without a report; A is no known switch, so
            // a condition read back from it ends as well. A period also drops
            // the cautions of ports with nothing on them.
            EventFixture f;
            Raise(f, code);
            f.manager.UpdateEventInfo();
            f.manager.UpdateEventInfo();
            QCOMPARE(HoldsCaution(f, code),
                     row.recheck == EventRecheck::None && row.lifetime != EventEndsWithDeviceOrPort);
        }
    }

    // Which trap names which code is the table's: every switch row names
    // one, no two rows the same.
    void switchRowsNameTheirTrap()
    {
        for (int i = 0; i < EventCodeRowCount(); ++i) {
            const EventCodeInfo &row = EventCodeRowAt(i);
            if (row.producer != EventFromSwitch) {
                QVERIFY2(row.wire.source == EventWireSource::None, row.name);
                continue;
            }
            QVERIFY2(row.wire.source != EventWireSource::None, row.name);
            QCOMPARE(FindSwitchEventCode(row.wire.source, row.wire.kind, row.wire.value), row.code);
        }
    }
};

QTEST_GUILESS_MAIN(tst_EventLifecycle)
#include "tst_EventLifecycle.moc"
