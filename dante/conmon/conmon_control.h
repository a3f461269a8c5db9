#ifndef CONMON_CONTROL_H
#define CONMON_CONTROL_H

/* ConMon control messages: what a ConMon client and the ConMon service on
 * the same PC exchange over UDP (127.0.0.1 port 8900). Every datagram is one
 * message: a 10-byte head of little-endian 16-bit words (version, total
 * length, sequence number, opcode, kind or status), then an opcode-specific
 * body. Messages are byte buffers handled through the functions below; no
 * function reads or writes outside the size it is given. */

#include "aud_error.h"
#include "conmon_types.h"

AUD_BEGIN_DECLS

#define CONMON_CONTROL_HEAD_SIZE 10u

/* Protocol versions: the client speaks 0x1500; older services gate fields. */
#define CONMON_CONTROL_VERSION 0x1500u
#define CONMON_CONTROL_VERSION_1100 0x1100u /* Register's port word, Subscribe's extra word, 72-byte records */
#define CONMON_CONTROL_VERSION_1200 0x1200u /* the long Connect response, sized network entries */
#define CONMON_CONTROL_VERSION_1300 0x1300u /* the subscription state words */
#define CONMON_CONTROL_VERSION_1400 0x1400u /* the 44-byte Connect, the Connect response's two extra words */

/* In the head's last word of a request: the sender wants no answer. */
#define CONMON_CONTROL_NO_RESPONSE 0xF000u
#define CONMON_CONTROL_STATUS_MASK 0x0FFFu

/* Kinds and statuses (the low 12 bits of the head's last word). */
enum
{
    CONMON_CONTROL_REQUEST = 0,
    CONMON_CONTROL_RESPONSE = 1,
    CONMON_CONTROL_EVENT = 2,
    CONMON_CONTROL_INVALID_VERSION = 3,
    CONMON_CONTROL_INVALID_SIZE = 4,
    CONMON_CONTROL_INVALID_OPCODE = 5,
    CONMON_CONTROL_INVALID_STATUS = 6,
    CONMON_CONTROL_INVALID_DATA = 7,
    CONMON_CONTROL_INTERNAL_ERROR = 8,
    CONMON_CONTROL_NOT_SUPPORTED = 9,
    CONMON_CONTROL_TIMEOUT = 10,
    CONMON_CONTROL_INVALID_STATE = 11,
    CONMON_CONTROL_NO_BUFFERS = 12,
    CONMON_CONTROL_NOT_FOUND = 13
};

/* Opcodes. */
enum
{
    CONMON_OPCODE_NULL = 0x0000,
    CONMON_OPCODE_CONNECT = 0x0100,
    CONMON_OPCODE_DISCONNECT = 0x0101,
    CONMON_OPCODE_SET_DANTE_DEVICE_NAME = 0x0200,
    CONMON_OPCODE_SET_REMOTE_CONTROL_ALLOWED = 0x0210,
    CONMON_OPCODE_REGISTER = 0x0300,
    CONMON_OPCODE_DEREGISTER = 0x0301,
    CONMON_OPCODE_SUBSCRIBE = 0x0310,
    CONMON_OPCODE_UNSUBSCRIBE = 0x0311,
    CONMON_OPCODE_ENABLE_TX_METERING = 0x0320,
    CONMON_OPCODE_DISABLE_TX_METERING = 0x0321,
    CONMON_OPCODE_SEND_MESSAGE = 0x0400,
    CONMON_OPCODE_NETWORKS_CHANGED = 0x0500,
    CONMON_OPCODE_DANTE_DEVICE_NAME_CHANGED = 0x0501,
    CONMON_OPCODE_DNS_DOMAIN_NAME_CHANGED = 0x0502,
    CONMON_OPCODE_CHANNEL_MESSAGE = 0x0510,
    CONMON_OPCODE_NAMED_CHANNEL_MESSAGE = 0x0511,
    CONMON_OPCODE_LEGACY_METERING_ADDRESSES = 0x0520,
    CONMON_OPCODE_SUBSCRIPTIONS_CHANGED = 0x0521
};

/* The largest body of a Send Message's conmon message. */
#define CONMON_CONTROL_MAX_SEND_BODY 1448u

/* ---- head ------------------------------------------------------------
 * The readers take a message of at least CONMON_CONTROL_HEAD_SIZE bytes
 * (validated, or built here). */
uint16_t conmon_control_get_version(const uint8_t *msg);
uint16_t conmon_control_get_length(const uint8_t *msg);
uint16_t conmon_control_get_seqnum(const uint8_t *msg);
uint16_t conmon_control_get_opcode(const uint8_t *msg);
/* The kind or status: the low 12 bits of the last word. */
uint16_t conmon_control_get_status(const uint8_t *msg);
void conmon_control_set_seqnum(uint8_t *msg, uint16_t seqnum);
/* Marks a request as wanting no answer (0xF000 in the last word). */
void conmon_control_set_no_response(uint8_t *msg);

/* ---- names and results ---------------------------------------------- */

/* "Request", "Response", "Event", "Invalid version" ... "Not Found"; NULL
 * for an unknown value. */
const char *conmon_control_status_name(uint16_t status);

/* "control", "metering", ... "monitoring"; NULL for an unknown type. */
const char *conmon_channel_type_name(conmon_channel_type type);

/* The aud_error of a status: 0, 1, 2 give 0; 3 VERSION; 4 to 7 INVALIDDATA;
 * 9 NOTSUPPORTED; 10 TIMEDOUT; 11 INVALIDSTATE; 12 NOBUFS; 13 NOTFOUND; 8
 * and anything else SYSTEM. */
aud_error conmon_control_status_to_error(uint16_t status);

/* ---- validation -------------------------------------------------------
 * Whether a received message of `size` bytes may be processed: 0, or the
 * status that names its fault (3 version, 4 size, 6 status, 7 data, 9 opcode
 * not supported). A response with an error status passes unread. Every
 * length, count, offset, name and index of the bodies below is checked, so a
 * message that passes can be read by the parsers within its size. */
uint16_t conmon_control_validate(const uint8_t *msg, size_t size);

/* ---- builders ---------------------------------------------------------
 * Each fills a request into msg (capacity bytes) with the given version and
 * sequence number (0 for the sender to fill in later), kind 0, and sets the
 * head's length. Names are NUL-terminated texts of at most 31 characters; a
 * longer name is refused with 3, never cut. 3 also for NULL arguments,
 * invalid values and a capacity too small for the message. */

/* A request that is the head alone: the keepalive ("NULL") or Disconnect. */
aud_error conmon_control_init_head(uint8_t *msg, size_t capacity, uint16_t version, uint16_t seqnum,
                                   uint16_t opcode);

/* Connect under the client's name: 44 bytes from version 0x1400 on (the
 * name in a 32-byte field, then the auto-connection word, 10 when on);
 * before, the name and its NUL. */
aud_error conmon_control_init_connect(uint8_t *msg, size_t capacity, uint16_t version, uint16_t seqnum,
                                      const char *client_name, aud_bool auto_connect);

/* Register (registering true) or Deregister of handler index 0 or 1 for a
 * channel type 0 to 8; metering_port is sent from version 0x1100 on. */
aud_error conmon_control_init_register(uint8_t *msg, size_t capacity, uint16_t version, uint16_t seqnum,
                                       aud_bool registering, conmon_channel_type channel_type,
                                       uint16_t handler_index, uint16_t metering_port);

/* Subscribe to a remote device's messages of a channel type 1 to 8;
 * device_name NULL or "" subscribes to every device of that type. */
aud_error conmon_control_init_subscribe(uint8_t *msg, size_t capacity, uint16_t version, uint16_t seqnum,
                                        conmon_channel_type channel_type, uint16_t metering_port,
                                        const char *device_name);
/* Ends that subscription: the body of the Subscribe request under opcode
 * 0x0311. */
aud_error conmon_control_init_unsubscribe(uint8_t *msg, size_t capacity, uint16_t version, uint16_t seqnum,
                                          conmon_channel_type channel_type, uint16_t metering_port,
                                          const char *device_name);

/* Send Message carrying a conmon message (first_word, vendor_id, body).
 * Channel type 0 sends it to one named device (device_id may be NULL for
 * zeros, device_name NULL for none): 76 + body_size bytes. Channel types 1
 * to 8 send it on that channel: 36 + body_size bytes. A body above 1448
 * bytes is refused with 3. vendor_id: up to 8 characters ("Platform"). */
aud_error conmon_control_init_send_message(uint8_t *msg, size_t capacity, uint16_t version, uint16_t seqnum,
                                           conmon_channel_type channel_type, const uint8_t *device_id,
                                           const char *device_name, uint16_t first_word, const char *vendor_id,
                                           const void *body, size_t body_size);

/* ---- parsers ----------------------------------------------------------
 * Each checks the message (as the validator does, for its opcode) and
 * gives 4 INVALIDDATA for one it cannot take; outputs are then untouched
 * or zeroed. Texts come out cut to their field and NUL-terminated. */

/* The interface index, the word and half-word that follow it, the MAC and
 * the address bytes of one network of the PC. */
typedef struct conmon_network
{
    uint32_t interface_index;
    uint32_t word;
    uint16_t half_word;
    uint8_t mac[6];
    uint8_t address_info[20];
} conmon_network;

/* At most two networks are kept; further entries are skipped. */
#define CONMON_MAX_NETWORKS 2u

typedef struct conmon_networks
{
    uint16_t count;
    conmon_network networks[CONMON_MAX_NETWORKS];
} conmon_networks;

/* Whole-block comparison (count and the entries it covers). */
aud_bool conmon_networks_equal(const conmon_networks *a, const conmon_networks *b);

typedef struct conmon_connect_response
{
    uint16_t server_flags;             /* from version 0x1200 on, else 0 */
    uint32_t words[2];                 /* from version 0x1400 on, else 0 */
    char dante_device_name[CONMON_NAME_SIZE];
    char dns_domain_name[CONMON_DOMAIN_SIZE]; /* from version 0x1200 on, else "" */
    conmon_instance_id local_identity;
    conmon_networks networks;
} conmon_connect_response;

/* A Connect response with status Response. */
aud_error conmon_control_parse_connect_response(const uint8_t *msg, size_t size, conmon_connect_response *out);

/* The networks block of a "Networks Changed" event. */
aud_error conmon_control_parse_networks(const uint8_t *msg, size_t size, conmon_networks *out);

/* The name of a "Dante Device Name Changed" event or of a "Set Dante Device
 * Name" response (CONMON_NAME_SIZE bytes out). */
aud_error conmon_control_parse_device_name(const uint8_t *msg, size_t size, char *name_out);

/* The domain of a "DNS_DOMAIN_NAME_CHANGED" event (CONMON_DOMAIN_SIZE bytes out). */
aud_error conmon_control_parse_dns_domain_name(const uint8_t *msg, size_t size, char *domain_out);

/* A "Channel Message" or "Named Channel Message" event. */
typedef struct conmon_channel_event
{
    conmon_channel_type channel_type;
    uint16_t handler_index;            /* 0 from the PC's own Dante device, 1 from another */
    char sender_name[CONMON_NAME_SIZE]; /* "Named Channel Message" only, else "" */
    const uint8_t *message;            /* the conmon message inside msg */
    uint16_t message_size;             /* its length word: 24 to 1472, inside msg */
} conmon_channel_event;

aud_error conmon_control_parse_channel_message(const uint8_t *msg, size_t size, conmon_channel_event *out);

AUD_END_DECLS

#endif
