#ifndef DR_DEVICES_PRIVATE_H
#define DR_DEVICES_PRIVATE_H
/* The records of the engine and its devices, and what their files share. */

#include "dr_bodies.h"
#include "dr_devices.h"
#include "dnssd.h"

#include "aud_interface.h"
#include "aud_list.h"

AUD_BEGIN_DECLS

/* ---- flow handles ---- */

enum
{
    DR_FLOW_KIND_FREE = 0,
    DR_FLOW_KIND_TX = 1,
    DR_FLOW_KIND_RX = 2
};

struct dr_flow_slot
{
    uint16_t kind;
    uint16_t refcount;
    void *flow;
    struct dr_flow_handles *table;
};

#define DR_FLOW_HANDLE_SLOTS 1u

typedef struct dr_flow_handles
{
    unsigned num_in_use;
    unsigned num_slots;
    unsigned last;
    struct dr_flow_slot entries[DR_FLOW_HANDLE_SLOTS];
} dr_flow_handles;

void dr_flow_handles_init(dr_flow_handles *handles);
/* A handle on flow: the slot already holding it gains a reference, else the
 * next free slot from the last one taken. 257 when none is free. */
aud_error dr_flow_handles_take(dr_flow_handles *handles, uint16_t kind, void *flow, dr_flow *out);

/* ---- addresses ---- */

#define DR_SLOT_KNOWN 0x1u
#define DR_SLOT_RESOLVING 0x2u
#define DR_SLOT_QUERYING 0x4u
#define DR_HOST_TARGET_SIZE 256u

struct dr_address_table;

typedef struct dr_address_slot
{
    struct dr_address_table *table;
    uint32_t flags;
    uint32_t interface_index;
    dnssd_ref ref;
    aud_socket sock;
    char host_target[DR_HOST_TARGET_SIZE];
    uint16_t pending_port;
    aud_socket_address address;
} dr_address_slot;

typedef struct dr_address_table
{
    dr_device *device;
    unsigned num_slots;
    dr_address_slot entries[DR_DEVICE_MAX_INTERFACES];
    aud_error error; /* set by the DNS-SD callbacks of a slot */
} dr_address_table;

/* Starts a resolve of the device's name on a slot (interface 0: any). */
aud_error dr_address_slot_resolve(dr_address_slot *slot, uint32_t interface_index);
/* Ends a slot's outstanding DNS-SD operation. */
void dr_address_slot_cancel(dr_address_slot *slot);
/* Serves the device's ready DNS-SD sockets and takes them out of the set. */
aud_error dr_device_addresses_process_sockets(dr_device *device, aud_socket_set *set);
/* Whether a datagram came from one of the device's known addresses (both
 * the IPv4 address and the port). */
aud_bool dr_device_address_is_known(const dr_device *device, const aud_socket_address *from);
/* The ARC version of "arcp_vers" a.b.c: ((b & 15) | a << 4) << 8 | (c & 255)
 * in 16 bits (2.7.1 gives 0x2701). */
uint16_t dr_arcp_version_from_txt(unsigned a, unsigned b, unsigned c);

/* ---- device ---- */

/* A flow table: records allocated one by one, so that growing the array of
 * pointers never moves a record a handle points at. */
typedef struct dr_flow_list
{
    size_t count;
    size_t capacity;
    void **records;
} dr_flow_list;

/* Allocates the channel, label and flow tables for the capabilities stored
 * in the device; 6 when out of memory (with the message to report). */
aud_error dr_device_tables_create(dr_device *device, const char **message);
void dr_device_tables_free(dr_device *device);
/* Frees a flow table's records, first invalidating handles on them. */
void dr_device_flows_clear(dr_device *device, uint16_t kind);

#define DR_DEVICE_MESSAGE_SIZE 128u

/* Follow-ups of the capabilities request. */
#define DR_FOLLOWUP_PROP_AVAIL 0x1u
#define DR_FOLLOWUP_NAMES 0x2u

/* What the properties step keeps. */
typedef struct dr_device_properties
{
    uint32_t tx_latency1_ns; /* 0x8204 */
    uint32_t tx_latency2_ns; /* 0x8205 */
    uint32_t rx_latency1_ns; /* 0x8301 */
    uint32_t rx_latency2_ns; /* 0x8302 */
    uint32_t rx_latency_min_ns; /* 0x8306 */
    uint32_t rx_latency_network_ns; /* 0x8304 */
    uint16_t tx_fpp;          /* 0x0210 */
    uint16_t rx_fpp;          /* 0x0310 */
    uint16_t rx_fpp_min;      /* 0x0311 */
    uint16_t rx_flow_default_slots; /* 0x0303 */
    uint32_t network_loopback; /* 0x00F0 */
    uint32_t value0022;
    uint32_t value0201;
    uint32_t value8060;
    char clock_subdomain[17]; /* 0x8021 */
    uint16_t second[2];       /* the 0x3300 block */
} dr_device_properties;

struct dr_device
{
    aud_list_node link; /* link.context is the device */
    dr_devices *engine;
    aud_env *env;
    void *context;
    dr_device_changed_fn changed;
    dr_address_table addresses;

    dr_device_state state;
    aud_error error;
    char message[DR_DEVICE_MESSAGE_SIZE];
    aud_bool safe_mode;
    uint8_t router_vers[3];
    uint16_t arcp_version;
    char name[DR_DEVICE_NAME_SIZE];
    char default_name[DR_NAME_SIZE];
    char second_name[DR_NAME_SIZE];
    char friendly_name[DR_NAME_SIZE];

    aud_bool dispatching;
    uint32_t collected;

    aud_bool have_capabilities;
    dr_capabilities_body caps;
    uint32_t capabilities;
    uint16_t prop_avail;
    uint16_t prop_avail2;
    uint32_t followups;
    uint32_t stale[DR_DEVICE_NUM_COMPONENTS];
    dr_device_properties properties;

    dr_txchannel *txchannels; /* caps.limits.num_txchannels */
    dr_rxchannel *rxchannels; /* caps.limits.num_rxchannels */
    dr_txlabel *txlabels;     /* caps.limits.num_txlabels */
    aud_bool have_flow_tables;
    dr_flow_list txflows;     /* of dr_txflow */
    dr_flow_list rxflows;     /* of dr_rxflow */
};

/* Reports changes: collected while a response or the address processing is
 * handled, else passed to the changed callback at once. */
void dr_device_report(dr_device *device, uint32_t changes);
/* Runs the changed callback with what was collected. */
void dr_device_end_dispatch(dr_device *device);
/* A response matched to one of the device's requests; false when it did not
 * come from the device and was dropped. */
aud_bool dr_device_handle_response(dr_device *device, dr_request *request, const aud_socket_address *from,
                               const dr_message *msg, const dr_header *header);

/* ---- engine ---- */

struct dr_devices
{
    aud_env *env;
    dr_flow_handles handles;
    void *context;
    dr_devices_sockets_changed_fn sockets_changed;
    dr_request_table requests;
    aud_socket sock;
    aud_socket local_sock; /* never opened by this program */
    aud_list devices;
    aud_bool have_loopback;
    aud_interface loopback;
    aud_bool processing;
    aud_bool sockets_changed_pending;
    /* One more than the largest message, so that a longer datagram shows as
     * such instead of arriving cut to a plausible length. */
    uint8_t rx[DR_MESSAGE_MAX + 1];
    aud_socket_address from;
    dr_devices_counters counters;
};

/* The sockets-changed callback now, or after dr_devices_process. */
void dr_devices_sockets_changed(dr_devices *engine);
/* A request of the device: packet, sequence stamped, sent to every known
 * address of the device. 5 when it has none. */
aud_error dr_devices_send(dr_devices *engine, dr_request *request, dr_packet *packet, const dr_device *device);
aud_error dr_devices_complete_request(dr_devices *engine, dr_request *request, aud_error result);
/* One received datagram: checked, matched to its request by sequence number
 * and handed to its device when it came from that device. */
void dr_devices_process_message(dr_devices *engine, const aud_socket_address *from, const uint8_t *data,
                                size_t length);

AUD_END_DECLS

#endif
