// The firmware transfer against the switch emulator, run on a thread of its
// own as the facade runs it: blocks and progress, busy answers, the end
// block, failures and cancel. Needs root.

#include "RequestFixture.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <atomic>
#include <thread>

using Clock = std::chrono::steady_clock;

namespace {

// Uses the steady clock, so a change of the wall clock can't disturb the time checks; parts of a
// millisecond are cut off.
qint64 MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The generator is seeded, so one size and seed give the same bytes on every run and a failure can
// be repeated.
QByteArray Image(int size, quint32 seed)
{
    QByteArray image(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (int i = 0; i < size; ++i)
        image[i] = char(random.bounded(256));
    return image;
}

} // namespace

// The tests share one emulator and controller. A test sets the switch's behaviour by text
// commands, runs a Transfer on its own thread, then checks the two result codes, the progress
// values the host received and the frames in the emulator log.
class tst_FirmwareTransfer : public QObject
{
    Q_OBJECT

private:
    // QVERIFY2 leaves this helper, not the test that called it: a refused command marks the test
    // as failed, but its next lines still run.
    void Emu(const QString &command) { QVERIFY2(m_f.emulator.Command(command), qPrintable(command)); }

    // The facade's firmware thread in miniature: start phase, then the data
    // phase when the start succeeded. Works on its own copies.
    struct Transfer
    {
        // Joined by Wait() once the work is done, or else by the destructor.
        std::thread thread;
        // 99 stands for "phase not run". The tests rely on it to show that a failed start leaves
        // the data phase untouched.
        std::atomic<int> start{99};
        std::atomic<int> data{99};
        std::atomic<bool> done{false};

        // The MAC and the image are copied into the lambda, but the controller is held by
        // reference and must outlive the thread. Call it once per Transfer, since assigning to a
        // joinable std::thread ends the program.
        void Run(CWinPcapController &c, QByteArray mac, QByteArray image)
        {
            thread = std::thread([this, &c, mac, image] {
                const unsigned char *m = reinterpret_cast<const unsigned char *>(mac.constData());
                start = c.StartFirmwareTransfer(m);
                // A start result other than 0 ends the run here and data keeps its 99.
                if (start == 0)
                    data = c.TransferFirmwareData(m, reinterpret_cast<const unsigned char *>(image.constData()),
                                                  image.size());
                // Set last, so whoever sees done as true also sees the final start and data
                // values.
                done = true;
            });
        }
        // Polls every 5 ms instead of joining at once, so a hanging transfer gives false after the
        // timeout and not a blocked test.
        bool Wait(int timeoutMs)
        {
            const auto begin = Clock::now();
            while (!done && MsSince(begin) < timeoutMs)
                QThread::msleep(5);
            // Joining after done is set takes next to no time; the joinable() check allows a
            // second Wait().
            if (thread.joinable() && done)
                thread.join();
            return done;
        }
        // Also reached when a failed check returns early from a test. Destroying a joinable
        // std::thread would end the program, so this waits for the thread, without a time limit.
        ~Transfer()
        {
            if (thread.joinable())
                thread.join();
        }
    };

    // The facade's cancel: raise the flag, send the abort, wait for the
    // thread, lower the flag.
    void Cancel(Transfer &t)
    {
        // The flag goes up before the abort is sent, so the transfer can already see it when the
        // switch reacts.
        m_f.controller->FirmwareAbort() = true;
        QCOMPARE(m_f.controller->SendAbort(RequestFixture::Raw(RequestFixture::Sw(1))), 0);
        QVERIFY(t.Wait(8000));
        // Lowered after the thread has ended: earlier, the transfer could miss it. The next test
        // uses the same controller and needs it down.
        m_f.controller->FirmwareAbort() = false;
    }

    // Block numbers and lengths that reached switch 1, in order ("n:len").
    QStringList Blocks() const
    {
        QStringList blocks;
        // Matches data and end blocks alike (pdu=4); an end block shows up with length 0. Repeated
        // blocks appear once per frame.
        const QRegularExpression line(QStringLiteral("^rx sw=\\S+ index=1 pdu=4 seq=\\d+ block=(\\d+) len=(\\d+)$"));
        for (const QString &l : m_f.emulator.Log()) {
            const QRegularExpressionMatch m = line.match(l);
            if (m.hasMatch())
                blocks << m.captured(1) + QLatin1Char(':') + m.captured(2);
        }
        return blocks;
    }
    // Counts start requests (pdu=2), including those repeated after a busy answer.
    int Starts() const { return m_f.emulator.Count(RequestFixture::Re(QStringLiteral("^rx sw=\\S+ index=1 pdu=2 "))); }
    // Gives the first end line in the log, or an empty string when no end block was logged.
    QString EndLine() const
    {
        for (const QString &l : m_f.emulator.Log())
            if (l.startsWith(QLatin1String("rx fw-end ")))
                return l;
        return QString();
    }

    RequestFixture m_f{QStringLiteral("fwt")};
    const QByteArray m_mac = RequestFixture::Sw(1);

private slots:
    void initTestCase()
    {
        RequireRootOrSkip();
        QString error;
        QVERIFY2(m_f.Start(&error), qPrintable(error));
        m_f.host->SetModelNo(m_mac, 6);
    }

    // Qt calls this before each test and each data row. The rows need the fresh start: "block
    // refused" expects an answered start right after a row that silenced the switch.
    void init()
    {
        Emu(QStringLiteral("switches 1"));
        // Marked after the switches command, so the counts of a test start from zero.
        m_f.emulator.MarkLog();
        m_f.host->ClearProgress();
    }

    void blocksAndProgress_data()
    {
        // The sizes sit around the 512-byte block: one short block, exactly two full ones, two
        // full ones and a single byte, and 2048 full ones.
        QTest::addColumn<int>("size");
        QTest::newRow("1 byte") << 1;
        QTest::newRow("1024 bytes") << 1024;
        QTest::newRow("1025 bytes") << 1025;
        QTest::newRow("1 MiB") << 1024 * 1024;
    }
    void blocksAndProgress()
    {
        QFETCH(int, size);
        const QByteArray image = Image(size, quint32(size));
        Transfer t;
        const auto begin = Clock::now();
        t.Run(*m_f.controller, m_mac, image);
        QVERIFY(t.Wait(120000));
        const qint64 took = MsSince(begin);
        QCOMPARE(t.start.load(), 0);
        QCOMPARE(t.data.load(), 0);
        QCOMPARE(Starts(), 1);

        // Rounds up: 1025 bytes give (1025 + 511) / 512 = 3 blocks, 1024 bytes give 2.
        const int blockCount = (size + 511) / 512;
        QStringList expectedBlocks;
        std::vector<int> expectedProgress;
        for (int b = 0; b < blockCount; ++b) {
            // The last block carries the rest: for 1025 bytes, block 2 has 1025 - 1024 = 1 byte.
            const int length = std::min(512, size - b * 512);
            expectedBlocks << QStringLiteral("%1:%2").arg(b).arg(length);
            // Progress is the running total in bytes, so 1025 bytes report 512, 1024, 1025.
            expectedProgress.push_back(b * 512 + length);
        }
        // The end block takes the number after the last data block, has no data and adds no
        // progress value.
        expectedBlocks << QStringLiteral("%1:0").arg(blockCount);
        QCOMPARE(Blocks(), expectedBlocks);
        QCOMPARE(m_f.host->Progress(), expectedProgress);

        // Blocks() compares numbers and lengths; the digest shows that the content arrived
        // unchanged too.
        const QByteArray digest = QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex();
        QCOMPARE(EndLine(), QStringLiteral("rx fw-end sw=%1 block=%2 bytes=%3 sha256=%4 status=0")
                                .arg(RequestFixture::SwText(1)).arg(blockCount).arg(size)
                                .arg(QString::fromLatin1(digest)));
        if (size >= 1024 * 1024)
            qInfo("1 MiB in %lld ms", took);
    }

    void busyStartIsAskedAgainEverySecond()
    {
        // Two busy answers, then status 0: requests go out at about 0, 1 and 2 seconds, three in
        // all.
        Emu(QStringLiteral("fwstart 1 2 0"));
        Transfer t;
        const auto begin = Clock::now();
        t.Run(*m_f.controller, m_mac, Image(600, 1));
        QVERIFY(m_f.emulator.WaitFor(RequestFixture::Re(QStringLiteral("^rx sw=\\S+ index=1 pdu=4 ")), 1, 5000));
        const qint64 firstBlock = MsSince(begin);
        QVERIFY(t.Wait(5000));
        QCOMPARE(Starts(), 3);
        // The lower bound proves both one-second waits, the upper bound that no third one
        // followed.
        QVERIFY2(firstBlock >= 2000 && firstBlock < 2800, qPrintable(QString::number(firstBlock)));
        QCOMPARE(m_f.host->Progress(), std::vector<int>({512, 600}));
        QCOMPARE(t.data.load(), 0);
    }

    void busyBlockIsSentAgainWithItsNumber()
    {
        // Block 1 is answered busy once. The 1500 bytes split into 512, 512 and 476.
        Emu(QStringLiteral("fwblock 1 0 1"));
        Transfer t;
        const auto begin = Clock::now();
        t.Run(*m_f.controller, m_mac, Image(1500, 2));
        QVERIFY(t.Wait(5000));
        QVERIFY(MsSince(begin) >= 1000);
        QCOMPARE(Blocks(), QStringList({"0:512", "1:512", "1:512", "2:476", "3:0"}));
        // The repeated block 1 is reported once, after it was taken.
        QCOMPARE(m_f.host->Progress(), std::vector<int>({512, 1024, 1500}));
        QCOMPARE(t.data.load(), 0);
    }

    void busyEndBlockIsSentAgain()
    {
        Emu(QStringLiteral("fwblock 1 0 2"));   // block 2 is the end block here
        Transfer t;
        t.Run(*m_f.controller, m_mac, Image(1024, 3));
        QVERIFY(t.Wait(5000));
        QCOMPARE(Blocks(), QStringList({"0:512", "1:512", "2:0", "2:0"}));
        QCOMPARE(m_f.host->Progress(), std::vector<int>({512, 1024}));
        QCOMPARE(t.data.load(), 0);
    }

    // Each failure reports -1 once and nothing after it.
    void failuresReportMinusOneOnce_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("data");
        QTest::addColumn<QString>("progress");
        // A data value of 99 means that the data phase was not entered.
        QTest::newRow("start refused") << "fwstart 1 0 7" << 0x50000003 << 99 << "-1";
        QTest::newRow("start unanswered") << "fault 1 silent" << 0x50000002 << 99 << "-1";
        QTest::newRow("block refused") << "fwblock 1 7" << 0 << 0x50000003 << "-1";
        // The 1000 bytes go out as 512 and 488, yet 1000 is not reported: the full size appears
        // only after the switch has accepted the end block.
        QTest::newRow("end block refused") << "fwend 1 7" << 0 << 0x50000003 << "512,-1";
    }
    void failuresReportMinusOneOnce()
    {
        QFETCH(QString, setup);
        QFETCH(int, start);
        QFETCH(int, data);
        QFETCH(QString, progress);
        for (const QString &command : setup.split(QLatin1Char(';')))
            Emu(command);
        Transfer t;
        t.Run(*m_f.controller, m_mac, Image(1000, 4));
        QVERIFY(t.Wait(10000));
        QCOMPARE(t.start.load(), start);
        QCOMPARE(t.data.load(), data);
        QStringList got;
        for (int v : m_f.host->Progress())
            got << QString::number(v);
        // Comparing the joined list also checks the order and that nothing follows the -1.
        QCOMPARE(got.join(QLatin1Char(',')), progress);
    }

    void cancelMidTransferStopsBeforeTheNextBlock()
    {
        Emu(QStringLiteral("fault 1 delay 5"));   // about 5 ms a block: 1 MiB would take seconds
        Transfer t;
        t.Run(*m_f.controller, m_mac, Image(1024 * 1024, 5));
        // Ten reports show that the data phase is well under way before the cancel.
        QTRY_VERIFY_WITH_TIMEOUT(m_f.host->Progress().size() >= 10, 10000);
        Cancel(t);
        QCOMPARE(t.start.load(), 0);
        QCOMPARE(t.data.load(), -1);
        const std::vector<int> progress = m_f.host->Progress();
        QCOMPARE(progress.back(), -1);
        // std::count gives a signed long here, and QCOMPARE wants both sides of one type, hence
        // 1L.
        QCOMPARE(std::count(progress.begin(), progress.end(), -1), 1L);
        // The full image has 2048 blocks; fewer than 1024 reports show that the transfer stopped
        // early.
        QVERIFY(progress.size() < 2048 / 2);
        // Nothing goes out after the thread has ended.
        const int blocks = Blocks().size();
        QThread::msleep(100);
        QCOMPARE(Blocks().size(), blocks);
        // 2048:0 would be the end block, which a cancelled transfer must not send.
        QVERIFY(!Blocks().contains(QStringLiteral("2048:0")));
        QVERIFY(m_f.emulator.WaitFor(RequestFixture::Re(QStringLiteral("^rx sw=\\S+ index=1 pdu=6 ")), 1, 1000));
    }

    void cancelWhileTheSwitchStaysBusy()
    {
        // A thousand busy answers, one a second, outlast the test, so the start phase can end only
        // by the cancel.
        Emu(QStringLiteral("fwstart 1 1000 0"));
        Transfer t;
        t.Run(*m_f.controller, m_mac, Image(100, 6));
        // The second start request shows that the transfer is in its busy loop.
        QVERIFY(m_f.emulator.WaitFor(RequestFixture::Re(QStringLiteral("^rx sw=\\S+ index=1 pdu=2 ")), 2, 3000));
        const auto begin = Clock::now();
        Cancel(t);
        QVERIFY(MsSince(begin) < 1200);   // at the next start request that is due
        QCOMPARE(t.start.load(), -1);
        QCOMPARE(t.data.load(), 99);
        QCOMPARE(m_f.host->Progress(), std::vector<int>({-1}));
        QVERIFY(Blocks().isEmpty());
    }

    void badArguments()
    {
        // A valid one-byte image, so each call below has exactly one bad argument.
        const unsigned char image[1] = {0};
        QCOMPARE(m_f.controller->StartFirmwareTransfer(nullptr), 2);
        QCOMPARE(m_f.controller->TransferFirmwareData(nullptr, image, 1), 2);
        QCOMPARE(m_f.controller->TransferFirmwareData(RequestFixture::Raw(m_mac), nullptr, 1), 2);
        QCOMPARE(m_f.controller->TransferFirmwareData(RequestFixture::Raw(m_mac), image, 0), 2);
        // Bad arguments are told by the return value alone, without the -1 report that a failed
        // transfer gives.
        QVERIFY(m_f.host->Progress().empty());
    }
};

// The tests need no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(tst_FirmwareTransfer)
#include "tst_FirmwareTransfer.moc"
