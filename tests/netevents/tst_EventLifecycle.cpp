// What the manager does with a caution of each code: how DeleteEventInfo
// removes it, whether it goes with its device or its port, and whether the
// periodic re-check ends it. The expected handling is written out below, not
// read from the event table, so a wrong row in the table fails here; every
// row is walked, and a code this list does not name must be one that is never
// a caution of its own.

#include "EventCode.h"
#include "NetEventsTestSupport.h"

#include <QtTest>

namespace {

constexpr int kPort = 3;

struct Expected
{
    int code;
    EEventLifetime lifetime;
    EventRecheck recheck;
    EventDeletion deletion;
    int endHistory;   // EventDeletion::CautionThenEndHistory: the code written
};

using R = EventRecheck;
using D = EventDeletion;

// Every code that DeleteEventInfo removes, goes with its device or port, or
// is re-checked; every other code stays, is not re-checked and is not removed.
const Expected kExpected[] = {
    {0x01, EventStays, R::FanRead, D::CautionAndPortHistory, 0},
    {0x02, EventStays, R::LoopRenewal, D::CautionAndPortHistory, 0},
    {0x10, EventStays, R::PoeOverTemp, D::CautionAndPortHistory, 0},
    {0x11, EventStays, R::PoePowerFailure, D::CautionAndPortHistory, 0},
    {0x12, EventStays, R::PoeOverSupply, D::CautionAndPortHistory, 0},
    {0x13, EventStays, R::BackupRouteRead, D::CautionThenEndHistory, 0x14},
    {0x15, EventStays, R::None, D::Caution, 0},
    {0x18, EventStays, R::None, D::Caution, 0},
    {0x19, EventStays, R::None, D::Caution, 0},
    {0x1a, EventStays, R::None, D::Caution, 0},
    {0x1b, EventStays, R::None, D::Caution, 0},
    {0x1c, EventStays, R::None, D::Caution, 0},
    {0x22, EventStays, R::None, D::Caution, 0},
    {0x23, EventStays, R::None, D::Caution, 0},
    {0x24, EventStays, R::None, D::Caution, 0},
    {0x25, EventStays, R::None, D::Caution, 0},
    {0x26, EventStays, R::None, D::Caution, 0},
    {0x27, EventStays, R::None, D::Caution, 0},
    {0x28, EventEndsWithDevice, R::None, D::Caution, 0},
    {0x2a, EventEndsWithDevice, R::None, D::Caution, 0},
    {0x2b, EventEndsWithDevice, R::None, D::Caution, 0},
    {0x2e, EventEndsWithDevice, R::None, D::Caution, 0},
    {0x2f, EventEndsWithDeviceOrPort, R::None, D::Caution, 0},
    {0x30, EventEndsWithDeviceOrPort, R::None, D::Caution, 0},
    {0x32, EventEndsWithDeviceOrPort, R::None, D::Caution, 0},
    {0x33, EventEndsWithDeviceOrPort, R::None, D::Caution, 0},
};

Expected ExpectedOf(int code)
{
    for (const Expected &e : kExpected) {
        if (e.code == code)
            return e;
    }
    return {code, EventStays, R::None, D::None, 0};
}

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
        const int code = EventCodeRowAt(index).code;
        const Expected row = ExpectedOf(code);

        {   // Removal by code.
            EventFixture f;
            Raise(f, code);
            const QString history = f.History();
            f.manager.DeleteEventInfo(DevMac('A'), code, kPort);
            QCOMPARE(HoldsCaution(f, code), row.deletion == EventDeletion::None);
            QString expected = history;
            if (row.deletion == EventDeletion::CautionAndPortHistory)
                expected += QStringLiteral(" | %1 A {}").arg(code, 0, 16);
            if (row.deletion == EventDeletion::CautionThenEndHistory)
                expected += QStringLiteral(" | %1 A {%2}").arg(row.endHistory, 0, 16).arg(kPort);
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
