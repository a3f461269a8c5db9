#include "FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// "tss" of "スナップショットファイル(*.tss)"; empty when the filter names none.
QString FilterSuffix(const QString &filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9_]+)"));
    return pattern.match(filter).captured(1);
}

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
    // A folder's name is no file name to extend: the save fails on it, as
    // the dialog would have opened the folder instead.
    if (path.isEmpty() || suffix.isEmpty() || !file.suffix().isEmpty() || file.isDir())
        return path;
    return path + QLatin1Char('.') + suffix;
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
    QFileDialog dialog(parent, caption, StartFolder(folder), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog adds it before it asks about replacing a file, so the
    // question is about the file that will be written.
    dialog.setDefaultSuffix(FilterSuffix(filter));
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return WithFilterSuffix(dialog.selectedFiles().value(0), filter);
}
