#ifndef CONMON_CONTROL_LAYOUT_H
#define CONMON_CONTROL_LAYOUT_H

/* Offsets of the control message bodies, from the start of the message.
 * Private to the conmon family: the builders, the validator and the parsers
 * read them from here so that they cannot disagree. */

/* Connect request */
#define CM_CONNECT_NAME 10u
#define CM_CONNECT_AUTO 42u
#define CM_CONNECT_SIZE 44u              /* from version 0x1400 on */
#define CM_CONNECT_AUTO_ON 10u

/* Connect response, below version 0x1200 */
#define CM_CONNECT_OLD_NAME 12u
#define CM_CONNECT_OLD_IDENTITY 44u
#define CM_CONNECT_OLD_INSTANCE 52u
#define CM_CONNECT_OLD_COUNT 54u
#define CM_CONNECT_OLD_ENTRIES 56u

/* Connect response, from version 0x1200 on */
#define CM_CONNECT_FLAGS 10u
#define CM_CONNECT_DEVICE_NAME 12u
#define CM_CONNECT_DOMAIN 44u
#define CM_CONNECT_IDENTITY 300u
#define CM_CONNECT_INSTANCE 308u
#define CM_CONNECT_COUNT 310u
#define CM_CONNECT_ENTRY_SIZE 312u
#define CM_CONNECT_ENTRY_OFFSET 314u
#define CM_CONNECT_WORD0 316u            /* from version 0x1400 on */
#define CM_CONNECT_WORD1 320u
#define CM_CONNECT_FIXED 324u

/* Network entry, from version 0x1200 on (used when at least 36 bytes) */
#define CM_NET_INDEX 0u
#define CM_NET_WORD 4u
#define CM_NET_HALF 8u
#define CM_NET_MAC 10u
#define CM_NET_ADDRESS 16u
#define CM_NET_ADDRESS_SIZE 20u
#define CM_NET_MIN_SIZE 36u

/* Network entry below version 0x1200: 88 bytes */
#define CM_NET_OLD_SIZE 88u
#define CM_NET_OLD_INDEX 64u
#define CM_NET_OLD_MAC 68u
#define CM_NET_OLD_HALF 74u
#define CM_NET_OLD_ADDRESS 76u
#define CM_NET_OLD_ADDRESS_SIZE 12u

/* Networks Changed event */
#define CM_NETCHG_COUNT 10u
#define CM_NETCHG_ENTRY_SIZE 12u          /* from version 0x1200 on */
#define CM_NETCHG_ENTRY_OFFSET 14u
#define CM_NETCHG_FIXED 16u
#define CM_NETCHG_OLD_ENTRIES 12u

/* Register and Deregister */
#define CM_REGISTER_TYPE 10u
#define CM_REGISTER_INDEX 12u
#define CM_REGISTER_PORT 14u              /* from version 0x1100 on */
#define CM_REGISTER_OLD_SIZE 14u
#define CM_REGISTER_SIZE 16u

/* Subscribe */
#define CM_SUBSCRIBE_TYPE 10u
#define CM_SUBSCRIBE_PORT 12u             /* from version 0x1100 on */
#define CM_SUBSCRIBE_NAME 14u
#define CM_SUBSCRIBE_OLD_NAME 12u

/* Send Message */
#define CM_SEND_TYPE 10u
#define CM_SEND_DEVICE_ID 12u
#define CM_SEND_NAME 20u
#define CM_SEND_NAMED_MESSAGE 52u
#define CM_SEND_CHANNEL_MESSAGE 12u
#define CM_SEND_MIN_SIZE 36u
#define CM_SEND_NAMED_MIN_SIZE 76u

/* Name and domain events, Set Dante Device Name response */
#define CM_NAME_EVENT_NAME 10u
#define CM_DOMAIN_EVENT_NAME 10u

/* Channel Message and Named Channel Message events */
#define CM_CHANNEL_TYPE 10u
#define CM_CHANNEL_INDEX 12u
#define CM_CHANNEL_MESSAGE 16u
#define CM_NAMED_CHANNEL_NAME 16u
#define CM_NAMED_CHANNEL_MESSAGE 48u

/* Legacy Metering Addresses event */
#define CM_LEGACY_COUNT0 14u
#define CM_LEGACY_COUNT1 16u
#define CM_LEGACY_FIXED 20u

/* Subscribe response and Subscriptions Changed event */
#define CM_SUBS_COUNT 10u
#define CM_SUBS_REMOTE 12u                /* from version 0x1100 on: non-zero for remote records */
#define CM_SUBS_RECORDS 16u
#define CM_SUBS_RECORD_SIZE 72u
#define CM_SUBS_OLD_RECORDS 12u
#define CM_SUBS_OLD_RECORD_SIZE 48u

/* Subscription record, offsets inside the record */
#define CM_SUB_FLAGS 0u
#define CM_SUB_TYPE 2u
#define CM_SUB_NAME 4u
#define CM_SUB_CONNECTION 36u
#define CM_SUB_STATUS 46u
#define CM_SUB_INDEX 48u                  /* from version 0x1100 on */
#define CM_SUB_STATE0 50u                 /* from version 0x1300 on */
#define CM_SUB_STATE1 51u
#define CM_SUB_ADDRESSES 52u
#define CM_SUB_FLAG_CONNECTION 0x01u
#define CM_SUB_FLAG_ADDRESSES 0x02u

/* Address block inside a record: count, mask, two {address, port} pairs of
 * 8 bytes; address and port in network byte order. */
#define CM_ADDR_COUNT 0u
#define CM_ADDR_MASK 2u
#define CM_ADDR_ENTRY 4u
#define CM_ADDR_ENTRY_SIZE 8u
#define CM_ADDR_ENTRY_PORT 4u

#endif
