// The capture helper as the window meets it: what it refuses to start for
// or to send (checked on the far end of a veth pair), that it ends with the
// window's end of its socket, that a killed helper is said once and the
// link comes back, and that the window does not speak to a helper of another
// build. Needs root (network namespaces, capture).

#include "CWinPcapController.h"
#include "CaptureHelperBuild.h"
#include "CaptureHelperLink.h"
#include "CaptureHelperProgram.h"
#include "CaptureHelperWire.h"
#include "DebugLines.h"
#include "FakeMainWindow.h"
#include "FakeSwitchHost.h"
#include "HelperChildren.h"
#include "NetnsVethPair.h"
#include "OneSwitchCapture.h"
#include "PeerFrameFlood.h"
#include "SwitchEmulatorProcess.h"
#include "TestSkip.h"

#include <QtTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The helper's first word: Ready and the identity of its build.
QByteArray ReadyWord()
{
    return char(CaptureHelperWire::Ready) + QByteArray(CaptureHelperBuild::Identity);
}


using namespace CaptureHelperWire;

// A helper started the way the window starts it, with the test holding the
// window's ends: `fd` for the helper's word and its frames, `sendFd` for
// sends (the same socket for a send helper, which gets no second one), and
// `errorFd` for what it writes on its standard error.
struct Helper
{
    int fd = -1;
    int sendFd = -1;
    int errorFd = -1;
    pid_t pid = -1;

    bool Start(const QList<QByteArray> &arguments)
    {
        int ends[2], sends[2], errors[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0
            || socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sends) != 0
            || pipe2(errors, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        errorFd = errors[0];
        const bool capture = !arguments.isEmpty() && arguments.first() == CaptureMode;
        const int child = fcntl(ends[1], F_DUPFD_CLOEXEC, 10);
        const int sendChild = fcntl(sends[1], F_DUPFD_CLOEXEC, 10);
        close(ends[1]);
        close(sends[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, child, SocketFd);
        if (capture)
            posix_spawn_file_actions_adddup2(&actions, sendChild, SendSocketFd);
        posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
        std::vector<char *> argv{const_cast<char *>(ProgramName)};
        for (const QByteArray &a : arguments)
            argv.push_back(const_cast<char *>(a.constData()));
        argv.push_back(nullptr);
        char *const envp[] = {nullptr};
        const std::string program = CaptureHelperProgram();
        const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp);
        posix_spawn_file_actions_destroy(&actions);
        close(child);
        close(sendChild);
        close(errors[1]);
        fd = ends[0];
        if (capture) {
            sendFd = sends[0];
        } else {
            close(sends[0]);
            sendFd = fd;
        }
        return spawned == 0;
    }
    // The next message (kind byte first) on `from` (the first socket if -1);
    // empty on the helper's end or after a generous bound.
    QByteArray Next(int from = -1)
    {
        pollfd wait = {from < 0 ? fd : from, POLLIN, 0};
        if (poll(&wait, 1, 10000) <= 0)
            return QByteArray();
        static char buffer[MaxMessage];
        const ssize_t got = recv(wait.fd, buffer, sizeof buffer, 0);
        return got > 0 ? QByteArray(buffer, int(got)) : QByteArray();
    }
    // What it has written on its standard error so far.
    QByteArray Errors()
    {
        QByteArray written;
        char buffer[4096];
        ssize_t got;
        while ((got = read(errorFd, buffer, sizeof buffer)) > 0)
            written.append(buffer, int(got));
        return written;
    }
    // The exit status, once it ended (waited for with a generous bound).
    int Ended()
    {
        const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
        pollfd wait = {pidfd, POLLIN, 0};
        const bool ended = pidfd >= 0 && poll(&wait, 1, 10000) > 0;
        if (pidfd >= 0)
            close(pidfd);
        if (!ended)
            kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return ended ? status : -1;
    }
    ~Helper()
    {
        if (sendFd >= 0 && sendFd != fd)
            close(sendFd);
        if (fd >= 0)
            close(fd);
        if (pid > 0)
            Ended();
        if (errorFd >= 0)
            close(errorFd);
    }
};

// The frames of a Frames message (kind byte first), as its records say.
QList<QByteArray> RecordsOf(const QByteArray &message)
{
    QList<QByteArray> frames;
    int at = 1;
    while (at + RecordHeader <= message.size()) {
        const int length = (int((unsigned char)message[at]) << 8) | (unsigned char)message[at + 1];
        frames.append(message.mid(at + RecordHeader, length));
        at += RecordHeader + length;
    }
    return frames;
}

QByteArray TestFrame(const QByteArray &source, unsigned char type0, unsigned char type1, const QByteArray &tag, int size)
{
    QByteArray frame(size, '\0');
    std::memcpy(frame.data(), Destination, 6);
    std::memcpy(frame.data() + 6, source.constData(), 6);
    frame[12] = char(type0);
    frame[13] = char(type1);
    std::memcpy(frame.data() + 14, tag.constData(), size_t(std::min(tag.size(), size - 14)));
    return frame;
}

// The processor ticks (user and system) the process has used so far.
long long CpuTicks(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // After the name: state is field 3, utime 14 and stime 15.
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

// One line's value of /proc/PID/status ("CapEff", "NoNewPrivs", ...).
QByteArray StatusField(pid_t pid, const QByteArray &name)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return QByteArray();
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed();
    return QByteArray();
}

// A helper the test stops: whether it has ended, and, should the link never
// end it, killed as the test leaves, before the link's end waits on it, so
// that such a fault fails on its check rather than hanging the run. Held by
// a process descriptor, which never names a process that took its id.
struct StoppedHelper
{
    explicit StoppedHelper(pid_t pid) : pidfd(int(syscall(SYS_pidfd_open, pid, 0))) {}
    ~StoppedHelper()
    {
        if (pidfd < 0)
            return;
        syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
        close(pidfd);
    }
    StoppedHelper(const StoppedHelper &) = delete;
    StoppedHelper &operator=(const StoppedHelper &) = delete;
    bool EndsWithin(int timeoutMs) const
    {
        pollfd wait = {pidfd, POLLIN, 0};
        return pidfd >= 0 && poll(&wait, 1, timeoutMs) > 0;
    }
    const int pidfd;
};

// Both ends of the test's veth pair take frames of up to `mtu` payload bytes
// while this lives.
struct LargerMtu
{
    LargerMtu(const NetnsVethPair &pair, int mtu) : m_pair(pair), set(Set(pair, mtu)) {}
    ~LargerMtu() { Set(m_pair, 1500); }
    static bool Set(const NetnsVethPair &pair, int mtu)
    {
        const QString value = QString::number(mtu);
        return NetnsVethPair::RunIp({"link", "set", "dev", pair.HostInterface(), "mtu", value})
               && NetnsVethPair::RunIp({"-n", pair.Namespace(), "link", "set", "dev", pair.PeerInterface(), "mtu", value});
    }
    const NetnsVethPair &m_pair;
    const bool set;
};

} // namespace

class tst_CaptureHelper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        RequireRootOrSkip();
        QString error;
        QVERIFY2(m_pair.Create(&error), qPrintable(error));
        m_device = m_pair.HostInterface().toLatin1();
        m_peerFd = OpenPeerSocket(m_pair);
        QVERIFY(m_peerFd >= 0);
    }
    void cleanupTestCase()
    {
        if (m_peerFd >= 0)
            close(m_peerFd);
        m_pair.Remove();
    }

    void refusesToStart_data()
    {
        QTest::addColumn<QList<QByteArray>>("arguments");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown adapter") << QList<QByteArray>{"capture", "tessnosuch0"} << "unknown adapter";
        QTest::newRow("unknown adapter, send") << QList<QByteArray>{"send", "tessnosuch0"} << "unknown adapter";
        QTest::newRow("a path") << QList<QByteArray>{"capture", "../../lo"} << "not an adapter name";
        QTest::newRow("an option") << QList<QByteArray>{"capture", "-i"} << "not an adapter name";
        QTest::newRow("too long") << QList<QByteArray>{"send", "abcdefghijklmnop"} << "not an adapter name";
        QTest::newRow("unknown mode") << QList<QByteArray>{"inject", "lo"} << "unknown mode";
        QTest::newRow("extra argument") << QList<QByteArray>{"send", "lo", "x"} << "usage";
    }
    void refusesToStart()
    {
        QFETCH(QList<QByteArray>, arguments);
        QFETCH(QString, reason);
        Helper helper;
        QVERIFY(helper.Start(arguments));
        const QByteArray first = helper.Next();
        QVERIFY2(first.startsWith(char(Failed)), first.constData());
        QVERIFY2(QString::fromLatin1(first.mid(1)).contains(reason), first.constData());
        const int status = helper.Ended();
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) != 0);
    }

    // A helper of another build may speak another wire: the window does not
    // speak to it, and says why.
    void refusesAHelperOfAnotherBuild()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString fake = dir.filePath(QStringLiteral("tess-capture-helper"));
        QFile script(fake);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf 'R0123456789abcdef0123456789abcdef' >&3\nexec cat <&3 >/dev/null\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        static const std::string ours = CaptureHelperProgram();   // named again after the row
        const QByteArray fakePath = QFile::encodeName(fake);
        SetCaptureHelperProgramForTests(fakePath.constData());
        std::string reason;
        CaptureLink::Failure failure = CaptureLink::Failure::Other;
        const bool started =
            CaptureHelperLink::Start(m_device.constData(), CaptureHelperLink::Use::Send, reason, &failure) != nullptr;
        SetCaptureHelperProgramForTests(ours.c_str());
        QVERIFY(!started);
        QCOMPARE(QString::fromStdString(reason), QString::fromUtf8(fakePath) + " is a capture helper of another build");
        QCOMPARE(int(failure), int(CaptureLink::Failure::OtherBuild));
    }

    // Each bad frame is refused and is not on the wire: the good frame sent
    // after it is the first of ours the far end sees.
    void refusesToSend_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("otherSource");
        QTest::addColumn<bool>("otherDestination");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("sent");
        for (const char *mode : {SendMode, CaptureMode}) {
            auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s, %s", name, mode) << QByteArray(mode); };
            row("management frame") << 0xE812 << false << false << 60 << true;
            row("largest management frame") << 0xE812 << false << false << MaxFrame << true;
            row("other EtherType") << 0x88B5 << false << false << 60 << false;
            row("IPv4") << 0x0800 << false << false << 60 << false;
            row("EtherType e813") << 0xE813 << false << false << 60 << false;
            row("other source MAC") << 0xE812 << true << false << 60 << false;
            row("other destination") << 0xE812 << false << true << 60 << false;
            row("oversized") << 0xE812 << false << false << MaxFrame + 1 << false;
            row("no header") << 0xE812 << false << false << 13 << false;
        }
    }
    void refusesToSend()
    {
        QFETCH(QByteArray, mode);
        QFETCH(int, type);
        QFETCH(bool, otherSource);
        QFETCH(bool, otherDestination);
        QFETCH(int, size);
        QFETCH(bool, sent);
        Helper helper;
        QVERIFY(helper.Start({mode, m_device}));
        QCOMPARE(helper.Next(), ReadyWord());
        DrainPeer();
        const QByteArray own = m_pair.HostMac();
        const QByteArray source = otherSource ? QByteArray("\x02\x11\x22\x33\x44\x55", 6) : own;
        const QByteArray tag = "bad-" + QByteArray::number(qHash(QByteArray(QTest::currentDataTag())));
        QByteArray bad = TestFrame(source, (unsigned char)(type >> 8), (unsigned char)(type & 0xFF), tag, std::max(size, 14));
        if (otherDestination)
            bad[5] = char(0x13);   // the replies' group, which only switches send to
        bad.truncate(size);
        QCOMPARE(Send(helper, bad), sent ? SendDone : SendRefused);
        QCOMPARE(Send(helper, TestFrame(own, EtherType0, EtherType1, "marker", 60)), SendDone);
        const QList<QByteArray> seen = PeerFramesUntil("marker");
        QVERIFY2(!seen.isEmpty() && seen.last().contains("marker"), "the good frame did not arrive");
        bool badSeen = false;
        for (const QByteArray &f : seen)
            badSeen = badSeen || (size >= 14 + tag.size() && f.contains(tag));
        QCOMPARE(badSeen, sent);
    }

    // The window's link says what the helper said: a frame it refuses is
    // not reported as sent. One whose reply is awaited is handed over
    // unanswered, and comes back to the window only when it did not go out:
    // a send answered after it shows that nothing came back before.
    void linkReportsWhatTheHelperDid_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("awaited");
        QTest::addColumn<int>("result");
        QTest::newRow("management frame") << 0xE812 << false << int(CaptureLink::SendResult::Sent);
        QTest::newRow("other EtherType") << 0x88B5 << false << int(CaptureLink::SendResult::Refused);
        QTest::newRow("reply awaited, management frame") << 0xE812 << true << int(CaptureLink::SendResult::Sent);
        QTest::newRow("reply awaited, other EtherType") << 0x88B5 << true << int(CaptureLink::SendResult::Refused);
    }
    void linkReportsWhatTheHelperDid()
    {
        QFETCH(int, type);
        QFETCH(bool, awaited);
        QFETCH(int, result);
        std::string reason;
        const std::unique_ptr<CaptureHelperLink> link = CaptureHelperLink::Start(
            m_device.constData(), awaited ? CaptureLink::Use::Capture : CaptureLink::Use::Send, reason);
        QVERIFY2(link, reason.c_str());
        const QByteArray frame = TestFrame(m_pair.HostMac(), (unsigned char)(type >> 8), (unsigned char)(type & 0xFF),
                                           "link", 60);
        const auto *bytes = reinterpret_cast<const unsigned char *>(frame.constData());
        if (!awaited) {
            QCOMPARE(int(link->Send(bytes, frame.size())), result);
            return;
        }
        QCOMPARE(int(link->SendAwaitingReply(bytes, frame.size())), int(CaptureLink::SendResult::Sent));
        const QByteArray after = TestFrame(m_pair.HostMac(), EtherType0, EtherType1, "after", 60);
        QCOMPARE(int(link->Send(reinterpret_cast<const unsigned char *>(after.constData()), after.size())),
                 int(CaptureLink::SendResult::Sent));
        // The frame comes back where the reader of frames waits, though the
        // answered send after it read its own answer first.
        unsigned char back[MaxFrame];
        if (result != int(CaptureLink::SendResult::Sent)) {
            pollfd wait = {link->Descriptor(), POLLIN, 0};
            QVERIFY2(poll(&wait, 1, 10000) > 0, "the unsent frame shows on no descriptor the reader waits on");
        }
        QCOMPARE(link->Read(back, int(sizeof back)), 0);
        const int length = link->TakeUnsent(back, int(sizeof back));
        if (result == int(CaptureLink::SendResult::Sent)) {
            QCOMPARE(length, 0);
        } else {
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(back), std::max(length, 0)), frame);
            QCOMPARE(link->TakeUnsent(back, int(sizeof back)), 0);
        }
    }

    // A refused request's Unsent answer goes where the window reads frames;
    // while that side is full (the reader stalled under a run of refused
    // requests) the helper still takes and answers sends, so the link never
    // ends a helper that works. A few answers wait for the reader; once it
    // reads again they come up, and a new one after them.
    void sendsTakenWhileUnsentAnswersWait()
    {
        std::string reason;
        const std::unique_ptr<CaptureHelperLink> link =
            CaptureHelperLink::Start(m_device.constData(), CaptureLink::Use::Capture, reason);
        QVERIFY2(link, reason.c_str());
        auto bytes = [](const QByteArray &frame) { return reinterpret_cast<const unsigned char *>(frame.constData()); };
        const QByteArray refused = TestFrame(m_pair.HostMac(), 0x88, 0xB5, "refused", 60);
        const QByteArray answered = TestFrame(m_pair.HostMac(), EtherType0, EtherType1, "answered", 60);
        // Far more than the window's side of the frames and the helper's
        // queue of sends hold together; nothing is read meanwhile.
        for (int i = 0; i < 5000; ++i) {
            QCOMPARE(int(link->SendAwaitingReply(bytes(refused), refused.size())), int(CaptureLink::SendResult::Sent));
            if (i % 100 == 99)
                QCOMPARE(int(link->Send(bytes(answered), answered.size())), int(CaptureLink::SendResult::Sent));
        }
        // Answered once every send before it was taken.
        QCOMPARE(int(link->Send(bytes(answered), answered.size())), int(CaptureLink::SendResult::Sent));
        QVERIFY(!link->StoppedAnswering());
        const QByteArray last = TestFrame(m_pair.HostMac(), 0x88, 0xB5, "last", 60);
        int unsent = 0;
        bool lastSent = false, lastBack = false;
        while (!lastBack) {
            unsigned char back[MaxFrame];
            int length;
            while ((length = link->Read(back, int(sizeof back))) > 0) {
            }
            QCOMPARE(length, 0);
            while ((length = link->TakeUnsent(back, int(sizeof back))) > 0) {
                const QByteArray frame(reinterpret_cast<const char *>(back), length);
                QVERIFY2(frame == refused || frame == last, frame.toHex().constData());
                lastBack = frame == last;
                ++unsent;
            }
            // Once the reader has emptied its side: the answers still held
            // come up before this one.
            if (!std::exchange(lastSent, true))
                QCOMPARE(int(link->SendAwaitingReply(bytes(last), last.size())), int(CaptureLink::SendResult::Sent));
            pollfd wait = {link->Descriptor(), POLLIN, 0};
            QVERIFY2(lastBack || poll(&wait, 1, 10000) > 0, "the held answers did not come up");
        }
        QVERIFY2(unsent > 1, qPrintable(QString::number(unsent)));
        QVERIFY(!link->StoppedAnswering());
        QCOMPARE(kill(link->HelperPid(), 0), 0);
    }

    // Each record of a Frames message says its own length: one that says more
    // than is left of the message, or more than a frame, ends that message,
    // and neither it nor the bytes past the message (the reader's buffer
    // still holds an earlier message there) come up; the good records before
    // it and the next message do. From a helper of this build that sends
    // the bad message, named by its adapter argument.
    void badRecordEndsItsMessage_data()
    {
        QTest::addColumn<QByteArray>("bad");
        QTest::newRow("longer than the message") << QByteArray("past-message");
        QTest::newRow("one byte longer than the message") << QByteArray("one-past-message");
        QTest::newRow("longer than a frame") << QByteArray("over-frame");
    }
    void badRecordEndsItsMessage()
    {
        QFETCH(QByteArray, bad);
        static const std::string ours = CaptureHelperProgram();   // named again after the row
        SetCaptureHelperProgramForTests(TESS_FAKE_HELPER_PROGRAM);
        std::string reason;
        const std::unique_ptr<CaptureHelperLink> link =
            CaptureHelperLink::Start(bad.constData(), CaptureLink::Use::Capture, reason);
        SetCaptureHelperProgramForTests(ours.c_str());
        QVERIFY2(link, reason.c_str());
        QList<QByteArray> frames;
        bool ended = false;
        while (!ended && !frames.contains("last-one")) {
            pollfd wait = {link->Descriptor(), POLLIN, 0};
            if (poll(&wait, 1, 10000) <= 0)
                break;
            unsigned char frame[MaxFrame];
            int got;
            while ((got = link->Read(frame, int(sizeof frame))) > 0)
                frames.append(QByteArray(reinterpret_cast<const char *>(frame), got));
            ended = got < 0;
        }
        const QList<QByteArray> expected{QByteArray(60, 'S'), "good-one", "last-one"};
        QCOMPARE(frames, expected);
    }

    // A request whose frame the helper refuses (the window's MAC is not the
    // adapter's) fails as a send, as it did when every send was answered,
    // and at once: alone, while other sends are answered beside it (whose
    // reader of answers must not keep its word from the request's), and
    // while a flood of stale replies at the veth's line rate keeps the
    // capture busy. The reply time-out is made far longer than the test
    // waits, so only the refusal can end the request in time.
    void refusedRequestFailsAtOnce_data()
    {
        QTest::addColumn<bool>("sendsBeside");
        QTest::addColumn<bool>("flooded");
        QTest::newRow("alone") << false << false;
        QTest::newRow("another send under way") << true << false;
        QTest::newRow("under a flood") << false << true;
    }
    void refusedRequestFailsAtOnce()
    {
        QFETCH(bool, sendsBeside);
        QFETCH(bool, flooded);
        constexpr int kLongTimeoutMs = 60000;
        constexpr int kRequests = 20;
        SwitchEmulatorProcess emulator;
        QString error;
        QVERIFY2(emulator.Start(m_pair, &error), qPrintable(error));
        QVERIFY(emulator.Command(QStringLiteral("switches 1")));
        FakeMainWindow window;
        window.SetNetworkIF(m_device, m_pair.HostMac());
        FakeSwitchHost host;
        host.SetModelNo(SwitchEmulatorProcess::SwitchMac(1), 6);
        CWinPcapController controller;
        controller.SetReplyTimeoutMs(kLongTimeoutMs);
        QCOMPARE(controller.OpenNetworkIF(m_device.constData()), 0);
        controller.Start();
        // The adapter watch's first pass reopens the capture once; a request
        // handed to the helper it closes would wait out its time-out.
        QTRY_VERIFY_WITH_TIMEOUT(controller.AdapterWatchPasses() >= 1, 5000);
        QVERIFY(controller.Link().IsCaptureOpen());
        QByteArray replay;
        if (flooded) {
            replay = RecordSearchReply(m_pair, [&] { return controller.NetworkSearch() == 0; }, 5000);
            QVERIFY2(!replay.isEmpty(), "no search reply seen on the switch side");
        }
        // From now on the helper refuses every frame of the window's.
        window.SetNetworkIF(m_device, QByteArray("\x02\x00\x5e\x77\x66\x55", 6));
        PeerFrameFlood flood, second;
        if (flooded) {
            QVERIFY(flood.Start(m_pair, replay, 100000000) && second.Start(m_pair, replay, 100000000));
            // Under way before the first request, however busy the machine.
            QTRY_VERIFY(flood.Sent() > 0 && second.Sent() > 0);
        }
        std::atomic<bool> stop{false};
        // The requests begin once the sender's first send has begun; it
        // sends until they end.
        std::promise<void> begun;
        std::future<void> underWay = begun.get_future();
        std::thread sender;
        if (sendsBeside) {
            sender = std::thread([&] {
                bool first = true;
                while (!stop.load()) {
                    if (std::exchange(first, false))
                        begun.set_value();
                    controller.NetworkSearch();   // an answered send, refused too
                }
            });
            underWay.wait();
        }
        const QByteArray mac = SwitchEmulatorProcess::SwitchMac(1);
        int result = 0;
        qint64 slowest = 0;
        for (int i = 0; i < kRequests && result == 0; ++i) {
            QElapsedTimer clock;
            clock.start();
            char name[65] = {};
            const int got = controller.GetSystemName(reinterpret_cast<const unsigned char *>(mac.constData()), name,
                                                     sizeof name);
            slowest = std::max(slowest, clock.elapsed());
            if (got != int(VRD_ERR_SEND))
                result = got ? got : -1;
        }
        stop = true;
        if (sender.joinable())
            sender.join();
        const long long floodSent = flood.Sent() + second.Sent();
        flood.Stop();
        second.Stop();
        controller.Stop();
        QCOMPARE(result, 0);
        QVERIFY2(slowest < kLongTimeoutMs, qPrintable(QStringLiteral("%1 ms").arg(slowest)));
        if (flooded)
            QVERIFY(floodSent > 0);
    }

    // Only the switch protocol's frames come up: one of another EtherType
    // sent before a management frame never reaches the window.
    void capturePassesUpOnlyManagementFrames_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("other EtherType") << 0x88B5;
        QTest::newRow("EtherType e813") << 0xE813;
    }
    void capturePassesUpOnlyManagementFrames()
    {
        QFETCH(int, type);
        Helper helper;
        QVERIFY(helper.Start({CaptureMode, m_device}));
        QCOMPARE(helper.Next(), ReadyWord());
        const QByteArray peer = m_pair.PeerMac();
        for (const QByteArray &frame :
             {TestFrame(peer, (unsigned char)(type >> 8), (unsigned char)(type & 0xFF), "foreign", 60),
              TestFrame(peer, EtherType0, EtherType1, "marker", 60)})
            QCOMPARE(send(m_peerFd, frame.constData(), size_t(frame.size()), 0), ssize_t(frame.size()));
        const QByteArray first = helper.Next();
        QVERIFY2(first.startsWith(char(Frames)) && first.contains("marker"), first.toHex().constData());
    }

    // A frame longer than the largest frame reaches the helper cut to it;
    // passed up, the window would read its first part as if it were the
    // whole. It is dropped, and counted on the helper's standard error at
    // the first and the second (a flood writes a line at each doubling);
    // the largest frame itself comes up whole. A marker after them shows
    // what came up before it.
    // A frame longer than the largest goes up as its first MaxFrame bytes,
    // as the window reads one: a message that ends within them is whole.
    void longFramesGoUpCutToTheLargest_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("largest frame") << MaxFrame;
        QTest::newRow("one byte longer") << MaxFrame + 1;
        QTest::newRow("1700 bytes") << 1700;
        QTest::newRow("jumbo frame") << 9014;
    }
    void longFramesGoUpCutToTheLargest()
    {
        QFETCH(int, size);
        // The veth's own limit would keep the long frames off the wire.
        const LargerMtu jumbo(m_pair, 9000);
        QVERIFY(jumbo.set);
        Helper helper;
        QVERIFY(helper.Start({CaptureMode, m_device}));
        QCOMPARE(helper.Next(), ReadyWord());
        const QByteArray peer = m_pair.PeerMac();
        const QByteArray frame = TestFrame(peer, EtherType0, EtherType1, "long", size);
        const QByteArray marker = TestFrame(peer, EtherType0, EtherType1, "marker", 60);
        for (const QByteArray &f : {frame, frame, marker})
            QCOMPARE(send(m_peerFd, f.constData(), size_t(f.size()), 0), ssize_t(f.size()));
        QList<QByteArray> frames;
        while (!frames.contains(marker)) {
            const QByteArray message = helper.Next();
            QVERIFY2(message.startsWith(char(Frames)), "the marker did not come up");
            frames += RecordsOf(message);
        }
        const QByteArray cut = frame.left(MaxFrame);
        QCOMPARE(frames, (QList<QByteArray>{cut, cut, marker}));
        QCOMPARE(helper.Errors(), QByteArray());
    }

    // The kernel's filter keeps the segment's other frames from the helper
    // by itself: neither frames of another EtherType nor a management frame
    // behind a VLAN tag (which the kernel takes out before the filter reads
    // the frame) wake its reading, which the times it went to sleep count.
    // Sent in bursts with a pause between, so each burst would wake it.
    void foreignFramesNeverWakeTheHelper_data()
    {
        QTest::addColumn<QByteArray>("typeField");
        QTest::newRow("other EtherType") << QByteArray("\x88\xb5", 2);
        QTest::newRow("EtherType e813") << QByteArray("\xe8\x13", 2);
        QTest::newRow("VLAN-tagged management frame") << QByteArray("\x81\x00\x00\x14\xe8\x12", 6);
    }
    void foreignFramesNeverWakeTheHelper()
    {
        QFETCH(QByteArray, typeField);
        constexpr int kBursts = 40;
        Helper helper;
        QVERIFY(helper.Start({CaptureMode, m_device}));
        QCOMPARE(helper.Next(), ReadyWord());
        // Asleep in its wait once its Ready is out: the count then stands.
        QTRY_COMPARE(StatusField(helper.pid, "State").left(1), QByteArray("S"));
        const long long before = StatusField(helper.pid, "voluntary_ctxt_switches").toLongLong();
        QByteArray foreign = TestFrame(m_pair.PeerMac(), 0, 0, QByteArray(), 60);
        foreign.replace(12, 2, typeField);
        for (int burst = 0; burst < kBursts; ++burst) {
            for (int i = 0; i < 5; ++i)
                QCOMPARE(send(m_peerFd, foreign.constData(), size_t(foreign.size()), 0), ssize_t(foreign.size()));
            QThread::msleep(2);
        }
        const QByteArray marker = TestFrame(m_pair.PeerMac(), EtherType0, EtherType1, "marker", 60);
        QCOMPARE(send(m_peerFd, marker.constData(), size_t(marker.size()), 0), ssize_t(marker.size()));
        const QByteArray first = helper.Next();
        QVERIFY2(first.startsWith(char(Frames)) && first.contains("marker") && first.count("marker") == 1
                     && first.size() == 1 + RecordHeader + marker.size(),
                 first.toHex().constData());
        QTRY_COMPARE(StatusField(helper.pid, "State").left(1), QByteArray("S"));
        const long long wakes = StatusField(helper.pid, "voluntary_ctxt_switches").toLongLong() - before;
        // The marker's own wake-up, and at most a stray one more.
        QVERIFY2(wakes <= 2, qPrintable(QStringLiteral("%1 wake-ups for %2 bursts").arg(wakes).arg(kBursts)));
    }

    // Once the adapter is open the helper holds no capability and may gain
    // none, and the packet socket it opened with one still sends.
    void capabilityGoneOnceOpen_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::newRow("send") << QByteArray(SendMode);
        QTest::newRow("capture") << QByteArray(CaptureMode);
    }
    void capabilityGoneOnceOpen()
    {
        QFETCH(QByteArray, mode);
        Helper helper;
        QVERIFY(helper.Start({mode, m_device}));
        QCOMPARE(helper.Next(), ReadyWord());
        QCOMPARE(StatusField(helper.pid, "CapEff"), QByteArray("0000000000000000"));
        QCOMPARE(StatusField(helper.pid, "CapPrm"), QByteArray("0000000000000000"));
        QCOMPARE(StatusField(helper.pid, "CapInh"), QByteArray("0000000000000000"));
        QCOMPARE(StatusField(helper.pid, "NoNewPrivs"), QByteArray("1"));
        DrainPeer();
        QCOMPARE(Send(helper, TestFrame(m_pair.HostMac(), EtherType0, EtherType1, "after-drop", 60)), SendDone);
        const QList<QByteArray> seen = PeerFramesUntil("after-drop");
        QVERIFY2(!seen.isEmpty() && seen.last().contains("after-drop"), "the frame did not arrive");
    }

    // The adapter's MAC is read when each frame comes: after a change the
    // old one is refused and the new one goes.
    void followsTheAdaptersMac()
    {
        Helper helper;
        QVERIFY(helper.Start({"send", m_device}));
        QCOMPARE(helper.Next(), ReadyWord());
        const QByteArray old = m_pair.HostMac();
        QVERIFY(Send(helper, TestFrame(old, EtherType0, EtherType1, "before", 60)) == SendDone);
        QVERIFY(NetnsVethPair::RunIp({"link", "set", "dev", m_pair.HostInterface(), "address", "02:00:5e:10:20:30"}));
        const QByteArray changed("\x02\x00\x5e\x10\x20\x30", 6);
        const unsigned char oldResult = Send(helper, TestFrame(old, EtherType0, EtherType1, "old", 60));
        const unsigned char newResult = Send(helper, TestFrame(changed, EtherType0, EtherType1, "new", 60));
        NetnsVethPair::RunIp({"link", "set", "dev", m_pair.HostInterface(), "address",
                              SwitchEmulatorProcess::MacText(old)});
        QCOMPARE(oldResult, SendRefused);
        QCOMPARE(newResult, SendDone);
    }

    // A capture helper whose frames the window has not read yet still
    // answers its sends, and the frames all come up once the window reads.
    void sendsAnsweredWhileFramesWait()
    {
        Helper helper;
        QVERIFY(helper.Start({CaptureMode, m_device}));
        QCOMPARE(helper.Next(), ReadyWord());
        // Far more than the window's socket holds; far less than the ring.
        constexpr int kFrames = 1000;
        const QByteArray peer = m_pair.PeerMac();
        for (int i = 0; i < kFrames; ++i) {
            const QByteArray frame = TestFrame(peer, EtherType0, EtherType1, "flood", 1000);
            QCOMPARE(send(m_peerFd, frame.constData(), size_t(frame.size()), 0), ssize_t(frame.size()));
        }
        QCOMPARE(Send(helper, TestFrame(m_pair.HostMac(), EtherType0, EtherType1, "meanwhile", 60)), SendDone);
        int frames = 0;
        while (frames < kFrames) {
            const QByteArray message = helper.Next();
            if (message.isEmpty())
                break;
            if (message.startsWith(char(Frames)))
                frames += message.count("flood");
        }
        QCOMPARE(frames, kFrames);
    }

    // Closing one of the window's ends ends the helper, waiting or not; the
    // bound is only the failure's time-out.
    void endsWithTheWindowsEnd_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<bool>("sendEnd");
        QTest::newRow("capture, frame end") << QByteArray(CaptureMode) << false;
        QTest::newRow("capture, send end") << QByteArray(CaptureMode) << true;
        QTest::newRow("send") << QByteArray(SendMode) << true;
    }
    void endsWithTheWindowsEnd()
    {
        QFETCH(QByteArray, mode);
        QFETCH(bool, sendEnd);
        Helper helper;
        QVERIFY(helper.Start({mode, m_device}));
        QCOMPARE(helper.Next(), ReadyWord());
        int &end = sendEnd ? helper.sendFd : helper.fd;
        close(end);
        if (helper.sendFd == helper.fd)
            helper.sendFd = -1;
        end = -1;
        const int status = helper.Ended();
        QVERIFY2(status != -1, "the helper went on after the window's end closed");
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    // A helper that has nothing to do sleeps: idle, and with its adapter
    // down while it holds a frame the window has not read (the failed
    // capture then reports an error to every poll). Over 2 s it uses next to
    // none of the 2 s a spinning one would.
    void helperSleepsWhenThereIsNothingToDo_data()
    {
        QTest::addColumn<bool>("adapterDown");
        QTest::addColumn<bool>("unsentHeld");
        QTest::newRow("idle") << false << false;
        QTest::newRow("adapter down while holding a frame") << true << false;
        QTest::newRow("adapter down while holding Unsent answers") << true << true;
    }
    void helperSleepsWhenThereIsNothingToDo()
    {
        QFETCH(bool, adapterDown);
        QFETCH(bool, unsentHeld);
        Helper helper;
        QVERIFY(helper.Start({CaptureMode, m_device}));
        QCOMPARE(helper.Next(), ReadyWord());
        if (unsentHeld) {
            // Refused requests, far more than the window's side of the socket
            // holds; the answered send after them is taken once they all are,
            // and the last answers wait in the helper.
            const QByteArray refused = char(AnswerFailure) + TestFrame(m_pair.HostMac(), 0x88, 0xB5, "held", 60);
            for (int i = 0; i < 2000; ++i)
                QCOMPARE(send(helper.sendFd, refused.constData(), size_t(refused.size()), MSG_NOSIGNAL),
                         ssize_t(refused.size()));
            QCOMPARE(Send(helper, TestFrame(m_pair.HostMac(), EtherType0, EtherType1, "after", 60)), SendDone);
            QVERIFY(m_pair.SetHostLink(false));
        } else if (adapterDown) {
            // Far more than the window's side of the socket holds.
            const QByteArray frame = TestFrame(m_pair.PeerMac(), EtherType0, EtherType1, "held", 1000);
            for (int i = 0; i < 1000; ++i)
                QCOMPARE(send(m_peerFd, frame.constData(), size_t(frame.size()), 0), ssize_t(frame.size()));
            // Each send is answered before the frames of that pass are
            // relayed: after the second answer the first pass has filled the
            // window's side and holds the next frame.
            for (int i = 0; i < 2; ++i)
                QCOMPARE(Send(helper, TestFrame(m_pair.HostMac(), EtherType0, EtherType1, "pass", 60)), SendDone);
            int queued = 0;
            QCOMPARE(ioctl(helper.fd, FIONREAD, &queued), 0);
            QVERIFY2(queued > 50 * frame.size() && queued < 1000 * frame.size(),
                     qPrintable(QStringLiteral("%1 bytes waiting").arg(queued)));
            QVERIFY(m_pair.SetHostLink(false));
        }
        const long long before = CpuTicks(helper.pid);
        QThread::msleep(2000);
        const long long used = CpuTicks(helper.pid) - before;
        if (adapterDown)
            QVERIFY(m_pair.SetHostLink(true));
        QVERIFY(before >= 0);
        const long long perSecond = sysconf(_SC_CLK_TCK);
        QVERIFY2(used <= perSecond / 10, qPrintable(QStringLiteral("%1 ticks in 2 s").arg(used)));
    }

    // A helper that dies is a capture that failed: said once, and the adapter
    // watch brings the link back with a new helper.
    void killedHelperComesBack()
    {
        SwitchEmulatorProcess emulator;
        FakeMainWindow window;
        FakeSwitchHost host;
        CWinPcapController controller;
        StartOnOneSwitch(m_pair, m_device, emulator, host, window, controller);
        if (QTest::currentTestFailed())
            return;
        const QByteArray mac = SwitchEmulatorProcess::SwitchMac(1);
        const auto *raw = reinterpret_cast<const unsigned char *>(mac.constData());
        char name[65] = {};

        const QList<pid_t> before = HelperChildren(CaptureMode);
        QCOMPARE(before.size(), 1);
        DebugLines lines;
        QCOMPARE(kill(before.first(), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(HelperChildren(CaptureMode).size() == 1 && HelperChildren(CaptureMode) != before,
                                 20000);
        std::memset(name, 0, sizeof name);
        QTRY_COMPARE_WITH_TIMEOUT(controller.GetSystemName(raw, name, sizeof name), 0, 10000);
        QCOMPARE(QByteArray(name), QByteArray("stage-left"));
        QCOMPARE(lines.Count(QStringLiteral("capture on %1 ended").arg(QString::fromLatin1(m_device))), 1);
        controller.Stop();
    }

    // A capture helper that stops answering (stopped, as by a debugger or
    // the desktop's freezer) would hold the adapter while nothing comes up:
    // the first send it does not answer in time ends it, the window is told,
    // and the adapter watch starts a new helper, which captures the replies
    // again and ends the notice. One that works, through many searches
    // (each answered) and requests (awaited), is never ended.
    void stoppedHelperIsEndedAndReplaced_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("stopped") << true;
        QTest::newRow("working") << false;
    }
    void stoppedHelperIsEndedAndReplaced()
    {
        QFETCH(bool, stop);
        SwitchEmulatorProcess emulator;
        NoticeWindow window;
        FakeSwitchHost host;
        CWinPcapController controller;
        StartOnOneSwitch(m_pair, m_device, emulator, host, window, controller);
        if (QTest::currentTestFailed())
            return;
        const QByteArray mac = SwitchEmulatorProcess::SwitchMac(1);
        const auto *raw = reinterpret_cast<const unsigned char *>(mac.constData());
        char name[65] = {};

        const QList<pid_t> before = HelperChildren(CaptureMode);
        QCOMPARE(before.size(), 1);
        const pid_t stopped = before.first();
        DebugLines lines;
        if (!stop) {
            for (int i = 0; i < 50; ++i) {
                QCOMPARE(controller.NetworkSearch(), 0);
                std::memset(name, 0, sizeof name);
                QCOMPARE(controller.GetSystemName(raw, name, sizeof name), 0);
                QCOMPARE(QByteArray(name), QByteArray("stage-left"));
            }
            QCOMPARE(HelperChildren(CaptureMode), before);
            QCOMPARE(window.TakenSoFar().size(), 0);
            QCOMPARE(lines.Count(QStringLiteral("stopped answering")), 0);
            controller.Stop();
            return;
        }
        const StoppedHelper helper(stopped);
        QVERIFY(helper.pidfd >= 0);
        QCOMPARE(kill(stopped, SIGSTOP), 0);
        QTRY_COMPARE(StatusField(stopped, "State").left(1), QByteArray("T"));
        // The search's frame goes to the capture's helper, which answers every send.
        QVERIFY(controller.NetworkSearch() != 0);
        auto told = [&window](IMainWindow::CaptureProblem problem) {
            for (const NoticeWindow::Told &t : window.TakenSoFar())
                if (t.problem == problem)
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(told(IMainWindow::CaptureProblem::HelperStopped), 10000);
        const NoticeWindow::Told first = window.TakenSoFar().first();
        QCOMPARE(first.device, m_device);
        QCOMPARE(first.reason, QStringLiteral("the capture helper stopped answering"));
        QVERIFY2(helper.EndsWithin(5000), "the stopped helper was not ended");
        QTRY_VERIFY_WITH_TIMEOUT(HelperChildren(CaptureMode).size() == 1 && HelperChildren(CaptureMode) != before,
                                 20000);
        // Ended and reaped before its place was taken.
        const int gone = kill(stopped, 0) == -1 ? errno : 0;
        QCOMPARE(gone, ESRCH);
        std::memset(name, 0, sizeof name);
        QTRY_COMPARE_WITH_TIMEOUT(controller.GetSystemName(raw, name, sizeof name), 0, 10000);
        QCOMPARE(QByteArray(name), QByteArray("stage-left"));
        QTRY_VERIFY_WITH_TIMEOUT(told(IMainWindow::CaptureProblem::None), 10000);
        const QList<NoticeWindow::Told> all = window.TakenSoFar();
        QCOMPARE(all.size(), 2);
        QCOMPARE(int(all.last().problem), int(IMainWindow::CaptureProblem::None));
        QCOMPARE(lines.Count(QStringLiteral("capture on %1 ended").arg(QString::fromLatin1(m_device))), 1);
        controller.Stop();
    }

    // Frames handed over without an answer fill a stopped helper's queue;
    // the next waits for room at most the send time-out, then the link ends
    // the helper, as for an answer that does not come. One that works takes
    // them all, and the answered sends among them, and is never ended.
    void stoppedHelperEndedWhenItsQueueIsFull_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("stopped") << true;
        QTest::newRow("working") << false;
    }
    void stoppedHelperEndedWhenItsQueueIsFull()
    {
        QFETCH(bool, stop);
        std::string reason;
        const std::unique_ptr<CaptureHelperLink> link =
            CaptureHelperLink::Start(m_device.constData(), CaptureLink::Use::Capture, reason);
        QVERIFY2(link, reason.c_str());
        const pid_t pid = link->HelperPid();
        if (!stop) {
            const QByteArray frame = TestFrame(m_pair.HostMac(), EtherType0, EtherType1, "working", 60);
            const auto *bytes = reinterpret_cast<const unsigned char *>(frame.constData());
            for (int i = 0; i < 1000; ++i) {
                QCOMPARE(int(link->SendAwaitingReply(bytes, frame.size())), int(CaptureLink::SendResult::Sent));
                if (i % 10 == 9)
                    QCOMPARE(int(link->Send(bytes, frame.size())), int(CaptureLink::SendResult::Sent));
            }
            QVERIFY(!link->StoppedAnswering());
            QCOMPARE(QByteArray::fromStdString(link->Reason()), QByteArray());
            QCOMPARE(kill(pid, 0), 0);
            return;
        }
        const StoppedHelper helper(pid);
        QVERIFY(helper.pidfd >= 0);
        QCOMPARE(kill(pid, SIGSTOP), 0);
        QTRY_COMPARE(StatusField(pid, "State").left(1), QByteArray("T"));
        const QByteArray frame = TestFrame(m_pair.HostMac(), EtherType0, EtherType1, "queued", 60);
        std::promise<void> failed;
        std::future<void> handOverFailed = failed.get_future();
        std::thread sender([&] {
            // Far more than the socket queues.
            for (int i = 0; i < 1000; ++i)
                if (link->SendAwaitingReply(reinterpret_cast<const unsigned char *>(frame.constData()), frame.size())
                    != CaptureLink::SendResult::Sent)
                    break;
            failed.set_value();
        });
        const bool ended = handOverFailed.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        if (!ended)
            kill(pid, SIGCONT);   // lets the blocked hand-over go on
        sender.join();
        QVERIFY2(ended, "a hand-over waited on the stopped helper");
        QVERIFY(link->StoppedAnswering());
        QCOMPARE(QByteArray::fromStdString(link->Reason()), QByteArray("the capture helper stopped answering"));
        QVERIFY2(helper.EndsWithin(5000), "the stopped helper was not ended");
        // Its reader meets the end.
        unsigned char back[MaxFrame];
        int got = 0;
        do {
            pollfd wait = {link->Descriptor(), POLLIN, 0};
            if (poll(&wait, 1, 10000) <= 0)
                break;
            while ((got = link->Read(back, int(sizeof back))) > 0) {
            }
        } while (got == 0);
        QCOMPARE(got, -1);
    }

private:
    unsigned char Send(Helper &helper, const QByteArray &frame)
    {
        const QByteArray message = char(AnswerAlways) + frame;
        if (send(helper.sendFd, message.constData(), size_t(message.size()), MSG_NOSIGNAL) != message.size())
            return 0xFF;
        const QByteArray answer = helper.Next(helper.sendFd);
        return answer.size() == 2 && answer[0] == char(Sent) ? (unsigned char)answer[1] : 0xFF;
    }
    void DrainPeer()
    {
        char buffer[4096];
        while (recv(m_peerFd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
        }
    }
    // The far end's frames up to the first one carrying `marker`, or all of
    // them within a generous bound.
    QList<QByteArray> PeerFramesUntil(const QByteArray &marker)
    {
        QList<QByteArray> seen;
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            pollfd wait = {m_peerFd, POLLIN, 0};
            if (poll(&wait, 1, int(deadline.remainingTime())) <= 0)
                break;
            char buffer[4096];
            const ssize_t got = recv(m_peerFd, buffer, sizeof buffer, 0);
            if (got <= 0)
                continue;
            seen.append(QByteArray(buffer, int(got)));
            if (seen.last().contains(marker))
                break;
        }
        return seen;
    }

    NetnsVethPair m_pair{QStringLiteral("chl")};
    QByteArray m_device;
    int m_peerFd = -1;
};

QTEST_GUILESS_MAIN(tst_CaptureHelper)
#include "tst_CaptureHelper.moc"
