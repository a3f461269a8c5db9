#pragma once

#include "EventData.h"
#include "ManagementMessage.h"

// The record of one trap or notification (code, value, value2, value3 and the
// switch's MAC; everything else zero). An unknown condition gives code 0.
EventData MakeTrapEvent(const ManagementMessage &message);

// Called by the receive thread for every trap and notification: makes the
// record and hands it to the host's event queue. Returns 0.
int ConvertTrapToEvent(const ManagementMessage &message);
