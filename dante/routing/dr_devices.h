#ifndef DR_DEVICES_H
#define DR_DEVICES_H
/* The routing engine and its devices.
 *
 * dr_devices owns one UDP socket for every device, the table of outstanding
 * requests and the list of open devices. A dr_device is one remote device
 * opened by name: its ARC service is resolved through DNS-SD
 * ("_netaudio-arc._udp." in "local"), its TXT record gives the protocol
 * version, and where the resolve names a host rather than the loopback an
 * A-record query gives the address. Then the capabilities, property
 * availability and names requests bring it to ACTIVE.
 *
 * Like the rest of the library the engine owns no thread: its owner adds the
 * sockets (dr_devices_get_sockets), waits, and calls dr_devices_process; all
 * callbacks run inside that call. Callbacks must not close a device or delete
 * the engine: the owner does that after dr_devices_process returns. */

#include "aud_env.h"
#include "aud_socket_set.h"
#include "dr_error.h"
#include "dr_request_table.h"
#include "dr_tables.h"

AUD_BEGIN_DECLS

typedef struct dr_devices dr_devices;
typedef struct dr_device dr_device;
typedef struct dr_flow_slot *dr_flow;

/* The port of a device's ARC service when a fixed address gives none. */
#define DR_DEFAULT_PORT 4440u
#define DR_DEVICE_NAME_SIZE 40u
#define DR_DEVICE_MAX_INTERFACES 2u
#define DR_SERVICE_TYPE "_netaudio-arc._udp."
#define DR_SERVICE_DOMAIN "local"
/* The version assumed until the TXT record gives one. */
#define DR_DEFAULT_VERSION 0x271Du

typedef enum dr_device_state
{
    DR_DEVICE_STATE_ERROR = 0,
    DR_DEVICE_STATE_RESOLVING = 1,
    DR_DEVICE_STATE_RESOLVED = 2,
    DR_DEVICE_STATE_QUERYING = 3,
    DR_DEVICE_STATE_ACTIVE = 4
} dr_device_state;

/* "ERROR" ... "ACTIVE", "UNKNOWN" for anything else. */
const char *dr_device_state_to_string(dr_device_state state);

/* Change flags passed to a device's changed callback. */
enum
{
    DR_DEVICE_CHANGE_TXCHANNELS = 0x001,
    DR_DEVICE_CHANGE_RXCHANNELS = 0x002,
    DR_DEVICE_CHANGE_TXLABELS = 0x004,
    DR_DEVICE_CHANGE_TXFLOWS = 0x008,
    DR_DEVICE_CHANGE_RXFLOWS = 0x010,
    DR_DEVICE_CHANGE_PROPERTIES = 0x020,
    DR_DEVICE_CHANGE_NAMES = 0x040,
    DR_DEVICE_CHANGE_STATE = 0x080,
    DR_DEVICE_CHANGE_STALE = 0x100,
    DR_DEVICE_CHANGE_CAPABILITIES = 0x200,
    DR_DEVICE_CHANGE_ADDRESSES = 0x400,
    DR_DEVICE_CHANGE_SETTINGS = 0x800
};

typedef enum dr_device_component
{
    DR_DEVICE_COMPONENT_TXCHANNELS = 0,
    DR_DEVICE_COMPONENT_RXCHANNELS = 1,
    DR_DEVICE_COMPONENT_TXLABELS = 2,
    DR_DEVICE_COMPONENT_TXFLOWS = 3,
    DR_DEVICE_COMPONENT_RXFLOWS = 4,
    DR_DEVICE_COMPONENT_PROPERTIES = 5,
    DR_DEVICE_NUM_COMPONENTS = 6
} dr_device_component;

/* Capability word bits. */
#define DR_DEVICE_CAP_FRIENDLY_NAME 0x1u
#define DR_DEVICE_CAP_NO_ROUTING 0x2u
#define DR_DEVICE_CAP_BIT2 0x4u

typedef void (*dr_devices_sockets_changed_fn)(dr_devices *engine);
typedef void (*dr_device_changed_fn)(dr_device *device, uint32_t changes);

/* ---- engine ---- */

/* Opens the comms socket; 6 when out of memory, the socket's error else. */
aud_error dr_devices_new(aud_env *env, dr_devices **out);
/* 3 for NULL, 5 while devices are open. */
aud_error dr_devices_delete(dr_devices *engine);
void dr_devices_set_context(dr_devices *engine, void *context);
void *dr_devices_get_context(const dr_devices *engine);
void dr_devices_set_sockets_changed_callback(dr_devices *engine, dr_devices_sockets_changed_fn fn);
/* The comms socket and every open device's outstanding DNS-SD sockets. */
aud_error dr_devices_get_sockets(dr_devices *engine, aud_socket_set *set);
/* Serves the ready sockets of a set that aud_socket_set_wait returned: the
 * devices' DNS-SD answers, then every datagram waiting on the comms socket.
 * 40 when the comms socket is closed; a read error other than "nothing
 * more" is returned. */
aud_error dr_devices_process(dr_devices *engine, aud_socket_set *set);
/* The comms socket's local port (host order), 0 when unbound. */
uint16_t dr_devices_get_local_port(const dr_devices *engine);

/* Datagrams one dr_devices_process call reads at most: the answers to a full
 * request table, each from both of a device's interfaces, twice over. A
 * peer that sends more leaves the rest for the next call, so a flood cannot
 * keep the owner from its deadline. */
#define DR_DEVICES_DRAIN_MAX (4u * DR_NUM_REQUESTS * DR_DEVICE_MAX_INTERFACES)

/* What the engine has served since it was made. Anyone can send to the
 * comms socket: an owner that waits for a device's traffic to end counts
 * the answers, not the datagrams. */
typedef struct dr_devices_counters
{
    uint32_t datagrams;        /* read from the comms socket */
    uint32_t answers;          /* of them, taken by a device as the answer to its request */
    uint32_t dnssd_sockets;    /* ready DNS-SD sockets of the devices served */
    uint32_t most_in_one_call; /* the most datagrams one processing call read */
} dr_devices_counters;

/* 3 for NULL arguments. */
aud_error dr_devices_get_counters(const dr_devices *engine, dr_devices_counters *counters);
/* Outstanding requests; 3 for an unknown handle. No callback runs. */
aud_error dr_devices_cancel_request(dr_devices *engine, dr_request *request);

/* ---- devices ---- */

#define DR_DEVICE_CONFIG_FIXED_ADDRESSES 0x1u
#define DR_DEVICE_CONFIG_NAMED_INTERFACES 0x2u
#define DR_DEVICE_INTERFACE_USE 0x2u

typedef struct dr_device_interface_config
{
    uint32_t flags;    /* DR_DEVICE_INTERFACE_USE: resolve on this interface */
    uint32_t index;    /* interface index (named interfaces) */
    uint32_t ipv4;     /* network order (fixed addresses), 0 none */
    uint16_t port;     /* host order, 0 means 4440 */
} dr_device_interface_config;

typedef struct dr_device_config
{
    const char *name;
    uint32_t num_interfaces;
    uint32_t flags;
    dr_device_interface_config interfaces[DR_DEVICE_MAX_INTERFACES];
} dr_device_config;

/* A zeroed config holding the name (not copied: it must outlive the open
 * call); freed with aud_free. NULL when out of memory. */
dr_device_config *dr_device_config_new(const char *name);

/* Opens a device resolved by name: state RESOLVING. 3 for NULL arguments or
 * a name of 40 characters or more, 12 when the resolve cannot start. */
aud_error dr_device_open(dr_devices *engine, const char *name, dr_device **out);
/* With fixed addresses the device is RESOLVED at once; with named interfaces
 * a resolve runs on each interface marked for use. */
aud_error dr_device_open_with_config(dr_devices *engine, const dr_device_config *config, dr_device **out);
/* Cancels the device's requests without their callbacks, ends its DNS-SD
 * operations and frees it. NULL is ignored. */
void dr_device_close(dr_device *device);

void dr_device_set_context(dr_device *device, void *context);
void *dr_device_get_context(const dr_device *device);
void dr_device_set_changed_callback(dr_device *device, dr_device_changed_fn fn);
dr_devices *dr_device_get_devices(const dr_device *device);

typedef struct dr_device_address
{
    uint32_t ipv4; /* network order, 0 unknown */
    uint16_t port; /* host order */
} dr_device_address;

/* *count in: the array's room; out: the number of slots. 3 for a NULL
 * device or count. */
aud_error dr_device_get_addresses(const dr_device *device, unsigned *count, dr_device_address *addresses);

/* ---- state machine ---- */

/* Sends the capabilities request (then property availability and names
 * follow on the same request); RESOLVED moves to QUERYING and the callback
 * runs once the device is ACTIVE, or with the error that ended the exchange.
 * 5 before RESOLVED, 35 when all requests are in use. */
aud_error dr_device_query_capabilities(dr_device *device, dr_request_callback callback, dr_request **request);

/* Refreshes one stale component. *request is NULL when nothing needed
 * asking. 5 unless ACTIVE, 3 for an unknown component. A flow query empties
 * that flow table first: handles on its flows become invalid (256). */
aud_error dr_device_update_component(dr_device *device, dr_request_callback callback, dr_request **request,
                                     dr_device_component component);
/* Sets a component's stale flag (reporting DR_DEVICE_CHANGE_STALE when it
 * was clear); deep, in ACTIVE, also every channel or label slot it lists.
 * Components without the channels they list are left alone. */
void dr_device_mark_stale(dr_device *device, dr_device_component component, aud_bool deep);
aud_bool dr_device_component_is_stale(const dr_device *device, dr_device_component component);

dr_device_state dr_device_get_state(const dr_device *device);
/* The error and message that put the device in ERROR (0 and "" otherwise). */
aud_error dr_device_get_error(const dr_device *device);
const char *dr_device_get_error_message(const dr_device *device);
/* Log-only state change: reports DR_DEVICE_CHANGE_STATE when it differs. */
void dr_device_set_state(dr_device *device, dr_device_state state, aud_error error, const char *message);

/* 3 for NULL, 5 before ACTIVE. */
aud_error dr_device_get_capabilities(const dr_device *device, uint32_t *capabilities);
uint16_t dr_device_get_arcp_version(const dr_device *device);
/* The three bytes of "router_vers". */
void dr_device_get_router_version(const dr_device *device, uint8_t version[3]);
aud_bool dr_device_is_safe_mode(const dr_device *device);
const char *dr_device_get_name(const dr_device *device);
const char *dr_device_get_default_name(const dr_device *device);
const char *dr_device_get_friendly_name(const dr_device *device);
/* The friendly name, else the default name, else the configured name. */
const char *dr_device_get_display_name(const dr_device *device);

/* Valid in ACTIVE only, else 0. */
uint16_t dr_device_get_num_txchannels(const dr_device *device);
uint16_t dr_device_get_num_rxchannels(const dr_device *device);
uint16_t dr_device_get_max_txflow_slots(const dr_device *device);
uint16_t dr_device_get_max_rxflow_slots(const dr_device *device);
uint16_t dr_device_get_num_interfaces(const dr_device *device);
uint32_t dr_device_get_tx_latency1_us(const dr_device *device);
uint32_t dr_device_get_tx_latency2_us(const dr_device *device);
uint32_t dr_device_get_rx_latency1_us(const dr_device *device);
uint32_t dr_device_get_rx_latency2_us(const dr_device *device);
/* 5 before ACTIVE, 15 VERSION below ARC version 0x2600. */
aud_error dr_device_get_max_txflows(const dr_device *device, uint16_t *count);
aud_error dr_device_get_max_rxflows(const dr_device *device, uint16_t *count);

/* The channel and label tables; 5 before ACTIVE. */
aud_error dr_device_get_txchannels(const dr_device *device, uint16_t *count, const dr_txchannel **channels);
aud_error dr_device_get_rxchannels(const dr_device *device, uint16_t *count, const dr_rxchannel **channels);
aud_error dr_device_get_txlabels(const dr_device *device, uint16_t *count, const dr_txlabel **labels);

/* ---- flows ---- */

uint16_t dr_device_get_num_txflows(const dr_device *device);
uint16_t dr_device_get_num_rxflows(const dr_device *device);
/* A handle on the flow at index: 3 without a table or for an index beyond
 * it, 257 when no handle is free. */
aud_error dr_device_get_txflow_at_index(dr_device *device, uint16_t index, dr_flow *flow);
aud_error dr_device_get_rxflow_at_index(dr_device *device, uint16_t index, dr_flow *flow);
/* 256 for a handle holding nothing. */
aud_error dr_flow_release(dr_flow flow);
/* 256 unless a transmit-flow handle; 1 when multicast (flags bit 0 clear). */
aud_error dr_flow_is_multicast(dr_flow flow, uint32_t *multicast);
/* 256 unless a receive-flow handle. */
aud_error dr_flow_get_num_addresses(dr_flow flow, uint16_t *count);
/* 256 unless a receive-flow handle, 3 for an index beyond the addresses. */
aud_error dr_flow_get_address(dr_flow flow, uint16_t index, dr_device_address *address);
/* The flow's id, either kind. */
aud_error dr_flow_get_id(dr_flow flow, uint16_t *id);
/* The record behind a handle of that kind, NULL otherwise. */
const dr_txflow *dr_flow_get_txflow(dr_flow flow);
const dr_rxflow *dr_flow_get_rxflow(dr_flow flow);

AUD_END_DECLS

#endif
