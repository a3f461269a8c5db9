/*
 * Runs the queries directly on the test's own thread and checks three traces: the stored record,
 * the facade's call counts and the debug lines. A test typically builds its own QueryFixture, adds
 * a switch under a made-up MAC, scripts answers by operation name and index, calls a query and
 * reads the record back through the info object. The index is the port, fan or radio number, and 0
 * for values a switch has once. The last test leaves the queries and sends firmware progress from
 * a second thread to a dialog living in the test's thread.
 */
#include "QueryTestSupport.h"

#include <QSignalSpy>
#include <QtTest>

#include <thread>

// The three switch and access-point queries against the scripted facade:
// call order, the failure line and what stays stored, the flags between
// calls, and the texts as read from the switch.
class tst_SwitchQueries : public QObject
{
    Q_OBJECT

private slots:
    void commonInfoFailureStopsThere_data();
    void commonInfoFailureStopsThere();
    void detailFailureKeepsEarlierPorts_data();
    void detailFailureKeepsEarlierPorts();
    void flagBetweenCallsEndsPass_data();
    void flagBetweenCallsEndsPass();
    void fanList_data();
    void fanList();
    void badMacAsksNothing();
    void textsAreBoundedUtf8();
    void portRecordsAndSignals();
    void accessPointPorts();
    void firmwarePath();
};

namespace {

// The position in this list is the expected call order, and the failure test compares indexes
// against it. The names are the ones printed in the failure line, so the address step is
// "GetIPAddress" here although the facade is scripted under another name.
const QStringList kCommonOrder = {"GetSystemName", "GetIPAddress", "GetSerialNumber", "GetFirmwareRevision",
                                  "GetEnergySaving", "GetFanStatus", "GetFanRpm", "GetTemperature"};

// The tag makes the texts of two passes differ: "1" gives name-1 and S1, "2" gives name-2 and S2,
// so a test can tell which pass a stored value came from. Calling it again replaces the earlier
// script. The only fan speed is at index 1.
void ScriptCommon(HookedFacade &f, const QByteArray &mac, const QByteArray &tag, int temperature)
{
    f.SetText(mac, "GetSystemName", 0, "name-" + tag);
    f.SetText(mac, "GetApIpVlanAddress", 0, "192.168.0." + tag);
    f.SetText(mac, "GetSerialNumber", 0, "S" + tag);
    f.SetText(mac, "GetFirmwareRevision", 0, "1." + tag);
    f.SetValue(mac, "GetEnergySaving", 0, 1);
    f.SetValue(mac, "GetFanStatus", 0, 1);
    f.SetValue(mac, "GetFanRpm", 1, 3000);
    f.SetValue(mac, "GetTemperature", 0, temperature);
}

} // namespace

void tst_SwitchQueries::commonInfoFailureStopsThere_data()
{
    QTest::addColumn<QString>("operation");
    for (const QString &op : kCommonOrder)
        QTest::newRow(qPrintable(op)) << op;
}

void tst_SwitchQueries::commonInfoFailureStopsThere()
{
    QFETCH(QString, operation);
    QueryFixture fx;
    const QByteArray mac = MakerMac(1);
    fx.AddSwitch(mac, "KMT420-8G", 8);
    ScriptCommon(fx.facade, mac, "1", 40);
    // This pass has to succeed, as its values are what the failing pass must leave alone.
    QCOMPARE(fx.info.GetSwCommonInfo(nullptr, nullptr, mac), 0);

    // A second pass with new values fails at one step.
    ScriptCommon(fx.facade, mac, "2", 50);
    // The facade reads the current address as "ap-ip-vlan-address" slot 0.
    const auto fakeName = [](const QString &op) { return op == "GetIPAddress" ? QString("GetApIpVlanAddress") : op; };
    fx.facade.SetFailure(mac, fakeName(operation), 0x50000002);
    fx.facade.ClearCalls();
    // Made after the good pass, so the single error line expected below belongs to the failing
    // pass.
    DebugLines log(DebugLines::Quiet);
    QCOMPARE(fx.info.GetSwCommonInfo(nullptr, nullptr, mac), -1);

    const QStringList errors = log.Matching("\\[ERR\\]");
    QCOMPARE(errors.size(), 1);
    QVERIFY2(QRegularExpression(QString("^CModelInfo::GetSwCommonInfo:L\\d+: \\[ERR\\]\\[CModelInfo::GetSwCommonInfo\\]"
                                        "\\[\\d+\\] %1 Failed\\. \\(code:0x50000002\\)$").arg(operation))
                 .match(errors.first()).hasMatch(),
             qPrintable(errors.first()));
    // Every step before ran once, nothing after it.
    const int at = kCommonOrder.indexOf(operation);
    // With GetSerialNumber failing, at is 2: steps 0 to 2 must show calls, the failing one
    // included, and steps 3 to 7 none.
    for (int i = 0; i < kCommonOrder.size(); ++i)
        QCOMPARE(fx.facade.CallCount(fakeName(kCommonOrder.at(i)), mac) > 0, i <= at);
    // The earlier pass's values stay.
    ModelDataInfo record;
    fx.info.GetModelDataInfo(mac, record);
    // Values read before the failing step are dropped too. When GetTemperature fails, name-2 and
    // S2 have already been read, yet name-1 and S1 stay: the record is written only once every
    // step has succeeded.
    QCOMPARE(record.GetSystemName(), QString("name-1"));
    QCOMPARE(record.GetDetailInfo().GetIpAddress(), QString("192.168.0.1"));
    QCOMPARE(record.GetDetailInfo().GetSerialNo(), QString("S1"));
    QCOMPARE(record.GetDetailInfo().GetTemperature(), 40);
    QCOMPARE(record.GetDetailInfo().GetFanRpmList(), QList<int>{3000});
}

void tst_SwitchQueries::detailFailureKeepsEarlierPorts_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("speed") << "GetPortSpeed";
    QTest::newRow("tx") << "GetPortTxTraffic";
    QTest::newRow("rx") << "GetPortRxTraffic";
}

void tst_SwitchQueries::detailFailureKeepsEarlierPorts()
{
    QFETCH(QString, operation);
    QueryFixture fx;
    const QByteArray mac = MakerMac(2);
    fx.AddSwitch(mac, "KMT420-8G", 4);
    for (int port = 1; port <= 4; ++port)
        fx.facade.SetValue(mac, "GetPortSpeed", port, 6);
    // Index 3 is port 3. The code -1 is printed as unsigned hex, hence 0xFFFFFFFF in the expected
    // line.
    fx.facade.FailAt(operation, 3, -1);
    DebugLines log(DebugLines::Quiet);
    QCOMPARE(fx.info.GetSwDetailInfo(nullptr, nullptr, mac), -1);

    QList<ModelPortInfo> ports;
    fx.info.GetModelPortInfo(mac, ports);
    // Unlike the common pass, this one stores port by port. Port 3 leaves no record even when its
    // speed was read and only a traffic read failed, and port 4 is not reached.
    QCOMPARE(ports.size(), 2);
    QCOMPARE(ports.at(0).GetPortNo(), 1);
    QCOMPARE(ports.at(1).GetPortNo(), 2);
    QCOMPARE(ports.at(1).GetSpeed(), 6);
    const QStringList errors = log.Matching("\\[ERR\\]");
    QCOMPARE(errors.size(), 1);
    // The number in the third bracket varies, so it is cut out of the line itself: section 3 after
    // splitting at '[' starts with the number, and the part before ']' is the number alone.
    QVERIFY2(errors.first().endsWith(
                 QString("[ERR][CModelInfo::GetSwDetailInfo][%1] %2 Failed. (code:0xFFFFFFFF)")
                     .arg(errors.first().section('[', 3, 3).section(']', 0, 0), operation)),
             qPrintable(errors.first()));
    // The call that FailAt makes fail is not in this count. A failing speed read leaves ports 1
    // and 2, which is 2; with a failing traffic read port 3's speed was still read, which makes 3.
    QCOMPARE(fx.facade.CallCount("GetPortSpeed", mac), operation == "GetPortSpeed" ? 2 : 3);
}

void tst_SwitchQueries::flagBetweenCallsEndsPass_data()
{
    QTest::addColumn<bool>("stop");
    QTest::newRow("restart") << false;
    QTest::newRow("stop") << true;
}

void tst_SwitchQueries::flagBetweenCallsEndsPass()
{
    QFETCH(bool, stop);
    QueryFixture fx;
    const QByteArray mac = MakerMac(3);
    fx.AddSwitch(mac, "KMT420-8G", 4);
    ScriptCommon(fx.facade, mac, "7", 30);
    for (int port = 1; port <= 4; ++port)
        fx.facade.SetValue(mac, "GetPortSpeed", port, 6);
    CModelInfo::Flag stopFlag{false};
    CModelInfo::Flag restartFlag{false};
    // Only the flag named by the row is ever raised, so each row shows that this flag alone ends
    // the pass.
    CModelInfo::Flag &flag = stop ? stopFlag : restartFlag;
    // The hook raises the flag at a fixed point between two facade calls, so no second thread or
    // timing is involved. For GetPortRxTraffic the index is the port, so the detail pass is
    // interrupted after the last read of port 2.
    fx.facade.AfterCall([&](const QString &op, int index) {
        if ((op == "GetSerialNumber") || (op == "GetPortRxTraffic" && index == 2))
            flag = true;
    });
    DebugLines log(DebugLines::Quiet);

    QCOMPARE(fx.info.GetSwCommonInfo(&stopFlag, &restartFlag, mac), -1);
    QCOMPARE(fx.facade.CallCount("GetFirmwareRevision", mac), 0);
    ModelDataInfo record;
    fx.info.GetModelDataInfo(mac, record);
    // The serial number had been answered when the flag went up, but an interrupted common pass
    // stores nothing.
    QCOMPARE(record.GetDetailInfo().GetSerialNo(), QString());

    // The hook raised it during the common pass. Left up, it would not let the detail pass get as
    // far as port 2.
    flag = false;
    QCOMPARE(fx.info.GetSwDetailInfo(&stopFlag, &restartFlag, mac), -1);
    QCOMPARE(fx.facade.CallCount("GetPortSpeed", mac), 2);
    QList<ModelPortInfo> ports;
    fx.info.GetModelPortInfo(mac, ports);
    QCOMPARE(ports.size(), 1);   // port 2's values came in, but the pass ended before storing them
    // Both passes returned -1 like a failure, but an ended pass is not an error and writes no
    // error line.
    QVERIFY(log.Matching("\\[ERR\\]").isEmpty());
}

void tst_SwitchQueries::fanList_data()
{
    QTest::addColumn<QList<qint64>>("rpms");   // fan 1, 2, ...; -2 makes that fan answer "no such fan"
    QTest::addColumn<QList<int>>("stored");
    QTest::newRow("no fan") << QList<qint64>{-2} << QList<int>{};
    // Fan 4 has a speed scripted behind the -1. It must not show up in the list, which ends at the
    // first fan without a speed.
    QTest::newRow("speed -1 ends") << QList<qint64>{1200, 1300, -1, 1500} << QList<int>{1200, 1300};
    QTest::newRow("no such fan ends") << QList<qint64>{800, -2} << QList<int>{800};
    // A switch that answers every fan number: asked no further than the most
    // fans a model has.
    QList<qint64> endless;
    QList<int> capped;
    // Scripting three times the limit makes sure the query stops by itself and not because the
    // answers ran out. The speeds expected are 1001 up to 1000 + kMaxFans.
    for (int fan = 1; fan <= 3 * CModelInfo::kMaxFans; ++fan) {
        endless << 1000 + fan;
        if (fan <= CModelInfo::kMaxFans)
            capped << 1000 + fan;
    }
    QTest::newRow("every fan answers") << endless << capped;
}

void tst_SwitchQueries::fanList()
{
    QFETCH(QList<qint64>, rpms);
    QFETCH(QList<int>, stored);
    QueryFixture fx;
    const QByteArray mac = MakerMac(4);
    fx.AddSwitch(mac, "KMT420-8G", 8);
    fx.facade.SetValue(mac, "GetTemperature", 0, 45);
    // Fans are numbered from 1, so list position i is fan i + 1. Code 2 is the "no such fan"
    // answer, which ends the list and lets the pass succeed, while the 0x50000002 of the failure
    // test makes the same step fail the whole pass.
    for (int i = 0; i < rpms.size(); ++i) {
        if (rpms.at(i) == -2)
            fx.facade.FailAt("GetFanRpm", i + 1, 2);
        else
            fx.facade.SetValue(mac, "GetFanRpm", i + 1, rpms.at(i));
    }
    DebugLines log(DebugLines::Quiet);
    QCOMPARE(fx.info.GetSwCommonInfo(nullptr, nullptr, mac), 0);
    ModelDetailInfo detail;
    fx.info.GetModelDetailInfo(mac, detail);
    QCOMPARE(detail.GetFanRpmList(), stored);
    QVERIFY(fx.facade.CallCount("GetFanRpm") <= CModelInfo::kMaxFans);
    // The temperature is asked after the fans, so 45 shows that the pass went on once the fan list
    // had ended.
    QCOMPARE(detail.GetTemperature(), 45);
    QVERIFY(log.Matching("\\[ERR\\]").isEmpty());
}

void tst_SwitchQueries::badMacAsksNothing()
{
    QueryFixture fx;
    DebugLines log(DebugLines::Quiet);
    // One byte short and one byte long: a MAC must have exactly six bytes.
    for (const QByteArray &mac : {MakerMac(5).left(5), MakerMac(5) + '\x01'}) {
        QCOMPARE(fx.info.GetSwCommonInfo(nullptr, nullptr, mac), -1);
        QCOMPARE(fx.info.GetSwDetailInfo(nullptr, nullptr, mac), -1);
        QCOMPARE(fx.info.GetWlapDetailInfo(nullptr, nullptr, mac), -1);
    }
    QCOMPARE(fx.facade.CallCount("GetSystemName"), 0);
    QCOMPARE(fx.facade.CallCount("GetPortSpeed"), 0);
    // The refusal is silent: not only no error line, but no debug line at all.
    QVERIFY(log.All().isEmpty());
}

void tst_SwitchQueries::textsAreBoundedUtf8()
{
    QueryFixture fx;
    const QByteArray mac = MakerMac(6);
    fx.AddSwitch(mac, "KMT420-8G", 8);
    // Nine characters in eleven bytes, so reading the bytes as Latin-1 would give a longer,
    // different name.
    fx.facade.SetText(mac, "GetSystemName", 0, QString::fromUtf8("Bühne Süd").toUtf8());
    // A serial number of just "@" is stored as an empty text.
    fx.facade.SetText(mac, "GetSerialNumber", 0, "@");
    QCOMPARE(fx.info.GetSwCommonInfo(nullptr, nullptr, mac), 0);
    ModelDataInfo record;
    fx.info.GetModelDataInfo(mac, record);
    QCOMPARE(record.GetSystemName(), QString::fromUtf8("Bühne Süd"));
    QCOMPARE(record.GetDetailInfo().GetSerialNo(), QString());

    // A switch that fills the whole buffer gets its 64 characters, no more.
    fx.facade.FillSystemNameBuffer(true);
    QCOMPARE(fx.info.GetSwCommonInfo(nullptr, nullptr, mac), 0);
    fx.info.GetModelDataInfo(mac, record);
    QCOMPARE(record.GetSystemName(), QString(64, 'A'));
}

void tst_SwitchQueries::portRecordsAndSignals()
{
    QueryFixture fx;
    const QByteArray mac = MakerMac(7);
    const QByteArray empty = MakerMac(8);
    fx.AddSwitch(mac, "KMT420-8G", 2);
    fx.AddSwitch(empty, "KMT420-8G", 0);
    fx.facade.SetValue(mac, "GetPortSpeed", 1, 6);
    fx.facade.SetValue(mac, "GetPortSpeed", 2, 4);
    QSignalSpy ports(&fx.window, &FakeMainWindow::NotifyConnectPortInfoUpdate);
    QSignalSpy detail(&fx.window, &FakeMainWindow::NotifyDetailDevInfoUpdate);

    QCOMPARE(fx.info.GetSwDetailInfo(nullptr, nullptr, mac), 0);
    // The records are written for any switch, but the window is signalled only for the selected
    // one.
    QCOMPARE(ports.count(), 0);   // not selected
    QList<ModelPortInfo> list;
    fx.info.GetModelPortInfo(mac, list);
    QCOMPARE(list.size(), 2);

    // Port 2 goes down: its record goes, and the selected device is signalled.
    fx.window.SetSelectMACAddress(mac);
    fx.facade.SetValue(mac, "GetPortSpeed", 2, 0);
    QCOMPARE(fx.info.GetSwDetailInfo(nullptr, nullptr, mac), 0);
    // Emptied so that the size checked next cannot include records from the first read.
    list.clear();
    fx.info.GetModelPortInfo(mac, list);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().GetPortNo(), 1);
    QCOMPARE(ports.count(), 1);
    // Two reads in the first pass and one in the second: a port that is down is not asked for its
    // traffic.
    QCOMPARE(fx.facade.CallCount("GetPortTxTraffic", mac), 3);

    // No ports: no query, still the signal.
    fx.window.SetSelectMACAddress(empty);
    QCOMPARE(fx.info.GetSwDetailInfo(nullptr, nullptr, empty), 0);
    QCOMPARE(fx.facade.CallCount("GetPortSpeed", empty), 0);
    QCOMPARE(ports.count(), 2);
    QCOMPARE(fx.info.GetSwCommonInfo(nullptr, nullptr, empty), 0);
    // This one signal comes from the common pass just above. The three detail passes before it
    // sent none of this kind.
    QCOMPARE(detail.count(), 1);
}

void tst_SwitchQueries::accessPointPorts()
{
    QueryFixture fx;
    const QByteArray mac = MakerMac(9);
    fx.AddSwitch(mac, "HTQ50", 2);
    fx.facade.SetModelNo(mac, 12);
    fx.facade.SetValue(mac, "GetPortSpeed", 1, 6);
    fx.facade.SetValue(mac, "GetPortSpeed", 2, 0);
    fx.facade.SetValue(mac, "GetAirlinkEnable", 1, 1);
    fx.facade.SetValue(mac, "GetAirlinkBandwidth", 1, 20);
    fx.facade.SetValue(mac, "GetAirlinkEnable", 2, 0);
    // A non-zero answer is ready, so the 0 octets checked below mean that the counter was not
    // asked for, not that it was read as 0.
    fx.facade.SetValue(mac, "GetPortTxTraffic", 1, 5000);
    fx.window.SetSelectMACAddress(mac);
    QSignalSpy radios(&fx.window, &FakeMainWindow::NotifyWirelessAPInfoUpdate);

    QCOMPARE(fx.info.GetWlapDetailInfo(nullptr, nullptr, mac), 0);
    QCOMPARE(radios.count(), 1);
    QList<ModelPortInfo> ports;
    fx.info.GetModelPortInfo(mac, ports);
    QCOMPARE(ports.size(), 2);
    // The switch pass removes the record of a port that is down, the access point pass stores it
    // with speed 0.
    QCOMPARE(ports.at(1).GetSpeed(), 0);   // down, and kept
    QCOMPARE(ports.at(0).GetTxOctets(), quint64(0));
    QCOMPARE(fx.facade.CallCount("GetPortTxTraffic", mac), 0);
    ModelDataInfo record;
    fx.info.GetModelDataInfo(mac, record);
    QVERIFY(record.GetWlessApInfo().GetRadio1Enable());
    QVERIFY(!record.GetWlessApInfo().GetRadio2Enable());

    // A radio read that fails ends the pass with its line.
    fx.facade.FailAt("GetWirelessApEnable", 2, 0x50000003);
    DebugLines log(DebugLines::Quiet);
    QCOMPARE(fx.info.GetWlapDetailInfo(nullptr, nullptr, mac), -1);
    // The failure is scripted and logged as GetWirelessApEnable, whereas the radio's value above
    // is scripted as GetAirlinkEnable.
    const QStringList errors = log.Matching("GetWirelessApEnable Failed\\. \\(code:0x50000003\\)$");
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.first().contains("[ERR][CModelInfo::GetWlapDetailInfo]["));
}

// The device dialog as far as the firmware path needs it: its progress signal.
class StandInDialog : public QObject
{
    Q_OBJECT
signals:
    void NotifyStatusFWUpdate(int status);
};

namespace {
// Counts the emitter's calls, to show that it is not called while no dialog is open. Atomic
// because the firmware thread calls it too.
std::atomic<int> g_emits{0};
// What the dialog's code registers: emit the dialog's own signal.
void EmitOnDialog(SlaveSettingDialog *dialog, int status)
{
    ++g_emits;
    // The cast is valid only because the test registers a StandInDialog under the other type. It
    // turns the pointer back into what the object really is.
    emit reinterpret_cast<StandInDialog *>(dialog)->NotifyStatusFWUpdate(status);
}
} // namespace

void tst_SwitchQueries::firmwarePath()
{
    QueryFixture fx;
    const QByteArray mac = MakerMac(10);
    fx.AddSwitch(mac, "KMT420-8G", 8);
    // Points into the buffer of mac, which must stay alive and unchanged while raw is in use.
    const auto *raw = reinterpret_cast<const unsigned char *>(mac.constData());
    QCOMPARE(fx.info.SetModelFwUpdateExec(raw, true), 0);
    QVERIFY(fx.info.GetModelFwUpdateExec(raw));
    fx.info.SetModelFwUpdateExec(raw, false);
    QVERIFY(!fx.info.GetModelFwUpdateExec(raw));

    // No dialog open: the progress is dropped.
    CModelInfo::SetFwStatusEmitter(&EmitOnDialog);
    DebugLines log(DebugLines::Quiet);
    QCOMPARE(CModelInfo::FwUpdateStatusCallback(4096), 0);
    QCOMPARE(g_emits.load(), 0);
    // The line is logged even though the emitter was not called, so it alone does not prove that a
    // dialog got the progress.
    QCOMPARE(log.Matching("\\*\\* \\[Emit\\] NotifyStatusFWUpdate \\*\\*\\*\\*\\*$").size(), 1);

    // With the dialog open, progress from the firmware thread reaches its
    // signal, and the dialog's slot runs in the GUI thread.
    StandInDialog dialog;
    QList<int> received;
    bool inGuiThread = true;
    // The dialog is the context object, so an emit from another thread is queued to the dialog's
    // thread. The lambda therefore runs in the event loop here, and the two locals need no lock.
    connect(&dialog, &StandInDialog::NotifyStatusFWUpdate, &dialog, [&](int status) {
        received << status;
        inGuiThread = inGuiThread && QThread::currentThread() == dialog.thread();
    });
    fx.window.SetSlaveSettingDialog(reinterpret_cast<SlaveSettingDialog *>(&dialog));
    std::thread firmware([] {
        CModelInfo::FwUpdateStatusCallback(512);
        CModelInfo::FwUpdateStatusCallback(-1);
    });
    // After the join both calls are queued, in order. They are delivered only when the next line
    // runs the event loop.
    firmware.join();
    QTRY_COMPARE(received, (QList<int>{512, -1}));
    QVERIFY(inGuiThread);
    // The dialog is a local and the emitter is static, so both are taken back before the dialog
    // goes out of scope.
    fx.window.SetSlaveSettingDialog(nullptr);
    CModelInfo::SetFwStatusEmitter(nullptr);
}

QTEST_GUILESS_MAIN(tst_SwitchQueries)
#include "tst_SwitchQueries.moc"
