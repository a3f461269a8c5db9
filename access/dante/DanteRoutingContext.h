#pragma once

#include "CDanteRouting.h"
#include "dr_devices.h"

// What the routing monitor hands the library as the context word of its
// engine and of the open device; only the thread holding the query mutex
// touches it (the library's callbacks run inside dr_devices_process there).
struct CDanteRouting::Context
{
    // One library request the monitor waits for: free while handle is null.
    struct Slot
    {
        dr_request *handle = nullptr;
        char label[64] = {};
    };

    aud_env *env = nullptr;
    dr_devices *engine = nullptr;
    dr_device *device = nullptr;
    Slot slots[SlotCount];
    uint8_t socketsChanged = 0;
    uint8_t queryCapabilities = 1;
    // The sockets to wait on, and the copy the wait leaves the ready ones in.
    aud_socket_set sockets;
    aud_socket_set ready;
    // What the engine had served when the open device was opened, after the
    // socket was emptied.
    dr_devices_counters atOpen = {};

    // A free slot labelled for its request, or null when all are taken.
    Slot *TakeSlot(const char *text);
    void ClearSlot(const dr_request *request);
    void ClearAllSlots();
    int BusySlots() const;
};
