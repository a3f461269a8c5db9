#ifndef DR_DEVICE_STEPS_H
#define DR_DEVICE_STEPS_H
/* The steps of the device state machine that the dispatcher calls, each
 * with the response it handles. Every step ends its request (completion or
 * the next datagram on the same request). */

#include "dr_devices_private.h"

AUD_BEGIN_DECLS

/* Sets ERROR with the error and message, then completes the request with
 * the error. */
void dr_device_fail(dr_device *device, dr_request *request, aud_error error, const char *message);
/* Reuses a request's entry for its next datagram: an empty body of opcode,
 * a new sequence number, sent to the device. */
aud_error dr_device_send_plain(dr_device *device, dr_request *request, uint16_t opcode);

void dr_device_capabilities_step(dr_device *device, dr_request *request, const dr_message *msg,
                                 const dr_header *header, aud_bool no_capabilities);
void dr_device_prop_avail_step(dr_device *device, dr_request *request, const dr_message *msg,
                               const dr_header *header);
void dr_device_names_step(dr_device *device, dr_request *request, const dr_message *msg, const dr_header *header);
void dr_device_properties_step(dr_device *device, dr_request *request, const dr_message *msg,
                               const dr_header *header);
void dr_device_second_properties_step(dr_device *device, dr_request *request, const dr_message *msg,
                                      const dr_header *header);

void dr_device_txchannels_step(dr_device *device, dr_request *request, const dr_message *msg,
                               const dr_header *header);
void dr_device_txchannel_values_step(dr_device *device, dr_request *request, const dr_message *msg);
void dr_device_rxchannels_step(dr_device *device, dr_request *request, const dr_message *msg,
                               const dr_header *header);
void dr_device_txlabels_step(dr_device *device, dr_request *request, const dr_message *msg,
                             const dr_header *header);
void dr_device_txflows_step(dr_device *device, dr_request *request, const dr_message *msg, const dr_header *header);
void dr_device_rxflows_step(dr_device *device, dr_request *request, const dr_message *msg, const dr_header *header);

/* The list queries: one range {first, 0} (channels, flows), or the stale
 * label slots from the first one. */
aud_error dr_device_send_range(dr_device *device, dr_request *request, uint16_t opcode, uint16_t first);
aud_error dr_device_send_labels(dr_device *device, dr_request *request);
/* The first stale channel's id, 0 when none is stale. */
uint16_t dr_device_first_stale_txchannel(const dr_device *device);
uint16_t dr_device_first_stale_rxchannel(const dr_device *device);
uint16_t dr_device_first_stale_label(const dr_device *device);
/* Empties the receive flow table for a new query: the channels its slots
 * carried are marked pending. */
void dr_device_rxflows_reset(dr_device *device);

/* All six components (dr_device_mark_stale). */
void dr_device_mark_all_stale(dr_device *device, aud_bool deep);
void dr_device_clear_stale(dr_device *device, dr_device_component component);

AUD_END_DECLS

#endif
