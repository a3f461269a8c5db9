#pragma once

// EModelType, the kind of device a MAC belongs to, is defined beside the
// model table, whose rows name the kind of each model.
#include "ModelTable.h"
