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

/* Sets a component's stale flag (reporting DR_DEVICE_CHANGE_STALE when it
 * was clear); components without the channels they list are left alone. */
void dr_device_mark_stale(dr_device *device, dr_device_component component);
void dr_device_mark_all_stale(dr_device *device);
void dr_device_clear_stale(dr_device *device, dr_device_component component);

AUD_END_DECLS

#endif
