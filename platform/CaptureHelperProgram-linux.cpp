#include "CaptureHelperProgram.h"

#include "CaptureHelperWire.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace {

const char *g_testProgram = nullptr;

// Present is enough: a helper beside the program that this user may not run
// is the answer too (the capture then says why), not a reason to look on.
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
    const std::string beside = BesideThisProgram();
    if (IsPresent(beside) || !g_testProgram)
        return beside;
    return g_testProgram;
}

void SetCaptureHelperProgramForTests(const char *path) { g_testProgram = path; }
