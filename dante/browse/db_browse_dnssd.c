/* The DNS-SD replies of a browse: advertisements appearing and going away,
 * and the answers to resolves. Both run inside db_browse_process. */

#include "db_browse_private.h"

#include "aud_string.h"

#include <string.h>

/* The network an advertisement belongs to, or false when it is on none. */
static aud_bool network_of(db_browse *browse, uint32_t interface_index, uint32_t *network)
{
    db_browse_config *config = &browse->config;
    for (uint32_t n = 0; n < config->num_networks; ++n) {
        /* Bit n of the mask enables network n: with two networks and a mask of 2, network 0 is
           skipped and only network 1 can match. */
        if (!(config->network_mask & (1u << n)))
            continue;
        /* An index of 0 means the network is not tied to an interface yet. It takes the interface
           of this advertisement and keeps it in the config, so later advertisements are matched
           against it and db_dnssd_resolve expects its answers there. */
        if (config->interface_indexes[n] == 0) {
            AUD_PLOG(AUD_PLOG_NOTICE,
                     "%s: No interface index filter defined for network %u, setting interface index to %d\n",
                     __func__, (unsigned)n, (int)interface_index);
            config->interface_indexes[n] = interface_index;
            *network = n;
            return true;
        }
        if (config->interface_indexes[n] == interface_index) {
            *network = n;
            return true;
        }
    }
    /* Loopback gets the number just past the configured networks, so with two networks it is 2. A
       loopback index of 0 means the PC has none, and must not match. */
    if (config->localhost && browse->loopback_index && interface_index == browse->loopback_index) {
        *network = config->num_networks;
        return true;
    }
    return false;
}

/* Called back while process_browses handles a browse socket, with the browse as context. An added
   instance is only queued here; start_queued resolves it later, when there is room among the
   active resolves. A removal acts on the tree at once. */
void db_dnssd_browse(dnssd_ref ref, uint32_t flags, uint32_t interface_index, dnssd_error error, const char *name,
                     const char *service_type, const char *domain, void *context)
{
    (void)ref;
    db_browse *browse = context;
    if (error != DNSSD_OK) {
        AUD_PLOG(AUD_PLOG_NOTICE, "%s: browse %s.%s.%s failed: %d\n", __func__, name ? name : "",
                 service_type ? service_type : "", domain ? domain : "", (int)error);
        /* The callback returns nothing, so the failure is left in browse->error, which
           process_browses checks once the reply is handled. */
        browse->error = AUD_ERR_DNSSDFAIL;
        return;
    }
    if (!name || !service_type)
        return;
    uint32_t network;
    if (!network_of(browse, interface_index, &network)) {
        AUD_PLOG(AUD_PLOG_DEBUG, "%s: Ignoring advertisement %s.%s.%s flags=0x%08x on invalid interface index %d\n",
                 __func__, name, service_type, domain ? domain : "", (unsigned)flags, (int)interface_index);
        return;
    }
    const db_browse_type type = db_browse_type_from_service_type(service_type);
    if (type == DB_BROWSE_NUM_TYPES) {
        AUD_PLOG(AUD_PLOG_DEBUG, "%s: unknown service type %s\n", __func__, service_type);
        return;
    }
    const size_t length = strlen(name);
    if (length == 0 || length >= db_browse_type_name_limit(type)) {
        AUD_PLOG(AUD_PLOG_DEBUG, "%s: Ignoring invalid name \"%s\" for service type %s\n", __func__, name,
                 service_type);
        return;
    }
    if (flags & DNSSD_FLAG_ADD) {
        db_resolve *resolve = db_resolve_take(browse);
        if (!resolve) {
            browse->error = AUD_ERR_NOMEMORY;
            return;
        }
        resolve->network = network;
        resolve->type = type;
        aud_strlcpy(resolve->name, name, sizeof resolve->name);
        aud_list_push_back(&browse->queued, &resolve->link);
        return;
    }
    /* The resolves are cancelled below even when the tree does not know the instance: it may go
       away before its resolve has answered, and a late answer would put it back. */
    const aud_error lost = db_browse_type_lost_handler(type)(browse, network, name);
    if (lost != AUD_SUCCESS)
        AUD_PLOG(AUD_PLOG_DEBUG, "%s: removal of %s \"%s\" on network %u: nothing to remove (%u)\n", __func__,
                 db_browse_type_name(type), name, (unsigned)network, (unsigned)lost);
    /* Only this kind's resolves: the instance's other services are still
     * advertised, and their resolves must go on. */
    db_resolve_cancel_instance(browse, network, type, name);
}

/* The first label of a host name, at most 31 characters. */
static void host_label(const char *host_target, char label[DB_BROWSE_NAME_SIZE])
{
    /* A null host gives an empty label, and stopping at DB_BROWSE_NAME_SIZE - 1 leaves room for
       the terminator. "studio-1.local." gives "studio-1". */
    size_t n = 0;
    if (host_target) {
        while (host_target[n] && host_target[n] != '.' && n < DB_BROWSE_NAME_SIZE - 1)
            ++n;
        memcpy(label, host_target, n);
    }
    label[n] = '\0';
}

/* Called back from process_resolves, with the resolve record as context. An error or an answer on
   the expected interface ends the resolve; an answer from another interface does not. */
void db_dnssd_resolve(dnssd_ref ref, uint32_t flags, uint32_t interface_index, dnssd_error error,
                      const char *full_name, const char *host_target, uint16_t port_net, uint16_t txt_length,
                      const unsigned char *txt, void *context)
{
    (void)ref;
    (void)flags;
    (void)full_name;
    db_resolve *resolve = context;
    db_browse *browse = resolve->browse;
    if (error != DNSSD_OK) {
        /* One instance that cannot be resolved is no reason to stop
         * discovering the others: drop it, and wait for it to be advertised
         * again. */
        AUD_PLOG(AUD_PLOG_INFO, "%s: Error resolving '%s' using socket %d (dns error=%d)\n", __func__,
                 resolve->name, resolve->sock, (int)error);
        db_resolve_cancel(resolve);
        return;
    }
    /* network_of numbers loopback as num_networks, so a smaller number is a configured network
       with its interface in the config. */
    if (resolve->network < browse->config.num_networks) {
        const uint32_t expected = browse->config.interface_indexes[resolve->network];
        if (interface_index != expected) {
            AUD_PLOG(AUD_PLOG_NOTICE, "%s: ignoring resolve for %s on interface %u (not %u)\n", __func__,
                     resolve->name, (unsigned)interface_index, (unsigned)expected);
            /* The resolve is left active, so an answer on the expected interface can still arrive
               before time_out_resolves drops it at its deadline. */
            return;
        }
    } else if (interface_index != browse->loopback_index) {
        return;
    }
    char label[DB_BROWSE_NAME_SIZE];
    host_label(host_target, label);
    AUD_PLOG(AUD_PLOG_DEBUG, "%s: Resolved '%s' on network %u using socket %d (hosttarget=%s port=%d)\n", __func__,
             resolve->name, (unsigned)resolve->network, resolve->sock, host_target ? host_target : "",
             (int)db_browse_port_to_host(port_net));
    const aud_error result =
        db_browse_type_resolved_handler(resolve->type)(resolve, label, port_net, txt_length, txt);
    /* Lack of memory ends the pass with an error; another failure, such as a malformed TXT record,
       costs only this instance. */
    if (result == AUD_ERR_NOMEMORY)
        browse->error = result;
    db_resolve_cancel(resolve);
}
