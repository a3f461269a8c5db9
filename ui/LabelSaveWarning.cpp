/*
 * Logs a failed label save and queues the warning box, so the caller returns before the box opens.
 */
#include "LabelSaveWarning.h"

#include "DebugLog.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QMetaObject>

void WarnLabelSettingNotSaved(QWidget *parent)
{
    TESS_DEBUG("label change not saved");
    const QString title = QCoreApplication::translate("VRDmonitor", "警告");
    const QString text = QCoreApplication::translate(
        "VRDmonitor", "ラベル設定ファイルを保存できませんでした。変更は表示されたままですが、ファイルには保存されていないため、"
                      "このままアプリを終了すると失われます。データフォルダの空き容量と書き込み権限を確認してください。"
                      "変更は、次にラベル設定を保存できたときに一緒に保存されます。");
    // Queued on `parent`: a box for a dialog that has gone meanwhile is dropped.
    auto show = [parent, title, text] { QMessageBox::warning(parent, title, text, QMessageBox::Ok); };
    // The lambda runs after this function has returned, in the thread of `parent`, so it holds its
    // own copies of the texts.
    QMetaObject::invokeMethod(parent, show, Qt::QueuedConnection);
}
