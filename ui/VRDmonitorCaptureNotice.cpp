// The capture notice: while the switch layer cannot capture on the chosen
// adapter, the notification view's first row says why and what the user can
// do about it. Without it a window that may not capture looks like a network
// with no switches.

#include "VRDmonitor.h"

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
    // A helper that stopped answering had opened its capture: it was lost, not refused.
    const QString what = problem == CaptureProblem::HelperStopped || problem == CaptureProblem::HelperKeepsStopping
                             ? tr("アダプター %1 のキャプチャが止まりました。キャプチャヘルパーが応答しなくなりました (%2)。")
                                   .arg(adapter, IsolatedName(reason))
                             : tr("アダプター %1 でスイッチを検索できません。キャプチャを開けませんでした (%2)。")
                                   .arg(adapter, IsolatedName(reason));
    // A user with sudo has tools/start.sh build and grant; one without has
    // only an administrator's grant, which root makes from a checkout of its
    // own alone, and the group it gives holds from the next login on.
    const QString grant =
        tr("sudo が使えるなら tools/start.sh を実行してください。使えないなら、root 所有のチェックアウトから権限を与えるよう管理者に頼み (root で /usr/local/src に clone し、そこでビルドして tools/grant-capture.sh %1 を実行)、ログインし直してからそのチェックアウトの build/bin/Tessaline を起動してください。")
            .arg(IsolatedName(UserName()));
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
        todo = tr("インストールされているキャプチャヘルパーは別のビルドのものです。sudo が使えるなら、tools/start.sh がこのビルドのヘルパーをインストールします。使えないなら、インストールされたヘルパーのビルド (管理者の root 所有のチェックアウトの build/bin/Tessaline) を起動するか、そのチェックアウトをこの版にして権限を与え直すよう管理者に頼んでください。");
        break;
    case CaptureProblem::NoAdapter:
        todo = tr("アダプターが見つかりません。接続するか、別のアダプターを選んでください。");
        break;
    case CaptureProblem::HelperStopped:
    case CaptureProblem::HelperKeepsStopping:
        todo = tr("ウィンドウはそのヘルパーを終了し、新しいヘルパーを起動します。キャプチャが戻ると、この通知は消えます。");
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

void VRDmonitor::ShowCaptureProblem(CaptureProblem problem, const QByteArray &device, const QString &reason)
{
    if (problem == CaptureProblem::None) {
        m_captureNotice.clear();
        // The area closes when nothing else is shown.
        if (ui.pushButtonNotify->isChecked())
            requestNotifyMessageDisp();
        return;
    }
    m_captureNotice = CaptureNoticeText(problem, device, reason);
    m_captureNoticeTime = QDateTime::currentDateTime();
    requestNotifyMessageDisp();
}
