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
    const QString what = tr("アダプター %1 でスイッチを検索できません。キャプチャを開けませんでした (%2)。")
                             .arg(IsolatedName(QString::fromLocal8Bit(device)), IsolatedName(reason));
    QString todo;
    switch (problem) {
    case CaptureProblem::NoRight:
        todo = tr("このユーザーにはキャプチャの権限がありません。root で tools/grant-capture.sh %1 を実行してキャプチャグループに加わり、ログインし直してください。")
                   .arg(IsolatedName(UserName()));
        break;
    case CaptureProblem::NoHelper:
        todo = tr("キャプチャヘルパーがありません。tools/start.sh を実行すると、ビルドしてキャプチャの権限を与えます。");
        break;
    case CaptureProblem::NoAdapter:
        todo = tr("アダプターが見つかりません。接続するか、別のアダプターを選んでください。");
        break;
    case CaptureProblem::Other:
    case CaptureProblem::None:
        todo = tr("別のアダプターを選ぶか、tools/start.sh でキャプチャヘルパーをビルドし直して権限を与えてください。");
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
