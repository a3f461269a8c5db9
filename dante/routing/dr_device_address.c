/*
 * Finds a device's network addresses through DNS-SD, working on the slots of its address table. A
 * slot first resolves the device's service to a host name, port and TXT record, then queries that
 * host's IPv4 address; an answer on the loopback interface makes the query unnecessary. The
 * callbacks leave their findings in the slot and device and their errors in the table, and
 * process_slot reads them once the library has returned and moves the slot on. A slot runs one
 * operation at a time, so the old one is cancelled before the next takes its place. The first
 * address learnt moves the device from RESOLVING to RESOLVED.
 */
#include "dr_devices_private.h"

#include "dt_dns_sd.h"

#include "aud_log.h"
#include "aud_string.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static dr_devices *slot_engine(const dr_address_slot *slot)
{
    return slot->table->device->engine;
}

static const char *slot_device_name(const dr_address_slot *slot)
{
    return dr_device_get_display_name(slot->table->device);
}

/* Ends the slot's running operation and tells the engine that its sockets changed; an idle slot is
   left as it is. DR_SLOT_KNOWN, the address, host_target and pending_port survive on purpose:
   process_slot cancels a finished resolve and then queries the host name it found. */
void dr_address_slot_cancel(dr_address_slot *slot)
{
    if (!slot->ref)
        return;
    dnssd_ref_deallocate(slot->ref);
    slot->ref = NULL;
    /* With an invalid socket the slot is passed over by dr_device_addresses_process_sockets. */
    slot->sock = AUD_SOCKET_INVALID;
    slot->flags &= ~(DR_SLOT_RESOLVING | DR_SLOT_QUERYING);
    dr_devices_sockets_changed(slot_engine(slot));
}

static void device_address_resolve_callback(dnssd_ref ref, uint32_t flags, uint32_t interface_index,
                                            dnssd_error error, const char *full_name, const char *host_target,
                                            uint16_t port_net, uint16_t txt_length, const unsigned char *txt,
                                            void *context);

/* Starts the slot afresh, forgetting its address, host and port before the new attempt, so a
   failure here leaves it idle and without a known address. An interface_index of 0 accepts the
   first answer from whichever interface it comes, and interface_ok then holds the slot to that
   one. */
aud_error dr_address_slot_resolve(dr_address_slot *slot, uint32_t interface_index)
{
    dr_address_slot_cancel(slot);
    slot->flags &= ~DR_SLOT_KNOWN;
    slot->host_target[0] = 0;
    slot->pending_port = 0;
    slot->interface_index = interface_index;
    dnssd_ref ref = NULL;
    const dnssd_error error = dnssd_resolve(&ref, 0, interface_index, slot->table->device->name, DR_SERVICE_TYPE,
                                            DR_SERVICE_DOMAIN, device_address_resolve_callback, slot);
    /* Success without a ref counts as failure too, since the slot would have nothing to poll or to
       cancel. */
    if (error != DNSSD_OK || !ref)
    {
        AUD_PLOG(AUD_PLOG_WARNING, "%s: Error resolving device '%s': %d\n", __func__, slot->table->device->name,
                 (int)error);
        return AUD_ERR_DNSSDFAIL;
    }
    /* From here the slot owns the ref, and dr_address_slot_cancel releases it. */
    slot->ref = ref;
    slot->sock = dnssd_ref_sockfd(ref);
    slot->flags |= DR_SLOT_RESOLVING;
    AUD_PLOG(AUD_PLOG_DEBUG, "%s: Resolving device '%s' on interface %d using socket %d\n", __func__,
             slot->table->device->name, (int)interface_index, slot->sock);
    dr_devices_sockets_changed(slot_engine(slot));
    return AUD_SUCCESS;
}

/* "a.b.c" of decimal numbers, as sscanf's "%u.%u.%u" reads it, but without
 * the sign and overflow it would accept. */
static aud_bool parse_version(const char *text, unsigned out[3])
{
    const char *p = text;
    for (int i = 0; i < 3; i++)
    {
        /* A dot is required before the second and third numbers only, so "4.2" fails at the
           missing dot. */
        if (i && *p++ != '.')
            return false;
        if (*p < '0' || *p > '9')
            return false;
        unsigned long value = 0;
        while (*p >= '0' && *p <= '9')
        {
            value = value * 10 + (unsigned long)(*p++ - '0');
            /* Checked after each digit, so value never exceeds 65535 * 10 + 9 = 655359 and cannot
               overflow, however long the run of digits is. */
            if (value > 0xFFFFu)
                return false;
        }
        out[i] = (unsigned)value;
    }
    return true;
}

/* A TXT value as text: present with 1 to 63 characters. */
static aud_bool txt_text(uint16_t txt_length, const unsigned char *txt, const char *key, char out[64])
{
    uint8_t length = 0;
    const void *value = dnssd_txt_get_value_ptr(txt_length, txt, key, &length);
    /* TXT values carry a length and no terminator. The limit of 63 leaves room in out for the zero
       added below. */
    if (!value || length == 0 || length > 63)
        return false;
    memcpy(out, value, length);
    out[length] = 0;
    return true;
}

/* Packs three numbers into 16 bits: four bits for a, four for b, eight for c. For 2.7.3, 7 | (2 <<
   4) is 0x27, shifted by 8 it is 0x2700, and with 3 the result is 0x2703. Higher bits are dropped,
   so an a of 16 contributes 0. */
uint16_t dr_arcp_version_from_txt(unsigned a, unsigned b, unsigned c)
{
    return (uint16_t)(((((b & 15u) | (a << 4)) << 8) | (c & 255u)) & 0xFFFFu);
}

/* The TXT record's versions; 12 when one is missing or malformed. */
static aud_error read_txt(dr_device *device, uint16_t txt_length, const unsigned char *txt)
{
    /* Only the presence of the key counts, not its value. It is looked for first because such a
       record is accepted without any version fields, and the device then keeps the versions it
       had. */
    if (dnssd_txt_contains_key(txt_length, txt, "safe"))
    {
        device->safe_mode = true;
        AUD_PLOG(AUD_PLOG_WARNING, "%s: txt record has 'safe' key, marking as being in safe mode\n", __func__);
        return AUD_SUCCESS;
    }
    char text[64];
    unsigned v[3];
    if (!txt_text(txt_length, txt, "arcp_vers", text))
    {
        AUD_PLOG(AUD_PLOG_WARNING, "%s: txt record has missing or empty field 'arcp_vers'\n", __func__);
        return AUD_ERR_DNSSDFAIL;
    }
    if (!parse_version(text, v))
    {
        AUD_PLOG(AUD_PLOG_WARNING, "%s: error parsing txt record field 'arcp_vers'\n", __func__);
        return AUD_ERR_DNSSDFAIL;
    }
    const uint16_t version = dr_arcp_version_from_txt(v[0], v[1], v[2]);
    AUD_PLOG(AUD_PLOG_DEBUG, "%s: device %s has arcp version %u.%u.%u (0x%04x)\n", __func__, device->name, v[0],
             v[1], v[2], version);
    if (!txt_text(txt_length, txt, "router_vers", text))
    {
        AUD_PLOG(AUD_PLOG_WARNING, "%s: txt record has missing or empty field 'router_vers'\n", __func__);
        return AUD_ERR_DNSSDFAIL;
    }
    /* A first number of 0 is refused like malformed text: "0.9.1" fails while "1.0.0" passes. */
    if (!parse_version(text, v) || v[0] == 0)
    {
        AUD_PLOG(AUD_PLOG_WARNING, "%s: error parsing txt record field 'router_vers'\n", __func__);
        return AUD_ERR_DNSSDFAIL;
    }
    /* Stored only after both fields have parsed, so a bad router_vers does not leave the device
       with a new arcp_version beside an old router version. */
    device->arcp_version = version;
    for (int i = 0; i < 3; i++)
        device->router_vers[i] = (uint8_t)v[i];
    AUD_PLOG(AUD_PLOG_DEBUG, "%s: device %s has apec version %u.%u.%u\n", __func__, device->name, v[0], v[1], v[2]);
    return AUD_SUCCESS;
}

/* Answers must come from the slot's interface (the first answer fixes it)
 * or from the loopback. */
static aud_bool interface_ok(dr_address_slot *slot, uint32_t interface_index)
{
    /* Zero means that no interface is fixed yet. The choice also binds the later address query,
       because its callback makes the same check on the same slot. */
    if (!slot->interface_index)
    {
        slot->interface_index = interface_index;
        return true;
    }
    const dr_devices *engine = slot_engine(slot);
    return interface_index == slot->interface_index ||
           (engine->have_loopback && interface_index == engine->loopback.index);
}

static aud_bool is_loopback(const dr_address_slot *slot, uint32_t interface_index)
{
    const dr_devices *engine = slot_engine(slot);
    return engine->have_loopback && interface_index == engine->loopback.index;
}

/* Runs inside dt_dns_sd_process_result with the slot as its context. It ends in one of three ways:
   an error in the table, a complete loopback address, or a host and port for the query to come. It
   does not cancel the slot itself, as the library is still working with the ref; process_slot does
   that afterwards. */
static void device_address_resolve_callback(dnssd_ref ref, uint32_t flags, uint32_t interface_index,
                                            dnssd_error error, const char *full_name, const char *host_target,
                                            uint16_t port_net, uint16_t txt_length, const unsigned char *txt,
                                            void *context)
{
    (void)ref;
    dr_address_slot *slot = context;
    dr_device *device = slot->table->device;
    if (error != DNSSD_OK)
    {
        AUD_PLOG(AUD_PLOG_WARNING, "%s: dnssd error resolving record '%s': %d\n", __func__, device->name,
                 (int)error);
        slot->table->error = AUD_ERR_DNSSDFAIL;
        return;
    }
    if (!interface_ok(slot, interface_index))
    {
        AUD_PLOG(AUD_PLOG_NOTICE, "%s: Resolved device '%s' on invalid interface index %u using socket %d\n",
                 __func__, device->name, interface_index, slot->sock);
        return;
    }
    /* An earlier answer has already supplied host and port. Ignoring later ones keeps the two from
       the same answer. */
    if (slot->pending_port)
        return;
    /* The TXT record first: a device whose versions cannot be read gets no
     * address, rather than an address and a version it never gave. */
    const aud_error txt_result = read_txt(device, txt_length, txt);
    if (txt_result != AUD_SUCCESS)
    {
        slot->table->error = txt_result;
        return;
    }
    /* The port arrives in network byte order. On a little-endian host the bytes 0x11 0x5C are read
       as 0x5C11, and the swap gives 0x115C, port 4444. */
    const uint16_t port = (uint16_t)(((port_net & 0xFF) << 8) | (port_net >> 8));
    AUD_PLOG(AUD_PLOG_DEBUG, "%s: Resolved device '%s' using socket %d\n", __func__, device->name, slot->sock);
    AUD_PLOG(AUD_PLOG_DEBUG, "%s: interface_index=%u flags=0x%08x fullname=%s hosttarget=%s port=%u)\n", __func__,
             interface_index, flags, full_name ? full_name : "", host_target ? host_target : "", port);
    /* A device on this machine needs no host lookup: the engine's own loopback address and the
       resolved port complete the slot at once, and pending_port stays 0. */
    if (is_loopback(slot, interface_index))
    {
        aud_socket_address_init(&slot->address, slot_engine(slot)->loopback.ip.inet.addr, port);
        slot->flags |= DR_SLOT_KNOWN;
        return;
    }
    /* The length check refuses a name that would be cut short by the copy, since a shortened name
       would query a different host. Port 0 cannot be kept because a pending_port of 0 means that
       none is waiting. */
    if (!host_target || !host_target[0] || strlen(host_target) >= sizeof slot->host_target || !port)
    {
        AUD_PLOG(AUD_PLOG_WARNING, "%s: resolve of '%s' gave no usable host or port\n", __func__, device->name);
        slot->table->error = AUD_ERR_DNSSDFAIL;
        return;
    }
    aud_strlcpy(slot->host_target, host_target, sizeof slot->host_target);
    slot->pending_port = port;
}

/* Takes the IPv4 address for the host found by the resolve and joins it with pending_port. Answers
   that are skipped without an error leave the query running, so a later one can still complete the
   slot. */
static void device_address_query_callback(dnssd_ref ref, uint32_t flags, uint32_t interface_index,
                                          dnssd_error error, const char *full_name, uint16_t rr_type,
                                          uint16_t rr_class, uint16_t rdata_length, const void *rdata, uint32_t ttl,
                                          void *context)
{
    (void)ref;
    (void)full_name;
    (void)ttl;
    dr_address_slot *slot = context;
    dr_device *device = slot->table->device;
    /* pending_port goes back to 0 once an address is taken. When several records arrive in one
       pass the first usable one wins, and what follows, errors included, is ignored. */
    if (!slot->pending_port)
        return;
    if (error != DNSSD_OK)
    {
        AUD_PLOG(AUD_PLOG_WARNING, "%s: dnssd error querying device %s: %d\n", __func__, device->name, (int)error);
        slot->table->error = AUD_ERR_DNSSDFAIL;
        return;
    }
    if (!interface_ok(slot, interface_index))
    {
        AUD_PLOG(AUD_PLOG_NOTICE, "%s: Query result for %s on invalid interface %u\n", __func__, device->name,
                 interface_index);
        return;
    }
    /* An address going away is no address to send to. */
    if (!(flags & DNSSD_FLAG_ADD) || rr_type != DNSSD_RR_TYPE_A || rr_class != DNSSD_RR_CLASS_IN)
        return;
    /* The data of an A record is exactly the four address bytes. */
    if (rdata_length != 4 || !rdata)
    {
        AUD_PLOG(AUD_PLOG_WARNING, "%s: invalid rdlen querying device %s: %d\n", __func__, device->name,
                 (int)rdata_length);
        slot->table->error = AUD_ERR_INVALIDDATA;
        return;
    }
    const uint8_t *a = rdata;
    uint32_t ipv4_net;
    /* Copied bytewise because rdata need not be aligned for a 32-bit read. The value stays in
       network order, unlike the port, which was swapped already. */
    memcpy(&ipv4_net, a, 4);
    AUD_PLOG(AUD_PLOG_DEBUG, "%s: queried device %s on interface %u using socket %d (flags=0x%08x host=%s) %u.%u.%u.%u\n",
             __func__, device->name, interface_index, slot->sock, flags, slot->host_target, a[0], a[1], a[2], a[3]);
    aud_socket_address_init(&slot->address, ipv4_net, slot->pending_port);
    slot->flags |= DR_SLOT_KNOWN;
    slot->host_target[0] = 0;
    slot->pending_port = 0;
}

/* One slot's ready socket; *changed when it learnt an address. */
static aud_error process_slot(dr_address_slot *slot, aud_bool *changed)
{
    dr_device *device = slot->table->device;
    /* Polls the socket with a zero timeout first, because processing a DNS-SD socket with nothing
       to read would block the caller. */
    aud_socket_set *one = malloc(sizeof *one);
    if (!one)
        return AUD_ERR_NOMEMORY;
    aud_socket_set_clear(one);
    aud_socket_set_add(one, slot->sock);
    const aud_timeval no_wait = {0, 0};
    uint32_t ready = 0;
    const aud_error waited = aud_socket_set_wait(one, &no_wait, &ready);
    free(one);
    if (waited == AUD_SUCCESS && ready == 0)
    {
        fprintf(stderr,
                "%s(device=%s state=%d sdref=%p socket=%d): ERROR, about to read blocked mDNS socket (select "
                "returned %d)\n",
                __func__, device->name, (int)device->state, (void *)slot->ref, slot->sock, (int)ready);
        return AUD_ERR_INVALIDSTATE;
    }
    if (waited != AUD_SUCCESS)
        fprintf(stderr,
                "%s(device=%s state=%d sdref=%p socket=%d): ERROR, about to read blocked mDNS socket (select "
                "returned %d) errno=%d\n",
                __func__, device->name, (int)device->state, (void *)slot->ref, slot->sock, -1, (int)waited);

    AUD_PLOG(AUD_PLOG_DEBUG, "%s: dt_dns_sd_process_result starting!\n", __func__);
    /* The error field is shared by the slots of the table. Clearing it first means that an error
       found after the call was set by a callback during this call. */
    slot->table->error = AUD_SUCCESS;
    /* The resolve or query callback runs inside this call, so the slot's flags and fields may have
       changed when it returns. */
    const int32_t dns = dt_dns_sd_process_result(slot->sock, slot->ref);
    if (dns != 0)
    {
        AUD_PLOG(AUD_PLOG_NOTICE, "%s: dt_dns_sd_process_result finished, dns error=%d!\n", __func__, (int)dns);
        dr_address_slot_cancel(slot);
        return AUD_ERR_DNSSDFAIL;
    }
    if (slot->table->error != AUD_SUCCESS)
    {
        const aud_error error = slot->table->error;
        AUD_PLOG(AUD_PLOG_NOTICE, "%s: dt_dns_sd_process_result finished, platform error=%d!\n", __func__,
                 (int)error);
        /* A failed slot goes idle and stays so until dr_address_slot_resolve starts it again. */
        dr_address_slot_cancel(slot);
        return error;
    }
    /* QUERYING and RESOLVING are not set together, since cancelling clears both before a new
       operation sets its own. */
    if (slot->flags & DR_SLOT_QUERYING)
    {
        if (slot->flags & DR_SLOT_KNOWN)
        {
            AUD_PLOG(AUD_PLOG_DEBUG, "%s: dt_dns_sd_process_result finished, queried an address\n", __func__);
            /* One address is enough, so the query ends here; cancelling keeps the address and
               DR_SLOT_KNOWN. */
            dr_address_slot_cancel(slot);
            *changed = true;
        }
        else
            AUD_PLOG(AUD_PLOG_DEBUG, "%s: dt_dns_sd_process_result finished, query still pending\n", __func__);
        return AUD_SUCCESS;
    }
    if (slot->flags & DR_SLOT_RESOLVING)
    {
        /* During a resolve this flag can only come from the loopback case, which fills in the
           address directly. */
        if (slot->flags & DR_SLOT_KNOWN)
        {
            AUD_PLOG(AUD_PLOG_DEBUG, "%s: dt_dns_sd_process_result finished, resolved an address\n", __func__);
            dr_address_slot_cancel(slot);
            *changed = true;
            return AUD_SUCCESS;
        }
        /* No answer was accepted in this pass, for example because it came from another interface.
           The resolve goes on and success is returned without a change. */
        if (!slot->host_target[0])
        {
            AUD_PLOG(AUD_PLOG_DEBUG, "%s: dt_dns_sd_process_result finished, resolve still pending\n", __func__);
            return AUD_SUCCESS;
        }
        /* The resolve's ref has to be released before slot->ref is reused for the query. The host
           name and port needed next are not touched by this. */
        dr_address_slot_cancel(slot);
        AUD_PLOG(AUD_PLOG_DEBUG, "%s: dt_dns_sd_process_result finished, resolve finished, time to query\n",
                 __func__);
        dnssd_ref ref = NULL;
        /* The query itself names no interface (index 0); interface_ok sorts the answers out in the
           callback. */
        const dnssd_error error = dnssd_query_address(&ref, 0x500, 0, slot->host_target,
                                                      device_address_query_callback, slot);
        if (error != DNSSD_OK || !ref)
        {
            AUD_PLOG(AUD_PLOG_WARNING, "%s: Error querying device %s: %d\n", __func__, device->name, (int)error);
            return AUD_ERR_DNSSDFAIL;
        }
        slot->ref = ref;
        slot->sock = dnssd_ref_sockfd(ref);
        slot->flags |= DR_SLOT_QUERYING;
        AUD_PLOG(AUD_PLOG_DEBUG, "%s: Querying device %s using socket %d\n", __func__, device->name, slot->sock);
        dr_devices_sockets_changed(device->engine);
        return AUD_SUCCESS;
    }
    /* A slot with an open socket should carry one of the two flags, so arriving here means that
       socket and flags disagree. */
    return AUD_ERR_INVALIDSTATE;
}

/* Serves the slots whose sockets are in the set and takes each served socket out of it, even when
   serving it failed. The first failure ends the loop and is returned; sockets of later slots then
   stay in the set. Addresses learnt before the failure are still reported. */
aud_error dr_device_addresses_process_sockets(dr_device *device, aud_socket_set *set)
{
    aud_error result = AUD_SUCCESS;
    aud_bool changed = false;
    /* Pairs with dr_device_end_dispatch at the bottom. The loop leaves by break and not by return
       so that the pair stays complete. */
    device->dispatching = true;
    device->collected = 0;
    for (unsigned i = 0; i < device->addresses.num_slots; i++)
    {
        dr_address_slot *slot = &device->addresses.entries[i];
        /* Kept in a local because process_slot may close the slot's socket or replace it with the
           query's, while the set must lose the one that was served. */
        const aud_socket sock = slot->sock;
        if (sock == AUD_SOCKET_INVALID || !aud_socket_set_contains(set, sock))
            continue;
        result = process_slot(slot, &changed);
        device->engine->counters.dnssd_sockets++;
        AUD_PLOG(AUD_PLOG_DEBUG, "%s: removing processed socket %d (%s) from active sockets\n", __func__, sock,
                 slot_device_name(slot));
        aud_socket_set_remove(set, sock);
        if (result != AUD_SUCCESS)
            break;
    }
    if (changed)
    {
        dr_device_report(device, DR_DEVICE_CHANGE_ADDRESSES);
        /* Only a device still waiting for its first address changes state, and a single known slot
           is enough for that. In other states the report alone announces the change. */
        if (device->state == DR_DEVICE_STATE_RESOLVING)
            for (unsigned i = 0; i < device->addresses.num_slots; i++)
                if (device->addresses.entries[i].flags & DR_SLOT_KNOWN)
                {
                    dr_device_set_state(device, DR_DEVICE_STATE_RESOLVED, AUD_SUCCESS, NULL);
                    break;
                }
    }
    dr_device_end_dispatch(device);
    return result;
}

/* Tells whether an address and port both match a slot of this device. The flag has to be tested as
   well, because a slot that is being resolved again still holds its old address. */
aud_bool dr_device_address_is_known(const dr_device *device, const aud_socket_address *from)
{
    if (!from || !aud_socket_address_is_set(from))
        return false;
    for (unsigned i = 0; i < device->addresses.num_slots; i++)
    {
        const dr_address_slot *slot = &device->addresses.entries[i];
        if ((slot->flags & DR_SLOT_KNOWN) && slot->address.inet.addr == from->inet.addr &&
            slot->address.inet.port == from->inet.port)
            return true;
    }
    return false;
}
