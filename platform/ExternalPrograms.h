#pragma once

#include <QString>
#include <QStringList>

// Outside programs the window starts: found on the search path and started
// detached with an argument list, never through a shell, so that they live
// on when the window closes.
struct ProgramCommand
{
    QString program;      // full path; empty when nothing was found
    QStringList arguments;
};

// The desktop's network connection settings: the first of the known
// programs that the search path has.
ProgramCommand FindNetworkSettingsProgram();

// The names of those programs, in the order they are looked for.
QStringList NetworkSettingsProgramNames();

// False when the program could not be started.
bool StartDetachedProgram(const ProgramCommand &command);
