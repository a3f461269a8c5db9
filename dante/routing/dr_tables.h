#ifndef DR_TABLES_H
#define DR_TABLES_H
/* What a device's list components hold once read: its transmit and receive
 * channels, transmit labels and flows. Plain records owned by the device;
 * valid until the device is closed (flows: until their next query). */

#include "dr_bodies.h"

AUD_BEGIN_DECLS

#define DR_MAX_ENCODINGS 8u

typedef struct dr_encodings
{
    uint32_t sample_rate;
    uint16_t pcm_mask; /* bit (bytes - 1) per PCM width below 65 bits */
    uint16_t pcm_default;
    uint8_t num_other;
    uint16_t other[DR_MAX_ENCODINGS]; /* ascending */
} dr_encodings;

typedef struct dr_txchannel
{
    uint16_t id;
    uint8_t flag_value;
    uint16_t value; /* DR_VALUE_NONE until 0x2032 gives one */
    char name[DR_NAME_SIZE];
    dr_encodings encodings;
    uint32_t stale;
} dr_txchannel;

typedef struct dr_rxchannel
{
    uint16_t id;
    aud_bool self_subscribe;
    uint16_t value;
    uint8_t mode;
    char name[DR_NAME_SIZE];
    char sub_channel[DR_NAME_SIZE];
    char sub_device[DR_NAME_SIZE];
    char subscription[64]; /* "channel@device", empty when not subscribed */
    uint16_t status;
    uint8_t interface_mask;
    uint8_t interface_bits;
    dr_encodings encodings;
    /* The receive flow whose slot carries this channel (0: none). */
    uint16_t flow_id;
    uint16_t flow_slot; /* 1-based */
    aud_bool pending;   /* its flow was emptied by a new query */
    uint32_t stale;
} dr_rxchannel;

typedef struct dr_txlabel
{
    uint16_t channel; /* 0: no label */
    char text[DR_NAME_SIZE];
    uint32_t stale;
} dr_txlabel;

typedef struct dr_txflow
{
    uint16_t id;
    uint16_t flags;
    uint32_t value4;
    uint16_t value10;
    char name[DR_NAME_SIZE];
    uint16_t num_addresses;
    dr_flow_address addresses[DR_MAX_INTERFACES];
    uint16_t num_slots;
    uint16_t *channels; /* transmit channel id per slot, 0 empty */
} dr_txflow;

typedef struct dr_rxflow
{
    uint16_t id;
    uint16_t flags;
    uint8_t flag_bits;
    uint32_t default_pair[2];
    uint32_t value4;
    uint16_t value10;
    uint16_t num_interfaces;
    dr_flow_address addresses[DR_MAX_INTERFACES];
    uint16_t num_slots;
    uint8_t kind;
    uint16_t ext_value0;
    uint16_t ext_interface_bits;
    uint32_t ext_value8;
} dr_rxflow;

AUD_END_DECLS

#endif
