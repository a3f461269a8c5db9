/*
 * Looks up the first installed network settings program from one ordered table and starts programs
 * detached from this one. A failed lookup gives an empty command, which the start function
 * refuses, so the two can be chained without a check between.
 */
#include "ExternalPrograms.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

// NetworkManager's own editor first: it works under any desktop. Then the
// network pages of the GNOME and KDE settings.
const ProgramCommand kNetworkSettingsCandidates[] = {
    {QStringLiteral("nm-connection-editor"), {}},
    {QStringLiteral("gnome-control-center"), {QStringLiteral("network")}},
    {QStringLiteral("kcmshell5"), {QStringLiteral("kcm_networkmanagement")}},
};

} // namespace

QStringList NetworkSettingsProgramNames()
{
    QStringList names;
    for (const ProgramCommand &candidate : kNetworkSettingsCandidates)
        names << candidate.program;
    return names;
}

ProgramCommand FindNetworkSettingsProgram()
{
    for (const ProgramCommand &candidate : kNetworkSettingsCandidates) {
        // The full path replaces the bare name, so the start does not search again.
        const QString path = QStandardPaths::findExecutable(candidate.program);
        if (!path.isEmpty())
            return {path, candidate.arguments};
    }
    return {};
}

bool StartDetachedProgram(const ProgramCommand &command)
{
    if (command.program.isEmpty())
        return false;
    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    // Keeps the started program from reading the terminal this one was started from.
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached();
}
