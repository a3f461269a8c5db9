// The Dante status records of the bridge through the network manager's event
// entry into the model store's Dante records, cautions and history.

#include "CModelInfo.h"
#include "CNetworkManager.h"
#include "CoreServiceWiring.h"
#include "FakeMainWindow.h"
#include "NetEventsTestSupport.h"

#include <QtTest>

#include <algorithm>
#include <cstring>

namespace {

// D the first interface of a redundant Dante device, E its second.
QByteArray Mac(char letter) { return DevMac(letter); }

// Turns a table row's short state text into a record: "1 2 1 L" gives mode 1, primary link 2,
// secondary link 1, clock locked. The text needs four words, because f[0] to f[3] are read without
// a length check. The speeds are not set here, so they keep their default and print as -1 until a
// link status arrives.
DanteInfo Stored(const QString &text)
{
    // "<mode> <primary link> <secondary link> L|U"
    const QStringList f = text.split(QLatin1Char(' '));
    DanteInfo d;
    d.SetInterfaceMode(f[0].toInt());
    d.SetPriIfLink(f[1].toInt());
    d.SetSecIfLink(f[2].toInt());
    // A last word other than "L" means unlocked.
    d.SetClockLocked(f[3] == QLatin1String("L"));
    return d;
}

// Flattens a record into one line so that a single QCOMPARE covers many fields and a mismatch
// shows them side by side. The flow groups print as number/max/multicast/unicast and the two
// interfaces as speed/link. Latency is not part of the text, so a test that cares about it has to
// read GetLatency itself.
QString RecordText(const DanteInfo &d)
{
    // Each arg call replaces the lowest marker still left, so the calls must stay in the order of
    // the numbers %1 to %18.
    return QStringLiteral("rx%1/%2/%3/%4 tx%5/%6/%7/%8 sr%9 bd%10 pu%11 if%12 %13/%14 %15/%16 %17%18")
        .arg(d.GetRxFlowNum()).arg(d.GetRxFlowMax()).arg(d.GetRxFlowMulticast()).arg(d.GetRxFlowUnicast())
        .arg(d.GetTxFlowNum()).arg(d.GetTxFlowMax()).arg(d.GetTxFlowMulticast()).arg(d.GetTxFlowUnicast())
        .arg(d.GetSampleRate()).arg(d.GetBitDepth()).arg(d.GetPullUpDown()).arg(d.GetInterfaceMode())
        .arg(d.GetPriIfSpeed()).arg(d.GetPriIfLink()).arg(d.GetSecIfSpeed()).arg(d.GetSecIfLink())
        .arg(d.GetClockLocked() ? "L" : "U").arg(d.GetMuted() ? " muted" : "");
}

// The record of a device that no event touched: the defaults but for the
// stored state a row gives.
const char kUntouched[] = "rx0/0/0/0 tx0/0/0/0 sr0 bd0 pu-1";

// Builds the event as the bridge would hand it over. The structure starts zeroed, so value, value2
// and the name stay empty unless a test sets them. The MAC must hold at least six bytes, since the
// copy does not check its size.
EventData Event(int code, const QByteArray &mac, int index, const QList<int> &words)
{
    EventData e{};
    std::memcpy(e.mac, mac.constData(), 6);
    e.code = code;
    e.interfaceIndex = uint32_t(index);
    // At most five words are taken and missing ones stay 0: {96000} becomes 96000, 0, 0, 0, 0.
    for (int i = 0; i < words.size() && i < 5; ++i)
        e.dante[i] = words[i];
    return e;
}

// Answers the repeat query's three Dante reads for one device; each latency
// read is one more than the last.
class DanteStatusFacade : public FakeNetworkController
{
public:
    // Until this is called the stored MAC is empty, so the three reads below answer -1 for
    // whatever device is asked.
    void ServeDanteDevice(const QByteArray &mac) { m_mac = mac; }
    int LastLatency() const { return m_latency.load(); }

    int GetDanteDeviceName(const unsigned char *mac, QString *name) override
    {
        if (!Served(mac))
            return -1;
        *name = QStringLiteral("dev");
        return 0;
    }
    // The counter rises before the value is handed out, so the first read gives 1. While a query
    // is still running, LastLatency can therefore be ahead of the stored record; a comparison
    // makes sense only after the query has returned.
    int GetDanteLatency(const unsigned char *mac, int32_t *latency) override
    {
        if (!Served(mac))
            return -1;
        *latency = ++m_latency;
        return 0;
    }
    int GetDantePortStatus(const unsigned char *mac, int32_t *a, int32_t *b, int32_t *c, int32_t *d, int32_t) override
    {
        if (!Served(mac))
            return -1;
        *a = *b = *c = *d = 0;
        return 0;
    }

private:
    // The size test comes first because memcmp reads six bytes, which an empty m_mac does not
    // have.
    bool Served(const unsigned char *mac) const
    {
        return m_mac.size() == 6 && std::memcmp(mac, m_mac.constData(), 6) == 0;
    }
    QByteArray m_mac;   // set before the query thread starts
    // Atomic because the query thread raises it while the test thread polls it in its loop
    // condition.
    std::atomic<int> m_latency{0};
};

// Unlike EventFixture, this one attaches a CModelInfo, so a test can put a record into info, send
// an event through manager and read the result back from info. Members are destroyed in reverse
// order: manager goes first, while info, facade and window still exist.
struct DanteEventFixture
{
    FakeMainWindow window;
    DanteStatusFacade facade;
    CModelInfo info;
    CNetworkManager manager;

    DanteEventFixture()
    {
        window.SetNetworkController(&facade);
        window.SetModelInfo(&info);
        window.SetNetworkManager(&manager);
        manager.SetEventModelServices(StoreEventModelServices());
        const QByteArray root = QByteArray::fromHex("020000000001");
        // Both interfaces are entered as devices of the comparison result, because link cautions
        // are expected for D as well as for E, depending on which link failed.
        manager.SetCompareMatchInfoListForTest(
            {CompareMatchInfo(root, 1, Mac('D'), 0), CompareMatchInfo(root, 2, Mac('E'), 0)});
    }
    // Takes the MAC, code and values from the event itself, so the separate arguments cannot
    // disagree with the structure. The result is the manager's change mask.
    int Apply(const EventData &e)
    {
        return manager.UpdateEventInfo(QByteArray(reinterpret_cast<const char *>(e.mac), 6), e.code, e.value,
                                       e.value2, e);
    }
    QString Cautions() { return CautionText(CautionListOf(manager)); }
    QString History() { return HistoryText(HistoryListOf(manager)); }
    // Starts from a default record, and the safe mode rows count on that: for Z they expect
    // nothing but defaults.
    DanteInfo Record(char letter)
    {
        DanteInfo d;
        info.GetDanteInfo(Mac(letter), d);
        return d;
    }
};

} // namespace

class tst_DanteEvents : public QObject
{
    Q_OBJECT

private slots:
    void statusEvents_data();
    void statusEvents();
    void safeModeName_data();
    void safeModeName();
    void eventAndQueryChangesToOneRecordAreBothKept();
};

// The expected mask is a sum: 2 when the cautions change, 4 when the history grows, 8 when a shown
// value of the selected device changes. A clock loss on the selected device gives 2 + 4 + 8 = 14.
// Link rows expect no 8 even with their device selected.
void tst_DanteEvents::statusEvents_data()
{
    QTest::addColumn<QString>("stored");      // the device's state before: "<mode> <pri> <sec> L|U", or none
    QTest::addColumn<QString>("cautions");    // cautions before: "<code> <letter>" each, ";" between
    QTest::addColumn<int>("code");
    QTest::addColumn<char>("device");
    QTest::addColumn<int>("index");
    QTest::addColumn<QList<int>>("words");
    QTest::addColumn<char>("selected");
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("record");      // the device's record after
    QTest::addColumn<QString>("cautionsOut");
    QTest::addColumn<QString>("history");

    // The words of a link status are mode, primary speed, primary link, secondary speed, secondary
    // link, where link 1 is up and 2 is down. So priDown, {1, 1000, 2, 1000, 1}, ends up in the
    // record as "if1 1000/2 1000/1".
    const QList<int> up{1, 1000, 1, 1000, 1};
    const QList<int> priDown{1, 1000, 2, 1000, 1};
    const QList<int> secDown{1, 1000, 1, 1000, 2};
    const QString u = QLatin1String(kUntouched);

    // Record updates; 8 only for the device selected in the window.
    QTest::newRow("receive flows") << "" << "" << 0x10000001 << 'D' << 0 << QList<int>{8, 3, 1, 2, 0} << '-' << 0
                                   << "rx3/8/1/2 tx0/0/0/0 sr0 bd0 pu-1 if-1 -1/0 -1/0 L" << "" << "";
    // The first word is the maximum and the second the number in use, while the record text prints
    // them the other way round: {4, 2, 0, 2} reads "tx2/4/0/2".
    QTest::newRow("transmit flows, selected") << "" << "" << 0x10000002 << 'D' << 0 << QList<int>{4, 2, 0, 2, 0}
                                              << 'D' << 8 << "rx0/0/0/0 tx2/4/0/2 sr0 bd0 pu-1 if-1 -1/0 -1/0 L"
                                              << "" << "";
    QTest::newRow("sample rate, selected") << "" << "" << 0x10000003 << 'D' << 0 << QList<int>{96000} << 'D' << 8
                                           << "rx0/0/0/0 tx0/0/0/0 sr96000 bd0 pu-1 if-1 -1/0 -1/0 L" << "" << "";
    // The selection affects the mask alone; D's sample rate is stored although E is selected.
    QTest::newRow("sample rate, another selected") << "" << "" << 0x10000003 << 'D' << 0 << QList<int>{44100}
                                                   << 'E' << 0
                                                   << "rx0/0/0/0 tx0/0/0/0 sr44100 bd0 pu-1 if-1 -1/0 -1/0 L" << ""
                                                   << "";
    QTest::newRow("encoding") << "" << "" << 0x10000004 << 'D' << 0 << QList<int>{24} << '-' << 0
                              << "rx0/0/0/0 tx0/0/0/0 sr0 bd24 pu-1 if-1 -1/0 -1/0 L" << "" << "";
    QTest::newRow("pull-up") << "" << "" << 0x10000008 << 'D' << 0 << QList<int>{3} << 'D' << 8
                             << "rx0/0/0/0 tx0/0/0/0 sr0 bd0 pu3 if-1 -1/0 -1/0 L" << "" << "";
    QTest::newRow("latency changes nothing") << "" << "" << 0x10000005 << 'D' << 0 << QList<int>{5000} << 'D' << 0
                                             << u + " if-1 -1/0 -1/0 L" << "" << "";

    // Interface links of a redundant device; a primary failure is the
    // second interface's, a secondary failure the first's.
    QTest::newRow("primary down") << "1 1 1 L" << "" << 0x10000006 << 'E' << 1 << priDown << 'E' << 6
                                  << u + " if1 1000/2 1000/1 L" << "2a E {0}" << "2a E {0}";
    QTest::newRow("primary down seen on the first interface") << "1 1 1 L" << "" << 0x10000006 << 'D' << 0
                                                              << priDown << '-' << 0 << u + " if1 1000/2 1000/1 L"
                                                              << "" << "";
    QTest::newRow("primary back up") << "1 2 1 L" << "2a E" << 0x10000006 << 'E' << 1 << up << '-' << 6
                                     << u + " if1 1000/1 1000/1 L" << "" << "2c E {0}";
    // D already holds 2a and ends with 2b alone, so the new caution takes the place of the old
    // one.
    QTest::newRow("secondary down") << "1 1 1 L" << "2a D" << 0x10000006 << 'D' << 0 << secDown << '-' << 6
                                    << u + " if1 1000/1 1000/2 L" << "2b D {0}" << "2b D {0}";
    QTest::newRow("secondary back up") << "1 1 2 L" << "2b D" << 0x10000006 << 'D' << 0 << up << '-' << 6
                                       << u + " if1 1000/1 1000/1 L" << "" << "2d D {0}";
    // The speeds go from -1 to 1000 here, which shows that a change of speed without a change of
    // link makes no entry.
    QTest::newRow("links unchanged") << "1 1 1 L" << "" << 0x10000006 << 'D' << 0 << up << '-' << 0
                                     << u + " if1 1000/1 1000/1 L" << "" << "";
    // With mode 0 both cautions are dropped although the primary link still reads 2. Nothing has
    // recovered, so no history entry is expected and the mask is 2 rather than 6.
    QTest::newRow("redundancy off clears both") << "1 2 1 L" << "2a D; 2b D" << 0x10000006 << 'D' << 0
                                                << QList<int>{0, 1000, 2, 0, 0} << '-' << 2
                                                << u + " if0 1000/2 0/0 L" << "" << "";
    // A record no status reached yet: the state the browser found, every
    // interface up, is the memory the first status is judged against.
    QTest::newRow("first status, links as found") << "" << "" << 0x10000006 << 'E' << 1 << up << 'E' << 0
                                                  << u + " if1 1000/1 1000/1 L" << "" << "";
    // The untouched record holds link 0, which counts as up here, so going from 0 to 2 is a
    // failure.
    QTest::newRow("first status, primary down") << "" << "" << 0x10000006 << 'E' << 1 << priDown << 'E' << 6
                                                << u + " if1 1000/2 1000/1 L" << "2a E {0}" << "2a E {0}";
    QTest::newRow("first status, secondary down") << "" << "" << 0x10000006 << 'D' << 0 << secDown << '-' << 6
                                                  << u + " if1 1000/1 1000/2 L" << "2b D {0}" << "2b D {0}";
    // A secondary link of 0 in the words is not a failure; the row above needs 2 there to raise
    // 2b.
    QTest::newRow("first status, one interface") << "" << "" << 0x10000006 << 'D' << 0
                                                 << QList<int>{1, 1000, 2, 0, 0} << '-' << 0
                                                 << u + " if1 1000/2 0/0 L" << "" << "";
    // Carried directly: the words are the new state; the record stays.
    QTest::newRow("primary down carried directly") << "1 1 1 L" << "" << 0x2a << 'E' << 1 << priDown << '-' << 6
                                                   << u + " if1 -1/1 -1/1 L" << "2a E {0}" << "2a E {0}";
    QTest::newRow("primary down carried directly, first status") << "" << "" << 0x2a << 'E' << 1 << priDown << '-'
                                                                 << 6 << u + " if-1 -1/0 -1/0 L" << "2a E {0}"
                                                                 << "2a E {0}";
    // Both the stored links and the words say up, so the code 2d by itself makes no entry.
    QTest::newRow("secondary up carried directly, no change") << "1 1 1 L" << "" << 0x2d << 'D' << 0 << up << '-'
                                                              << 0 << u + " if1 -1/1 -1/1 L" << "" << "";

    // Word clock: mute in the low byte, locked in the second; entries from
    // the first interface only.
    QTest::newRow("clock unlocked") << "1 1 1 L" << "" << 0x10000007 << 'D' << 0 << QList<int>{0x001} << 'D' << 14
                                    << u + " if1 -1/1 -1/1 U muted" << "28 D {0}" << "28 D {0}";
    // 0x100 has 0 in the low byte, not muted, and 1 in the second byte, locked. The 0x001 of the
    // row above is the reverse: muted and unlocked.
    QTest::newRow("clock locked again") << "1 1 1 U" << "28 D" << 0x10000007 << 'D' << 0 << QList<int>{0x100} << '-'
                                        << 6 << u + " if1 -1/1 -1/1 L" << "" << "29 D {0}";
    // A detail read may store the new clock state before the event comes:
    // the event still ends or raises the caution.
    QTest::newRow("clock locked, the record locked already") << "1 1 1 L" << "28 D" << 0x10000007 << 'D' << 0
                                                             << QList<int>{0x100} << '-' << 6
                                                             << u + " if1 -1/1 -1/1 L" << "" << "29 D {0}";
    QTest::newRow("clock unlocked, the record unlocked already") << "1 1 1 U" << "" << 0x10000007 << 'D' << 0
                                                                 << QList<int>{0} << '-' << 6
                                                                 << u + " if1 -1/1 -1/1 U" << "28 D {0}"
                                                                 << "28 D {0}";
    // Same word and same stored state as the row above, but 28 is already held, so nothing is
    // added. The held caution decides, not a change in the record.
    QTest::newRow("clock stays unlocked") << "1 1 1 U" << "28 D" << 0x10000007 << 'D' << 0 << QList<int>{0} << '-'
                                          << 0 << u + " if1 -1/1 -1/1 U" << "28 D {0}" << "";
    QTest::newRow("clock stays locked") << "1 1 1 L" << "" << 0x10000007 << 'D' << 0 << QList<int>{0x100} << '-'
                                        << 0 << u + " if1 -1/1 -1/1 L" << "" << "";
    // The record of E still turns to unlocked; just the caution and the history entry are
    // withheld.
    QTest::newRow("clock unlocked on the second interface") << "1 1 1 L" << "" << 0x10000007 << 'E' << 1
                                                            << QList<int>{0} << '-' << 0 << u + " if1 -1/1 -1/1 U"
                                                            << "" << "";

    // Safe mode: history only, for the null MAC.
    QTest::newRow("safe mode") << "" << "" << 0x10000009 << 'Z' << 0 << QList<int>{1} << '-' << 4
                               << u + " if-1 -1/0 -1/0 L" << "" << "2e Z {0} 'Stage-Box'";
    QTest::newRow("safe mode left") << "" << "" << 0x10000009 << 'Z' << 0 << QList<int>{0} << '-' << 0
                                    << u + " if-1 -1/0 -1/0 L" << "" << "";
}

// Each row gets a fixture of its own, so no caution or history carries over. The earlier state has
// to be in place before the event is applied, since the event is judged against it.
void tst_DanteEvents::statusEvents()
{
    QFETCH(QString, stored);
    QFETCH(QString, cautions);
    QFETCH(int, code);
    QFETCH(char, device);
    QFETCH(int, index);
    QFETCH(QList<int>, words);
    QFETCH(char, selected);
    QFETCH(int, mask);
    QFETCH(QString, record);
    QFETCH(QString, cautionsOut);
    QFETCH(QString, history);

    DanteEventFixture f;
    // An empty text leaves the store without a record for the device, which is what the "first
    // status" rows need.
    if (!stored.isEmpty())
        f.info.SetDanteInfo(Mac(device), Stored(stored));
    // "2a D; 2b D" splits into two entries, and trimming removes the blank after the semicolon.
    // The code is read as hexadecimal. Registering directly leaves the history empty, so the
    // expected history holds just what the event adds.
    for (const QString &c : cautions.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList p = c.trimmed().split(QLatin1Char(' '));
        f.manager.RegistNetworkCautionInfoListCmn(Mac(p[1].at(0).toLatin1()), p[0].toInt(nullptr, 16), 0, 0);
    }
    if (selected != '-')
        f.window.SetSelectMACAddress(Mac(selected));

    EventData e = Event(code, Mac(device), index, words);
    // Set for every row, though only the safe mode row expects it in the history; the other rows
    // thereby show that the name does not leak into their entries.
    std::strcpy(e.name, "Stage-Box");
    QCOMPARE(f.Apply(e), mask);
    QCOMPARE(RecordText(f.Record(device)), record);
    QCOMPARE(f.Cautions(), cautionsOut);
    QCOMPARE(f.History(), history);
}

// The name in the history as the device gave it: UTF-8, as Dante names are
// everywhere. The field is 128 bytes and a sender may fill it: the text ends
// with the field (the address sanitizer sees a read past it).
void tst_DanteEvents::safeModeName_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("name");
    QTest::newRow("ASCII") << QByteArray("Stage-Box") << QStringLiteral("Stage-Box");
    QTest::newRow("accented") << QByteArray("B\xc3\xbchne-Links") << QString::fromUtf8("Bühne-Links");
    // Twelve bytes for four characters, so decoding byte by byte would give a text of the wrong
    // length.
    QTest::newRow("Japanese") << QByteArray("\xe3\x82\xb9\xe3\x83\x86\xe3\x83\xbc\xe3\x82\xb8")
                              << QString::fromUtf8("ステージ");
    QTest::newRow("the whole field") << QByteArray(128, 'N') << QString(128, QLatin1Char('N'));
}

void tst_DanteEvents::safeModeName()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, name);
    DanteEventFixture f;
    EventData e = Event(0x10000009, Mac('Z'), 0, {1});
    std::memset(e.name, 0, sizeof e.name);
    // Shorter names keep zero bytes behind them as their end; the 128-byte name fills the field
    // and leaves no terminator.
    std::memcpy(e.name, field.constData(), size_t(std::min<int>(field.size(), int(sizeof e.name))));
    QCOMPARE(f.Apply(e), 4);
    QList<NetworkEventInfo> history;
    f.manager.GetNetworkEventInfo(history);
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.first().GetMessage(), name);
}

// Status events (here) and the detail queries' repeat (in a thread of its
// own) change different fields of one record at the same time: neither may
// undo the other's change.
void tst_DanteEvents::eventAndQueryChangesToOneRecordAreBothKept()
{
    // Each thread writes rising numbers into its own field and reads the field back. If one thread
    // stored a stale copy of the whole record, the other's field would fall back to a smaller
    // number, and that is counted as a loss.
    DanteEventFixture f;
    const QByteArray mac = Mac('D');
    f.facade.ServeDanteDevice(mac);
    f.info.SetDanteDeviceName(mac, QStringLiteral("dev"));
    std::atomic<bool> done{false};
    std::atomic<int> latencyLost{0};
    // The lambda captures the fixture and the counters by reference, so the thread must have ended
    // before this function returns.
    QThread *query = QThread::create([&] {
        while (!done.load()) {
            // Only this thread makes latency reads, so once the query returns LastLatency stands
            // still and the record must have caught up with it. If the last read gave 41 and the
            // record says 40, an event wrote back an older copy.
            f.info.GetDanteDetailInfo2nd(nullptr, nullptr, mac);
            DanteInfo d;
            f.info.GetDanteInfo(mac, d);
            if (d.GetLatency() < f.facade.LastLatency())
                ++latencyLost;
        }
    });
    query->start();
    // Losses are counted rather than compared inside the loop: a failing QCOMPARE returns at once,
    // which would leave the thread running on destroyed locals.
    int rateLost = 0;
    // Until both sides have made many changes.
    for (int rate = 1; rate <= 20000 || f.facade.LastLatency() < 3000; ++rate) {
        f.Apply(Event(0x10000003, mac, 0, {rate}));
        // Only this thread sets the sample rate, so finding 499 right after applying 500 means the
        // query undid the change.
        if (f.Record('D').GetSampleRate() < rate)
            ++rateLost;
    }
    // The order matters: raise the flag, wait for the thread to finish, then delete it.
    // QThread::create leaves the object to its caller, and a running thread must not be deleted.
    done = true;
    query->wait();
    delete query;
    QCOMPARE(rateLost, 0);
    QCOMPARE(latencyLost.load(), 0);
    QVERIFY(f.facade.LastLatency() > 0);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_DanteEvents)
#include "tst_DanteEvents.moc"
