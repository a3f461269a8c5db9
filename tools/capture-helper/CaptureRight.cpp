#include "CaptureRight.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

int CapGet(__user_cap_data_struct data[2])
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    return int(syscall(SYS_capget, &header, data));
}

int CapSet(__user_cap_data_struct data[2])
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    return int(syscall(SYS_capset, &header, data));
}

} // namespace

bool DropCaptureRight(std::string &reason)
{
    // The bounding set needs CAP_SETPCAP, which a helper that holds only
    // cap_net_raw does not have: there the drops fail, and the empty
    // permitted set with no-new-privs below is what holds.
    for (int cap = 0; cap <= CAP_LAST_CAP; ++cap)
        prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
    prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        reason = std::string("no-new-privs: ") + std::strerror(errno);
        return false;
    }
    __user_cap_data_struct none[2] = {};
    if (CapSet(none) != 0) {
        reason = std::string("dropping the capture right: ") + std::strerror(errno);
        return false;
    }
    __user_cap_data_struct held[2] = {};
    if (CapGet(held) != 0 || held[0].effective || held[0].permitted || held[0].inheritable || held[1].effective
        || held[1].permitted || held[1].inheritable) {
        reason = "the capture right is still held";
        return false;
    }
    return true;
}
