// Every parameter request function against the switch emulator: values and
// their conversions, "not supported" from the switch and from the capability
// matrix, failure codes, the multi-part tables and the IP address set.
// Needs root.

#include "RequestFixture.h"
#include "VlanIdInfo.h"

#include <cstring>
#include <functional>

using Clock = std::chrono::steady_clock;

namespace {

// Emulated switches and the models the test host gives them.
enum Sw { PoE = 1, Ap = 2, K430 = 3, Unknown = 4, K420 = 5 };

// The return code and the output of a request function. Output is kept as text so that numbers,
// strings and lists fit one table column.
struct Outcome
{
    int result;
    QString value;
};

using Call = std::function<Outcome(CWinPcapController &, const unsigned char *mac)>;

// Reads up to the first zero byte, so the buffer must be terminated.
QString Text(const char *buffer) { return QString::fromLatin1(buffer); }

// An empty list gives an empty text, which differs from the "-1" of a list marked as not
// supported.
QString Join(const QList<int> &list)
{
    QStringList parts;
    for (int v : list)
        parts << QString::number(v);
    return parts.join(QLatin1Char(','));
}

// Writes each entry as "id/flag", for example 4000/1.
QString Join(const QList<VlanIdInfo> &list)
{
    QStringList parts;
    for (const VlanIdInfo &v : list)
        parts << QStringLiteral("%1/%2").arg(v.GetVlanId()).arg(v.GetFlag());
    return parts.join(QLatin1Char(','));
}

QString Hex(const QByteArray &text) { return QString::fromLatin1(text.toHex()); }

} // namespace

// Lets QtTest store a Call in a data column and fetch it again. It has to stand at global scope,
// before the first addColumn<Call>().
Q_DECLARE_METATYPE(Call)

class tst_SwitchRequests : public QObject
{
    Q_OBJECT

private:
    // A failed check leaves only this helper; the calling test is marked as failed but goes on.
    void Emu(const QString &command) { QVERIFY2(m_f.emulator.Command(command), qPrintable(command)); }
    // requestFunction_data() hides this with a type alias of the same name, so &C::... there names
    // controller methods.
    CWinPcapController &C() { return *m_f.controller; }
    // Kept for the whole run: the functions read the MAC while they work.
    static const unsigned char *Mac(int sw)
    {
        // Entry 0 is there so that the switch numbers 1 to 5 can be used as the index directly.
        // The index is not checked.
        static const QByteArray macs[] = {RequestFixture::Sw(0), RequestFixture::Sw(1), RequestFixture::Sw(2),
                                          RequestFixture::Sw(3), RequestFixture::Sw(4), RequestFixture::Sw(5)};
        return RequestFixture::Raw(macs[sw]);
    }

    RequestFixture m_f{QStringLiteral("swr")};

    // Call builders for the table.
    static Call Int(int (CWinPcapController::*fn)(const unsigned char *, int *))
    {
        // The preset -99 tells an untouched output from the -1 that the functions write for "not
        // supported".
        return [fn](CWinPcapController &c, const unsigned char *mac) {
            int v = -99;
            const int r = (c.*fn)(mac, &v);
            return Outcome{r, QString::number(v)};
        };
    }
    // For functions with one more number, such as a port, a fan or a radio. The number is fixed
    // when the row is built.
    static Call IntAt(int (CWinPcapController::*fn)(const unsigned char *, int, int *), int arg)
    {
        return [fn, arg](CWinPcapController &c, const unsigned char *mac) {
            int v = -99;
            const int r = (c.*fn)(mac, arg, &v);
            return Outcome{r, QString::number(v)};
        };
    }
    // The octet counters need 64 bits; an int would cut off the 40-bit value in the table.
    static Call Int64At(int (CWinPcapController::*fn)(const unsigned char *, int, int64_t *), int port)
    {
        return [fn, port](CWinPcapController &c, const unsigned char *mac) {
            int64_t v = -99;
            const int r = (c.*fn)(mac, port, &v);
            return Outcome{r, QString::number(v)};
        };
    }
    // The default of 65 holds 64 characters and the terminating zero. The size passed must stay
    // within the 100 bytes of the local buffer.
    static Call Txt(int (CWinPcapController::*fn)(const unsigned char *, char *, int), int size = 65)
    {
        return [fn, size](CWinPcapController &c, const unsigned char *mac) {
            char buffer[100];
            // Filled with 'x' so that a missing terminator shows up as extra characters in the
            // compared text.
            std::memset(buffer, 'x', sizeof buffer);
            const int r = (c.*fn)(mac, buffer, size);
            // Ends the buffer for Text() even if the function wrote no zero byte.
            buffer[99] = 0;
            // After a failure the buffer content is not checked; "-" takes its place in the table.
            return Outcome{r, r == 0 ? Text(buffer) : QStringLiteral("-")};
        };
    }
    static Call Enable(int radio)
    {
        return [radio](CWinPcapController &c, const unsigned char *mac) {
            uint8_t v = 99;
            const int r = c.GetAirlinkEnable(mac, radio, &v);
            // The uint8_t is promoted to int, so this gives digits and not a character.
            return Outcome{r, QString::number(v)};
        };
    }
    static Call Address(int slot)
    {
        return [slot](CWinPcapController &c, const unsigned char *mac) {
            std::string v = "unchanged";
            // The slot comes last here, unlike the port in the other functions. The rows use 0 for
            // the current address and 1 for the setting.
            const int r = c.GetApIpVlanAddress(mac, &v, slot);
            return Outcome{r, QString::fromStdString(v)};
        };
    }
    static Call IntList(int (CWinPcapController::*fn)(const unsigned char *, int, QList<int> *), int port)
    {
        return [fn, port](CWinPcapController &c, const unsigned char *mac) {
            // The preset 99 shows whether the function replaced the list or left it alone.
            QList<int> v{99};
            const int r = (c.*fn)(mac, port, &v);
            return Outcome{r, Join(v)};
        };
    }
    static Call VlanAll(int port)
    {
        return [port](CWinPcapController &c, const unsigned char *mac) {
            // An untouched list reads "99/99", as the row with port 0 expects.
            QList<VlanIdInfo> v{VlanIdInfo(99, 99)};
            const int r = c.GetPortVlanIdAll(mac, port, &v);
            return Outcome{r, Join(v)};
        };
    }

    // The MAC table of a port as a text of MACs, "n=<count>" first.
    Outcome MacTable(int sw, int port)
    {
        // Starts with one dummy address: "n=0" then proves that the function emptied the list,
        // also when it failed.
        QList<QByteArray> macs{QByteArray(6, '\x7f')};
        const int r = C().GetStatusMacaddressPort(Mac(sw), port, &macs);
        QStringList parts{QStringLiteral("n=%1").arg(macs.size())};
        for (const QByteArray &m : macs)
            parts << Hex(m);
        return {r, parts.join(QLatin1Char(' '))};
    }

private slots:
    // Switch 4 gets no model number here; the "unknown model" row depends on that.
    void initTestCase()
    {
        RequireRootOrSkip();
        QString error;
        QVERIFY2(m_f.Start(&error), qPrintable(error));
        m_f.host->SetModelNo(RequestFixture::Sw(PoE), 8);       // KMT420-8PoE, family 1
        m_f.host->SetModelNo(RequestFixture::Sw(Ap), 12);       // HTQ50, family 2
        m_f.host->SetModelNo(RequestFixture::Sw(K430), 9);      // KMT430-8G, family 3
        m_f.host->SetModelNo(RequestFixture::Sw(K420), 7);      // KMT420-24G, family 0
    }

    void init()
    {
        // Sent before each row, so values and faults set for one row don't reach the next.
        Emu(QStringLiteral("switches 5"));
        m_f.emulator.MarkLog();
    }

    // One request function, its emulator value and what it must give; frames
    // counts the parameter requests the switch saw (0: answered locally).
    void requestFunction_data()
    {
        QTest::addColumn<int>("sw");
        // A value command gives the switch, the parameter and two indexes, where * matches any
        // index, then the answer.
        QTest::addColumn<QString>("setup");    // emulator commands, ";"-separated
        QTest::addColumn<Call>("call");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("frames");

        using C = CWinPcapController;
        // The longest name that fits a 65-byte buffer with its terminator.
        const QString name64 = QString(64, QLatin1Char('n'));
        // texts
        QTest::newRow("system-name") << int(PoE) << "param 1 0x0106 * * text hall A" << Txt(&C::GetSystemName) << 0 << "hall A" << 1;
        // The switch sends 65 characters; the last one, z, is cut off and the call still succeeds.
        QTest::newRow("system-name 65 bytes") << int(PoE) << "param 1 0x0106 * * text " + name64 + "z"
                                              << Txt(&C::GetSystemName) << 0 << name64 << 1;
        // A buffer of 64 bytes is refused before a frame is sent, even though many names would
        // fit.
        QTest::newRow("system-name buffer 64") << int(PoE) << "" << Txt(&C::GetSystemName, 64) << 2 << "-" << 0;
        // The switch has a name to give, but without a known model the call answers locally with
        // an empty text.
        QTest::newRow("system-name unknown model") << int(Unknown) << "param 4 0x0106 * * text x"
                                                   << Txt(&C::GetSystemName) << 0 << "" << 0;
        QTest::newRow("serial-number") << int(K430) << "param 3 0x0103 * * text S-0042" << Txt(&C::GetSerialNumber) << 0 << "S-0042" << 1;
        QTest::newRow("firmware-revision") << int(Ap) << "param 2 0x0102 * * text 1.02.03" << Txt(&C::GetFirmwareRevision) << 0 << "1.02.03" << 1;
        // Status 6 is "not supported": the call succeeds and the text is empty.
        QTest::newRow("firmware-revision status 6") << int(Ap) << "param 2 0x0102 * * status 6" << Txt(&C::GetFirmwareRevision) << 0 << "" << 1;
        // A reply that carries a number where text is due gives -1, which differs from the failure
        // codes for a bad status.
        QTest::newRow("firmware-revision integer") << int(Ap) << "param 2 0x0102 * * int 5" << Txt(&C::GetFirmwareRevision) << -1 << "-" << 1;
        // energy saving and fan
        QTest::newRow("energy-saving 5") << int(PoE) << "param 1 0x0107 * * int 5" << Int(&C::GetEnergySaving) << 0 << "1" << 1;
        // With the row above it shows the conversion to 0 or 1: 5 becomes 1 and 0 stays 0.
        QTest::newRow("energy-saving 0") << int(PoE) << "param 1 0x0107 * * int 0" << Int(&C::GetEnergySaving) << 0 << "0" << 1;
        QTest::newRow("energy-saving status 6") << int(PoE) << "param 1 0x0107 * * status 6" << Int(&C::GetEnergySaving) << 0 << "-1" << 1;
        // A NULL value is a malformed answer and not "not supported": the result is -1 and the
        // output stays at -99.
        QTest::newRow("energy-saving NULL value") << int(PoE) << "param 1 0x0107 * * null" << Int(&C::GetEnergySaving) << -1 << "-99" << 1;
        // Same result as status 6, but taken from the capability matrix, so no frame goes out.
        QTest::newRow("energy-saving not on HTQ50") << int(Ap) << "param 2 0x0107 * * int 1" << Int(&C::GetEnergySaving) << 0 << "-1" << 0;
        QTest::newRow("status-fan 1") << int(K420) << "param 5 0x010a * * int 1" << Int(&C::GetStatusFan) << 0 << "1" << 1;
        // Only the value 1 means on here; 2 becomes 0, unlike energy saving, where 5 counts as on.
        QTest::newRow("status-fan 2") << int(K420) << "param 5 0x010a * * int 2" << Int(&C::GetStatusFan) << 0 << "0" << 1;
        // Status 8 is passed on as 2, the same code as for a bad argument found locally, but here
        // one frame was sent.
        QTest::newRow("status-fan status 8") << int(K420) << "param 5 0x010a * * int 1 status 8" << Int(&C::GetStatusFan) << 2 << "-99" << 1;
        // Status 7 gives the general failure code, and the value that came with it is not stored.
        QTest::newRow("status-fan status 7") << int(K420) << "param 5 0x010a * * int 1 status 7" << Int(&C::GetStatusFan) << 0x50000003 << "-99" << 1;
        QTest::newRow("status-fan-rpm") << int(PoE) << "param 1 0x010e 2 * int 4200" << IntAt(&C::GetStatusFanRpm, 2) << 0 << "4200" << 1;
        QTest::newRow("status-fan-rpm not on KMT420-24G") << int(K420) << "param 5 0x010e 2 * int 4200"
                                                          << IntAt(&C::GetStatusFanRpm, 2) << 0 << "-1" << 0;
        QTest::newRow("status-poe-temperature") << int(PoE) << "param 1 0x0904 * * int 41" << Int(&C::GetStatusPoeTemperature) << 0 << "41" << 1;
        // The lower 32 bits of 0x1FFFFFFFF are all ones, which read as a signed int is -1. The
        // result is still 0.
        QTest::newRow("status-poe-temperature low 32 bits") << int(PoE) << "param 1 0x0904 * * int 0x1FFFFFFFF"
                                                            << Int(&C::GetStatusPoeTemperature) << 0 << "-1" << 1;
        // ports
        QTest::newRow("port-speed 4") << int(K420) << "param 5 0x0206 3 * int 4" << IntAt(&C::GetStatusPortSpeed, 3) << 0 << "4" << 1;
        QTest::newRow("port-speed 0") << int(K420) << "param 5 0x0206 3 * int 0" << IntAt(&C::GetStatusPortSpeed, 3) << 0 << "0" << 1;
        // Speeds outside the known values become 7. The rows show 0, 4 and 6 passing unchanged,
        // while 1 and 9 are replaced.
        QTest::newRow("port-speed 1") << int(K420) << "param 5 0x0206 3 * int 1" << IntAt(&C::GetStatusPortSpeed, 3) << 0 << "7" << 1;
        QTest::newRow("port-speed 9") << int(K420) << "param 5 0x0206 3 * int 9" << IntAt(&C::GetStatusPortSpeed, 3) << 0 << "7" << 1;
        // The lower half of this value is 4. The expected 7 shows that the full 64-bit value is
        // judged before it is narrowed, unlike the temperature above.
        QTest::newRow("port-speed upper half") << int(K420) << "param 5 0x0206 3 * int 0x100000004"
                                               << IntAt(&C::GetStatusPortSpeed, 3) << 0 << "7" << 1;
        QTest::newRow("port-speed status 6") << int(K420) << "param 5 0x0206 3 * status 6" << IntAt(&C::GetStatusPortSpeed, 3) << 0 << "-1" << 1;
        // 28 is the highest port accepted; with the next two rows this fixes the range at 1 to 28.
        QTest::newRow("port-speed port 28") << int(K420) << "param 5 0x0206 28 * int 6" << IntAt(&C::GetStatusPortSpeed, 28) << 0 << "6" << 1;
        QTest::newRow("port-speed port 29") << int(K420) << "" << IntAt(&C::GetStatusPortSpeed, 29) << 2 << "-99" << 0;
        QTest::newRow("port-speed port 0") << int(K420) << "" << IntAt(&C::GetStatusPortSpeed, 0) << 2 << "-99" << 0;
        // 0x123456789A is 18 * 2^32 + 878082202 = 78187493530, which fits only in 64 bits.
        QTest::newRow("octet-rx 40 bits") << int(K420) << "param 5 0x0705 1 * int 0x123456789A"
                                          << Int64At(&C::GetStatusCounterOctetRx, 1) << 0 << "78187493530" << 1;
        QTest::newRow("octet-tx") << int(K430) << "param 3 0x0706 8 * int 1000" << Int64At(&C::GetStatusCounterOctetTx, 8) << 0 << "1000" << 1;
        QTest::newRow("octet-rx not on HTQ50") << int(Ap) << "param 2 0x0705 1 * int 1" << Int64At(&C::GetStatusCounterOctetRx, 1) << 0 << "-1" << 0;
        QTest::newRow("octet-tx port 29") << int(K430) << "" << Int64At(&C::GetStatusCounterOctetTx, 29) << 2 << "-99" << 0;
        QTest::newRow("routebackup 2") << int(PoE) << "param 1 0x0a02 4 * int 2" << IntAt(&C::GetStatusRoutebackupPort, 4) << 0 << "2" << 1;
        // This function takes port 40, beyond the 28 of the others, and turns the unknown value 5
        // into 4.
        QTest::newRow("routebackup 5 port 40") << int(PoE) << "param 1 0x0a02 40 * int 5" << IntAt(&C::GetStatusRoutebackupPort, 40) << 0 << "4" << 1;
        QTest::newRow("routebackup status 6") << int(PoE) << "param 1 0x0a02 4 * status 6" << IntAt(&C::GetStatusRoutebackupPort, 4) << 0 << "-1" << 1;
        // VLANs
        QTest::newRow("vlan-access") << int(K420) << "param 5 0x0403 2 * int 3" << IntAt(&C::GetVlanAccess, 2) << 0 << "3" << 1;
        QTest::newRow("vlan-access not on KMT430") << int(K430) << "param 3 0x0403 2 * int 3" << IntAt(&C::GetVlanAccess, 2) << 0 << "-1" << 0;
        QTest::newRow("vlan-id") << int(K420) << "param 5 0x0401 3 * int 100" << IntAt(&C::GetVlanId, 3) << 0 << "100" << 1;
        // Indexes start at 1, so 0 is refused without a frame.
        QTest::newRow("vlan-id index 0") << int(K420) << "" << IntAt(&C::GetVlanId, 0) << 2 << "-99" << 0;
        QTest::newRow("vlan-port-mode 1") << int(K420) << "param 5 0x0402 6 * int 1" << IntAt(&C::GetVlanPortMode, 6) << 0 << "1" << 1;
        // An unknown mode becomes 3, while 1 passes unchanged.
        QTest::newRow("vlan-port-mode 7") << int(K420) << "param 5 0x0402 6 * int 7" << IntAt(&C::GetVlanPortMode, 6) << 0 << "3" << 1;
        QTest::newRow("vlan-port-mode status 6") << int(K420) << "param 5 0x0402 6 * status 6" << IntAt(&C::GetVlanPortMode, 6) << 0 << "-1" << 1;
        // The second index runs from 1 to 8 with one request each, hence 8 frames. The wildcard
        // sets 0 and the later commands override it; 2 and 5 hold the value 1 and are listed,
        // while 6 holds 2 and is not.
        QTest::newRow("vlan-trunk 2 and 5") << int(K420)
                                            << "param 5 0x0404 5 * int 0;param 5 0x0404 5 2 int 1;param 5 0x0404 5 5 int 1;"
                                               "param 5 0x0404 5 6 int 2"
                                            << IntList(&C::GetVlanTrunk, 5) << 0 << "2,5" << 8;
        // Requests 1 and 2 find members, then the third says "not supported". The loop stops
        // there, and -1 replaces what was found so far.
        QTest::newRow("vlan-trunk status 6") << int(K420) << "param 5 0x0404 5 * int 1;param 5 0x0404 5 3 status 6"
                                             << IntList(&C::GetVlanTrunk, 5) << 0 << "-1" << 3;
        // An error status also stops the loop, but the list keeps the 1 already found; callers
        // have to look at the result 2 first.
        QTest::newRow("vlan-trunk status 8") << int(K420) << "param 5 0x0404 5 * int 1;param 5 0x0404 5 2 status 8"
                                             << IntList(&C::GetVlanTrunk, 5) << 2 << "1" << 2;
        // access point
        QTest::newRow("airlink-enable 1") << int(Ap) << "param 2 0x1001 1 * int 1" << Enable(1) << 0 << "1" << 1;
        QTest::newRow("airlink-enable 2") << int(Ap) << "param 2 0x1001 1 * int 2" << Enable(1) << 0 << "0" << 1;
        // The output is unsigned and can't hold -1, so "not supported" reads as 0 here, the same
        // as switched off.
        QTest::newRow("airlink-enable status 6") << int(Ap) << "param 2 0x1001 1 * int 1 status 6" << Enable(1) << 0 << "0" << 1;
        QTest::newRow("airlink-enable not on a switch") << int(PoE) << "param 1 0x1001 1 * int 1" << Enable(1) << 0 << "0" << 0;
        QTest::newRow("airlink-bandwidth") << int(Ap) << "param 2 0x1004 2 * int 80" << IntAt(&C::GetAirlinkBandwidth, 2) << 0 << "80" << 1;
        QTest::newRow("ap-ip-vlan-address current") << int(Ap) << "param 2 0x1013 0 * text static 192.168.0.5/24"
                                                    << Address(0) << 0 << "static 192.168.0.5/24" << 1;
        QTest::newRow("ap-ip-vlan-address setting") << int(K430) << "param 3 0x1013 1 * text dhcp" << Address(1) << 0 << "dhcp" << 1;
        // For texts "not supported" is the empty string, not -1.
        QTest::newRow("ap-ip-vlan-address status 6") << int(Ap) << "param 2 0x1013 0 * status 6" << Address(0) << 0 << "" << 1;
        QTest::newRow("ap-ip-vlan-address not on KMT420") << int(K420) << "" << Address(0) << 0 << "" << 0;
        // Each byte stands for its value plus one: 00, 01 and ff give 1, 2 and 256.
        QTest::newRow("ap-vlan-register-number") << int(Ap) << "param 2 0x1014 0 3 oct 0001ff"
                                                 << IntList(&C::GetApVlanRegisterNumber, 3) << 0 << "1,2,256" << 1;
        QTest::newRow("ap-vlan-register-number status 6") << int(Ap) << "param 2 0x1014 0 3 status 6"
                                                          << IntList(&C::GetApVlanRegisterNumber, 3) << 0 << "-1" << 1;
        // The IDs are pairs of bytes, high byte first: 000a is 10, 0014 is 20 and 0fa0 is 4000.
        // The flag is the number of the list the ID came from, and each list takes one request.
        QTest::newRow("port-vlan-id-all") << int(K430) << "param 3 0x1015 0 4 oct 000a0014;param 3 0x1015 1 4 oct 0fa0"
                                          << VlanAll(4) << 0 << "10/0,20/0,4000/1" << 2;
        // If the second list is not supported, the 10 from the first is dropped and a single -1/-1
        // is given.
        QTest::newRow("port-vlan-id-all list 1 status 6") << int(K430) << "param 3 0x1015 0 4 oct 000a;param 3 0x1015 1 4 status 6"
                                                          << VlanAll(4) << 0 << "-1/-1" << 2;
        QTest::newRow("port-vlan-id-all not on KMT420") << int(K420) << "" << VlanAll(4) << 0 << "-1/-1" << 0;
        QTest::newRow("port-vlan-id-all port 0") << int(K430) << "" << VlanAll(0) << 2 << "99/99" << 0;
    }
    void requestFunction()
    {
        QFETCH(int, sw);
        QFETCH(QString, setup);
        QFETCH(Call, call);
        QFETCH(int, result);
        QFETCH(QString, value);
        QFETCH(int, frames);
        // SkipEmptyParts lets rows with an empty setup send no command at all.
        for (const QString &command : setup.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            Emu(command);
        const Outcome got = call(C(), Mac(sw));
        QCOMPARE(got.value, value);
        QCOMPARE(got.result, result);
        QThread::msleep(20);   // a frame sent in error would be logged by now
        // Tells a local answer from one the switch gave, which the result and the value alone
        // can't show.
        QCOMPARE(m_f.Requests(sw), frames);
    }

    void nullArgumentsGiveTwoWithoutAFrame()
    {
        int v = 0;
        int64_t v64 = 0;
        char buffer[65];
        std::string text;
        QList<int> ints;
        QList<QByteArray> macs;
        QList<VlanIdInfo> vlans;
        uint8_t byte = 0;
        // This model doesn't support the address functions, yet a null pointer must give 2 and not
        // 0: arguments are checked before the capability matrix.
        const unsigned char *mac = Mac(K420);
        QCOMPARE(C().GetSystemName(nullptr, buffer, 65), 2);
        QCOMPARE(C().GetSystemName(mac, nullptr, 65), 2);
        QCOMPARE(C().GetEnergySaving(nullptr, &v), 2);
        QCOMPARE(C().GetStatusFan(mac, nullptr), 2);
        QCOMPARE(C().GetStatusFanRpm(nullptr, 1, &v), 2);
        QCOMPARE(C().GetStatusCounterOctetRx(mac, 1, nullptr), 2);
        QCOMPARE(C().GetStatusCounterOctetTx(nullptr, 1, &v64), 2);
        QCOMPARE(C().GetAirlinkEnable(mac, 1, nullptr), 2);
        QCOMPARE(C().GetAirlinkEnable(nullptr, 1, &byte), 2);
        QCOMPARE(C().GetApIpVlanAddress(mac, nullptr, 0), 2);
        QCOMPARE(C().GetApIpVlanAddress(nullptr, &text, 0), 2);
        QCOMPARE(C().GetStatusMacaddressPort(mac, 1, nullptr), 2);
        // An output list is given here; the 2 comes from port 29, one above the range.
        QCOMPARE(C().GetStatusMacaddressPort(mac, 29, &macs), 2);
        QCOMPARE(C().GetVlanTrunk(mac, 1, nullptr), 2);
        QCOMPARE(C().GetApVlanRegisterNumber(nullptr, 1, &ints), 2);
        QCOMPARE(C().GetPortVlanIdAll(nullptr, 1, &vlans), 2);
        // Port 40 is valid for this function, so the null output is the only bad argument.
        QCOMPARE(C().GetStatusRoutebackupPort(mac, 40, nullptr), 2);
        QCOMPARE(C().SetApIpVlanAddress(nullptr, "10.0.0.1", "255.0.0.0", 1, false), 2);
        QThread::msleep(20);
        // Counts frames of whatever kind from the whole run of calls, not just parameter requests.
        QCOMPARE(m_f.emulator.Count(RequestFixture::Re(QStringLiteral("^rx "))), 0);
    }

    // ---- The multi-part MAC table ----

    void macTableOf25ArrivesInThreeParts()
    {
        Emu(QStringLiteral("mactable 1 7 25"));
        const Outcome got = MacTable(PoE, 7);
        QCOMPARE(got.result, 0);
        QStringList expected{QStringLiteral("n=25")};
        // The last six digits count up in hexadecimal, so entry 10 ends in 00000a. Comparing the
        // whole text also checks the order across the parts.
        for (int n = 0; n < 25; ++n)
            expected << QStringLiteral("02ee07%1").arg(n, 6, 16, QLatin1Char('0'));
        QCOMPARE(got.value, expected.join(QLatin1Char(' ')));
        // The first request names the parameter and the port; the two after it are told apart by
        // their part number.
        QCOMPARE(m_f.Requests(PoE, QStringLiteral("part=0 op=2 id=0x0304 value=null idx=7$")), 1);
        QCOMPARE(m_f.Requests(PoE, QStringLiteral("part=1 ")), 1);
        QCOMPARE(m_f.Requests(PoE, QStringLiteral("part=2 ")), 1);
        QCOMPARE(m_f.Requests(PoE), 3);
        // A table read to its end needs no abort.
        QCOMPARE(m_f.Aborts(PoE), 0);
    }

    void macTableTimeOutInPart1RestartsOnce()
    {
        Emu(QStringLiteral("mactable 1 7 25"));
        // Leaves part 1 of switch 1 unanswered once.
        Emu(QStringLiteral("droppart 1 1 1"));
        const auto start = Clock::now();
        const Outcome got = MacTable(PoE, 7);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        QCOMPARE(got.result, 0);
        // Exactly 25 entries show that the addresses from the first attempt were dropped before
        // the restart and not counted twice.
        QVERIFY(got.value.startsWith(QStringLiteral("n=25 02ee07000000 ")));
        QVERIFY2(took >= 3000 && took < 3800, qPrintable(QString::number(took)));   // one wait, no retry of part 1
        QStringList parts;
        // The part number is optional in the pattern because abort frames (pdu=6) carry none.
        const QRegularExpression line(QStringLiteral("^rx sw=\\S+ index=1 pdu=(\\d) seq=\\d+(?: part=(\\d+))?"));
        for (const QString &l : m_f.emulator.Log()) {
            const QRegularExpressionMatch m = line.match(l);
            if (m.hasMatch())
                parts << (m.captured(1) == QLatin1String("6") ? QStringLiteral("abort") : m.captured(2));
        }
        // After the time-out the old exchange is aborted and the table is read again from part 0,
        // not continued at part 1.
        QCOMPARE(parts, QStringList({"0", "1", "abort", "0", "1", "2"}));
    }

    void macTableTimingOutTwiceGivesNoReplyAndAnEmptyList()
    {
        Emu(QStringLiteral("mactable 1 7 25"));
        // The drop now covers both attempts, and there is no third one.
        Emu(QStringLiteral("droppart 1 1 2"));
        const Outcome got = MacTable(PoE, 7);
        QCOMPARE(got.result, 0x50000002);
        // Part 0 arrived both times, but a table that could not be completed is not handed out in
        // part.
        QCOMPARE(got.value, QStringLiteral("n=0"));
        QCOMPARE(m_f.Requests(PoE, QStringLiteral("part=0 ")), 2);
        QCOMPARE(m_f.Requests(PoE, QStringLiteral("part=1 ")), 2);
        // Both attempts end with an abort. The wait gives the last one time to reach the log.
        QVERIFY(m_f.emulator.WaitFor(RequestFixture::Re(QStringLiteral("^rx sw=%1 index=1 pdu=6 ").arg(RequestFixture::SwText(1))), 2, 1000));
    }

    void endlessMoreIsAbortedAndFails()
    {
        // The switch says "more" after each part, so only the limit on the number of parts can end
        // the loop.
        Emu(QStringLiteral("mactable 1 7 10 endless"));
        const Outcome got = MacTable(PoE, 7);
        QCOMPARE(got.result, 0x50000003);
        QCOMPARE(got.value, QStringLiteral("n=0"));
        // The count equals the limit exactly: the loop stops there, and unlike a time-out this
        // does not start a second attempt.
        QCOMPARE(m_f.Requests(PoE), CWinPcapController::MaxMacTableParts);
        QVERIFY(m_f.emulator.WaitFor(RequestFixture::Re(QStringLiteral("^rx sw=%1 index=1 pdu=6 ").arg(RequestFixture::SwText(1))), 1, 1000));
        // Counted after the wait above, so that a late abort is not missed.
        QCOMPARE(m_f.Aborts(PoE), 1);
        // The request lock is free again.
        char name[65];
        // A request lock still held after the failure would keep this ordinary request from
        // succeeding.
        Emu(QStringLiteral("param 1 0x0106 * * text after"));
        QCOMPARE(C().GetSystemName(Mac(PoE), name, 65), 0);
        QCOMPARE(QByteArray(name), QByteArray("after"));
    }

    void macTableShapes_data()
    {
        QTest::addColumn<int>("sw");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("frames");
        // The adjacent literals join to one run of 3 * 6 + 2 = 20 bytes. The two bytes left over
        // don't make an address and are ignored.
        QTest::newRow("20 bytes: 3 addresses") << int(K430) << "parts 3 0x0304 2 * 0a0000000001" "0a0000000002" "0a0000000003" "ffff"
                                              << 0 << "n=3 0a0000000001 0a0000000002 0a0000000003" << 1;
        QTest::newRow("empty port") << int(K430) << "parts 3 0x0304 2 * -" << 0 << "n=0" << 1;
        // For a table "not supported" is an empty list with result 0, which looks the same as an
        // empty port.
        QTest::newRow("status 6") << int(K430) << "param 3 0x0304 2 * status 6" << 0 << "n=0" << 1;
        // The address sent along with an error status must not end up in the list.
        QTest::newRow("status 8") << int(K430) << "param 3 0x0304 2 * oct 0a0000000001 status 8" << 2 << "n=0" << 1;
        QTest::newRow("status 7") << int(K430) << "param 3 0x0304 2 * oct 0a0000000001 status 7" << 0x50000003 << "n=0" << 1;
        QTest::newRow("integer value") << int(K430) << "param 3 0x0304 2 * int 1" << -1 << "n=0" << 1;
        // The emulator has a table to give, but the capability matrix answers first and no frame
        // goes out.
        QTest::newRow("not on HTQ50") << int(Ap) << "mactable 2 2 5" << 0 << "n=0" << 0;
    }
    void macTableShapes()
    {
        QFETCH(int, sw);
        QFETCH(QString, setup);
        QFETCH(int, result);
        QFETCH(QString, value);
        QFETCH(int, frames);
        Emu(setup);
        // Port 2 is fixed here, so the setup commands in the rows must use port 2 as well.
        const Outcome got = MacTable(sw, 2);
        QCOMPARE(got.result, result);
        QCOMPARE(got.value, value);
        QThread::msleep(20);
        QCOMPARE(m_f.Requests(sw), frames);
    }

    // ---- One-part lists that say "more" ----

    void vlanListsReadOnlyTheirFirstPart()
    {
        // List 0: ten VLAN IDs and "more"; list 1: one ID.
        Emu(QStringLiteral("parts 3 0x1015 0 6 000100020003000400050006000700080009000a 000b"));
        // List 1 fits in one part, so it ends without an abort.
        Emu(QStringLiteral("param 3 0x1015 1 6 oct 0064"));
        QList<VlanIdInfo> list;
        QCOMPARE(C().GetPortVlanIdAll(Mac(K430), 6, &list), 0);
        // Of the IDs in list 0 the first eight are taken; 9 and 10 are dropped although they came
        // in the same part. Then 100 from list 1 follows with flag 1.
        QCOMPARE(Join(list), QStringLiteral("1/0,2/0,3/0,4/0,5/0,6/0,7/0,8/0,100/1"));
        QCOMPARE(m_f.Requests(K430, QStringLiteral("part=0 op=2 id=0x1015 value=null idx=0,6$")), 1);
        QCOMPARE(m_f.Requests(K430, QStringLiteral("part=0 op=2 id=0x1015 value=null idx=1,6$")), 1);
        QCOMPARE(m_f.Requests(K430, QStringLiteral("part=1 ")), 0);
        // List 0 still had more to send, so the exchange is ended by an abort; list 1 adds none,
        // which the count below checks.
        QVERIFY(m_f.emulator.WaitFor(RequestFixture::Re(QStringLiteral("^rx sw=%1 index=3 pdu=6 ").arg(RequestFixture::SwText(3))), 1, 1000));
        QThread::msleep(20);
        QCOMPARE(m_f.Aborts(K430), 1);

        Emu(QStringLiteral("parts 2 0x1014 0 6 000102030405060708 09"));
        QList<int> registers;
        QCOMPARE(C().GetApVlanRegisterNumber(Mac(Ap), 6, &registers), 0);
        // The first part has nine bytes, 00 to 08. The first eight are taken, plus one each,
        // giving 1 to 8.
        QCOMPARE(Join(registers), QStringLiteral("1,2,3,4,5,6,7,8"));
        QVERIFY(m_f.emulator.WaitFor(RequestFixture::Re(QStringLiteral("^rx sw=%1 index=2 pdu=6 ").arg(RequestFixture::SwText(2))), 1, 1000));
    }

    // ---- The IP address set ----

    void setSendsTheNormalisedAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("dhcp");
        QTest::addColumn<QString>("sent");
        QTest::newRow("leading zeros") << "192.168.000.010" << "255.255.255.0" << false << "192.168.0.10/24";
        QTest::newRow("/32") << "10.1.2.3" << "255.255.255.255" << false << "10.1.2.3/32";
        QTest::newRow("/0") << "10.1.2.3" << "0.0.0.0" << false << "10.1.2.3/0";
        // With dhcp set the address and mask are not read, so even texts that would otherwise be
        // refused are accepted.
        QTest::newRow("dhcp ignores the texts") << "not an address" << "" << true << "dhcp";
    }
    void setSendsTheNormalisedAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, mask);
        QFETCH(bool, dhcp);
        QFETCH(QString, sent);
        QCOMPARE(C().SetApIpVlanAddress(Mac(Ap), address.toStdString(), mask.toStdString(), 1, dhcp), 0);
        // The value goes out as the bytes of the text, shown in hexadecimal in the log. op=0 is
        // the set, where the reads above have op=2, and index 1 is the setting.
        QCOMPARE(m_f.Requests(Ap, QStringLiteral("part=0 op=0 id=0x1013 value=oct:%1 idx=1$")
                                      .arg(Hex(sent.toLatin1()))), 1);
        QCOMPARE(m_f.Requests(Ap), 1);
        // The switch now holds it as its setting, in the form it reports one.
        std::string back;
        QCOMPARE(C().GetApIpVlanAddress(Mac(Ap), &back, 1), 0);
        // The switch reports a fixed address with "static " in front, which the set itself doesn't
        // send; "dhcp" comes back as it was sent.
        QCOMPARE(QString::fromStdString(back), dhcp ? sent : "static " + sent);
    }

    void setRefusesBadTextsWithoutAFrame_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("mask");
        // Each row has one bad text next to a good one, so the refusal can be put down to that
        // text.
        QTest::newRow("mask with a one after a zero") << "192.168.0.10" << "255.0.255.0";
        QTest::newRow("three parts") << "10.0.0" << "255.0.0.0";
        QTest::newRow("part above 255") << "10.0.0.256" << "255.0.0.0";
        QTest::newRow("not a number") << "10.0.0.x" << "255.0.0.0";
        QTest::newRow("empty part") << "10..0.1" << "255.0.0.0";
        QTest::newRow("empty address") << "" << "255.0.0.0";
        QTest::newRow("mask of three parts") << "10.0.0.1" << "255.255.0";
        QTest::newRow("mask part above 255") << "10.0.0.1" << "255.256.0.0";
    }
    void setRefusesBadTextsWithoutAFrame()
    {
        QFETCH(QString, address);
        QFETCH(QString, mask);
        // dhcp must be false here, since a dhcp set ignores both texts.
        QCOMPARE(C().SetApIpVlanAddress(Mac(Ap), address.toStdString(), mask.toStdString(), 1, false), 2);
        QThread::msleep(20);
        QCOMPARE(m_f.emulator.Count(RequestFixture::Re(QStringLiteral("^rx "))), 0);
    }

    void setThatIsNotTakenIsAFailure_data()
    {
        QTest::addColumn<int>("sw");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("frames");
        // A read turns status 6 into a success marked "not supported". For a set that would hide
        // that the address was not changed, so it is a failure.
        QTest::newRow("switch refuses (status 6)") << int(Ap) << "param 2 0x1013 1 * status 6" << 0x50000003 << 1;
        // The capability matrix refuses this model without a frame, with the same code as a
        // refusal by the switch.
        QTest::newRow("model cannot take it") << int(PoE) << "" << 0x50000003 << 0;
        QTest::newRow("bad argument (status 8)") << int(Ap) << "param 2 0x1013 1 * status 8" << 2 << 1;
        QTest::newRow("error status") << int(Ap) << "param 2 0x1013 1 * status 7" << 0x50000003 << 1;
        // Two frames: the unanswered request is sent once more before the call gives up.
        QTest::newRow("no reply") << int(Ap) << "fault 2 silent" << 0x50000002 << 2;
    }
    void setThatIsNotTakenIsAFailure()
    {
        QFETCH(int, sw);
        QFETCH(QString, setup);
        QFETCH(int, result);
        QFETCH(int, frames);
        if (!setup.isEmpty())
            Emu(setup);
        // Address and mask are valid, so a result of 2 can come only from the status of the
        // switch.
        QCOMPARE(C().SetApIpVlanAddress(Mac(sw), "192.168.0.10", "255.255.255.0", 1, false), result);
        QThread::msleep(20);
        QCOMPARE(m_f.Requests(sw), frames);
    }

    // A set answered with a reply of the wrong type is not a success either.
    void setAnsweredWrongIsAFailure()
    {
        Emu(QStringLiteral("fault 2 wrongtype"));
        // A read gives -1 for a value of the wrong type, while the set gives the general failure
        // code.
        QCOMPARE(C().SetApIpVlanAddress(Mac(Ap), "192.168.0.10", "255.255.255.0", 1, false), 0x50000003);
    }
};

// A core application without a GUI is enough; the main function it generates runs the test slots
// in the order they are declared.
QTEST_GUILESS_MAIN(tst_SwitchRequests)
#include "tst_SwitchRequests.moc"
