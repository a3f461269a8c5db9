#ifndef CONMON_TYPES_H
#define CONMON_TYPES_H

/* Types shared by the ConMon control messages, conmon messages,
 * subscriptions and channels. */

#include "aud_platform.h"

AUD_BEGIN_DECLS

/* Dante device names and client names: 31 characters and a NUL. */
#define CONMON_NAME_SIZE 32u
#define CONMON_NAME_MAX_LENGTH 31u
#define CONMON_DOMAIN_SIZE 256u
#define CONMON_DEVICE_ID_SIZE 8u

/* Channel types; one valid in a message is 1 to 8. */
typedef uint16_t conmon_channel_type;
enum
{
    CONMON_CHANNEL_TYPE_CONTROL = 0,
    CONMON_CHANNEL_TYPE_METERING = 1,
    CONMON_CHANNEL_TYPE_STATUS = 2,
    CONMON_CHANNEL_TYPE_BROADCAST = 3,
    CONMON_CHANNEL_TYPE_LOCAL = 4,
    CONMON_CHANNEL_TYPE_SERIAL = 5,
    CONMON_CHANNEL_TYPE_KEEPALIVE = 6,
    CONMON_CHANNEL_TYPE_VENDOR_BROADCAST = 7,
    CONMON_CHANNEL_TYPE_MONITORING = 8,
    CONMON_NUM_CHANNEL_TYPES = 9
};

/* A Dante device instance: the 8-byte device id and the instance number. It
 * is the source of a conmon message, the PC's own device identity and a
 * subscription's connection block (10 bytes, no padding). */
typedef struct conmon_instance_id
{
    uint8_t device_id[CONMON_DEVICE_ID_SIZE];
    uint16_t instance;
} conmon_instance_id;

AUD_END_DECLS

#endif
