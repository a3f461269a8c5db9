#pragma once

#include "CapabilityInfo.h"
#include "ParameterInfo.h"

#include <QByteArray>
#include <cstdint>
#include <string_view>

// The fixed catalogue of switch parameters and the per-family capability
// matrix. Constant data: any thread may read it without a lock.

constexpr int ParameterCount = 81;
constexpr int CapabilityFamilyCount = 6;

// The ParameterCount catalogue rows in their fixed order.
const ParameterInfo *ParameterTable();

// The ParameterCount rows of one family (0 to 5) in catalogue order, or
// nullptr for any other family.
const CapabilityInfo *CapabilityMatrix(int family);

// The capability family of a model number (EModelNo), from its row of the
// model table; -1 when the model has none (no row, a Dante device, another model).
int CapabilityFamilyOf(int modelNo);

// The row whose name equals `name` exactly (case and length), or nullptr.
const ParameterInfo *FindParameter(std::string_view name);

// Whether the family of `modelNo` allows `operation` (2 get, 0 or 1 set,
// 3 exec) on parameter `id`. Any other operation, unknown id or model
// without a family: false.
bool CheckCapabilityForModel(int modelNo, uint16_t id, int operation);

// The same for the switch with the 6-byte `mac`, its model number asked anew
// from ISwitchHost on every call; with no host set the model is unknown.
bool CheckCapability(const QByteArray &mac, uint16_t id, int operation);
