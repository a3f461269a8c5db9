#pragma once

#include <QString>

#include <functional>

class QWidget;

// The open and save dialogs of the file commands. Tests answer them through
// a hook instead of the modal dialog; the hook sees what the command asked
// for.
class FileDialogs
{
public:
    enum Kind { Open, Save };
    // Gets the kind, caption, start folder and filter; returns the chosen
    // path, or an empty text for a cancelled dialog.
    using Hook = std::function<QString(Kind, const QString &, const QString &, const QString &)>;

    static QString GetOpenFileName(QWidget *parent, const QString &caption, const QString &folder,
                                   const QString &filter);
    // Asks before an existing file is replaced. A name that does not end
    // in the filter's suffix gets it ("snap1" and "gig 16.12" are saved as
    // "snap1.tss" and "gig 16.12.tss"), and the question is about that file.
    static QString GetSaveFileName(QWidget *parent, const QString &caption, const QString &folder,
                                   const QString &filter);
    // An empty hook brings the real dialogs back.
    static void SetHookForTests(Hook hook);

    // The folder a dialog opens in: `folder` when it is one, else the
    // documents folder the desktop names, else the home folder. A dialog
    // given a missing folder would open in its parent with the missing
    // folder's name as the file name.
    static QString StartFolder(const QString &folder);
    // `path` with the suffix of the filter's first pattern ("*.tss") added
    // unless its file name ends in it (in any case: "a.TSS" stays) or it
    // names a folder.
    static QString WithFilterSuffix(const QString &path, const QString &filter);

private:
    static Hook &CurrentHook();
};
