#ifndef DR_BODIES_H
#define DR_BODIES_H
/* Decoders of the bodies of ARC responses: capabilities, properties, the
 * channel, label and flow lists. Each reads one item (or one heap record)
 * of a checked message into a plain record, checking every offset against
 * the message and every id and count against what the device said in its
 * capabilities. They keep no state; merging into a device's tables is the
 * state machine's job. */

#include "dr_error.h"
#include "dr_message.h"

AUD_BEGIN_DECLS

/* A flow carries at most this many interfaces (addresses). */
#define DR_MAX_INTERFACES 2u

/* What the capabilities response fixed, against which the lists are read.
 * A maximum number of flows of 0 (devices below version 0x2600 do not say)
 * only refuses id 0. */
typedef struct dr_limits
{
    uint16_t num_txchannels;
    uint16_t num_rxchannels;
    uint16_t max_txflow_slots;
    uint16_t max_rxflow_slots;
    uint16_t max_txflows;
    uint16_t max_rxflows;
    uint16_t num_txlabels;
    uint16_t num_interfaces;
} dr_limits;

typedef struct dr_capabilities_body
{
    uint16_t flags;
    dr_limits limits;
    uint32_t features;
    uint16_t num_rxflow_status;
    uint16_t rxflow_array_mask;
} dr_capabilities_body;

/* Reads the capabilities fields (a field beyond the message's version reads
 * as 0; below 0x2600 the device has one interface). 4 INVALIDDATA when the
 * message is too short for its version's fields, 320 for more than two
 * interfaces. */
aud_error dr_capabilities_body_decode(const dr_message *msg, uint16_t version, dr_capabilities_body *out);

/* A channel's encodings record in the heap. */
typedef struct dr_encodings_body
{
    aud_bool present;
    uint32_t sample_rate;
    uint8_t index;
    uint8_t count;
    const uint8_t *list; /* count big-endian u16 */
} dr_encodings_body;

uint16_t dr_encodings_body_get(const dr_encodings_body *enc, uint8_t i);

#define DR_TXCHANNEL_ITEM_SIZE 8u
typedef struct dr_txchannel_body
{
    uint16_t id;
    uint16_t flags;
    uint8_t flag_value; /* item bit 1 -> 1, bit 2 -> 2, bit 3 -> 4 */
    char name[DR_NAME_SIZE];
    dr_encodings_body encodings;
} dr_txchannel_body;

/* Item index of a 0x2000 response. 320 for id 0 or beyond the channel count,
 * 3 for a missing or malformed name. */
aud_error dr_txchannel_body_decode(const dr_message *msg, uint16_t index, uint16_t heap_lower, const dr_limits *limits,
                                   dr_txchannel_body *out);

#define DR_RXCHANNEL_ITEM_SIZE 20u
#define DR_VALUE_NONE 0x7FFFu
typedef struct dr_rxchannel_body
{
    uint16_t id;
    uint16_t flags;
    aud_bool self_subscribe; /* item bit 3: may subscribe to its own device (".") */
    uint8_t mode;            /* item bits 4 and 5 */
    char name[DR_NAME_SIZE];
    aud_bool subscribed;
    char sub_channel[DR_NAME_SIZE];
    char sub_device[DR_NAME_SIZE];
    uint8_t interface_mask;
    uint8_t interface_bits;
    uint16_t status;
    uint16_t value;
    dr_encodings_body encodings;
} dr_rxchannel_body;

/* Item index of a 0x3000 response. 320 for id 0 or beyond the count, 3 for a
 * malformed name or subscription. */
aud_error dr_rxchannel_body_decode(const dr_message *msg, uint16_t index, uint16_t heap_lower, const dr_limits *limits,
                                   dr_rxchannel_body *out);

#define DR_TXLABEL_ITEM_SIZE 6u
typedef struct dr_txlabel_body
{
    uint16_t slot;
    uint16_t channel; /* 0 when none or beyond the channel count */
    char text[DR_NAME_SIZE];
} dr_txlabel_body;

/* Item index of a 0x2010 response. 320 for slot 0 or beyond the label slot
 * count, 3 for a malformed text. */
aud_error dr_txlabel_body_decode(const dr_message *msg, uint16_t index, uint16_t heap_lower, const dr_limits *limits,
                                 dr_txlabel_body *out);

typedef struct dr_flow_address
{
    aud_bool present; /* family 2 only */
    uint32_t ipv4;    /* host order */
    uint16_t port;
} dr_flow_address;

/* The flow lists' items are u16 offsets of records in the heap. */
#define DR_FLOW_ITEM_SIZE 2u

typedef struct dr_txflow_body
{
    uint16_t id;
    uint16_t flags; /* bit 0 clear: multicast */
    uint32_t value4;
    uint16_t value10;
    uint16_t num_addresses;
    dr_flow_address addresses[DR_MAX_INTERFACES];
    uint16_t num_slots;
    const uint8_t *slot_ids; /* num_slots big-endian channel ids */
    char name[DR_NAME_SIZE];
    uint16_t ext_value;
    uint32_t ext_value2;
    uint16_t ext_kind;
} dr_txflow_body;

/* Record of item index of a 0x2200 response. 4 INVALIDDATA when the record
 * is outside the message or cut; 320 for id 0 or beyond the maximum, more
 * slots than a transmit flow has or more addresses than two. */
aud_error dr_txflow_body_decode(const dr_message *msg, uint16_t index, uint16_t heap_lower, const dr_limits *limits,
                                dr_txflow_body *out);
/* The channel of a slot: 0 for an empty slot or an id beyond the count. */
uint16_t dr_txflow_body_slot(const dr_txflow_body *flow, uint16_t slot, const dr_limits *limits);

typedef struct dr_rxflow_body
{
    uint16_t id;
    uint16_t flags;
    uint8_t flag_bits; /* item bit 1 -> 1, bit 9 -> 2 */
    uint32_t default_pair[2];
    uint32_t value4;
    uint16_t value10;
    uint16_t num_interfaces;
    dr_flow_address addresses[DR_MAX_INTERFACES];
    uint16_t num_slots;
    uint16_t slot_size;
    const uint8_t *slot_offsets; /* num_slots u16, each checked */
    uint16_t heap_lower;
    const dr_message *msg;
    uint16_t ext_value0;
    uint16_t ext_interface_bits;
    uint32_t ext_value8;
    uint8_t kind;
} dr_rxflow_body;

/* Record of item index of a 0x3200 response; errors as for transmit flows,
 * against the receive maxima and the device's interfaces. */
aud_error dr_rxflow_body_decode(const dr_message *msg, uint16_t index, uint16_t heap_lower, const dr_limits *limits,
                                dr_rxflow_body *out);
/* The same record again, once dr_rxflow_body_decode accepted it in this
 * message: its slot records are not checked a second time. */
aud_error dr_rxflow_body_decode_again(const dr_message *msg, uint16_t index, uint16_t heap_lower,
                                      const dr_limits *limits, dr_rxflow_body *out);
/* A slot's record of channel bits (big-endian u16 words, bit (id - 1) % 16
 * of word (id - 1) / 16) and how many of its words can name a channel of
 * the device; NULL for an empty slot. */
const uint8_t *dr_rxflow_body_slot_words(const dr_rxflow_body *flow, uint16_t slot, const dr_limits *limits,
                                         uint16_t *words);
/* Whether a slot carries receive channel id; ids beyond the channel count
 * never do, whatever bits the device sets. */
aud_bool dr_rxflow_body_slot_has(const dr_rxflow_body *flow, uint16_t slot, uint16_t channel, const dr_limits *limits);

/* A property of a 0x1100 response: a u16 property takes the item's second
 * field, a u32 one reads 4 bytes at that offset. 11 NOTFOUND when absent or
 * unreadable. */
aud_error dr_property_body_u16(const dr_message *msg, uint16_t property, uint16_t *value);
aud_error dr_property_body_u32(const dr_message *msg, uint16_t property, uint32_t *value);

AUD_END_DECLS

#endif
