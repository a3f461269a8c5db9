// A window that cannot capture says so where the user looks: the real
// window and device access facade, in a network namespace of the test's own
// with one veth pair (the only adapter the window finds), start a capture
// helper the test can make unrunnable, remove or put back. The notification
// view then shows one row with the reason and what to do, the log one line,
// and neither repeats while the searches try again and again with the same
// reason; a new reason is told once, an open capture ends the notice, and
// the next failure after it, the same reason as before or another, is told
// again. Needs root.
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

#include <sched.h>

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
    void cleanupTestCase();

private:
    bool UseHelper(const QByteArray &source, QFileDevice::Permissions permissions);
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
    QTemporaryDir m_helperDir;
    QByteArray m_realHelper;
    QByteArray m_helper;   // where the window finds its helper
    std::atomic<int> m_attempts{0};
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
}

void tst_CaptureNotice::cleanupTestCase()
{
    SetCaptureLinkOpener(CaptureLinkOpener());
    QProcess::execute(QStringLiteral("ip"), {"link", "del", "tcn0"});
}

// A copy of `source` in the helper's place (none for an empty source).
bool tst_CaptureNotice::UseHelper(const QByteArray &source, QFileDevice::Permissions permissions)
{
    const QString path = QFile::decodeName(m_helper);
    QFile::remove(path);
    if (source.isEmpty())
        return true;
    return QFile::copy(QFile::decodeName(source), path) && QFile::setPermissions(path, permissions);
}

// What the link tells the window it can mend, by what stood in its way.
void tst_CaptureNotice::openFailureSaysWhatToMend_data()
{
    QTest::addColumn<QByteArray>("helper");
    QTest::addColumn<bool>("runnable");
    QTest::addColumn<QByteArray>("adapter");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("reason");
    const QByteArray none;
    QTest::newRow("helper not runnable") << m_realHelper << false << QByteArray("tcn0") << int(Failure::NoRight)
                                         << HelperReason(m_helper, EACCES);
    QTest::newRow("no helper") << none << false << QByteArray("tcn0") << int(Failure::NoHelper)
                               << HelperReason(m_helper, ENOENT);
    QTest::newRow("adapter gone") << m_realHelper << true << QByteArray("tcngone0") << int(Failure::NoAdapter)
                                  << QStringLiteral("unknown adapter tcngone0");
}

void tst_CaptureNotice::openFailureSaysWhatToMend()
{
    QFETCH(QByteArray, helper);
    QFETCH(bool, runnable);
    QFETCH(QByteArray, adapter);
    QFETCH(int, failure);
    QFETCH(QString, reason);
    QVERIFY(UseHelper(helper, runnable ? kRunnable : kUnrunnable));
    for (CaptureLink::Use use : {CaptureLink::Use::Capture, CaptureLink::Use::Send}) {
        std::string said;
        Failure found = Failure::Other;
        QVERIFY(!OpenCaptureLink(adapter.constData(), use, said, &found));
        QCOMPARE(QString::fromStdString(said), reason);
        QCOMPARE(int(found), failure);
    }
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
    const QString noRight = NoticeText(device, HelperReason(m_helper, EACCES))
                            + QString::fromUtf8("このユーザーにはキャプチャの権限がありません。root で tools/grant-capture.sh "
                                                "\u2068root\u2069 を実行してキャプチャグループに加わり、ログインし直してください。");
    const QString noHelper = NoticeText(device, HelperReason(m_helper, ENOENT))
                             + QString::fromUtf8("キャプチャヘルパーがありません。tools/start.sh を実行すると、ビルドしてキャプチャの権限を与えます。");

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
