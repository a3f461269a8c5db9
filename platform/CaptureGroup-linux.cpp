#include "CaptureGroup.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

bool Holds(const std::vector<gid_t> &groups, gid_t group)
{
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

bool InThisProcess(gid_t group)
{
    if (getegid() == group)
        return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = getgroups(count, groups.data());
    if (got < 0)
        return false;
    groups.resize(size_t(got));
    return Holds(groups, group);
}

// The groups the database gives the user's next login; false when it cannot
// say.
bool DatabaseGroups(std::vector<gid_t> &groups)
{
    // An entry larger than its first buffer asks for a larger one (ERANGE).
    std::vector<char> buffer(4096);
    passwd entry;
    passwd *found = nullptr;
    int looked;
    while ((looked = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE
           && buffer.size() < (size_t(1) << 20))
        buffer.resize(buffer.size() * 2);
    if (looked != 0 || !found || !found->pw_name)
        return false;
    // getgrouplist says how many it needs when the list is too short; the
    // database may grow between two calls, so it is asked a few times.
    const long most = std::max(sysconf(_SC_NGROUPS_MAX), 65536L);
    int count = 64;
    for (int attempt = 0; attempt < 4; ++attempt) {
        groups.assign(size_t(count), 0);
        int asked = count;
        if (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &asked) >= 0) {
            groups.resize(size_t(std::max(asked, 0)));
            return true;
        }
        if (asked <= count || asked > most)
            return false;
        count = asked;
    }
    return false;
}

} // namespace

CaptureGroupStanding CaptureGroupStandingOf(const std::string &helper)
{
    struct stat info;
    if (helper.empty() || stat(helper.c_str(), &info) != 0)
        return CaptureGroupStanding::Unknown;
    if (InThisProcess(info.st_gid))
        return CaptureGroupStanding::InEffect;
    std::vector<gid_t> groups;
    if (!DatabaseGroups(groups))
        return CaptureGroupStanding::Unknown;
    return Holds(groups, info.st_gid) ? CaptureGroupStanding::NewLogin : CaptureGroupStanding::NotMember;
}
