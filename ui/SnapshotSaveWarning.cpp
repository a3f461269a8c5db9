#include "SnapshotSaveWarning.h"

#include "CSnapshot.h"
#include "DebugLog.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QMetaObject>

void WarnSnapshotNotSaved(QWidget *parent, CSnapshot *snapshot)
{
    QString reason;
    if (!snapshot || !snapshot->TakeSaveFailure(reason))
        return;
    TESS_DEBUG("snapshot not saved: %s", qUtf8Printable(reason));
    const QString title = QCoreApplication::translate("VRDmonitor", "警告");
    const QString text = QCoreApplication::translate(
        "VRDmonitor", "スナップショットファイルを保存できませんでした。ファイルは更新されていません。"
                      "入力したコメントは表示されたままで、次にスナップショットファイルを保存できたときに一緒に保存されますが、"
                      "このままアプリを終了すると失われます。データフォルダの空き容量と書き込み権限を確認してください。"
                      "\n\n理由: %1").arg(reason);
    // Queued on `parent`: a box for a dialog that has gone meanwhile is
    // dropped. Plain text: the reason holds a path and the system's words.
    auto show = [parent, title, text] {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    QMetaObject::invokeMethod(parent, show, Qt::QueuedConnection);
}
