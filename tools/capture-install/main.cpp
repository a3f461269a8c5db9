// tess-capture-install: the part of tools/grant-capture.sh that root runs on
// files of the build. It installs a root-owned copy of the build's capture
// helper into the install folder and gives that copy, and nothing else,
// cap_net_raw; it changes nothing where it reads from, and no user can
// hold it up (it waits a bounded time for another grant only). Shell tools cannot
// open a file without following links and then copy what they opened, so
// this is done here, by descriptor, from open to rename. The rule of whom
// root takes files from is CheckedOpen's, and what an install is, is
// InstallCopy's and InstalledRecord's: the scripts ask this program.
//
// Usage: tess-capture-install --trust UID --group GID --into FOLDER
//                             [--check FILE]... HELPER
//   UID: who besides root may own the build's files (the sudo caller; 0 for
//        root alone). HELPER, every FILE (the grant script) and this program
//        must lie in folders of root or UID that no one else can write.
//   FOLDER: the install folder (made when missing); it and its parents
//           root's alone, and GID's members may enter each of them.
//   HELPER must be a whole executable of this machine with this build's
//   mark, unchanged while read and for the two seconds after its last change.
// tess-capture-install --installed --group GID [--into FOLDER] HELPER:
//   exits 0 when the install in FOLDER (default: the window's) is a granted
//   copy for GID of the build HELPER is of (its identity, as the window
//   takes it; HELPER must carry this build's mark) and, where the caller may
//   read the copy, of the bytes its record names, 1 and why otherwise.
//   Runs as anyone.
// tess-capture-install --folder: says the folder the window starts it from.

#include "CaptureHelperBuild.h"
#include "CaptureHelperWire.h"
#include "CheckedOpen.h"
#include "ElfImage.h"
#include "InstallCopy.h"
#include "InstalledRecord.h"

#include <fcntl.h>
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

// The length of the UTF-8 sequence that starts at `i`, or 0 when the bytes
// there are not one (a lone continuation byte, a lead byte cut short, an
// overlong form, a surrogate or past U+10FFFF).
size_t Utf8Length(const std::string &text, size_t i)
{
    const auto at = [&](size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u; };
    const unsigned lead = at(0);
    size_t length = 0;
    unsigned low = 0x80, high = 0xbf;   // the second byte's range
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    if (at(1) < low || at(1) > high)
        return 0;
    for (size_t k = 2; k < length; ++k)
        if (at(k) < 0x80 || at(k) > 0xbf)
            return 0;
    return length;
}

// Outside text (paths) with what could drive the terminal of the root who
// reads it spelt out as \xNN: C0 controls, DEL and the backslash itself,
// the C1 controls as UTF-8 (U+0080-U+009F) and every byte that is not part
// of a UTF-8 sequence (0x9b alone is the 8-bit CSI). Other UTF-8 stays.
std::string Shown(const std::string &text)
{
    std::string shown;
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        size_t count = 1;
        bool escape = byte < 0x20 || byte == 0x7f || byte == '\\';
        if (byte >= 0x80) {
            count = Utf8Length(text, i);
            escape = count == 0 || (byte == 0xc2 && static_cast<unsigned char>(text[i + 1]) <= 0x9f);
            count = count == 0 ? 1 : count;
        }
        for (size_t k = 0; k < count; ++k) {
            if (escape) {
                char escaped[5];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(text[i + k]));
                shown += escaped;
            } else {
                shown += text[i + k];
            }
        }
        i += count;
    }
    return shown;
}

int Refuse(const std::string &why)
{
    std::fprintf(stderr, "grant-capture: %s\n", Shown(why).c_str());
    return 1;
}

// Our own text, shown as it is.
int Usage()
{
    std::fputs("usage: tess-capture-install --trust UID --group GID --into FOLDER [--check FILE]... HELPER\n"
               "       tess-capture-install --installed --group GID [--into FOLDER] HELPER\n",
               stderr);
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

// The build's helper as read by whoever runs this (the check reads it as
// the user, who may read their own build).
bool ReadBuilt(int fd, const std::string &helper, std::vector<char> &content, std::string &reason,
               struct stat *asRead = nullptr)
{
    if (!ReadWhole(fd, content, reason, asRead)) {
        reason = helper + ": " + reason;
        return false;
    }
    if (!IsWholeElfExecutable(content, reason)) {
        reason = helper + " " + reason;
        return false;
    }
    if (!IsOurHelper(content)) {
        reason = helper + " is not the capture helper of this build: build it first";
        return false;
    }
    return true;
}

int CheckInstalled(const std::string &into, gid_t group, const std::string &helper)
{
    const int source = open(helper.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    std::vector<char> built;
    std::string reason;
    if (source < 0)
        return Refuse(helper + ": " + std::strerror(errno));
    const bool read = ReadBuilt(source, helper, built, reason);
    close(source);
    if (!read)
        return Refuse(reason);
    const int folder = OpenInstallFolder(into, group, false, reason);
    if (folder < 0)
        return Refuse("not installed: " + reason);
    const bool current = InstallIsCurrent(folder, CaptureHelperWire::ProgramName, group, reason);
    close(folder);
    return current ? 0 : Refuse("not installed: " + into + "/" + reason);
}

} // namespace

int main(int argc, char **argv)
{
    unsigned long trust = 0, group = 0;
    bool haveTrust = false, haveGroup = false, installed = false;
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
            return Usage();
        if (option == "--trust")
            haveTrust = ParseId(argv[++i], trust);
        else if (option == "--group")
            haveGroup = ParseId(argv[++i], group);
        else if (option == "--into")
            into = argv[++i];
        else if (option == "--check")
            checks.push_back(argv[++i]);
        else if (option == "--installed")
            installed = true;
        else if (helper.empty() && !option.empty() && option[0] != '-')
            helper = option;
        else
            return Usage();
    }
    if (installed) {
        if (!haveGroup || haveTrust || !checks.empty() || helper.empty())
            return Usage();
        return CheckInstalled(into.empty() ? std::string(CaptureHelperBuild::InstallFolder) : into, gid_t(group),
                              helper);
    }
    if (!haveTrust || !haveGroup || into.empty() || helper.empty())
        return Usage();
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
    struct stat asRead;
    bool read = ReadBuilt(source, helper, content, reason, &asRead);
    if (read && !SettledSinceRead(source, asRead, reason)) {
        reason = helper + " " + reason;
        read = false;
    }
    close(source);
    if (!read)
        return Refuse("will not install " + reason);

    const int folder = OpenInstallFolder(into, gid_t(group), true, reason);
    if (folder < 0)
        return Refuse("will not install into " + into + ": " + reason);
    const bool done = InstallGranted(folder, CaptureHelperWire::ProgramName, content, asRead.st_uid, gid_t(group),
                                     reason);
    close(folder);
    if (!done)
        return Refuse(into + ": " + reason);
    std::printf("grant-capture: installed %s/%s\n", Shown(into).c_str(), CaptureHelperWire::ProgramName);
    return 0;
}
