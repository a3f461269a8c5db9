// The capture notice: while the switch layer cannot capture on the chosen
// adapter, the notification view's first row says why and what the user can
// do about it. Without it a window that may not capture looks like a network
// with no switches.

#include "VRDmonitor.h"

#include "CaptureHelperProgram.h"
#include "InstalledHelperRecord.h"
#include "MessageTimeText.h"
#include "ShownText.h"

#include <QDateTime>
#include <QMetaObject>

#include <pwd.h>
#include <unistd.h>

namespace {

// The login name the grant takes, as the user would type it.
QString UserName()
{
    const passwd *entry = getpwuid(geteuid());
    return entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name) : QStringLiteral("USER");
}

// A lost capture: the helper had opened it, so it was not refused.
bool IsLoss(IMainWindow::CaptureProblem problem)
{
    return problem == IMainWindow::CaptureProblem::HelperStopped
           || problem == IMainWindow::CaptureProblem::HelperKeepsStopping;
}

// Whose build an account is, by the name it logs in with.
QString AccountName(uid_t uid)
{
    const passwd *entry = getpwuid(uid);
    return entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name) : QStringLiteral("uid %1").arg(uid);
}

// Another build is installed: what the installer's record says of it
// (whose build, and when), then `remedy`. A member with sudo may have
// installed a build of their own; telling a member without sudo to start
// "the administrator's build" would then send them to the one they run.
QString OtherBuildText(const QString &remedy)
{
    InstalledHelperRecord record;
    QStringList known;
    if (ReadInstalledHelperRecord(CaptureHelperProgram(), record)) {
        if (record.ownerKnown)
            known << (record.owner == 0 ? VRDmonitor::tr("root 所有のチェックアウトのビルド")
                                        : VRDmonitor::tr("%1 のビルド").arg(IsolatedName(AccountName(record.owner))));
        if (record.installedKnown)
            known << VRDmonitor::tr("%1 にインストール")
                         .arg(MessageTimeText(QDateTime::fromSecsSinceEpoch(record.installed)));
    }
    if (known.isEmpty())
        return VRDmonitor::tr("インストールされているキャプチャヘルパーは別のビルドのものです。%1").arg(remedy);
    return VRDmonitor::tr("インストールされているキャプチャヘルパーは別のビルドのものです (%1)。%2")
        .arg(known.join(VRDmonitor::tr("、")), remedy);
}

} // namespace

void VRDmonitor::ReportCaptureProblem(CaptureProblem problem, const QByteArray &device, const QString &reason)
{
    // Queued to the GUI thread, in the order told; dropped if the window goes first.
    QMetaObject::invokeMethod(
        this, [this, problem, device, reason] { ShowCaptureProblem(problem, device, reason); }, Qt::QueuedConnection);
}

QString VRDmonitor::CaptureNoticeText(CaptureProblem problem, const QByteArray &device, const QString &reason)
{
    const QString adapter = IsolatedName(QString::fromLocal8Bit(device));
    // The reason names what stopped: the sentence does not say it again.
    const QString what = IsLoss(problem)
                             ? tr("アダプター %1 のキャプチャが止まりました (%2)。").arg(adapter, IsolatedName(reason))
                             : tr("アダプター %1 でスイッチを検索できません。キャプチャを開けませんでした (%2)。")
                                   .arg(adapter, IsolatedName(reason));
    const QString user = IsolatedName(UserName());
    // A user with sudo has tools/start.sh build and grant; one without has
    // only an administrator's grant, which root makes from a checkout of its
    // own alone, and the group it gives holds from the next login on.
    const QString grant =
        tr("sudo が使えるなら tools/start.sh を実行してください。使えないなら、root 所有のチェックアウトから権限を与えるよう管理者に頼み (root で /usr/local/src に clone し、そこで tools/setup-deps.sh、cmake --preset default && cmake --build build --target Tessaline、tools/grant-capture.sh %1 を実行)、ログインし直してからそのチェックアウトの build/bin/Tessaline を起動してください。")
            .arg(user);
    QString todo;
    switch (problem) {
    case CaptureProblem::NoRight:
        todo = tr("このユーザーにはキャプチャの権限がありません。%1").arg(grant);
        break;
    case CaptureProblem::NewLoginNeeded:
        todo = tr("このユーザーはキャプチャグループに加わっていますが、このログインはその前に始まりました。ログアウトしてログインし直してから、ウィンドウを起動してください。");
        break;
    case CaptureProblem::NoHelper:
        todo = tr("キャプチャヘルパーがインストールされていません。%1").arg(grant);
        break;
    case CaptureProblem::OtherBuild:
        // The installer keeps one install for the whole group: the
        // administrator's grant puts the checkout's build back in it.
        todo = OtherBuildText(tr("sudo が使えるなら、tools/start.sh がこのビルドのヘルパーをインストールします。使えないなら、root 所有のチェックアウトで権限を与え直すよう管理者に頼み (root でそこで tools/grant-capture.sh %1 を実行。そのチェックアウトのビルドがインストールし直されます)、そのチェックアウトの build/bin/Tessaline を起動してください。")
                                     .arg(user));
        break;
    case CaptureProblem::NoAdapter:
        todo = tr("アダプターが見つかりません。接続するか、別のアダプターを選んでください。");
        break;
    case CaptureProblem::HelperStopped:
        todo = tr("ウィンドウはそのヘルパーを終了し、新しいヘルパーを起動します。キャプチャが戻ると、この通知は消えます。");
        break;
    case CaptureProblem::HelperKeepsStopping:
        // A restart cannot mend what stops every helper: the user looks for
        // what does.
        todo = tr("新しいヘルパーも続けて止まりました。ウィンドウは新しいヘルパーを起動し続けますが、その間隔は次第に長くなります。マシンが過負荷になっていないか、ヘルパーを止めているもの (メモリ不足、他のプログラム) がないかを確かめてください。直らなければ、ウィンドウを起動し直すか、ログインし直してください。キャプチャが戻ると、この通知は消えます。");
        break;
    case CaptureProblem::Other:
    case CaptureProblem::None:
        // The reason alone tells whether the adapter or the helper is at fault.
        todo = tr("括弧内の理由を確かめてください。アダプターのことなら接続するか別のアダプターを選び、キャプチャヘルパーのことなら sudo で tools/start.sh を実行するか、管理者に権限を与え直してもらってください。");
        break;
    }
    // What to do on a line of its own: the row wraps to the column, and the
    // advice is the part the user must not miss.
    return what + QLatin1Char('\n') + todo;
}

QString VRDmonitor::CaptureLossText(const CaptureLossHistory::Loss &loss)
{
    return tr("アダプター %1 のキャプチャが止まっていました (%2)。%3 に戻りました。")
        .arg(IsolatedName(QString::fromLocal8Bit(loss.device)), IsolatedName(loss.reason), MessageTimeText(loss.back));
}

void VRDmonitor::ShowCaptureProblem(CaptureProblem problem, const QByteArray &device, const QString &reason)
{
    const QDateTime now = QDateTime::currentDateTime();
    if (problem == CaptureProblem::None) {
        if (m_captureLosses.Back(now))
            UpdateHistoryMessage();
        m_captureNotice.clear();
        // The area closes when nothing else is shown.
        if (ui.pushButtonNotify->isChecked())
            requestNotifyMessageDisp();
        return;
    }
    if (IsLoss(problem))
        m_captureLosses.Lost(device, reason, now);
    m_captureNotice = CaptureNoticeText(problem, device, reason);
    m_captureNoticeTime = now;
    requestNotifyMessageDisp();
}
