// tess-capture-install: the part of tools/grant-capture.sh that root runs on
// files of the build. It installs a root-owned copy of the build's capture
// helper into the install folder and gives that copy, and nothing else,
// cap_net_raw; it changes nothing where it reads from. Shell tools cannot
// open a file without following links and then copy what they opened, so
// this is done here, by descriptor, from open to rename.
//
// Usage: tess-capture-install --trust UID --group GID --into FOLDER
//                             [--check FILE]... HELPER
//   UID: who besides root may own the build's files (the sudo caller; 0 for
//        root alone). HELPER, every FILE (the grant script) and this program
//        must lie in folders of root or UID that no one else can write.
//   FOLDER: the install folder (made when missing); it and its parents
//           root's alone.
// tess-capture-install --folder: says the folder the window starts it from.

#include "CaptureHelperBuild.h"
#include "CaptureHelperWire.h"
#include "CheckedOpen.h"
#include "InstallCopy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Refuse(const std::string &why)
{
    std::fprintf(stderr, "grant-capture: %s\n", why.c_str());
    return 1;
}

bool ParseId(const char *text, unsigned long &id)
{
    char *end = nullptr;
    errno = 0;
    id = std::strtoul(text, &end, 10);
    return *text >= '0' && *text <= '9' && *end == '\0' && errno == 0 && id < 0xFFFFFFFFul;
}

bool IsOurHelper(const std::vector<char> &content)
{
    std::string mark = std::string(CaptureHelperBuild::MarkPrefix) + CaptureHelperBuild::Identity;
    mark += '\0';
    return memmem(content.data(), content.size(), mark.data(), mark.size()) != nullptr;
}

std::string ThisProgram()
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    return length > 0 ? std::string(self, size_t(length)) : std::string();
}

} // namespace

int main(int argc, char **argv)
{
    const char usage[] = "usage: tess-capture-install --trust UID --group GID --into FOLDER [--check FILE]... HELPER";
    unsigned long trust = 0, group = 0;
    bool haveTrust = false, haveGroup = false;
    std::string into, helper;
    std::vector<std::string> checks;
    if (argc == 2 && std::strcmp(argv[1], "--folder") == 0) {
        std::printf("%s\n", CaptureHelperBuild::InstallFolder);
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool takesValue = option == "--trust" || option == "--group" || option == "--into" || option == "--check";
        if (takesValue && i + 1 >= argc)
            return Refuse(usage);
        if (option == "--trust")
            haveTrust = ParseId(argv[++i], trust);
        else if (option == "--group")
            haveGroup = ParseId(argv[++i], group);
        else if (option == "--into")
            into = argv[++i];
        else if (option == "--check")
            checks.push_back(argv[++i]);
        else if (helper.empty() && !option.empty() && option[0] != '-')
            helper = option;
        else
            return Refuse(usage);
    }
    if (!haveTrust || !haveGroup || into.empty() || helper.empty())
        return Refuse(usage);
    if (geteuid() != 0)
        return Refuse("run as root (or through sudo)");
    umask(022);   // folders it makes are for the group's members to pass

    const CheckedOpen build{uid_t(trust)};
    std::string reason;
    checks.push_back(ThisProgram());
    for (const std::string &file : checks) {
        const int fd = OpenCheckedFile(build, file, false, reason);
        if (fd < 0)
            return Refuse("will not run from here: " + reason);
        close(fd);
    }
    const int source = OpenCheckedFile(build, helper, true, reason);
    if (source < 0)
        return Refuse("will not install " + helper + ": " + reason);
    std::vector<char> content;
    const bool read = ReadWhole(source, content, reason);
    close(source);
    if (!read)
        return Refuse(helper + ": " + reason);
    if (!IsOurHelper(content))
        return Refuse(helper + " is not the capture helper of this build: build it first");

    const int folder = OpenCheckedFolder(CheckedOpen{0}, into, true, reason);
    if (folder < 0)
        return Refuse("will not install into " + into + ": " + reason);
    struct stat info;
    if (fstat(folder, &info) != 0 || (info.st_mode & (S_IWGRP | S_IWOTH))) {
        close(folder);
        return Refuse("will not install into " + into + ": others may write there");
    }
    const bool installed = InstallGranted(folder, CaptureHelperWire::ProgramName, content, gid_t(group), reason);
    close(folder);
    if (!installed)
        return Refuse(into + ": " + reason);
    std::printf("grant-capture: installed %s/%s\n", into.c_str(), CaptureHelperWire::ProgramName);
    return 0;
}
