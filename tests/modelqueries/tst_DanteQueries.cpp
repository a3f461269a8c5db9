// The model store's Dante queries and name jobs against a scripted facade:
// what each query stores where, its failures and flags, the counter clear,
// the name jobs' maker and product rules, and one name job per MAC.

#include "CModelThreadController.h"
#include "CNetworkManager.h"
#include "QueryTestSupport.h"
#include "TermConnectInfo.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <array>

namespace {

// Five bytes of the prefix are kept and n becomes the sixth, so DanteMac(1) is 00 1d c1 00 00 01.
// The first three bytes are the prefix that nameJobForANewDevice writes to its vendor file.
QByteArray DanteMac(int n) { return QByteArray::fromHex("001dc1000000").left(5) + QByteArray(1, char(n)); }

// The facade's Dante getters over scripted devices. A getter of a device not
// served fails as the real one does for a MAC the browser does not know (-1).
class DanteFacade : public HookedFacade
{
public:
    // The defaults are what kFullRecord spells out, so a value changed here must change there too.
    // Each array holds its words in the order of the getter's output arguments.
    struct Device
    {
        QString name = QStringLiteral("stage-left");
        std::array<int32_t, 4> rx{{8, 3, 1, 2}};
        std::array<int32_t, 4> tx{{4, 2, 0, 2}};
        int32_t sampleRate = 48000, bitDepth = 24, latency = 1000;
        std::array<int32_t, 4> port{{110, 1, 220, 2}};
        std::array<int32_t, 5> mode{{1, 1000, 1, 1000, 2}};
        bool muted = true, locked = false;
        int32_t pullUp = 3;
        QString maker = QStringLiteral("Kalvex"), product = QStringLiteral("DX-8");
    };

    void Serve(const QByteArray &mac, const Device &device)
    {
        // The facade keeps a copy: a test that edits its Device afterwards has to call Serve again
        // before the getters answer with the new values.
        std::lock_guard<std::mutex> lock(m_danteMutex);
        m_devices[mac] = device;
    }
    void Rename(const QByteArray &mac, const QString &name)
    {
        std::lock_guard<std::mutex> lock(m_danteMutex);
        m_devices[mac].name = name;
    }
    // Code 0 clears it.
    void FailDante(const QString &operation, int code)
    {
        std::lock_guard<std::mutex> lock(m_danteMutex);
        // The code holds for every MAC until it is replaced. A stored 0 has the same effect as no
        // entry, since Read takes only a nonzero value as a failure.
        m_fail[operation] = code;
    }
    // Failed reads count as well, because Read logs the call before it looks for a failure. An
    // empty MAC counts the operation over all devices.
    int DanteCalls(const QString &operation, const QByteArray &mac = QByteArray())
    {
        std::lock_guard<std::mutex> lock(m_danteMutex);
        int n = 0;
        for (const auto &c : qAsConst(m_calls))
            n += c.first == operation && (mac.isEmpty() || c.second == mac);
        return n;
    }
    // Holds the options of successful port status reads only: a read that fails or finds no device
    // never reaches the fill that records them.
    QList<int> PortStatusOptions()
    {
        std::lock_guard<std::mutex> lock(m_danteMutex);
        return m_options;
    }
    // Called after every successful Dante read, outside the facade's lock.
    void AfterDante(std::function<void(const QString &)> hook)
    {
        std::lock_guard<std::mutex> lock(m_danteMutex);
        m_after = std::move(hook);
    }

    int GetDanteDeviceName(const unsigned char *mac, QString *name) override
    {
        return Read("GetDanteDeviceName", mac, [&](const Device &d) { *name = d.name; });
    }
    int GetDanteInputFlow(const unsigned char *mac, int32_t *a, int32_t *b, int32_t *c, int32_t *e) override
    {
        return Read("GetDanteInputFlow", mac, [&](const Device &d) { *a = d.rx[0], *b = d.rx[1], *c = d.rx[2], *e = d.rx[3]; });
    }
    int GetDanteOutputFlow(const unsigned char *mac, int32_t *a, int32_t *b, int32_t *c, int32_t *e) override
    {
        return Read("GetDanteOutputFlow", mac, [&](const Device &d) { *a = d.tx[0], *b = d.tx[1], *c = d.tx[2], *e = d.tx[3]; });
    }
    int GetDanteSampleRate(const unsigned char *mac, int32_t *v) override
    {
        return Read("GetDanteSampleRate", mac, [&](const Device &d) { *v = d.sampleRate; });
    }
    int GetDanteBitDepth(const unsigned char *mac, int32_t *v) override
    {
        return Read("GetDanteBitDepth", mac, [&](const Device &d) { *v = d.bitDepth; });
    }
    int GetDanteLatency(const unsigned char *mac, int32_t *v) override
    {
        return Read("GetDanteLatency", mac, [&](const Device &d) { *v = d.latency; });
    }
    int GetDantePortStatus(const unsigned char *mac, int32_t *a, int32_t *b, int32_t *c, int32_t *e,
                           int32_t option) override
    {
        return Read("GetDantePortStatus", mac, [&](const Device &d) {
            m_options.append(option);
            *a = d.port[0], *b = d.port[1], *c = d.port[2], *e = d.port[3];
        });
    }
    int GetDanteMode(const unsigned char *mac, int32_t *m, int32_t *a, int32_t *b, int32_t *c, int32_t *e) override
    {
        return Read("GetDanteMode", mac, [&](const Device &d) {
            *m = d.mode[0], *a = d.mode[1], *b = d.mode[2], *c = d.mode[3], *e = d.mode[4];
        });
    }
    int GetDanteMuteStatus(const unsigned char *mac, bool *mute, bool *locked) override
    {
        return Read("GetDanteMuteStatus", mac, [&](const Device &d) { *mute = d.muted, *locked = d.locked; });
    }
    int GetDantePullUpDown(const unsigned char *mac, int32_t *v) override
    {
        return Read("GetDantePullUpDown", mac, [&](const Device &d) { *v = d.pullUp; });
    }
    int GetDanteManufacturerName(const unsigned char *mac, QString *maker, QString *product) override
    {
        return Read("GetDanteManufacturerName", mac, [&](const Device &d) { *maker = d.maker, *product = d.product; });
    }

private:
    template <class F>
    int Read(const QString &operation, const unsigned char *mac, F fill)
    {
        // The explicit length is needed because a MAC can hold zero bytes; DanteMac values even
        // begin with one.
        const QByteArray key(reinterpret_cast<const char *>(mac), 6);
        std::function<void(const QString &)> after;
        {
            std::lock_guard<std::mutex> lock(m_danteMutex);
            m_calls.append({operation, key});
            if (const int code = m_fail.value(operation))
                return code;
            auto it = m_devices.constFind(key);
            if (it == m_devices.constEnd())
                return -1;
            // Filled under the lock, so a Serve or Rename from the test thread cannot mix two
            // versions of a device in one answer.
            fill(*it);
            after = m_after;
        }
        // Calling the hook with the lock released matters in oneNameJobPerMac: its hook blocks the
        // worker while the test thread goes on calling DanteCalls, which takes the same mutex.
        if (after)
            after(operation);
        return 0;
    }

    std::mutex m_danteMutex;
    QMap<QByteArray, Device> m_devices;
    QMap<QString, int> m_fail;
    QList<QPair<QString, QByteArray>> m_calls;
    QList<int> m_options;
    std::function<void(const QString &)> m_after;
};

QString RecordText(const DanteInfo &d)
{
    // Each arg() replaces the lowest-numbered marker still present, so the values must follow in
    // marker order. The product type comes last and in quotes, which lets a test append it to
    // kFullRecord and keeps an empty one visible.
    return QStringLiteral("%1 rx%2/%3/%4/%5 tx%6/%7/%8/%9 sr%10 bd%11 lat%12 port%13/%14/%15/%16 if%17 %18/%19 %20/%21 "
                          "%22%23 pu%24 '%25'")
        .arg(d.GetDeviceName())
        .arg(d.GetRxFlowNum()).arg(d.GetRxFlowMax()).arg(d.GetRxFlowMulticast()).arg(d.GetRxFlowUnicast())
        .arg(d.GetTxFlowNum()).arg(d.GetTxFlowMax()).arg(d.GetTxFlowMulticast()).arg(d.GetTxFlowUnicast())
        .arg(d.GetSampleRate()).arg(d.GetBitDepth()).arg(d.GetLatency())
        .arg(d.GetTxUtilization()).arg(d.GetTxErrors()).arg(d.GetRxUtilization()).arg(d.GetRxErrors())
        .arg(d.GetInterfaceMode()).arg(d.GetPriIfSpeed()).arg(d.GetPriIfLink()).arg(d.GetSecIfSpeed())
        .arg(d.GetSecIfLink()).arg(d.GetClockLocked() ? "L" : "U").arg(d.GetMuted() ? " muted" : "")
        .arg(d.GetPullUpDown()).arg(d.GetProductType());
}

// The scripted device's full read as stored: flows reordered (number :=
// word 1, maximum := word 0), the port words in their order.
const char kFullRecord[] =
    "stage-left rx3/8/1/2 tx2/4/0/2 sr48000 bd24 lat1000 port110/1/220/2 if1 1000/1 1000/2 U muted pu3";

// The wiring of QueryFixture with the Dante facade, and with a network manager added; the manager
// holds the refresh requests that TakeRegistered probes.
struct DanteFixture
{
    DanteFixture()
    {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
        QStandardPaths::setTestModeEnabled(true);
        window.SetNetworkController(&facade);
        window.SetModelInfo(&info);
        window.SetNetworkManager(&manager);
    }
    ~DanteFixture()
    {
        // Stops are requested first and then waited for, because a worker still running would use
        // the members that are destroyed next.
        info.EndAllThread();
        manager.EndAllThread();
        QTRY_VERIFY_WITH_TIMEOUT(info.IsFinishAllThread() && manager.IsFinishAllThread(), 5000);
    }
    DanteInfo Dante(const QByteArray &mac)
    {
        DanteInfo d;
        info.GetDanteInfo(mac, d);
        return d;
    }
    ModelDataInfo Record(const QByteArray &mac)
    {
        // For a MAC without a record the fresh object keeps an empty MAC address, which
        // failedOrInterruptedReadStoresNothing uses to show that nothing was stored.
        ModelDataInfo r;
        info.GetModelDataInfo(mac, r);
        return r;
    }
    ModelLabelInfo Label(const QByteArray &mac)
    {
        ModelLabelInfo l;
        info.GetModelLabelInfo(mac, l);
        return l;
    }
    // Whether a name job asked for the network state to be refreshed.
    bool TakeRegistered()
    {
        // The test sends a request of its own and counts the window's signal: one means that a job
        // had registered before, none that nothing was waiting. The spy has to exist before the
        // request, since it records only later signals.
        QSignalSpy spy(&window, &FakeMainWindow::NotifyNetworkStateUpdate);
        manager.SendNotifyRequest(0, QStringLiteral("probe"));
        return spy.count() == 1;
    }
    void WaitForNameJobs()
    {
        // A job stays listed until the controller deletes it, so StartAllThread must have been
        // called. On a timeout the macro marks the test failed but returns only from this helper,
        // and the test goes on to its next check.
        QTRY_VERIFY_WITH_TIMEOUT(!info.HasDanteDevNameJobs(), 3000);
    }

    QTemporaryDir home;
    FakeMainWindow window;
    DanteFacade facade;
    CModelInfo info;
    CNetworkManager manager;
};

} // namespace

// Each test, and each data row, builds its own DanteFixture, so no record, label or scripted
// failure passes from one to the next.
class tst_DanteQueries : public QObject
{
    Q_OBJECT

private slots:
    void fullReadFillsTheRecordAndKeepsTheProduct();
    void failedOrInterruptedReadStoresNothing_data();
    void failedOrInterruptedReadStoresNothing();
    void repeatReadChangesOnlyItsFields();
    void counterClearIsTakenByOneSuccessfulRead();
    void nameChangeRefreshesTheNetworkState();
    void detailWorkerReadsFullThenRepeats();
    void nameJobForANewDevice_data();
    void nameJobForANewDevice();
    void nameJobForAKnownDevice();
    void oneNameJobPerMac();
    void unnamedDeviceIsAskedAgainOnceBrowsed();
    void failedMakerQueryIsAskedAgainAtTheNextSighting();
};

void tst_DanteQueries::fullReadFillsTheRecordAndKeepsTheProduct()
{
    DanteFixture f;
    const QByteArray mac = DanteMac(1);
    f.facade.Serve(mac, DanteFacade::Device());
    // The full read does not ask for the product type, so it is set by hand; the quoted end of the
    // record text then shows that the read left it alone.
    f.info.SetDanteProductType(mac, QStringLiteral("DX-8"));
    f.window.SetSelectMACAddress(mac);
    QSignalSpy dante(&f.window, &FakeMainWindow::NotifyDANTEInfoUpdate);

    QCOMPARE(f.info.GetDanteDetailInfo(nullptr, nullptr, mac), 0);
    QCOMPARE(RecordText(f.Dante(mac)), QString(kFullRecord) + " 'DX-8'");
    QCOMPARE(f.Record(mac).GetModelName(), QStringLiteral("stage-left"));
    QVERIFY(f.Record(mac).GetDanteDevice());
    QCOMPARE(f.info.GetModelType(mac), ModelTypeDante);
    // The tree shows a Dante device by its product type.
    QCOMPARE(f.info.GetTreeDispName(mac), QString::fromUtf8("\u2068DX-8\u2069 (\u2068stage-left\u2069)"));
    QCOMPARE(dante.count(), 1);
    QCOMPARE(f.facade.PortStatusOptions(), QList<int>{0});
}

void tst_DanteQueries::failedOrInterruptedReadStoresNothing_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("interrupt");   // a stop after the operation instead of its failure
    QTest::addColumn<int>("calls");        // Dante reads made in all
    QTest::addColumn<bool>("cleared");     // the counter clear went to the device and is taken back

    const QStringList full{"GetDanteDeviceName", "GetDanteInputFlow", "GetDanteOutputFlow", "GetDanteSampleRate",
                           "GetDanteBitDepth", "GetDanteLatency", "GetDantePortStatus", "GetDanteMode",
                           "GetDanteMuteStatus", "GetDantePullUpDown"};
    // A failure at index i ends the query after i + 1 reads. The port status is index 6: if it
    // fails, seven reads were made and the clear stays asked for; if the mode at index 7 fails,
    // eight were made and the clear has already gone to the device.
    for (int i = 0; i < full.size(); ++i)
        QTest::addRow("full, %s fails", qPrintable(full[i])) << "GetDanteDetailInfo" << full[i] << false << i + 1
                                                             << (i > 6);
    QTest::newRow("full, stop after the mode") << "GetDanteDetailInfo" << "GetDanteMode" << true << 8 << true;
    // All ten reads succeed here, so the row shows that the stop is looked at once more before
    // anything is stored.
    QTest::newRow("full, stop after the last read") << "GetDanteDetailInfo" << "GetDantePullUpDown" << true << 10
                                                    << true;
    // The common query reads the name and nothing else, so it never touches the counter clear.
    QTest::newRow("common, name fails") << "GetDanteCommonInfo" << "GetDanteDeviceName" << false << 1 << false;
    QTest::newRow("common, stop after the name") << "GetDanteCommonInfo" << "GetDanteDeviceName" << true << 1
                                                 << false;
    // The repeat query reads name, latency and port status in that order, hence two calls when the
    // latency fails and three when the port status does.
    QTest::newRow("repeat, latency fails") << "GetDanteDetailInfo2nd" << "GetDanteLatency" << false << 2 << false;
    QTest::newRow("repeat, port status fails") << "GetDanteDetailInfo2nd" << "GetDantePortStatus" << false << 3
                                               << false;
    // The port status succeeds here, but the stop is already set when the flags are checked after
    // it, so the clear stays asked for. A stop one read later, as in the row after the mode, finds
    // it taken back.
    QTest::newRow("repeat, stop after the port status") << "GetDanteDetailInfo2nd" << "GetDantePortStatus" << true
                                                        << 3 << false;
}

void tst_DanteQueries::failedOrInterruptedReadStoresNothing()
{
    QFETCH(QString, query);
    QFETCH(QString, operation);
    QFETCH(bool, interrupt);
    QFETCH(int, calls);
    QFETCH(bool, cleared);

    DanteFixture f;
    const QByteArray mac = DanteMac(1);
    f.facade.Serve(mac, DanteFacade::Device());
    CModelInfo::Flag stop{false};
    // The hook runs after every successful read, so it compares the name to set the stop after the
    // chosen one only.
    if (interrupt)
        f.facade.AfterDante([&](const QString &op) {
            if (op == operation)
                stop = true;
        });
    else
        f.facade.FailDante(operation, 0x50010002);
    f.info.SetDanteStatusClear(true);

    DebugLines lines(DebugLines::Quiet);
    int ret = 0;
    if (query == "GetDanteDetailInfo")
        ret = f.info.GetDanteDetailInfo(&stop, nullptr, mac);
    else if (query == "GetDanteCommonInfo")
        ret = f.info.GetDanteCommonInfo(&stop, nullptr, mac);
    else
        ret = f.info.GetDanteDetailInfo2nd(&stop, nullptr, mac);
    // A failure and a stop both return -1; the injected code appears only in the log line matched
    // below.
    QCOMPARE(ret, -1);

    int made = 0;
    for (const char *op : {"GetDanteDeviceName", "GetDanteInputFlow", "GetDanteOutputFlow", "GetDanteSampleRate",
                              "GetDanteBitDepth", "GetDanteLatency", "GetDantePortStatus", "GetDanteMode",
                              "GetDanteMuteStatus", "GetDantePullUpDown"})
        made += f.facade.DanteCalls(op, mac);
    QCOMPARE(made, calls);
    // The query's name in the table is also the method name in the log text. A stop is not an
    // error, so it must leave no such line.
    const QString failure = QStringLiteral("[ERR][CModelInfo::%1][").arg(query);
    QCOMPARE(lines.Matching(QRegularExpression::escape(failure) + "\\d+\\] " + operation
                            + " Failed\\. \\(code:0x50010002\\)").size(),
             interrupt ? 0 : 1);
    // The record keeps what it had: no record was made.
    QVERIFY(f.Record(mac).GetMacAddress().isEmpty());
    // The counter clear stays asked for unless the port status was read and
    // the flags were clear after it.
    QCOMPARE(f.info.GetDanteStatusClear(), !cleared);
}

void tst_DanteQueries::repeatReadChangesOnlyItsFields()
{
    DanteFixture f;
    const QByteArray mac = DanteMac(1);
    DanteFacade::Device device;
    f.facade.Serve(mac, device);
    QCOMPARE(f.info.GetDanteDetailInfo(nullptr, nullptr, mac), 0);
    f.info.SetDanteProductType(mac, QStringLiteral("DX-8"));
    device.latency = 2000;
    device.port = {{5, 6, 7, 8}};
    device.sampleRate = 96000;   // read by the full query only
    device.name = QStringLiteral("stage-right");
    f.facade.Serve(mac, device);
    f.window.SetSelectMACAddress(mac);
    QSignalSpy dante(&f.window, &FakeMainWindow::NotifyDANTEInfoUpdate);

    QCOMPARE(f.info.GetDanteDetailInfo2nd(nullptr, nullptr, mac), 0);
    // Compared with kFullRecord, the name, the latency and the port words follow the device;
    // sr48000 stays although the device now has 96000.
    QCOMPARE(RecordText(f.Dante(mac)), QStringLiteral("stage-right rx3/8/1/2 tx2/4/0/2 sr48000 bd24 lat2000 "
                                                      "port5/6/7/8 if1 1000/1 1000/2 U muted pu3 'DX-8'"));
    QCOMPARE(f.Record(mac).GetModelName(), QStringLiteral("stage-right"));
    QCOMPARE(dante.count(), 1);
}

void tst_DanteQueries::counterClearIsTakenByOneSuccessfulRead()
{
    DanteFixture f;
    const QByteArray mac = DanteMac(1);
    f.facade.Serve(mac, DanteFacade::Device());
    f.info.SetDanteStatusClear(true);
    f.facade.FailDante("GetDantePortStatus", 0x50010002);
    QCOMPARE(f.info.GetDanteDetailInfo2nd(nullptr, nullptr, mac), -1);
    QVERIFY(f.info.GetDanteStatusClear());
    f.facade.FailDante("GetDantePortStatus", 0);
    QCOMPARE(f.info.GetDanteDetailInfo2nd(nullptr, nullptr, mac), 0);
    QVERIFY(!f.info.GetDanteStatusClear());
    // The full query shares the flag with the repeat query: the clear taken just before is not
    // sent again.
    QCOMPARE(f.info.GetDanteDetailInfo(nullptr, nullptr, mac), 0);
    // The failed read asked for no clear (it never got an answer), the next
    // cleared, the one after did not.
    QCOMPARE(f.facade.PortStatusOptions(), (QList<int>{1, 0}));
}

void tst_DanteQueries::nameChangeRefreshesTheNetworkState()
{
    DanteFixture f;
    const QByteArray mac = DanteMac(1);
    f.facade.Serve(mac, DanteFacade::Device());
    f.window.SetSelectMACAddress(DanteMac(9));   // another device is selected
    QSignalSpy network(&f.window, &FakeMainWindow::NotifyNetworkStateUpdate);
    QSignalSpy detail(&f.window, &FakeMainWindow::NotifyDetailDevInfoUpdate);

    DebugLines lines(DebugLines::Quiet);
    QCOMPARE(f.info.GetDanteCommonInfo(nullptr, nullptr, mac), 0);
    // The store had no name for this MAC, so the first one counts as a change and raises both
    // signals, although the device is not selected.
    QCOMPARE(network.count(), 1);
    QCOMPARE(detail.count(), 1);
    QCOMPARE(lines.Matching("NotifyNetworkStateUpdate\\(Dante DevName Update\\.\\)").size(), 1);
    QCOMPARE(f.Dante(mac).GetDeviceName(), QStringLiteral("stage-left"));
    QVERIFY(f.Record(mac).GetDanteDevice());

    // The same name again: nothing for a device not selected.
    QCOMPARE(f.info.GetDanteCommonInfo(nullptr, nullptr, mac), 0);
    QCOMPARE(network.count(), 1);
    QCOMPARE(detail.count(), 1);

    f.facade.Rename(mac, QStringLiteral("stage-right"));
    QCOMPARE(f.info.GetDanteCommonInfo(nullptr, nullptr, mac), 0);
    QCOMPARE(network.count(), 2);
    QCOMPARE(f.Record(mac).GetModelName(), QStringLiteral("stage-right"));
}

void tst_DanteQueries::detailWorkerReadsFullThenRepeats()
{
    DanteFixture f;
    const QByteArray mac = DanteMac(1);
    f.facade.Serve(mac, DanteFacade::Device());
    f.info.SetDanteDeviceName(mac, QStringLiteral("stage-left"));
    CModelInfo::WorkerPeriods periods;
    periods.detailMs = 100;
    // With 100 seconds the common worker reads once, at the start, and its period cannot come
    // round within the test's wait.
    periods.commonMs = 100000;
    f.info.SetWorkerPeriods(periods);
    f.window.SetSelectMACAddress(mac);
    f.info.UpdateSelectModelInfo();
    // The full read once, then the repeat on each period; the common worker
    // asks for the name at once.
    QTRY_VERIFY_WITH_TIMEOUT(f.facade.DanteCalls("GetDanteLatency", mac) >= 3, 3000);
    // Both queries read the latency but only the full one reads the mode, so three latency reads
    // with one mode read mean one full read and repeats after it.
    QCOMPARE(f.facade.DanteCalls("GetDanteMode", mac), 1);
    QCOMPARE(RecordText(f.Dante(mac)), QString(kFullRecord) + " ''");
    f.info.CancelModelCmnDetailInfoUpdateThread();
}

void tst_DanteQueries::nameJobForANewDevice_data()
{
    QTest::addColumn<QString>("labelMaker");   // "vendor": the vendor file's name for the prefix
    QTest::addColumn<QString>("labelModel");
    QTest::addColumn<bool>("makerFails");
    QTest::addColumn<QString>("maker");        // the label's after the job
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("product");

    QTest::newRow("no label") << "" << "" << false << "Kalvex" << "DX-8" << "DX-8";
    // A maker equal to the vendor file's name for the prefix does not count as the user's, so the
    // device's maker replaces it.
    QTest::newRow("maker filled in from the vendor file") << "vendor" << "" << false << "Kalvex" << "DX-8" << "DX-8";
    // What the user typed stays in the label, while the Dante record still gets the device's
    // product type.
    QTest::newRow("maker and model the user typed") << "Mine" << "Rack 3" << false << "Mine" << "Rack 3" << "DX-8";
    // A failed maker query leaves label and product type empty but does not undo the name, which
    // the test checks in every row.
    QTest::newRow("maker query fails") << "" << "" << true << "" << "" << "";
}

void tst_DanteQueries::nameJobForANewDevice()
{
    QFETCH(QString, labelMaker);
    QFETCH(QString, labelModel);
    QFETCH(bool, makerFails);
    QFETCH(QString, maker);
    QFETCH(QString, model);
    QFETCH(QString, product);

    DanteFixture f;
    const QString oui = f.home.path() + "/oui.txt";
    QFile file(oui);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("OUI/MA-L\t\t\tOrganization\n001DC1     (base 16)\t\tStage Audio Inc.\n");
    // Closing flushes QFile's buffer; ReadOuiFile is given only the path and must find the text on
    // disk.
    file.close();
    QCOMPARE(f.info.ReadOuiFile(oui), 0);
    const QByteArray mac = DanteMac(1);
    QCOMPARE(f.info.GetOuiVendorName(mac), QStringLiteral("Stage Audio Inc."));
    // An empty maker column means that no label is made beforehand, so the job meets a device
    // without one.
    if (!labelMaker.isEmpty()) {
        f.info.ChangeModelName(mac, labelModel);   // makes the label
        f.info.ChangeModelMaker(mac, labelMaker == "vendor" ? f.info.GetOuiVendorName(mac) : labelMaker);
    }
    f.facade.Serve(mac, DanteFacade::Device());
    if (makerFails)
        f.facade.FailDante("GetDanteManufacturerName", 0x50010002);
    // The controller has to run, or ended jobs would stay listed and WaitForNameJobs would time
    // out.
    f.info.StartAllThread();

    // The store learns of the device as an end device of a switch.
    f.info.SetModelDataInfoList(TermConnectInfo(MakerMac(1), 3, mac, 1));
    f.WaitForNameJobs();
    QCOMPARE(f.Dante(mac).GetDeviceName(), QStringLiteral("stage-left"));
    QCOMPARE(f.Record(mac).GetModelName(), QStringLiteral("stage-left"));
    QVERIFY(f.Record(mac).GetDanteDevice());
    QCOMPARE(f.Dante(mac).GetProductType(), product);
    QCOMPARE(f.Label(mac).GetMaker(), maker);
    QCOMPARE(f.Label(mac).GetModelName(), model);
    // The refresh is registered in the failing row as well: the learnt name alone is enough.
    QVERIFY(f.TakeRegistered());
}

void tst_DanteQueries::nameJobForAKnownDevice()
{
    DanteFixture f;
    const QByteArray mac = DanteMac(1);
    f.facade.Serve(mac, DanteFacade::Device());
    f.info.StartAllThread();
    // Known as Dante, named by a full read (which has no product type).
    QCOMPARE(f.info.GetDanteDetailInfo(nullptr, nullptr, mac), 0);
    // The name call with an empty text makes the label, so that the maker has a place to go while
    // the model stays untyped.
    f.info.ChangeModelName(mac, QString());
    f.info.ChangeModelMaker(mac, QStringLiteral("Mine"));
    QCOMPARE(f.Label(mac).GetMaker(), QStringLiteral("Mine"));
    // Nothing may be registered yet, or the same check after the job would prove nothing.
    QVERIFY(!f.TakeRegistered());

    QCOMPARE(f.info.StartDanteDevNameUpdateThread(mac), 0);
    f.WaitForNameJobs();
    // The empty product type made it ask the maker; the user's maker stays.
    QCOMPARE(f.facade.DanteCalls("GetDanteManufacturerName", mac), 1);
    QCOMPARE(f.Dante(mac).GetProductType(), QStringLiteral("DX-8"));
    QCOMPARE(f.Label(mac).GetMaker(), QStringLiteral("Mine"));
    QVERIFY(f.TakeRegistered());

    // A later full read keeps the product type learnt.
    QCOMPARE(f.info.GetDanteDetailInfo(nullptr, nullptr, mac), 0);
    QCOMPARE(f.Dante(mac).GetProductType(), QStringLiteral("DX-8"));
}

void tst_DanteQueries::oneNameJobPerMac()
{
    DanteFixture f;
    const QByteArray mac = DanteMac(1);
    f.facade.Serve(mac, DanteFacade::Device());
    // The first job is held in its first read until both starts are made.
    std::mutex gate;
    std::unique_lock<std::mutex> hold(gate);
    f.facade.AfterDante([&](const QString &) { std::lock_guard<std::mutex> wait(gate); });
    f.info.StartAllThread();
    for (int i = 0; i < 2; ++i)
        f.info.SetModelDataInfoList(TermConnectInfo(MakerMac(1), 3, mac, 1));
    // The call is logged before the hook blocks, so a count of 1 means that the job has reached
    // its first read and cannot finish it yet.
    QTRY_COMPARE_WITH_TIMEOUT(f.facade.DanteCalls("GetDanteDeviceName", mac), 1, 3000);
    QThread::msleep(100);   // a second job would have made its first read by now
    QCOMPARE(f.facade.DanteCalls("GetDanteDeviceName", mac), 1);
    // The held job can end only after this; waiting for the jobs first would run into the timeout.
    hold.unlock();
    f.WaitForNameJobs();
    // Ended and deleted: the device has its name, later passes start none.
    for (int i = 0; i < 3; ++i)
        f.info.StartDanteDevNameUpdateThread(mac);
    f.WaitForNameJobs();
    QCOMPARE(f.facade.DanteCalls("GetDanteDeviceName", mac), 1);
    // A MAC of another prefix gets none.
    f.info.SetModelDataInfoList(TermConnectInfo(MakerMac(1), 4, MakerMac(7), 1));
    QVERIFY(!f.info.HasDanteDevNameJobs());
}

void tst_DanteQueries::unnamedDeviceIsAskedAgainOnceBrowsed()
{
    DanteFixture f;
    const QByteArray mac = DanteMac(2);
    f.info.StartAllThread();
    // Not yet known to the Dante browser: the name read fails.
    f.info.StartDanteDevNameUpdateThread(mac);
    f.WaitForNameJobs();
    QCOMPARE(f.facade.DanteCalls("GetDanteDeviceName", mac), 1);
    // With no link state set for the MAC, a start after the failed name read asks nothing, so the
    // count stays at 1.
    f.info.StartDanteDevNameUpdateThread(mac);
    f.WaitForNameJobs();
    QCOMPARE(f.facade.DanteCalls("GetDanteDeviceName", mac), 1);

    // The link state is what lets the store ask again; the served device is what lets that read
    // succeed.
    f.facade.SetDanteLinkState(mac, 1);
    f.facade.Serve(mac, DanteFacade::Device());
    f.info.StartDanteDevNameUpdateThread(mac);
    f.WaitForNameJobs();
    QCOMPARE(f.facade.DanteCalls("GetDanteDeviceName", mac), 2);
    QCOMPARE(f.Dante(mac).GetDeviceName(), QStringLiteral("stage-left"));
}

// The name was read but the maker query failed: the next sighting asks the
// maker again and the record gets its product.
void tst_DanteQueries::failedMakerQueryIsAskedAgainAtTheNextSighting()
{
    DanteFixture f;
    const QByteArray mac = DanteMac(3);
    f.facade.Serve(mac, DanteFacade::Device());
    // Set from the start, so that a missing link state does not hold back the second job, as it
    // does in unnamedDeviceIsAskedAgainOnceBrowsed.
    f.facade.SetDanteLinkState(mac, 1);
    f.facade.FailDante("GetDanteManufacturerName", 0x50010002);
    f.info.StartAllThread();
    f.info.SetModelDataInfoList(TermConnectInfo(MakerMac(1), 3, mac, 1));
    f.WaitForNameJobs();
    QCOMPARE(f.Dante(mac).GetDeviceName(), QStringLiteral("stage-left"));
    QCOMPARE(f.Dante(mac).GetProductType(), QString());

    f.facade.FailDante("GetDanteManufacturerName", 0);
    // The same end device entry once more is enough for a new job, because the product type is
    // still empty.
    f.info.SetModelDataInfoList(TermConnectInfo(MakerMac(1), 3, mac, 1));
    f.WaitForNameJobs();
    QCOMPARE(f.facade.DanteCalls("GetDanteManufacturerName", mac), 2);
    QCOMPARE(f.Dante(mac).GetProductType(), QStringLiteral("DX-8"));

    // Named now: a further sighting asks nothing.
    f.info.SetModelDataInfoList(TermConnectInfo(MakerMac(1), 3, mac, 1));
    f.WaitForNameJobs();
    // The retry read the name again along with the maker, which makes two; the third sighting
    // added none.
    QCOMPARE(f.facade.DanteCalls("GetDanteDeviceName", mac), 2);
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(tst_DanteQueries)
#include "tst_DanteQueries.moc"
