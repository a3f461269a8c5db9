/*
 * Routes a device's responses to the step for their opcode and gathers the changes those steps
 * make into one callback. dr_device_handle_response checks the sender, opens a dispatch, chooses
 * by result code between a step and plain completion of the request, then closes the dispatch.
 * While a dispatch is open, dr_device_report adds bits to device->collected; outside one it calls
 * the changed callback at once. dr_device_set_state reports through the same path, so a state
 * change during a dispatch is delivered with the rest.
 */
#include "dr_device_steps.h"

#include "aud_log.h"
#include "aud_string.h"

#include <string.h>

const char *dr_device_state_to_string(dr_device_state state)
{
    switch (state)
    {
    case DR_DEVICE_STATE_ERROR: return "ERROR";
    case DR_DEVICE_STATE_RESOLVING: return "RESOLVING";
    case DR_DEVICE_STATE_RESOLVED: return "RESOLVED";
    case DR_DEVICE_STATE_QUERYING: return "QUERYING";
    case DR_DEVICE_STATE_ACTIVE: return "ACTIVE";
    }
    /* Reached by a value with no case above, so the log's %s still gets a string. */
    return "UNKNOWN";
}

void dr_device_report(dr_device *device, uint32_t changes)
{
    if (!changes)
        return;
    /* Bits are ORed, so two steps reporting the same change in one dispatch still cause one
       callback. */
    if (device->dispatching)
        device->collected |= changes;
    else if (device->changed)
        device->changed(device, changes);
}

void dr_device_end_dispatch(dr_device *device)
{
    /* The flag and the collected bits are both reset before the callback runs. A change the
       callback itself makes is then reported directly, instead of being collected with no end of
       dispatch left to deliver it. */
    device->dispatching = false;
    const uint32_t changes = device->collected;
    device->collected = 0;
    if (changes && device->changed)
        device->changed(device, changes);
}

void dr_device_set_state(dr_device *device, dr_device_state state, aud_error error, const char *message)
{
    /* Setting the current state again does nothing at all: a second failure in ERROR keeps the
       first error and message. */
    if (!device || device->state == state)
        return;
    AUD_PLOG(AUD_PLOG_INFO, "%s(%s): Setting state to %s (was %s)\n", __func__, dr_device_get_display_name(device),
             dr_device_state_to_string(state), dr_device_state_to_string(device->state));
    /* Error, state and message are all stored before the report, because outside a dispatch the
       callback runs inside it and may read them. */
    device->error = error;
    device->state = state;
    aud_strlcpy(device->message, message ? message : "", sizeof device->message);
    dr_device_report(device, DR_DEVICE_CHANGE_STATE);
}

void dr_device_fail(dr_device *device, dr_request *request, aud_error error, const char *message)
{
    /* During a dispatch the state change is merely collected here, so the request is completed
       before the changed callback hears of ERROR. */
    dr_device_set_state(device, DR_DEVICE_STATE_ERROR, error, message);
    dr_devices_complete_request(device->engine, request, error);
}

/* A failure is returned without completing the request; the caller has to do that, as
   dr_device_properties_step does. */
aud_error dr_device_send_plain(dr_device *device, dr_request *request, uint16_t opcode)
{
    dr_packet *packet = dr_request_table_get_packet(&device->engine->requests, request);
    if (!packet)
        return AUD_ERR_INVALIDPARAMETER;
    dr_packet_init(packet, device->arcp_version, opcode);
    return dr_devices_send(device->engine, request, packet, device);
}

static void set_capability_bit(dr_device *device, dr_request *request, uint32_t bit, aud_bool on)
{
    /* Compares before and after so that an unchanged bit is not reported. With capabilities 0x05
       and bit 0x02, on gives 0x07 and a report, while off leaves 0x05 and reports nothing. */
    const uint32_t before = device->capabilities;
    device->capabilities = on ? (before | bit) : (before & ~bit);
    if (device->capabilities != before)
        dr_device_report(device, DR_DEVICE_CHANGE_CAPABILITIES);
    dr_devices_complete_request(device->engine, request, AUD_SUCCESS);
}

static void full_dispatch(dr_device *device, dr_request *request, const dr_message *msg, const dr_header *header)
{
    switch (header->opcode)
    {
    case DR_OP_CAPABILITIES: dr_device_capabilities_step(device, request, msg, header, false); return;
    case DR_OP_NAMES:
    case DR_OP_NAMES2: dr_device_names_step(device, request, msg, header); return;
    case DR_OP_PROPERTIES: dr_device_properties_step(device, request, msg, header); return;
    case DR_OP_PROPERTY_AVAIL: dr_device_prop_avail_step(device, request, msg, header); return;
    case DR_OP_PROPERTIES2: dr_device_second_properties_step(device, request, msg, header); return;
    case DR_OP_CAPABILITY_SET:
        /* The top four bits of the result are masked off before the comparison. Any other result
           that reaches this case clears the bit. */
        set_capability_bit(device, request, DR_DEVICE_CAP_BIT2, (header->result & 0xFFFu) == DR_RESULT_SUCCESS);
        return;
    case DR_OP_CAPABILITY_CLEAR: set_capability_bit(device, request, DR_DEVICE_CAP_BIT2, false); return;
    case DR_OP_TXCHANNELS: dr_device_txchannels_step(device, request, msg, header); return;
    case DR_OP_TXCHANNEL_VALUES:
    case DR_OP_TXCHANNEL_VALUES2: dr_device_txchannel_values_step(device, request, msg); return;
    case DR_OP_TXLABELS: dr_device_txlabels_step(device, request, msg, header); return;
    case DR_OP_TXFLOWS: dr_device_txflows_step(device, request, msg, header); return;
    case DR_OP_RXCHANNELS: dr_device_rxchannels_step(device, request, msg, header); return;
    case DR_OP_RXFLOWS: dr_device_rxflows_step(device, request, msg, header); return;
    case DR_OP_ALL_STALE:
        dr_device_mark_all_stale(device, true);
        dr_devices_complete_request(device->engine, request, AUD_SUCCESS);
        return;
    /* An opcode with no step still completes its request, which would otherwise stay open. */
    default: dr_devices_complete_request(device->engine, request, AUD_SUCCESS); return;
    }
}

/* Returns false only for a datagram from an unknown address. A response that carries an error
   counts as handled and gives true. */
aud_bool dr_device_handle_response(dr_device *device, dr_request *request, const aud_socket_address *from,
                                   const dr_message *msg, const dr_header *header)
{
    /* Anyone on the network can send to the comms socket and guess a
     * sequence number: a datagram that is not from the device is dropped
     * and leaves the device and its request as they were. */
    if (!dr_device_address_is_known(device, from))
    {
        AUD_PLOG(AUD_PLOG_WARNING, "%s: Message source port does not match any known addresses!\n", __func__);
        return false;
    }
    /* Must be set before any step runs. Each branch below falls through to dr_device_end_dispatch,
       which a new branch must reach too, or later changes would be collected and not delivered. */
    device->dispatching = true;
    device->collected = 0;
    /* Results that are neither success nor the special capabilities case are split by their low 12
       bits. 0x022 completes the request with the mapped error and runs no step; 0x031 or 0x122
       goes on to the names and properties steps, which handle such failures themselves, and for
       other opcodes completes with the error. */
    const uint16_t r = header->result;
    const uint16_t op = header->opcode;
    /* More-follows counts as success here: the paged lists must reach their
     * handlers to ask for the next page. */
    if (dr_result_is_ok(r) || (r & DR_RESULT_DATA_FLAG))
        full_dispatch(device, request, msg, header);
    else if (op == DR_OP_CAPABILITIES && (r == DR_RESULT_NO_CAPABILITIES || r == DR_RESULT_NO_CAPABILITIES2) &&
             msg->length == DR_HEADER_SIZE)
        dr_device_capabilities_step(device, request, msg, header, true);
    else if ((r & 0xF00u) == 0 && (r & 0xFF0u) != 0x030u)
        dr_devices_complete_request(device->engine, request, dr_result_to_error(r));
    else if (op == DR_OP_NAMES || op == DR_OP_NAMES2)
        dr_device_names_step(device, request, msg, header);
    else if (op == DR_OP_PROPERTIES)
        dr_device_properties_step(device, request, msg, header);
    else if (op == DR_OP_PROPERTIES2)
        dr_device_second_properties_step(device, request, msg, header);
    else
        dr_devices_complete_request(device->engine, request, dr_result_to_error(r));
    dr_device_end_dispatch(device);
    return true;
}
