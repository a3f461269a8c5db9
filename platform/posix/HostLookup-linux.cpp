/*
 * Parses dotted IPv4 text and resolves host and service names to one IPv4 UDP endpoint through
 * getaddrinfo, leaving the address outputs untouched on failure.
 */
#include "HostLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

extern "C" int tess_ipv4_parse(const char *text, uint32_t *addr)
{
    in_addr parsed;
    if (inet_pton(AF_INET, text, &parsed) != 1)
        return 0;
    *addr = parsed.s_addr;
    return 1;
}

extern "C" int tess_lookup_udp4(const char *host, const char *service, uint32_t *addr, uint16_t *port,
                                int *sys_errno)
{
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    addrinfo *result = nullptr;
    // Cleared so that a failure which sets no errno does not report a stale value.
    errno = 0;
    const int rc = getaddrinfo(host, service, &hints, &result);
    if (rc != 0) {
        if (sys_errno)
            *sys_errno = errno;
        return rc;
    }
    // Stays EAI_NONAME if no entry in the list is usable.
    int found = EAI_NONAME;
    for (const addrinfo *r = result; r; r = r->ai_next) {
        if (r->ai_family == AF_INET && r->ai_addrlen >= sizeof(sockaddr_in)) {
            const auto *sa = reinterpret_cast<const sockaddr_in *>(r->ai_addr);
            *addr = sa->sin_addr.s_addr;
            *port = sa->sin_port;
            found = 0;
            break;
        }
    }
    // The list is released only after address and port were copied out of it.
    freeaddrinfo(result);
    return found;
}
