// The step points of the installer built for tst_CaptureRights: the test
// names a step (and which time it comes, "renamed@2": the record's rename)
// at which the installer stops itself, so the test can change its source
// while it reads, or at which it is killed, as a grant cut short; or a call
// the installer makes there fails with EIO.
#include "InstallStep.h"

#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>

namespace {

std::map<std::string, int> g_seen;

bool Named(const char *variable, const std::string &step, int time)
{
    const char *wanted = std::getenv(variable);
    if (!wanted)
        return false;
    const std::string text = wanted;
    const size_t at = text.find('@');
    const int wantedTime = at == std::string::npos ? 1 : std::atoi(text.c_str() + at + 1);
    return text.substr(0, at) == step && wantedTime == time;
}

} // namespace

void InstallStep(const char *step)
{
    const int time = ++g_seen[step];
    if (Named("TESS_INSTALL_KILL_AT", step, time))
        raise(SIGKILL);
    if (Named("TESS_INSTALL_STOP_AT", step, time))
        raise(SIGSTOP);
}

bool InstallFails(const char *step)
{
    if (!Named("TESS_INSTALL_FAIL_AT", step, 1))
        return false;
    errno = EIO;
    return true;
}
