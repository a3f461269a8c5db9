#ifndef DR_REQUEST_TABLE_H
#define DR_REQUEST_TABLE_H
/* The engine's outstanding requests: 16 entries, each holding the request's
 * packet, the device it belongs to and the callback that ends it. Responses
 * find their entry by sequence number. A request handle is the address of
 * its entry; a multi-step request keeps its entry across several datagrams. */

#include "dr_message.h"

AUD_BEGIN_DECLS

#define DR_NUM_REQUESTS 16u

struct dr_device;
struct dr_request;
typedef void (*dr_request_callback)(struct dr_device *device, struct dr_request *request, aud_error result);

typedef struct dr_request
{
    uint32_t in_use;
    uint16_t sequence;
    struct dr_device *device;
    dr_request_callback callback;
    uint32_t code;   /* the step of a multi-step request */
    uint32_t result; /* a result fixed before completion, 0 none */
    uint16_t batch_total;
    uint16_t batch_done;
    dr_packet packet;
} dr_request;

typedef struct dr_request_table
{
    dr_request entries[DR_NUM_REQUESTS];
    unsigned num_in_use;
    unsigned next;     /* where the next allocation starts looking */
    uint16_t sequence; /* the next sequence number sent */
} dr_request_table;

void dr_request_table_init(dr_request_table *table);

/* A free entry, searched circularly from after the last one taken: 35 NOBUFS
 * when all are in use. */
aud_error dr_request_table_alloc(dr_request_table *table, struct dr_device *device, dr_request_callback callback,
                                 dr_request **out);
/* Whether a handle is an entry of this table in use (anything else is
 * refused with 3, never dereferenced). */
aud_bool dr_request_table_is_valid(const dr_request_table *table, const dr_request *request);
/* Frees an entry without its callback. */
aud_error dr_request_table_cancel(dr_request_table *table, dr_request *request);
/* Frees an entry, then runs its callback with the stored result when one was
 * fixed, else with result. */
aud_error dr_request_table_complete(dr_request_table *table, dr_request *request, aud_error result);
/* Cancels every request of a device (closing it), without callbacks. */
void dr_request_table_cancel_device(dr_request_table *table, const struct dr_device *device);
/* The packet of a request, capacity reset to the default; NULL for an
 * invalid handle. */
dr_packet *dr_request_table_get_packet(dr_request_table *table, dr_request *request);
/* Writes the table's next sequence number into a packet (and the request
 * when given, so that its response is matched) and counts on, wrapping at
 * 16 bits. */
uint16_t dr_request_table_stamp(dr_request_table *table, dr_request *request, dr_packet *packet);
/* The entry in use whose sequence number the response carries; NULL for a
 * request (result 0) or when none matches. */
dr_request *dr_request_table_match(dr_request_table *table, const dr_header *header);

AUD_END_DECLS

#endif
