#include "FileDialogs.h"

#include <QFileDialog>

FileDialogs::Hook &FileDialogs::CurrentHook()
{
    static Hook hook;
    return hook;
}

void FileDialogs::SetHookForTests(Hook hook)
{
    CurrentHook() = std::move(hook);
}

QString FileDialogs::GetOpenFileName(QWidget *parent, const QString &caption, const QString &folder,
                                     const QString &filter)
{
    if (CurrentHook())
        return CurrentHook()(Open, caption, folder, filter);
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString FileDialogs::GetSaveFileName(QWidget *parent, const QString &caption, const QString &folder,
                                     const QString &filter)
{
    if (CurrentHook())
        return CurrentHook()(Save, caption, folder, filter);
    return QFileDialog::getSaveFileName(parent, caption, folder, filter);
}
