#include "ModelDataInfo.h"
#include "ModelLabelInfo.h"

#include <QtTest>

class tst_DeviceRecords : public QObject
{
    Q_OBJECT

private slots:
    void trafficLevel_data();
    void trafficLevel();
    void updateTrafficSamples();
    void labelLimits();
    void danteReset();
    void serialAt();
    void copiesAreIndependent();
};

void tst_DeviceRecords::trafficLevel_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<quint64>("oldCounter");
    QTest::addColumn<quint64>("newCounter");
    QTest::addColumn<int>("level");

    QTest::newRow("no change any speed") << 0 << qint64(500) << quint64(7) << quint64(7) << 0;
    QTest::newRow("below 1000 ms") << 6 << qint64(999) << quint64(0) << quint64(1000) << -1;
    QTest::newRow("1G 12.5MB/s") << 6 << qint64(1000) << quint64(0) << quint64(12500000) << 1;
    QTest::newRow("1G 124MB/s") << 6 << qint64(1000) << quint64(0) << quint64(124000000) << 9;
    QTest::newRow("1G 125MB/s") << 6 << qint64(1000) << quint64(0) << quint64(125000000) << 10;
    // The interval counts to the millisecond: 250 MB in 2.5 s is 100 MB/s
    // (about 76 %), not 125 MB/s over two whole seconds.
    QTest::newRow("1G over 2.5 s") << 6 << qint64(2500) << quint64(0) << quint64(250000000) << 8;
    QTest::newRow("100M half") << 4 << qint64(1000) << quint64(0) << quint64(6553600) << 5;
    QTest::newRow("10M idle-ish") << 2 << qint64(1000) << quint64(0) << quint64(1000) << 0;
    QTest::newRow("unknown speed 0 moved") << 0 << qint64(1000) << quint64(0) << quint64(10) << 1;
    QTest::newRow("unknown speed 7 moved") << 7 << qint64(1000) << quint64(0) << quint64(10) << 1;
    // 100 MB/s on a 1G port is level 8 whatever the gap between the samples.
    QTest::newRow("100MB/s over 1.0 s") << 6 << qint64(1000) << quint64(1000) << quint64(100001000) << 8;
    QTest::newRow("100MB/s over 1.5 s") << 6 << qint64(1500) << quint64(1000) << quint64(150001000) << 8;
    QTest::newRow("100MB/s over 2.0 s") << 6 << qint64(2000) << quint64(1000) << quint64(200001000) << 8;
    QTest::newRow("100MB/s over 1.999 s") << 6 << qint64(1999) << quint64(0) << quint64(199900000) << 8;
    // A counter that went down says nothing of the load: a new baseline, level
    // 0 (the first sample's), at any gap and speed. Read as a 64-bit wrap, each
    // of these would be some 2^64 bytes: full load, and a double too large for
    // the integer it was cast to.
    const quint64 wrap32 = 0xFFFFFFFFULL;
    const quint64 wrap64 = ~0ULL;
    QTest::newRow("restart 1.0 s") << 6 << qint64(1000) << quint64(987654321012ULL) << quint64(4096) << 0;
    QTest::newRow("restart 1.5 s") << 4 << qint64(1500) << quint64(600) << quint64(100) << 0;
    QTest::newRow("restart 2.0 s") << 2 << qint64(2000) << quint64(5000) << quint64(0) << 0;
    QTest::newRow("restart unknown speed") << 0 << qint64(1000) << quint64(5000) << quint64(100) << 0;
    QTest::newRow("32-bit wrap 1.0 s") << 6 << qint64(1000) << quint64(wrap32 - 999) << quint64(125000000) << 0;
    QTest::newRow("32-bit wrap 1.5 s") << 6 << qint64(1500) << quint64(wrap32 - 99) << quint64(100) << 0;
    QTest::newRow("32-bit wrap 2.0 s") << 4 << qint64(2000) << quint64(wrap32) << quint64(0) << 0;
    QTest::newRow("64-bit wrap 1.0 s") << 6 << qint64(1000) << quint64(wrap64 - 999) << quint64(125000000) << 0;
    QTest::newRow("64-bit wrap 1.5 s") << 6 << qint64(1500) << quint64(wrap64 - 99) << quint64(100) << 0;
    QTest::newRow("64-bit wrap 2.0 s") << 2 << qint64(2000) << quint64(wrap64) << quint64(0) << 0;
    // Rising by nearly 2^64 in a second: far past the link, and still no
    // more than level 10.
    QTest::newRow("impossible rise") << 6 << qint64(1000) << quint64(0) << quint64(wrap64) << 10;
}

void tst_DeviceRecords::trafficLevel()
{
    QFETCH(int, speed);
    QFETCH(qint64, elapsedMs);
    QFETCH(quint64, oldCounter);
    QFETCH(quint64, newCounter);
    QFETCH(int, level);

    ModelPortInfo port;
    port.SetSpeed(speed);
    const qint64 sample = 5000;
    QCOMPARE(port.CalcTrafficLevel(sample, sample + elapsedMs, oldCounter, newCounter), level);
    QCOMPARE(port.CalcTrafficLevel(0, sample + elapsedMs, oldCounter, newCounter), 0);
}

void tst_DeviceRecords::updateTrafficSamples()
{
    ModelPortInfo port;
    port.SetSpeed(6);
    // First timed sample stores the counters with level 0.
    QCOMPARE(port.UpdateTrafficAt(100, 200, 10000), 0);
    QCOMPARE(port.GetSampleTime(), qint64(10000));
    QCOMPARE(port.GetTxOctets(), quint64(100));

    // Under a second later with moved counters: nothing changes.
    port.UpdateTrafficAt(100000000, 200, 10500);
    QCOMPARE(port.GetSampleTime(), qint64(10000));
    QCOMPARE(port.GetTxOctets(), quint64(100));
    QCOMPARE(port.GetTxLevel(), 0);

    // A second after the stored sample: computed over the whole interval.
    port.UpdateTrafficAt(125000100, 200, 11000);
    QCOMPARE(port.GetTxLevel(), 10);
    QCOMPARE(port.GetRxLevel(), 0);
    QCOMPARE(port.GetSampleTime(), qint64(11000));
    QCOMPARE(port.GetTxOctets(), quint64(125000100));

    // The switch restarted: its counters are back near 0. The reading is the
    // new baseline with no level, and the next one is measured from it.
    port.UpdateTrafficAt(5000, 300, 12500);
    QCOMPARE(port.GetTxLevel(), 0);
    QCOMPARE(port.GetRxLevel(), 0);
    QCOMPARE(port.GetSampleTime(), qint64(12500));
    QCOMPARE(port.GetTxOctets(), quint64(5000));
    QCOMPARE(port.GetRxOctets(), quint64(300));
    port.UpdateTrafficAt(5000 + 62500000, 300, 13500);
    QCOMPARE(port.GetTxLevel(), 5);
    QCOMPARE(port.GetRxLevel(), 0);

    // The full constructor takes a sample at once; the default one does not.
    ModelPortInfo fresh;
    QCOMPARE(fresh.GetSampleTime(), qint64(0));
    ModelPortInfo copy = port;
    QCOMPARE(copy.GetSampleTime(), port.GetSampleTime());
}

void tst_DeviceRecords::labelLimits()
{
    const QString ok(128, QLatin1Char('x'));
    const QString tooLong(129, QLatin1Char('x'));
    ModelLabelInfo label;
    QVERIFY(label.GetSnapshotEnabled());
    QCOMPARE(label.SetLabel(ok), 0);
    QCOMPARE(label.GetLabel(), ok);
    QCOMPARE(label.SetLabel(tooLong), -1);
    QCOMPARE(label.GetLabel(), ok);
    QCOMPARE(label.SetMaker(tooLong), -1);
    QCOMPARE(label.SetModelName(tooLong), -1);
    QCOMPARE(label.SetIcon(QString(300, QLatin1Char('i'))), 0);

    const ModelLabelInfo built(QByteArray(6, '\1'), tooLong, QStringLiteral("a.png"), ok, tooLong, false);
    QCOMPARE(built.GetLabel(), QString());
    QCOMPARE(built.GetMaker(), ok);
    QCOMPARE(built.GetModelName(), QString());
    QVERIFY(!built.GetSnapshotEnabled());
}

void tst_DeviceRecords::danteReset()
{
    DanteInfo info;
    QCOMPARE(info.GetPriIfSpeed(), -1);
    QVERIFY(info.GetClockLocked());
    info.SetDeviceName(QStringLiteral("dev"));
    info.SetProductType(QStringLiteral("amp"));
    info.SetClockLocked(false);
    info.SetPriIfSpeed(1000);
    info.SetSecIfSpeed(100);
    info.SetSampleRate(48000);
    info.SetMuted(true);

    ModelDataInfo record;
    record.SetDanteInfo(info);
    record.ResetDanteInfo();
    const DanteInfo after = record.GetDanteInfo();
    QCOMPARE(after.GetDeviceName(), QStringLiteral("dev"));
    QCOMPARE(after.GetProductType(), QStringLiteral("amp"));
    QVERIFY(after.GetClockLocked());
    QCOMPARE(after.GetPriIfSpeed(), -1);
    QCOMPARE(after.GetSecIfSpeed(), -1);
    QCOMPARE(after.GetSampleRate(), 0);
    QVERIFY(!after.GetMuted());
    QCOMPARE(after.GetInterfaceMode(), -1);
}

void tst_DeviceRecords::serialAt()
{
    ModelDetailInfo detail;
    QCOMPARE(detail.GetFanStatus(), -1);
    detail.SetSerialNo(QStringLiteral("@"));
    QCOMPARE(detail.GetSerialNo(), QString());
    detail.SetSerialNo(QStringLiteral("S123"));
    QCOMPARE(detail.GetSerialNo(), QStringLiteral("S123"));
}

void tst_DeviceRecords::copiesAreIndependent()
{
    ModelDataInfo a;
    a.AppendPortInfo(ModelPortInfo(3, 6, false, 0, 0, 0, 0, 0, 0));
    a.SetVlanInfoList({ModelVlanInfo(-1, {VlanIdInfo(10, 1)})});
    ModelDataInfo b = a;
    b.PortInfoAt(b.FindPortInfo(3)).SetLoop(true);
    QVERIFY(!a.GetPortInfoList().first().GetLoop());
    QVERIFY(b.GetPortInfoList().first().GetLoop());
    QCOMPARE(a.FindPortInfo(4), -1);
    QCOMPARE(a.FindVlanInfo(-1), 0);
    QCOMPARE(a.GetVlanInfoList().first().GetVlanIdList().first().GetVlanId(), 10);
}

QTEST_APPLESS_MAIN(tst_DeviceRecords)
#include "tst_DeviceRecords.moc"
