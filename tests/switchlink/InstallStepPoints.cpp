// The step points of the installer built for tst_CaptureRights: the test
// names steps (and which time each comes, "renamed@2": the record's
// rename; several split by commas) at which the installer stops itself, so
// the test can change its source while it reads, or at which it is killed,
// as a grant cut short; or a call the installer makes there fails with EIO.
#include "InstallStep.h"

#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>

namespace {

std::map<std::string, int> g_seen;

// Whether `variable` names this step at this time: a list of "step" or
// "step@time", split by commas.
bool Named(const char *variable, const std::string &step, int time)
{
    const char *wanted = std::getenv(variable);
    if (!wanted)
        return false;
    const std::string list = wanted;
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string item = list.substr(start, end - start);
        const size_t at = item.find('@');
        const int wantedTime = at == std::string::npos ? 1 : std::atoi(item.c_str() + at + 1);
        if (item.substr(0, at) == step && wantedTime == time)
            return true;
        start = end + 1;
    }
    return false;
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
