// A window that cannot capture says so where the user looks: the real
// window and device access facade, in a network namespace of the test's own
// with one veth pair (the only adapter the window finds), start a capture
// helper the test can make unrunnable, remove or put back. The notification
// view then shows one row with the reason and what to do, the log one line,
// and neither repeats while the searches try again and again with the same
// reason; a new reason is told once, an open capture ends the notice, and
// the next failure after it, the same reason as before or another, is told
// again. The link tells apart a user outside the helper's group from a
// member whose login began before the grant (the user nobody, in a group
// database of the test's own), and a helper of another build. Needs root.
#include "CaptureHelperLink.h"
#include "CaptureHelperProgram.h"
#include "CNetworkController.h"
#include "DebugLines.h"
#include "ProgramRun.h"
#include "ShellTestSupport.h"
#include "TestSkip.h"

#include <QFrame>
#include <QProcess>
#include <QTableWidget>
#include <QtTest>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

using Failure = CaptureLink::Failure;

constexpr QFileDevice::Permissions kRunnable = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                               | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                               | QFileDevice::ExeGroup;
// Not even root may run a file without an execute bit: as the helper of its
// group is for a user outside the group.
constexpr QFileDevice::Permissions kUnrunnable = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                 | QFileDevice::ReadGroup;

// Ids of the user the rows run as, and of the helper's group in those rows
// (one no group has here).
constexpr int kNobody = 65534;
constexpr int kHelperGroup = 64141;

// Who opens the link: this test's root, or the user nobody started without
// the helper's group, which the group database lists or does not list the
// user in.
enum Opener { AsRoot, AsMemberOfOldLogin, AsOutsider };

QString HelperReason(const QByteArray &path, int error)
{
    return QString::fromLocal8Bit(path) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

// The notice's first line, for the window's own language, and the line
// break before what to do.
QString NoticeText(const QByteArray &device, const QString &reason)
{
    return QString::fromUtf8("アダプター \u2068%1\u2069 でスイッチを検索できません。キャプチャを開けませんでした (\u2068%2\u2069)。\n")
        .arg(QString::fromLocal8Bit(device), reason);
}

} // namespace

class tst_CaptureNotice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void openFailureSaysWhatToMend_data();
    void openFailureSaysWhatToMend();
    void windowTellsOncePerReason();
    void windowNamesEachFailure();
    void cleanupTestCase();

private:
    bool UseHelper(const QByteArray &source, QFileDevice::Permissions permissions, int group = 0);
    bool GroupDatabase(bool listsNobody);
    bool OpenAsNobody(const QByteArray &adapter, std::string &said, Failure &found);
    void ToldOnce(VRDmonitor &window, const DebugLines &lines, const QString &notice, int told);
    void NoticeEnds(VRDmonitor &window);
    // The searches' and the opens' tries since the start, counted by the opener.
    int Attempts() const { return m_attempts.load(); }
    // Debug lines saying that a capture or a send could not open.
    int FailureLines(const DebugLines &lines) const
    {
        return lines.Matching(QStringLiteral("\\[ERR\\] (capture|send) device ")).size();
    }
    static QTableWidget *Messages(VRDmonitor &window)
    {
        return window.findChild<QTableWidget *>(QStringLiteral("tableWidgetMessage"));
    }

    QTemporaryDir m_home;
    // Under /tmp, which every user may pass through: nobody's rows reach it.
    QTemporaryDir m_helperDir{QStringLiteral("/tmp/tess-capture-notice-XXXXXX")};
    QByteArray m_realHelper;
    QByteArray m_otherBuild;   // a helper whose Ready names another build
    QByteArray m_helper;       // where the window finds its helper
    QString m_groupFile;       // the group database nobody's rows see
    std::atomic<int> m_attempts{0};
    std::atomic<int> m_failureTold{int(Failure::Other)};   // what windowNamesEachFailure's opener tells
};

void tst_CaptureNotice::initTestCase()
{
    QVERIFY(m_home.isValid() && m_helperDir.isValid());
    UseTemporaryHome(m_home.path());
    // Frames sent on one end reach only the other, inside the namespace.
    QVERIFY(AddVethPair(QStringLiteral("tcn0"), QStringLiteral("tcn1")));
    m_realHelper = QByteArray::fromStdString(CaptureHelperProgram());
    QVERIFY2(QFileInfo(QString::fromLocal8Bit(m_realHelper)).isExecutable(), m_realHelper.constData());
    m_helper = QFile::encodeName(m_helperDir.filePath(QStringLiteral("tess-capture-helper")));
    SetCaptureHelperProgramForTests(m_helper.constData());
    // Other users reach the helper by its own mode and group alone.
    QVERIFY(QFile::setPermissions(m_helperDir.path(), kRunnable | QFileDevice::ReadOther | QFileDevice::ExeOther));
    const QString other = m_home.filePath(QStringLiteral("other-build-helper"));
    QFile script(other);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nprintf 'R0123456789abcdef0123456789abcdef' >&3\nexec cat <&3 >/dev/null\n");
    script.close();
    m_otherBuild = QFile::encodeName(other);
    m_groupFile = m_home.filePath(QStringLiteral("group"));
}

void tst_CaptureNotice::cleanupTestCase()
{
    SetCaptureLinkOpener(CaptureLinkOpener());
    QProcess::execute(QStringLiteral("ip"), {"link", "del", "tcn0"});
}

// A copy of `source` in the helper's place, of `group` (none for an empty
// source).
bool tst_CaptureNotice::UseHelper(const QByteArray &source, QFileDevice::Permissions permissions, int group)
{
    const QString path = QFile::decodeName(m_helper);
    QFile::remove(path);
    if (source.isEmpty())
        return true;
    return QFile::copy(QFile::decodeName(source), path) && chown(m_helper.constData(), 0, gid_t(group)) == 0
           && QFile::setPermissions(path, permissions);
}

// The system's group database with the helper's group added, listing nobody
// in it or nobody at all.
bool tst_CaptureNotice::GroupDatabase(bool listsNobody)
{
    QFile system(QStringLiteral("/etc/group"));
    QFile own(m_groupFile);
    if (!system.open(QIODevice::ReadOnly) || !own.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray entry = "tess-notice-capture:x:" + QByteArray::number(kHelperGroup) + ':'
                             + (listsNobody ? QByteArray("nobody") : QByteArray()) + '\n';
    return own.write(system.readAll()) >= 0 && own.write(entry) == entry.size() && own.flush()
           && own.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                 | QFileDevice::ReadOther);
}

// Opens a send link as the user nobody, started without supplementary
// groups, in a child whose view of /etc/group is m_groupFile: false when the
// child could not be made so. The child runs no Qt code.
bool tst_CaptureNotice::OpenAsNobody(const QByteArray &adapter, std::string &said, Failure &found)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    const QByteArray groupFile = QFile::encodeName(m_groupFile);
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || mount(groupFile.constData(), "/etc/group", nullptr, MS_BIND, nullptr) != 0 || setgroups(0, nullptr) != 0
            || setresgid(kNobody, kNobody, kNobody) != 0 || setresuid(kNobody, kNobody, kNobody) != 0)
            _exit(3);
        std::string reason;
        Failure failure = Failure::Other;
        const bool opened = CaptureHelperLink::Start(adapter.constData(), CaptureLink::Use::Send, reason, &failure) != nullptr;
        const unsigned char kind = static_cast<unsigned char>(failure);
        if (write(ends[1], &kind, 1) != 1 || write(ends[1], reason.data(), reason.size()) != ssize_t(reason.size()))
            _exit(3);
        _exit(opened ? 2 : 0);
    }
    close(ends[1]);
    if (child < 0) {
        close(ends[0]);
        return false;
    }
    QByteArray told;
    char buffer[512];
    ssize_t got;
    while ((got = read(ends[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        told.append(buffer, int(qMax<ssize_t>(got, 0)));
    close(ends[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || told.isEmpty())
        return false;
    found = Failure(static_cast<unsigned char>(told.at(0)));
    said = told.mid(1).toStdString();
    return true;
}

// What the link tells the window it can mend, by what stood in its way.
void tst_CaptureNotice::openFailureSaysWhatToMend_data()
{
    QTest::addColumn<int>("opener");
    QTest::addColumn<QByteArray>("helper");
    QTest::addColumn<bool>("runnable");
    QTest::addColumn<QByteArray>("adapter");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("reason");
    const QByteArray none;
    QTest::newRow("helper not runnable") << int(AsRoot) << m_realHelper << false << QByteArray("tcn0")
                                         << int(Failure::NoRight) << HelperReason(m_helper, EACCES);
    // Only the group may run the helper: a member whose login began before
    // the grant needs a new login, anyone else the grant.
    QTest::newRow("member, login before the grant") << int(AsMemberOfOldLogin) << m_realHelper << true
                                                    << QByteArray("tcn0") << int(Failure::NewLoginNeeded)
                                                    << HelperReason(m_helper, EACCES);
    QTest::newRow("not a member") << int(AsOutsider) << m_realHelper << true << QByteArray("tcn0")
                                  << int(Failure::NoRight) << HelperReason(m_helper, EACCES);
    QTest::newRow("no helper") << int(AsRoot) << none << false << QByteArray("tcn0") << int(Failure::NoHelper)
                               << HelperReason(m_helper, ENOENT);
    QTest::newRow("helper of another build") << int(AsRoot) << m_otherBuild << true << QByteArray("tcn0")
                                             << int(Failure::OtherBuild)
                                             << QString::fromLocal8Bit(m_helper) + " is a capture helper of another build";
    QTest::newRow("adapter gone") << int(AsRoot) << m_realHelper << true << QByteArray("tcngone0")
                                  << int(Failure::NoAdapter) << QStringLiteral("unknown adapter tcngone0");
}

void tst_CaptureNotice::openFailureSaysWhatToMend()
{
    QFETCH(int, opener);
    QFETCH(QByteArray, helper);
    QFETCH(bool, runnable);
    QFETCH(QByteArray, adapter);
    QFETCH(int, failure);
    QFETCH(QString, reason);
    if (opener == AsRoot) {
        QVERIFY(UseHelper(helper, runnable ? kRunnable : kUnrunnable));
        for (CaptureLink::Use use : {CaptureLink::Use::Capture, CaptureLink::Use::Send}) {
            std::string said;
            Failure found = Failure::Other;
            QVERIFY(!OpenCaptureLink(adapter.constData(), use, said, &found));
            QCOMPARE(QString::fromStdString(said), reason);
            QCOMPARE(int(found), failure);
        }
        return;
    }
    QVERIFY(UseHelper(helper, runnable ? kRunnable : kUnrunnable, kHelperGroup));
    QVERIFY(GroupDatabase(opener == AsMemberOfOldLogin));
    std::string said;
    Failure found = Failure::Other;
    QVERIFY2(OpenAsNobody(adapter, said, found), "the child as nobody, with the test's group database, opened no link");
    QCOMPARE(QString::fromStdString(said), reason);
    QCOMPARE(int(found), failure);
}

// The notice shows `notice` in the view's one row, and stays told once (the
// log's `told`th failure line) after the searches have tried to send
// several times more.
void tst_CaptureNotice::ToldOnce(VRDmonitor &window, const DebugLines &lines, const QString &notice, int told)
{
    QTRY_COMPARE_WITH_TIMEOUT(window.CaptureNotice(), notice, 30000);
    const int seen = Attempts();
    QTRY_VERIFY_WITH_TIMEOUT(Attempts() >= seen + 4, 30000);
    QCoreApplication::processEvents();
    QTableWidget *messages = Messages(window);
    QCOMPARE(messages->rowCount(), 1);
    QCOMPARE(messages->item(0, 1)->text(), notice);
    QCOMPARE(FailureLines(lines), told);
}

// The capture open again: the notice ends, and the area with nothing else to
// show closes.
void tst_CaptureNotice::NoticeEnds(VRDmonitor &window)
{
    QVERIFY(UseHelper(m_realHelper, kRunnable));
    QCOMPARE(window.GetNetworkController()->ChangeNetworkIF(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(window.CaptureNotice().isEmpty(), 30000);
    QCoreApplication::processEvents();
    QCOMPARE(Messages(window)->rowCount(), 0);
    QVERIFY(!window.findChild<QFrame *>(QStringLiteral("frameMessage"))->isVisible());
}

void tst_CaptureNotice::windowTellsOncePerReason()
{
    SetCaptureLinkOpener([this](const char *device, CaptureLink::Use use, std::string &reason, Failure *failure) {
        ++m_attempts;
        return std::unique_ptr<CaptureLink>(CaptureHelperLink::Start(device, use, reason, failure));
    });
    QVERIFY(UseHelper(m_realHelper, kUnrunnable));
    DebugLines lines(DebugLines::Quiet);
    BoxCloser boxes;
    VRDmonitor window;
    window.show();
    const QByteArray device = window.GetNetworkIFDeviceName();
    QVERIFY(device == "tcn0" || device == "tcn1");
    auto *area = window.findChild<QFrame *>(QStringLiteral("frameMessage"));
    QVERIFY(Messages(window) && area);
    // The advice of each reason is tst_WindowLanguages's to spell out.
    using Problem = IMainWindow::CaptureProblem;
    const QString noRight = VRDmonitor::CaptureNoticeText(Problem::NoRight, device, HelperReason(m_helper, EACCES));
    const QString noHelper = VRDmonitor::CaptureNoticeText(Problem::NoHelper, device, HelperReason(m_helper, ENOENT));
    QVERIFY(noRight.startsWith(NoticeText(device, HelperReason(m_helper, EACCES))));
    QVERIFY(noHelper.startsWith(NoticeText(device, HelperReason(m_helper, ENOENT))));

    // Not in the helper's group.
    ToldOnce(window, lines, noRight, 1);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(area->isVisible());

    // Another reason (the helper gone): told once more, in the same row.
    QVERIFY(UseHelper(QByteArray(), kRunnable));
    ToldOnce(window, lines, noHelper, 2);
    if (QTest::currentTestFailed())
        return;

    NoticeEnds(window);
    if (QTest::currentTestFailed())
        return;

    // The last reason before the open again: told again, as a new failure.
    QVERIFY(UseHelper(QByteArray(), kRunnable));
    QVERIFY(window.GetNetworkController()->ChangeNetworkIF() != 0);
    ToldOnce(window, lines, noHelper, 3);
    if (QTest::currentTestFailed())
        return;

    // Open again, and the first reason: told again.
    NoticeEnds(window);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QFile::setPermissions(QFile::decodeName(m_helper), kUnrunnable));
    QVERIFY(window.GetNetworkController()->ChangeNetworkIF() != 0);
    ToldOnce(window, lines, noRight, 4);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(window.close());
}

// Each kind of failure the link tells reaches the window as the problem
// whose advice fits it.
void tst_CaptureNotice::windowNamesEachFailure()
{
    using Problem = IMainWindow::CaptureProblem;
    const QList<QPair<Failure, Problem>> kinds = {
        {Failure::NoRight, Problem::NoRight},     {Failure::NewLoginNeeded, Problem::NewLoginNeeded},
        {Failure::NoHelper, Problem::NoHelper},   {Failure::OtherBuild, Problem::OtherBuild},
        {Failure::NoAdapter, Problem::NoAdapter}, {Failure::Other, Problem::Other},
    };
    // A reason of each kind's own, so that each is told anew.
    auto reasonOf = [](int kind) { return "failure of kind " + std::to_string(kind); };
    SetCaptureLinkOpener([this, reasonOf](const char *, CaptureLink::Use, std::string &reason, Failure *failure) {
        const int kind = m_failureTold.load();
        reason = reasonOf(kind);
        if (failure)
            *failure = Failure(kind);
        return std::unique_ptr<CaptureLink>();
    });
    DebugLines lines(DebugLines::Quiet);
    BoxCloser boxes;
    {
        VRDmonitor window;
        window.show();
        const QByteArray device = window.GetNetworkIFDeviceName();
        for (const auto &kind : kinds) {
            m_failureTold = int(kind.first);
            const QString reason = QString::fromStdString(reasonOf(int(kind.first)));
            QTRY_COMPARE_WITH_TIMEOUT(window.CaptureNotice(), VRDmonitor::CaptureNoticeText(kind.second, device, reason),
                                      30000);
        }
        QVERIFY(window.close());
    }
    SetCaptureLinkOpener(CaptureLinkOpener());
}

int main(int argc, char **argv)
{
    RequireRootOrSkip();
    // Before any thread exists, so that every thread of the program lives in it.
    if (unshare(CLONE_NEWNET) != 0)
        SkipWholeTest("cannot make a network namespace (unshare CLONE_NEWNET)");
    QApplication app(argc, argv);
    tst_CaptureNotice test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CaptureNotice.moc"
