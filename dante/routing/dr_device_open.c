/*
 * Creates and closes devices and holds the small accessors for their owner. Opening validates the
 * configuration, allocates a zeroed device, links it into the engine's list and then either stores
 * fixed addresses, which gives RESOLVED, or starts resolving the name, which gives RESOLVING. A
 * failed setup and dr_device_close both end in free_device, which expects a device that is already
 * linked.
 */
#include "dr_devices_private.h"

#include "aud_log.h"
#include "aud_string.h"

#include <stdlib.h>
#include <string.h>

dr_device_config *dr_device_config_new(const char *name)
{
    dr_device_config *config = calloc(1, sizeof *config);
    /* The name pointer is stored, not copied, so the string must stay valid until the open call,
       which makes its own copy. */
    if (config)
        config->name = name;
    return config;
}

static void free_device(dr_device *device)
{
    /* The slots are embedded in the device, so they are cancelled before its memory goes.
       Unlinking before the free keeps a dangling entry out of the engine's list. */
    for (unsigned i = 0; i < device->addresses.num_slots; i++)
        dr_address_slot_cancel(&device->addresses.entries[i]);
    dr_device_tables_free(device);
    aud_list_remove(&device->link);
    free(device);
}

static aud_error set_up_fixed(dr_device *device, const dr_device_config *config)
{
    unsigned known = 0;
    for (unsigned i = 0; i < device->addresses.num_slots; i++)
    {
        /* Slot i belongs to interface i even when others are skipped. With two interfaces and no
           address on the first, slot 0 stays unknown, slot 1 becomes known and the open succeeds. */
        const dr_device_interface_config *iface = &config->interfaces[i];
        if (!iface->ipv4)
            continue;
        dr_address_slot *slot = &device->addresses.entries[i];
        aud_socket_address_init(&slot->address, iface->ipv4, iface->port ? iface->port : DR_DEFAULT_PORT);
        slot->flags |= DR_SLOT_KNOWN;
        known++;
    }
    if (!known)
        return AUD_ERR_NOTFOUND;
    /* Written directly rather than through dr_device_set_state: the caller has no device yet, so
       no changed callback can be installed. */
    device->state = DR_DEVICE_STATE_RESOLVED;
    return AUD_SUCCESS;
}

/* One interface that starts resolving is enough. If the first of two fails and the second starts,
   the result is success; if none starts, the last error is returned, or AUD_ERR_NOTFOUND when no
   interface qualified. */
static aud_error set_up_named(dr_device *device, const dr_device_config *config)
{
    aud_error last = AUD_SUCCESS;
    unsigned started = 0;
    for (unsigned i = 0; i < device->addresses.num_slots; i++)
    {
        const dr_device_interface_config *iface = &config->interfaces[i];
        if (!(iface->flags & DR_DEVICE_INTERFACE_USE) || !iface->index)
            continue;
        /* Confirms that the index exists before a resolve is started on it; the details are not
           wanted, hence the NULL. */
        aud_error result = aud_interface_get_by_index(NULL, iface->index);
        if (result == AUD_SUCCESS)
            result = dr_address_slot_resolve(&device->addresses.entries[i], iface->index);
        if (result == AUD_SUCCESS)
            started++;
        else
            last = result;
    }
    if (!started)
        return last != AUD_SUCCESS ? last : AUD_ERR_NOTFOUND;
    device->state = DR_DEVICE_STATE_RESOLVING;
    return AUD_SUCCESS;
}

aud_error dr_device_open_with_config(dr_devices *engine, const dr_device_config *config, dr_device **out)
{
    AUD_PLOG(AUD_PLOG_DEBUG, "%s: starting\n", __func__);
    if (!engine || !config || !out)
        return AUD_ERR_INVALIDPARAMETER;
    *out = NULL;
    uint32_t num_interfaces = config->num_interfaces;
    uint32_t flags = config->flags;
    if (!config->name)
    {
        if (!(flags & DR_DEVICE_CONFIG_FIXED_ADDRESSES) || !num_interfaces)
            return AUD_ERR_INVALIDPARAMETER;
    }
    else
    {
        /* A length equal to DR_DEVICE_NAME_SIZE is already too long, since the terminator needs a
           byte as well. */
        if (!config->name[0] || strlen(config->name) >= DR_DEVICE_NAME_SIZE)
            return AUD_ERR_INVALIDPARAMETER;
        /* A name without interfaces gets one slot and loses its flags, so even a fixed-address
           request falls into the plain resolve below. */
        if (!num_interfaces)
            num_interfaces = 1, flags = 0;
    }
    /* Keeps the slot loops, which run to num_slots, within the entries array. */
    if (num_interfaces > DR_DEVICE_MAX_INTERFACES)
        return AUD_ERR_INVALIDPARAMETER;
    /* A resolve needs a name to resolve. */
    if (!(flags & DR_DEVICE_CONFIG_FIXED_ADDRESSES) && !config->name)
        return AUD_ERR_INVALIDPARAMETER;

    dr_device *device = calloc(1, sizeof *device);
    if (!device)
        return AUD_ERR_NOMEMORY;
    device->engine = engine;
    device->env = engine->env;
    device->link.context = device;
    device->addresses.device = device;
    device->addresses.num_slots = num_interfaces;
    /* Covers unused slots too. Zero from calloc can be a real descriptor number, so each socket
       has to be marked invalid explicitly. */
    for (unsigned i = 0; i < DR_DEVICE_MAX_INTERFACES; i++)
    {
        device->addresses.entries[i].table = &device->addresses;
        device->addresses.entries[i].sock = AUD_SOCKET_INVALID;
    }
    device->arcp_version = DR_DEFAULT_VERSION;
    if (config->name)
        aud_strlcpy(device->name, config->name, sizeof device->name);
    /* Has to come before the setup, because free_device unlinks the device when setup fails. */
    aud_list_push_back(&engine->devices, &device->link);

    aud_error result;
    if (flags & DR_DEVICE_CONFIG_FIXED_ADDRESSES)
        result = set_up_fixed(device, config);
    else if (flags & DR_DEVICE_CONFIG_NAMED_INTERFACES)
        result = set_up_named(device, config);
    else
    {
        /* Uses the first slot alone, with index 0, the value set_up_named takes to mean that no
           interface was given. */
        result = dr_address_slot_resolve(&device->addresses.entries[0], 0);
        if (result == AUD_SUCCESS)
            device->state = DR_DEVICE_STATE_RESOLVING;
    }
    if (result != AUD_SUCCESS)
    {
        free_device(device);
        return result;
    }
    *out = device;
    AUD_PLOG(AUD_PLOG_DEBUG, "%s: finished\n", __func__);
    return AUD_SUCCESS;
}

aud_error dr_device_open(dr_devices *engine, const char *name, dr_device **out)
{
    if (!name)
        return AUD_ERR_INVALIDPARAMETER;
    dr_device_config config;
    memset(&config, 0, sizeof config);
    config.name = name;
    return dr_device_open_with_config(engine, &config, out);
}

void dr_device_close(dr_device *device)
{
    if (!device)
        return;
    AUD_PLOG(AUD_PLOG_DEBUG, "%s: starting, device '%s'\n", __func__, device->name);
    /* Requests that refer to the device are cancelled while it still exists. */
    dr_request_table_cancel_device(&device->engine->requests, device);
    free_device(device);
    AUD_PLOG(AUD_PLOG_DEBUG, "%s: finished\n", __func__);
}

void dr_device_set_context(dr_device *device, void *context)
{
    if (device)
        device->context = context;
}

void *dr_device_get_context(const dr_device *device)
{
    return device ? device->context : NULL;
}

/* Outside a dispatch the callback runs inside the call that made the change. NULL turns
   notification off. */
void dr_device_set_changed_callback(dr_device *device, dr_device_changed_fn fn)
{
    if (device)
        device->changed = fn;
}

dr_devices *dr_device_get_devices(const dr_device *device)
{
    return device ? device->engine : NULL;
}

aud_error dr_device_get_addresses(const dr_device *device, unsigned *count, dr_device_address *addresses)
{
    if (!device || !count)
        return AUD_ERR_INVALIDPARAMETER;
    /* On entry the count is the room in the array, on return the number of slots, which may be
       larger. With room 1 and two slots, one entry is written and the count becomes 2. A NULL
       array just asks for the count. */
    const unsigned room = *count;
    *count = device->addresses.num_slots;
    if (!addresses)
        return AUD_SUCCESS;
    for (unsigned i = 0; i < device->addresses.num_slots && i < room; i++)
    {
        const dr_address_slot *slot = &device->addresses.entries[i];
        /* A slot without a known address is still listed, as 0 and port 0, so positions keep
           matching the interfaces. */
        addresses[i].ipv4 = (slot->flags & DR_SLOT_KNOWN) ? slot->address.inet.addr : 0;
        addresses[i].port = (slot->flags & DR_SLOT_KNOWN) ? aud_socket_address_get_port(&slot->address) : 0;
    }
    return AUD_SUCCESS;
}
