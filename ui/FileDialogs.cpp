#include "FileDialogs.h"

#include "PlainMessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// "tss" of "スナップショットファイル(*.tss)"; empty when the filter names none.
QString FilterSuffix(const QString &filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9_]+)"));
    return pattern.match(filter).captured(1);
}

// The toolkit's save dialog adds its default suffix only to a name without
// a dot, and asks about replacing the file as typed. This one asks about
// the file that will be written, the name with the filter's suffix.
class SuffixingSaveDialog : public QFileDialog
{
public:
    SuffixingSaveDialog(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)
        : QFileDialog(parent, caption, folder, filter), m_filter(filter)
    {
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        // A desktop's own dialog would have asked about the name as typed
        // before this one sees it.
        setOption(QFileDialog::DontUseNativeDialog);
    }

    void accept() override
    {
        const QString typed = selectedFiles().value(0);
        const QString written = FileDialogs::WithFilterSuffix(typed, m_filter);
        if (written == typed || QFileInfo(typed).isDir()) {
            QFileDialog::accept();
            return;
        }
        const QFileInfo target(written);
        if (target.isDir()) {
            // As the dialog does with a folder's name: it opens the folder.
            setDirectory(written);
            return;
        }
        // The toolkit's own question, in its own catalogue; the file's name
        // shown as it is spelt, whatever it looks like.
        if (target.exists() &&
            ExecPlainMessageBox(this, QMessageBox::Warning, windowTitle(),
                                QCoreApplication::translate("QFileDialog",
                                                            "%1 already exists.\nDo you want to replace it?")
                                    .arg(target.fileName()),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return;
        // Asked already, about the file with the suffix.
        setOption(QFileDialog::DontConfirmOverwrite);
        QFileDialog::accept();
        setOption(QFileDialog::DontConfirmOverwrite, false);
    }

private:
    QString m_filter;
};

} // namespace

FileDialogs::Hook &FileDialogs::CurrentHook()
{
    static Hook hook;
    return hook;
}

void FileDialogs::SetHookForTests(Hook hook)
{
    CurrentHook() = std::move(hook);
}

QString FileDialogs::StartFolder(const QString &folder)
{
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return QDir::cleanPath(documents);
    return QDir::homePath();
}

QString FileDialogs::WithFilterSuffix(const QString &path, const QString &filter)
{
    const QString suffix = FilterSuffix(filter);
    const QFileInfo file(path);
    const QString name = file.fileName();
    // A folder's name is no file name to extend: the save fails on it, as
    // the dialog would have opened the folder instead. "gig 16.12" is a
    // name with a dot, not a file of kind "12": only the filter's own
    // suffix, in any case, keeps the name as typed, so that Open's filter
    // shows the file.
    if (name.isEmpty() || suffix.isEmpty() || file.isDir() ||
        name.endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive))
        return path;
    return path + (name.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".")) + suffix;
}

QString FileDialogs::GetOpenFileName(QWidget *parent, const QString &caption, const QString &folder,
                                     const QString &filter)
{
    if (CurrentHook())
        return CurrentHook()(Open, caption, folder, filter);
    return QFileDialog::getOpenFileName(parent, caption, StartFolder(folder), filter);
}

QString FileDialogs::GetSaveFileName(QWidget *parent, const QString &caption, const QString &folder,
                                     const QString &filter)
{
    if (CurrentHook())
        return WithFilterSuffix(CurrentHook()(Save, caption, folder, filter), filter);
    SuffixingSaveDialog dialog(parent, caption, StartFolder(folder), filter);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return WithFilterSuffix(dialog.selectedFiles().value(0), filter);
}
