// A window that cannot capture says so where the user looks: the real
// window and device access facade, in a network namespace of the test's own
// with one veth pair (the only adapter the window finds), start a capture
// helper the test can make unrunnable, remove or put back. The notification
// view then shows one row with the reason and what to do, the log one line,
// and neither repeats while the searches try again and again with the same
// reason; a new reason is told once, an open capture ends the notice, and
// the next failure after it, the same reason as before or another, is told
// again. A capture that was lost and came back leaves one row in the
// history view, with the time it stopped and the time it was back; Delete
// all removes it. The link tells apart a user outside the helper's group from a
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
#include <QPushButton>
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

// The notice's first line, for the window's own language (these rows run
// without a translation: the texts are the source's), and the line break
// before what to do.
QString NoticeText(const QByteArray &device, const QString &reason)
{
    return QString::fromUtf8("アダプター \u2068%1\u2069 でスイッチを検索できません。キャプチャを開けませんでした (\u2068%2\u2069)。\n")
        .arg(QString::fromLocal8Bit(device), reason);
}

// The first line of a lost capture's notice.
QString LossText(const QByteArray &device, const QString &reason)
{
    return QString::fromUtf8("アダプター \u2068%1\u2069 のキャプチャが止まりました (\u2068%2\u2069)。\n")
        .arg(QString::fromLocal8Bit(device), reason);
}

// What a user without the right or the helper is told to do; the test runs
// as root.
const char kGrant[] = "sudo が使えるなら tools/start.sh を実行してください。使えないなら、root 所有のチェックアウトから権限を与えるよう管理者に頼み (root で /usr/local/src に clone し、そこで tools/setup-deps.sh、cmake --preset default && cmake --build build --target Tessaline、tools/grant-capture.sh \u2068root\u2069 を実行)、ログインし直してからそのチェックアウトの build/bin/Tessaline を起動してください。";
const char kNoRight[] = "このユーザーにはキャプチャの権限がありません。";
const char kNoHelper[] = "キャプチャヘルパーがインストールされていません。";
const char kOtherBuildRemedy[] = "sudo が使えるなら、tools/start.sh がこのビルドのヘルパーをインストールします。使えないなら、root 所有のチェックアウトで権限を与え直すよう管理者に頼み (root でそこで tools/grant-capture.sh \u2068root\u2069 を実行。そのチェックアウトのビルドがインストールし直されます)、そのチェックアウトの build/bin/Tessaline を起動してください。";
const char kStopped[] = "ウィンドウはそのヘルパーを終了し、新しいヘルパーを起動します。キャプチャが戻ると、この通知は消えます。";
const char kLossRow[] = "アダプター \u2068%1\u2069 のキャプチャが止まっていました (\u2068%2\u2069)。%3 に戻りました。";

QString TimeText(const QDateTime &time)
{
    return QLocale::system().toString(time, QLocale::LongFormat);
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
    void lostCaptureLeavesAHistoryRow();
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
    std::atomic<int> m_rowTold{0};                         // and the row whose reason it gives
    std::atomic<bool> m_captureBack{false};                // lostCaptureLeavesAHistoryRow's helper answers again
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
    const QString noRight = NoticeText(device, HelperReason(m_helper, EACCES)) + QString::fromUtf8(kNoRight)
                            + QString::fromUtf8(kGrant);
    const QString noHelper = NoticeText(device, HelperReason(m_helper, ENOENT)) + QString::fromUtf8(kNoHelper)
                             + QString::fromUtf8(kGrant);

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
// whose advice fits it; another build is named by what the installer's
// record beside the helper knows of it.
void tst_CaptureNotice::windowNamesEachFailure()
{
    const QString recordPath = QFile::decodeName(m_helper) + ".installed";
    const QByteArray recordHead = "sha256 " + QByteArray(64, '0') + "\nbuild 0123456789abcdef0123456789abcdef\n";
    const QByteArray recordTail = "inode 1\nsize 2\nchanged 3.4\n";
    const qint64 installedAt = 1766000000;
    const QString installedText = TimeText(QDateTime::fromSecsSinceEpoch(installedAt));
    const QString otherBuild = QString::fromUtf8("インストールされているキャプチャヘルパーは別のビルドのものです");
    const QString remedy = QString::fromUtf8(kOtherBuildRemedy);
    struct Row
    {
        Failure failure;
        QByteArray record;   // beside the helper; none when empty
        QString todo;
    };
    const QList<Row> rows = {
        {Failure::NoRight, {}, QString::fromUtf8(kNoRight) + QString::fromUtf8(kGrant)},
        {Failure::NewLoginNeeded, {},
         QString::fromUtf8("このユーザーはキャプチャグループに加わっていますが、このログインはその前に始まりました。ログアウトしてログインし直してから、ウィンドウを起動してください。")},
        {Failure::NoHelper, {}, QString::fromUtf8(kNoHelper) + QString::fromUtf8(kGrant)},
        {Failure::OtherBuild, {}, otherBuild + QString::fromUtf8("。") + remedy},
        // Another member's build, and when it was installed.
        {Failure::OtherBuild, recordHead + "owner 65534\ninstalled " + QByteArray::number(installedAt) + "\n" + recordTail,
         otherBuild + QString::fromUtf8(" (\u2068nobody\u2069 のビルド、%1 にインストール)。").arg(installedText) + remedy},
        {Failure::OtherBuild, recordHead + "owner 0\ninstalled " + QByteArray::number(installedAt) + "\n" + recordTail,
         otherBuild + QString::fromUtf8(" (root 所有のチェックアウトのビルド、%1 にインストール)。").arg(installedText) + remedy},
        // An older installer's record knows neither.
        {Failure::OtherBuild, recordHead + recordTail, otherBuild + QString::fromUtf8("。") + remedy},
        {Failure::NoAdapter, {}, QString::fromUtf8("アダプターが見つかりません。接続するか、別のアダプターを選んでください。")},
        {Failure::StoppedAnswering, {}, QString::fromUtf8(kStopped)},
        {Failure::KeepsStopping, {},
         QString::fromUtf8("新しいヘルパーも続けて止まりました。ウィンドウは新しいヘルパーを起動し続けますが、その間隔は次第に長くなります。マシンが過負荷になっていないか、ヘルパーを止めているもの (メモリ不足、他のプログラム) がないかを確かめてください。直らなければ、ウィンドウを起動し直すか、ログインし直してください。キャプチャが戻ると、この通知は消えます。")},
        {Failure::Other, {},
         QString::fromUtf8("括弧内の理由を確かめてください。アダプターのことなら接続するか別のアダプターを選び、キャプチャヘルパーのことなら sudo で tools/start.sh を実行するか、管理者に権限を与え直してもらってください。")},
    };
    // A reason of each row's own, so that each is told anew.
    auto reasonOf = [](int row) { return "failure of row " + std::to_string(row); };
    m_rowTold = -1;   // the window's first open, before the rows
    SetCaptureLinkOpener([this, reasonOf](const char *, CaptureLink::Use, std::string &reason, Failure *failure) {
        reason = reasonOf(m_rowTold.load());
        if (failure)
            *failure = Failure(m_failureTold.load());
        return std::unique_ptr<CaptureLink>();
    });
    DebugLines lines(DebugLines::Quiet);
    BoxCloser boxes;
    {
        VRDmonitor window;
        window.show();
        const QByteArray device = window.GetNetworkIFDeviceName();
        for (int i = 0; i < rows.size(); ++i) {
            const Row &row = rows.at(i);
            QFile::remove(recordPath);
            if (!row.record.isEmpty()) {
                QFile record(recordPath);
                QVERIFY(record.open(QIODevice::WriteOnly) && record.write(row.record) == row.record.size());
                record.close();
                QVERIFY(record.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                              | QFileDevice::ReadOther));
            }
            // The failure before the row that names its reason: the opener
            // never pairs a reason with the kind of the row before.
            m_failureTold = int(row.failure);
            m_rowTold = i;
            const QString reason = QString::fromStdString(reasonOf(i));
            const bool lost = row.failure == Failure::StoppedAnswering || row.failure == Failure::KeepsStopping;
            const QString expected = (lost ? LossText(device, reason) : NoticeText(device, reason)) + row.todo;
            QTRY_COMPARE_WITH_TIMEOUT(window.CaptureNotice(), expected, 30000);
        }
        QVERIFY(window.close());
    }
    QFile::remove(recordPath);
    SetCaptureLinkOpener(CaptureLinkOpener());
}

// A capture that stopped and came back within moments leaves one history
// row: when it stopped, why, and when it was back. Delete all removes it.
void tst_CaptureNotice::lostCaptureLeavesAHistoryRow()
{
    QVERIFY(UseHelper(m_realHelper, kRunnable));
    const QString reason = QStringLiteral("the capture helper stopped answering");
    m_captureBack = false;
    SetCaptureLinkOpener([this, reason](const char *device, CaptureLink::Use use, std::string &said, Failure *failure) {
        if (m_captureBack.load())
            return std::unique_ptr<CaptureLink>(CaptureHelperLink::Start(device, use, said, failure));
        said = reason.toStdString();
        if (failure)
            *failure = Failure::StoppedAnswering;
        return std::unique_ptr<CaptureLink>();
    });
    DebugLines lines(DebugLines::Quiet);
    BoxCloser boxes;
    // Whole seconds: the times the rows show.
    const QDateTime before = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
    {
        VRDmonitor window;
        window.show();
        const QByteArray device = window.GetNetworkIFDeviceName();
        QTRY_COMPARE_WITH_TIMEOUT(window.CaptureNotice(), LossText(device, reason) + QString::fromUtf8(kStopped), 30000);
        m_captureBack = true;
        QCOMPARE(window.GetNetworkController()->ChangeNetworkIF(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(window.CaptureNotice().isEmpty(), 30000);
        QStringList times;
        for (QDateTime t = before; t <= QDateTime::currentDateTime(); t = t.addSecs(1))
            times << TimeText(t);

        window.findChild<QPushButton *>(QStringLiteral("pushButtonHistory"))->click();
        QTableWidget *messages = Messages(window);
        QList<int> found;
        for (int row = 0; row < messages->rowCount(); ++row) {
            const QString text = messages->item(row, 1)->text();
            const int stopped = times.indexOf(messages->item(row, 0)->text());
            for (int back = stopped; stopped >= 0 && back < times.size(); ++back) {
                if (text == QString::fromUtf8(kLossRow).arg(QString::fromLocal8Bit(device), reason, times.at(back)))
                    found << row;
            }
            QVERIFY2(!text.contains(reason) || found.contains(row), qPrintable(text));
        }
        QCOMPARE(found.size(), 1);

        window.findChild<QPushButton *>(QStringLiteral("pushButtonAllDeleteHistory"))->click();
        QCOMPARE(messages->rowCount(), 0);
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
