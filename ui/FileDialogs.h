#pragma once

#include <QString>

#include <functional>

class QWidget;

// The open and save dialogs of the file commands. Tests answer them through
// a hook instead of the modal dialog; the hook sees what the dialog would
// have shown.
class FileDialogs
{
public:
    enum Kind { Open, Save };
    // Gets the kind, caption, start folder and filter; returns the chosen
    // path, or an empty text for a cancelled dialog.
    using Hook = std::function<QString(Kind, const QString &, const QString &, const QString &)>;

    static QString GetOpenFileName(QWidget *parent, const QString &caption, const QString &folder,
                                   const QString &filter);
    // Asks before an existing file is replaced.
    static QString GetSaveFileName(QWidget *parent, const QString &caption, const QString &folder,
                                   const QString &filter);
    // An empty hook brings the real dialogs back.
    static void SetHookForTests(Hook hook);

private:
    static Hook &CurrentHook();
};
