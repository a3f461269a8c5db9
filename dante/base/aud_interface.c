/*
 * Turns the system's interface table into aud_interface records and answers lookups on them. Each
 * listing reads the table and the resolver settings, fills one record per row, releases the table
 * and sorts the records. The lookups by index, for the loopback and for a batch of specs each
 * build such a list, search it in sorted order, copy out what they need and free it. No list is
 * kept between calls, so a result describes the moment of the call.
 */
#include "aud_interface.h"

#include <stdlib.h>
#include <string.h>

#include "InterfaceTable.h"
#include "ResolverConfig.h"
#include "aud_ipv4.h"
#include "aud_string.h"

static uint32_t aud_interface_prefix_length(uint32_t netmask)
{
    const uint8_t *b = (const uint8_t *)&netmask;
    uint32_t host = ((uint32_t)b[0] << 24) | ((uint32_t)b[1] << 16) | ((uint32_t)b[2] << 8) | b[3];
    uint32_t n = 0;
    while (n < 32 && (host & (0x80000000u >> n)))
        ++n;
    return n;
}

/* The netmask of a prefix length: the top n bits set. */
static uint32_t aud_interface_mask_of(uint32_t prefix)
{
    /* Prefix 0 needs its own case because a shift by 32 is undefined. Prefix 20 shifts by 12 and
       gives 0xFFFFF000, which is 255.255.240.0. The prefix must not exceed 32. */
    const uint32_t host = prefix == 0 ? 0 : 0xFFFFFFFFu << (32 - prefix);
    const uint8_t b[4] = {(uint8_t)(host >> 24), (uint8_t)(host >> 16), (uint8_t)(host >> 8), (uint8_t)host};
    uint32_t out;
    memcpy(&out, b, sizeof out);
    return out;
}

/* The qsort order. The fields are unsigned, so they are compared rather than subtracted, as a
   difference could wrap. Records equal in both kind and index may end up in either order. */
static int aud_interface_compare(const void *pa, const void *pb)
{
    const aud_interface *a = pa;
    const aud_interface *b = pb;
    if (a->kind != b->kind)
        return a->kind < b->kind ? -1 : 1;
    if (a->index != b->index)
        return a->index < b->index ? -1 : 1;
    return 0;
}

static void aud_interface_fill(aud_env *env, aud_interface *out, const tess_netif *in, uint32_t dns_server,
                               int has_dns, const char *suffix)
{
    /* Clearing first leaves every address that is not filled below in its unset state. */
    memset(out, 0, sizeof *out);
    aud_mbs_to_wcs(out->friendly_name, in->name, AUD_INTERFACE_NAME_LEN);
    out->index = in->index;
    out->kind = (aud_interface_kind)in->kind;
    memcpy(out->mac, in->mac, sizeof out->mac);
    if (in->has_ipv4) {
        aud_socket_address_init(&out->ip, in->ipv4, 0);
        aud_socket_address_init(&out->netmask, aud_interface_mask_of(aud_interface_prefix_length(in->netmask)), 0);
    }
    out->up = in->up ? 1 : 0;
    out->loopback = in->loopback ? 1 : 0;
    out->multicast = in->multicast ? 1 : 0;
    out->link_speed = in->up ? in->speed_mbps : 0;
    /* Keeps the low 16 bits: index 70000 becomes 4464. Larger indexes can therefore collide here,
       while the index field keeps the full value. */
    out->pktinfo_index = in->index & 0xFFFFu;
    if (in->index > 0xFFFFu) {
        char name[AUD_INTERFACE_ADAPTER_NAME_LEN];
        aud_strlcpy(name, in->name, sizeof name);
        AUD_ENV_LOG(env, AUD_LOGLEVEL_WARNING,
                    "%s: Possible windows interface index corruption: interface %s claims to have index "
                    "%d.Setting pktinfo_index to %d.",
                    __func__, name, (int)in->index, (int)out->pktinfo_index);
    }
    if (in->has_gateway)
        aud_socket_address_init(&out->gateway, in->gateway, 0);
    /* The name server and suffix come from one resolver reading, so every record of a list carries
       the same ones. */
    if (has_dns)
        aud_socket_address_init(&out->dns_server, dns_server, 0);
    aud_strlcpy(out->dns_suffix, suffix, sizeof out->dns_suffix);
    aud_strlcpy(out->adapter_name, in->name, sizeof out->adapter_name);
    /* There is one speed per interface, so it is printed for both directions. */
    AUD_ENV_LOG(env, AUD_LOGLEVEL_DEBUG, "%s: UP=%u TX=%u RX=%u", __func__, out->up, out->link_speed,
                out->link_speed);
}

aud_error aud_interface_list_with_env(aud_env *env, aud_interface **list, unsigned *count)
{
    if (!list || !count)
        return AUD_ERR_INVALIDPARAMETER;
    *list = NULL;
    *count = 0;
    tess_netif *table = NULL;
    size_t n = 0;
    /* The out-parameters are already cleared, so a failure here leaves the caller with NULL and 0. */
    int err = tess_netif_list(&table, &n);
    if (err != 0)
        return aud_error_from_errno(err);
    if (n == 0)
        return AUD_SUCCESS;
    uint32_t dns = 0;
    int hasDns = 0;
    char suffix[AUD_INTERFACE_DNS_SUFFIX_LEN];
    /* A failed resolver reading does not fail the listing. Flag and suffix are reset because the
       call may have written to them before it failed. */
    if (tess_resolver_config(&dns, &hasDns, suffix, sizeof suffix) != 0) {
        hasDns = 0;
        suffix[0] = '\0';
    }
    aud_interface *records = calloc(n, sizeof *records);
    if (!records) {
        tess_netif_free(table);
        return AUD_ERR_NOMEMORY;
    }
    for (size_t i = 0; i < n; ++i)
        aud_interface_fill(env, &records[i], &table[i], dns, hasDns, suffix);
    /* The records hold their own copies of the names and addresses, so the table can go before the
       sort. */
    tess_netif_free(table);
    if (n >= 2)
        qsort(records, n, sizeof *records, aud_interface_compare);
    *list = records;
    *count = (unsigned)n;
    return AUD_SUCCESS;
}

aud_error aud_interface_list(aud_interface **list, unsigned *count)
{
    return aud_interface_list_with_env(NULL, list, count);
}

/* Searches a fresh list and copies the whole record out, so the result outlives the list. On any
   error *iface keeps its old content. */
aud_error aud_interface_get_by_index(aud_interface *iface, uint32_t index)
{
    aud_interface *list = NULL;
    unsigned n = 0;
    const aud_error err = aud_interface_list(&list, &n);
    if (err != AUD_SUCCESS)
        return err;
    aud_error result = AUD_ERR_NOTFOUND;
    for (unsigned i = 0; i < n; ++i) {
        if (list[i].index == index) {
            if (iface)
                *iface = list[i];
            result = AUD_SUCCESS;
            break;
        }
    }
    /* Reached with or without a match. An empty list is NULL, which aud_free accepts. */
    aud_free(list);
    return result;
}

aud_error aud_interface_get_loopback(aud_interface *iface)
{
    if (!iface)
        return AUD_ERR_INVALIDPARAMETER;
    aud_interface *list = NULL;
    unsigned n = 0;
    const aud_error err = aud_interface_list(&list, &n);
    if (err != AUD_SUCCESS)
        return err;
    aud_error result = AUD_ERR_NOTFOUND;
    /* The list is sorted, so with several loopback interfaces the one with the lowest kind, then
       the lowest index, is returned. */
    for (unsigned i = 0; i < n; ++i) {
        if (list[i].loopback) {
            *iface = list[i];
            result = AUD_SUCCESS;
            break;
        }
    }
    aud_free(list);
    return result;
}

/* Compares at most max characters, so neither array is read past its end. Equality is settled at a
   shared NUL, or when all max characters agree. */
static aud_bool aud_wchar_equal(const aud_wchar *a, const aud_wchar *b, size_t max)
{
    for (size_t i = 0; i < max; ++i) {
        if (a[i] != b[i])
            return false;
        if (a[i] == 0)
            return true;
    }
    return true;
}

/* Matches all specs against one list, so they see the same state of the system. AUD_SUCCESS does
   not mean that each entry was found: the caller must look at the flags of each one. When the call
   itself fails, the specs are left unchanged. */
aud_error aud_interface_resolve(aud_interface_spec *specs, unsigned count)
{
    if (!specs || count == 0)
        return AUD_ERR_INVALIDPARAMETER;
    aud_interface *list = NULL;
    unsigned n = 0;
    const aud_error err = aud_interface_list(&list, &n);
    if (err != AUD_SUCCESS)
        return err;
    if (n == 0)
        return AUD_ERR_NOTFOUND;
    for (unsigned s = 0; s < count; ++s) {
        aud_interface_spec *spec = &specs[s];
        const aud_interface *match = NULL;
        for (unsigned i = 0; i < n && !match; ++i) {
            /* The index wins when both flags are set: flags 3 with index 5 looks for index 5 only,
               and the name given is then overwritten. An entry with neither flag matches nothing. */
            if ((spec->flags & AUD_INTERFACE_SPEC_BY_INDEX) && list[i].index == spec->index)
                match = &list[i];
            else if (!(spec->flags & AUD_INTERFACE_SPEC_BY_INDEX) && (spec->flags & AUD_INTERFACE_SPEC_BY_NAME)
                     && aud_wchar_equal(list[i].friendly_name, spec->name, AUD_INTERFACE_NAME_LEN))
                match = &list[i];
        }
        if (match) {
            aud_wstrlcpy(spec->name, match->friendly_name, AUD_INTERFACE_NAME_LEN);
            spec->index = match->index;
            spec->flags = AUD_INTERFACE_SPEC_BY_NAME | AUD_INTERFACE_SPEC_BY_INDEX;
        } else {
            /* Only the flags are cleared; name and index still hold what the caller asked for. */
            spec->flags = 0;
        }
    }
    aud_free(list);
    return AUD_SUCCESS;
}
