/*
 * Receives conmon messages for one channel on a normal and an optional alternate UDP port and
 * passes each new, well-formed one to the channel's handler. conmon_channel_new opens the sockets,
 * conmon_channel_update_memberships keeps a multicast channel joined on the interfaces that are
 * up, and conmon_channel_process drains both sockets, filtering every datagram in
 * conmon_channel_take before the handler runs. Both sockets share one duplicate table, so a copy
 * arriving on the other port is checked against the same record. The channel keeps a pointer to
 * its set and reads networks, interfaces and local identity from it, so the set must outlive the
 * channel.
 */
#include "conmon_channel_private.h"

#include <stdlib.h>
#include <string.h>

#include "aud_string.h"
#include "conmon_message.h"

/* Never NULL, so the result can go straight into a "%s" of the log calls. */
const char *conmon_channel_name(const conmon_channel *channel)
{
    const char *name = conmon_channel_type_name(channel->channel_type);
    return name ? name : "?";
}

/* Opens one socket of the channel on `port` ("normal" or "alternate"). */
static aud_error conmon_channel_open_socket(conmon_channel *channel, aud_socket *sock, uint16_t port,
                                            const char *which)
{
    static const char fn[] = "conmon_channel_open_socket";
    aud_env *env = channel->env;
    /* A copy, so that setting the port here leaves the channel's own address as it was for the
       second socket. */
    aud_socket_address bind_address = channel->bind_address;
    aud_socket_address_set_port(&bind_address, port);
    aud_error result = aud_socket_open_udp(sock, AUD_AF_INET);
    /* The re-use options must be set before the bind to have an effect on it. Address re-use is
       required, while a refusal of port re-use is only logged and the opening goes on. */
    if (result == AUD_SUCCESS)
        result = aud_socket_set_reuse_address(*sock, 1);
    if (result == AUD_SUCCESS && aud_socket_set_reuse_port(*sock, 1) != AUD_SUCCESS)
        AUD_ENV_LOG_INFO(env, "%s(%s/%s): Can't enable port re-use, continuing anyway", fn, conmon_channel_name(channel),
                         which);
    /* Asks for the destination and interface of each datagram. conmon_channel_take drops datagrams
       without them, so a failure here is fatal to the socket. */
    if (result == AUD_SUCCESS)
        result = aud_socket_set_pktinfo(*sock, 1);
    if (result == AUD_SUCCESS)
        result = aud_socket_set_multicast_loop(*sock, channel->mode == CONMON_CHANNEL_MODE_REMOTE_MULTICAST);
    if (result == AUD_SUCCESS)
        result = aud_socket_bind(*sock, &bind_address);
    /* conmon_channel_drain reads until nothing is left, which on a blocking socket would stall the
       caller. */
    if (result == AUD_SUCCESS)
        result = aud_socket_set_blocking(*sock, 0);
    if (result != AUD_SUCCESS) {
        AUD_ENV_LOG_ERROR(env, "%s(%s/%s): error opening socket: %s", fn, conmon_channel_name(channel), which,
                          aud_error_get_name(result) ? aud_error_get_name(result) : "?");
        aud_socket_close(sock);
    }
    return result;
}

/* The channel's unicast addresses for the log: "[a:p,b:q]", "[]" when none. */
static void conmon_channel_log_addresses(const conmon_channel *channel)
{
    char text[160] = "";
    for (uint16_t i = 0; i < channel->num_addresses; i++) {
        aud_socket_address a;
        char one[64];
        aud_socket_address_init(&a, channel->addresses[i].address, channel->addresses[i].port);
        char address[40] = "";
        aud_socket_address_to_string(&a, address, sizeof address);
        /* to_string appends " (len=16)"; the list shows address and port only. */
        char *blank = strchr(address, ' ');
        if (blank)
            *blank = '\0';
        /* The first address brings the opening bracket and later ones a comma, so "[a:p" and
           ",b:q" join up and only the closing bracket is left to add. aud_strlcat cuts a list that
           outgrows text. */
        snprintf(one, sizeof one, "%c%s", i == 0 ? '[' : ',', address);
        aud_strlcat(text, one, sizeof text);
    }
    aud_strlcat(text, channel->num_addresses ? "]" : "[]", sizeof text);
    AUD_ENV_LOG_INFO(channel->env, "%s(%s): unicast channel addresses are %s", "conmon_channel_new",
                     conmon_channel_name(channel), text);
}

/* Stores the new channel in *channel_out only on success; after an error the pointer is not
   written and all that was opened is released. A limit of 0 selects the default. The caller owns
   the channel and ends it with conmon_channel_delete. */
aud_error conmon_channel_new(conmon_channel_set *set, conmon_channel_type channel_type, uint16_t mode,
                             const aud_socket_address *bind_address, uint16_t alt_port, uint16_t limit,
                             conmon_channel_handler handler, void *context, conmon_channel **channel_out)
{
    conmon_channel *channel = calloc(1, sizeof *channel);
    if (!channel)
        return AUD_ERR_NOMEMORY;
    channel->set = set;
    channel->channel_type = channel_type;
    channel->mode = mode;
    channel->env = set->env;
    channel->bind_address = *bind_address;
    channel->port = aud_socket_address_get_port(bind_address);
    channel->alt_port = alt_port;
    /* Set before anything can fail, because the error path closes both sockets and the 0 left by
       calloc could be taken for a real descriptor. */
    channel->sock = AUD_SOCKET_INVALID;
    channel->alt_sock = AUD_SOCKET_INVALID;
    channel->handler = handler;
    channel->context = context;
    channel->limit = limit ? limit : CONMON_CHANNEL_DEFAULT_LIMIT;
    conmon_duplicate_table_init(&channel->duplicates);

    aud_error result = AUD_SUCCESS;
    if (mode == CONMON_CHANNEL_MODE_REMOTE_ANYCAST) {
        /* Unicast to the PC arrives on the loopback, bound to its address. */
        result = aud_interface_get_loopback(&channel->loopback);
        if (result == AUD_SUCCESS) {
            channel->bind_address = channel->loopback.ip;
            aud_socket_address_set_port(&channel->bind_address, channel->port);
        }
    } else {
        /* The address given is the group to join, not one to bind. The socket binds to any address
           on the same port, and the group is joined for each interface later by
           conmon_channel_update_memberships. */
        channel->group = *bind_address;
        aud_socket_address_init_any(&channel->bind_address, AUD_AF_INET, channel->port);
    }
    if (result == AUD_SUCCESS)
        result = conmon_channel_open_socket(channel, &channel->sock, channel->port, "normal");
    /* No second socket when the alternate port is 0 or equals the normal one; alt_sock then stays
       invalid and the later steps pass over it. */
    if (result == AUD_SUCCESS && alt_port && alt_port != channel->port)
        result = conmon_channel_open_socket(channel, &channel->alt_sock, alt_port, "alternate");
    if (result != AUD_SUCCESS) {
        conmon_channel_delete(channel);
        return result;
    }
    if (mode == CONMON_CHANNEL_MODE_REMOTE_ANYCAST) {
        aud_socket_address local;
        /* With a requested port of 0 the system picks one at the bind, so the real number is read
           back before it is published in addresses[0]. If the reading fails, the requested port
           stays. */
        if (aud_socket_get_local_address(channel->sock, &local) == AUD_SUCCESS)
            channel->port = aud_socket_address_get_port(&local);
        channel->num_addresses = 1;
        channel->address_mask = 1;
        channel->addresses[0].address = channel->bind_address.inet.addr;
        channel->addresses[0].port = channel->port;
        conmon_channel_log_addresses(channel);
    }
    *channel_out = channel;
    return AUD_SUCCESS;
}

/* Leaves the set untouched and closes the sockets, which also ends their multicast memberships. It
   must not be called from the channel's handler, as the drain loop still uses the channel after
   the handler returns. */
void conmon_channel_delete(conmon_channel *channel)
{
    if (!channel)
        return;
    aud_socket_close(&channel->sock);
    aud_socket_close(&channel->alt_sock);
    free(channel);
}

/* Brings the memberships in line with the set's present interfaces and can be called again after
   any change of them. joined_index[n] holds the interface index joined for network n, or 0 for
   none. With 3 joined and interface 5 now up, one call leaves 3 and joins 5; with the link down it
   only leaves 3; with 3 still up it does nothing. */
void conmon_channel_update_memberships(conmon_channel *channel)
{
    static const char fn[] = "conmon_channel_update_memberships";
    if (channel->mode != CONMON_CHANNEL_MODE_REMOTE_MULTICAST)
        return;
    conmon_channel_set *set = channel->set;
    /* Runs over all possible networks, not just the configured ones, so a membership is also
       dropped when the number of networks shrinks. */
    for (unsigned n = 0; n < CONMON_MAX_NETWORKS; n++) {
        const aud_interface *iface = &set->interfaces[n];
        aud_bool up = n < set->networks.count && iface->index && iface->up;
        uint32_t index = up ? iface->index : 0;
        AUD_ENV_LOG_DEBUG(channel->env, "%s(%s/%d): link=%s iface=0x%08x join=0x%08x", fn,
                          conmon_channel_name(channel), (int)n, up ? "up" : "down", (unsigned)iface->index,
                          (unsigned)channel->joined_index[n]);
        if (channel->joined_index[n] && channel->joined_index[n] != index) {
            /* The set's entry may already describe a different interface, so the one to leave is
               rebuilt from the remembered index. */
            aud_interface held;
            memset(&held, 0, sizeof held);
            held.index = channel->joined_index[n];
            aud_socket_leave(channel->sock, &channel->group, &held);
            if (aud_socket_is_valid(channel->alt_sock))
                aud_socket_leave(channel->alt_sock, &channel->group, &held);
            channel->joined_index[n] = 0;
            AUD_ENV_LOG_INFO(channel->env, "%s(%s/%d): dropped multicast membership", fn,
                             conmon_channel_name(channel), (int)n);
        }
        if (index && !channel->joined_index[n]) {
            aud_error result = aud_socket_join(channel->sock, &channel->group, iface);
            if (result == AUD_SUCCESS && aud_socket_is_valid(channel->alt_sock))
                result = aud_socket_join(channel->alt_sock, &channel->group, iface);
            if (result == AUD_SUCCESS) {
                channel->joined_index[n] = index;
                AUD_ENV_LOG_INFO(channel->env, "%s(%s/%d): Added multicast membership", fn,
                                 conmon_channel_name(channel), (int)n);
            } else {
                AUD_ENV_LOG_ERROR(channel->env, "%s(%s/%d): error joining multicast group: %s", fn,
                                  conmon_channel_name(channel), (int)n,
                                  aud_error_get_name(result) ? aud_error_get_name(result) : "?");
            }
        }
    }
}

/* The network a datagram arrived on, from its receiving interface; -1 for
 * an interface that serves none. */
static int conmon_channel_network_of(const conmon_channel *channel, uint32_t interface_index)
{
    const conmon_channel_set *set = channel->set;
    /* Configured networks come first, so an interface that serves one keeps its number, and the
       loopback is looked at only when none matches. */
    for (unsigned n = 0; n < set->networks.count && n < CONMON_MAX_NETWORKS; n++) {
        if (set->networks.networks[n].interface_index == interface_index)
            return (int)n;
    }
    /* An anycast channel is bound to the loopback address, whose interface need not belong to any
       network. Without this mapping its messages would be dropped. The test for a non-zero index
       keeps an unknown loopback from matching. */
    if (channel->mode == CONMON_CHANNEL_MODE_REMOTE_ANYCAST && channel->loopback.index
        && channel->loopback.index == interface_index) {
        AUD_ENV_LOG_VERBOSE(channel->env, "%s(%s): mapping localhost index %u to network id 0",
                            "conmon_channel_process", conmon_channel_name(channel), (unsigned)interface_index);
        return 0;
    }
    return -1;
}

/* Takes one datagram apart and hands a new message to the handler. */
static void conmon_channel_take(conmon_channel *channel, const uint8_t *datagram, size_t size,
                                const aud_socket_recv_info *info)
{
    static const char fn[] = "conmon_channel_process";
    aud_env *env = channel->env;
    const char *name = conmon_channel_name(channel);
    /* The flags say which details the receive filled in. All three are needed: the sender for the
       duplicate check, the destination to tell multicast from unicast, and the interface to find
       the network. */
    if (!(info->flags & AUD_RECV_INFO_FROM)) {
        AUD_ENV_LOG_WARNING(env, "%s(%s): no 'from' information", fn, name);
        return;
    }
    if (!(info->flags & AUD_RECV_INFO_TO)) {
        AUD_ENV_LOG_WARNING(env, "%s(%s): no 'to' information", fn, name);
        return;
    }
    if (!(info->flags & AUD_RECV_INFO_INTERFACE)) {
        AUD_ENV_LOG_WARNING(env, "%s(%s): no 'index' information", fn, name);
        return;
    }
    int network = conmon_channel_network_of(channel, info->interface_index);
    if (network < 0) {
        AUD_ENV_LOG_WARNING(env, "%s(%s): error finding network id for interface index %d", fn, name,
                            (int)info->interface_index);
        return;
    }
    /* Judged by the destination address, as a socket bound to any address also gets unicast sent
       to its port. Each mode takes only its own kind. */
    aud_bool multicast = aud_socket_address_is_multicast(&info->to);
    if (channel->mode == CONMON_CHANNEL_MODE_REMOTE_MULTICAST && !multicast) {
        AUD_ENV_LOG_DEBUG(env, "%s(%s): ignoring unexpected unicast message", fn, name);
        return;
    }
    if (channel->mode != CONMON_CHANNEL_MODE_REMOTE_MULTICAST && multicast) {
        AUD_ENV_LOG_DEBUG(env, "%s(%s): ignoring unexpected multicast message", fn, name);
        return;
    }
    /* Only a whole conmon message is taken: the handler reads it by its
     * length word. */
    if (size < CONMON_MESSAGE_HEAD_SIZE || conmon_message_get_length(datagram) != size) {
        AUD_ENV_LOG_WARNING(env, "%s(%s): dropping malformed message of %u bytes", fn, name, (unsigned)size);
        return;
    }
    conmon_instance_id source;
    conmon_message_get_source(datagram, &source);
    /* The window is measured on the monotonic clock: a step of the wall
     * clock would let the second copy through or hold every later message
     * of that number back. */
    aud_timeval now;
    aud_get_monotonic_time(&now);
    /* Comes after every other filter, so a malformed or misdirected datagram never reaches the
       table. The key is made of sequence number, source, network and sender address. */
    if (conmon_duplicate_table_check(&channel->duplicates, conmon_message_get_seqnum(datagram), &source,
                                     (uint16_t)network, &info->from, &now)) {
        AUD_ENV_LOG_VERBOSE(env, "%s(%s): finished (duplicate message)", fn, name);
        return;
    }
    const conmon_instance_id *local = &channel->set->local_identity;
    /* 0 when the message comes from this very instance, 1 for any other source. Device id and
       instance must both match, so another instance on the same device counts as foreign. */
    uint16_t index = memcmp(source.device_id, local->device_id, CONMON_DEVICE_ID_SIZE) == 0
                             && source.instance == local->instance
                         ? 0
                         : 1;
    AUD_ENV_LOG_VERBOSE(env, "%s(%s): finished (new message)", fn, name);
    if (channel->handler)
        channel->handler(channel->context, channel->channel_type, index, datagram, (uint16_t)size);
}

/* Reads at most limit datagrams from one socket, so that a busy one cannot hold the caller; the
   rest wait in the socket for the next call. An invalid socket, or one not in ready, counts as
   success with nothing done. A NULL ready means the socket is tried without asking. */
static aud_error conmon_channel_drain(conmon_channel *channel, aud_socket sock, const aud_socket_set *ready)
{
    if (!aud_socket_is_valid(sock) || (ready && !aud_socket_set_contains(ready, sock)))
        return AUD_SUCCESS;
    uint8_t datagram[CONMON_CHANNEL_MAX_DATAGRAM];
    for (uint16_t i = 0; i < channel->limit; i++) {
        size_t size = sizeof datagram;
        aud_socket_recv_info info;
        /* Reset on each pass, because flags both requests the details and reports which arrived;
           what is left from the last datagram must not carry over. */
        memset(&info, 0, sizeof info);
        info.flags = AUD_RECV_INFO_FROM | AUD_RECV_INFO_TO | AUD_RECV_INFO_INTERFACE;
        aud_error result = aud_socket_recv_pktinfo(sock, datagram, &size, &info);
        /* The usual way out: the socket has nothing more to read. */
        if (result == AUD_ERR_TIMEDOUT)
            return AUD_SUCCESS;
        if (result == AUD_ERR_MSGSIZE) {
            /* Longer than any conmon message: not one. */
            AUD_ENV_LOG_WARNING(channel->env, "%s(%s): dropping oversized datagram", "conmon_channel_process",
                                conmon_channel_name(channel));
            /* Still uses up one of the limit's passes, so a stream of oversized datagrams ends
               too. */
            continue;
        }
        if (result != AUD_SUCCESS) {
            AUD_ENV_LOG_ERROR(channel->env, "%s(%s): error recving: %s", "conmon_channel_process",
                              conmon_channel_name(channel),
                              aud_error_get_name(result) ? aud_error_get_name(result) : "?");
            return result;
        }
        conmon_channel_take(channel, datagram, size, &info);
    }
    return AUD_SUCCESS;
}

aud_error conmon_channel_process(conmon_channel *channel, const aud_socket_set *ready)
{
    /* The limit holds for each socket, so one call may deliver up to twice that number. An error
       on the normal socket is returned at once, and the alternate one is then not read in this
       call. */
    aud_error result = conmon_channel_drain(channel, channel->sock, ready);
    if (result == AUD_SUCCESS)
        result = conmon_channel_drain(channel, channel->alt_sock, ready);
    return result;
}
