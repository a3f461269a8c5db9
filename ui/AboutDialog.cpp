/*
 * Builds the box's rich text from the version info, escaping each value so that characters such as
 * & and < show as themselves.
 */
#include "AboutDialog.h"

#include "ModuleVersionInfo.h"

AboutDialog::AboutDialog(const ModuleVersionInfo &info, QWidget *parent)
    : QMessageBox(QMessageBox::NoIcon, tr("バージョン情報"), QString(), QMessageBox::Ok, parent)
{
    setTextFormat(Qt::RichText);
    setText(QStringLiteral("<h2>%1 %2</h2><p>%3</p>")
                .arg(info.productName.toHtmlEscaped(), info.productVersion.toHtmlEscaped(),
                     info.legalCopyright.toHtmlEscaped()));
}
