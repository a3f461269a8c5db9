/*
 * Read access to a device's state, names, limits and latencies, without sending anything. A NULL
 * device yields a neutral value or an error code. Limits and latencies pass through active() and
 * read as 0 until the device is ACTIVE, whereas names, versions, state and error can be read in
 * any state. Returned strings point into the device, so they last no longer than it does and their
 * text can change with it.
 */
#include "dr_devices_private.h"

#include <string.h>

dr_device_state dr_device_get_state(const dr_device *device)
{
    return device ? device->state : DR_DEVICE_STATE_ERROR;
}

aud_error dr_device_get_error(const dr_device *device)
{
    return device ? device->error : AUD_ERR_INVALIDPARAMETER;
}

const char *dr_device_get_error_message(const dr_device *device)
{
    /* Empty as well when the last state change was given no message. */
    return device ? device->message : "";
}

/* Tests for NULL first, so getters can pass their argument straight in. */
static aud_bool active(const dr_device *device)
{
    return device && device->state == DR_DEVICE_STATE_ACTIVE;
}

/* Unlike the count getters, this tells a device that is not ACTIVE apart from one whose value is
   0. The output is written on success alone. */
aud_error dr_device_get_capabilities(const dr_device *device, uint32_t *capabilities)
{
    if (!device || !capabilities)
        return AUD_ERR_INVALIDPARAMETER;
    if (!active(device))
        return AUD_ERR_INVALIDSTATE;
    *capabilities = device->capabilities;
    return AUD_SUCCESS;
}

uint16_t dr_device_get_arcp_version(const dr_device *device)
{
    return device ? device->arcp_version : 0;
}

/* The array parameter is really a pointer: the caller must supply three writable bytes, which are
   filled even for a NULL device. */
void dr_device_get_router_version(const dr_device *device, uint8_t version[3])
{
    if (device)
        memcpy(version, device->router_vers, 3);
    else
        memset(version, 0, 3);
}

aud_bool dr_device_is_safe_mode(const dr_device *device)
{
    return device && device->safe_mode;
}

const char *dr_device_get_name(const dr_device *device)
{
    return device ? device->name : "";
}

const char *dr_device_get_default_name(const dr_device *device)
{
    return device ? device->default_name : "";
}

const char *dr_device_get_friendly_name(const dr_device *device)
{
    return device ? device->friendly_name : "";
}

/* Prefers the friendly name, then the default name, then the name the device was opened with or
   has since been given. The last may be empty for a device opened by fixed address. */
const char *dr_device_get_display_name(const dr_device *device)
{
    if (!device)
        return "";
    if (device->friendly_name[0])
        return device->friendly_name;
    if (device->default_name[0])
        return device->default_name;
    return device->name;
}

uint16_t dr_device_get_num_txchannels(const dr_device *device)
{
    return active(device) ? device->caps.limits.num_txchannels : 0;
}

uint16_t dr_device_get_num_rxchannels(const dr_device *device)
{
    return active(device) ? device->caps.limits.num_rxchannels : 0;
}

uint16_t dr_device_get_max_txflow_slots(const dr_device *device)
{
    return active(device) ? device->caps.limits.max_txflow_slots : 0;
}

uint16_t dr_device_get_max_rxflow_slots(const dr_device *device)
{
    return active(device) ? device->caps.limits.max_rxflow_slots : 0;
}

uint16_t dr_device_get_num_interfaces(const dr_device *device)
{
    return active(device) ? device->caps.limits.num_interfaces : 0;
}

uint32_t dr_device_get_tx_latency1_us(const dr_device *device)
{
    /* Stored in nanoseconds and truncated to whole microseconds: 1500999 gives 1500, and anything
       below 1000 gives 0. */
    return active(device) ? device->properties.tx_latency1_ns / 1000u : 0;
}

uint32_t dr_device_get_tx_latency2_us(const dr_device *device)
{
    return active(device) ? device->properties.tx_latency2_ns / 1000u : 0;
}

uint32_t dr_device_get_rx_latency1_us(const dr_device *device)
{
    return active(device) ? device->properties.rx_latency1_ns / 1000u : 0;
}

uint32_t dr_device_get_rx_latency2_us(const dr_device *device)
{
    return active(device) ? device->properties.rx_latency2_ns / 1000u : 0;
}

/* Shared checks for both flow limits, in order: arguments, state, then protocol version. On
   failure the count is left untouched. */
static aud_error max_flows(const dr_device *device, uint16_t *count, uint16_t value)
{
    if (!device || !count)
        return AUD_ERR_INVALIDPARAMETER;
    if (!active(device))
        return AUD_ERR_INVALIDSTATE;
    /* Version 0x25FF is refused and 0x2600 is the first accepted. */
    if (device->arcp_version < 0x2600)
        return AUD_ERR_VERSION;
    *count = value;
    return AUD_SUCCESS;
}

aud_error dr_device_get_max_txflows(const dr_device *device, uint16_t *count)
{
    /* The argument is evaluated before max_flows can test the device, so the NULL check is needed
       here too. */
    return max_flows(device, count, device ? device->caps.limits.max_txflows : 0);
}

aud_error dr_device_get_max_rxflows(const dr_device *device, uint16_t *count)
{
    return max_flows(device, count, device ? device->caps.limits.max_rxflows : 0);
}
