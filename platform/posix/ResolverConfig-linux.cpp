/*
 * Reads the resolver file line by line as a key and its first value, keeping the first IPv4 name
 * server and one DNS suffix. The path is process-wide state without a lock, so it is set before
 * lookups run.
 */
#include "ResolverConfig.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string g_resolvFile = "/etc/resolv.conf";

} // namespace

extern "C" void tess_resolver_set_file(const char *path)
{
    g_resolvFile = path ? path : "/etc/resolv.conf";
}

extern "C" int tess_resolver_config(uint32_t *server, int *has_server, char *suffix, size_t size)
{
    *has_server = 0;
    if (suffix && size > 0)
        suffix[0] = '\0';
    // A machine without the file (or one we may not read) has no resolver
    // settings to report; that is no failure of the interface list.
    std::ifstream in(g_resolvFile);
    if (!in.is_open())
        return 0;
    std::string line, searchDomain, domainLine;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key, value;
        if (!(fields >> key >> value) || key[0] == '#' || key[0] == ';')
            continue;
        // An IPv6 or malformed address leaves *has_server 0, so a later nameserver line can still
        // supply the server.
        if (key == "nameserver" && !*has_server) {
            in_addr addr;
            if (inet_pton(AF_INET, value.c_str(), &addr) == 1) {
                *server = addr.s_addr;
                *has_server = 1;
            }
        } else if (key == "search" && searchDomain.empty()) {
            searchDomain = value;
        } else if (key == "domain" && domainLine.empty()) {
            domainLine = value;
        }
    }
    const std::string &chosen = searchDomain.empty() ? domainLine : searchDomain;
    // A suffix longer than size - 1 is cut, and snprintf still ends it with a NUL.
    if (suffix && size > 0)
        std::snprintf(suffix, size, "%s", chosen.c_str());
    return 0;
}
