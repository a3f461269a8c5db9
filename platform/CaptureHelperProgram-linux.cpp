#include "CaptureHelperProgram.h"

#include "CaptureHelperBuild.h"
#include "CaptureHelperWire.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace {

const char *g_testProgram = nullptr;

bool IsPresent(const std::string &path)
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string BesideThisProgram()
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return std::string();
    std::string path(self, size_t(length));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return path.substr(0, slash + 1) + CaptureHelperWire::ProgramName;
}

} // namespace

std::string CaptureHelperProgram()
{
    if (g_testProgram)
        return g_testProgram;
    // Root captures without any grant, so the build's own helper serves it;
    // anyone else needs the granted copy, which only root could have put
    // there. A helper beside a user's window is the user's to change.
    if (geteuid() == 0) {
        const std::string beside = BesideThisProgram();
        if (IsPresent(beside))
            return beside;
    }
    return std::string(CaptureHelperBuild::InstallFolder) + '/' + CaptureHelperWire::ProgramName;
}

void SetCaptureHelperProgramForTests(const char *path) { g_testProgram = path; }
