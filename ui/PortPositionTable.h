#pragma once

#include "ModelTable.h"

// The window's questions about the ports of a model number, answered by the
// model table, whose socket positions the panel artwork of the resource
// collection is drawn from: a port label laid on a point covers the socket
// drawn there.

// The rows of a model number; none for a number without a front panel.
inline PortPointRows GetPortPointRows(int model)
{
    const ModelRow *row = ModelRowOf(model);
    return row ? row->ports : PortPointRows{};
}

// The first fibre port of a model, 0 for a model without fibre ports.
inline int GetFirstFibrePort(int model)
{
    const ModelRow *row = ModelRowOf(model);
    return row ? row->firstFibrePort : 0;
}

inline bool IsFibrePort(int model, int port)
{
    const int first = GetFirstFibrePort(model);
    return first != 0 && port >= first;
}

inline bool IsMultimodeFibrePort(int model, int port)
{
    const ModelRow *row = ModelRowOf(model);
    return row && row->fibre == FibreMultimode && IsFibrePort(model, port);
}

inline bool IsSfpFibrePort(int model, int port)
{
    const ModelRow *row = ModelRowOf(model);
    return row && row->fibre == FibreSfp && IsFibrePort(model, port);
}

// Ports whose socket is mounted upside down, so that their images are drawn
// turned by 180 degrees.
inline bool IsPortFacingDownOnPanel(int model, int port)
{
    const ModelRow *row = ModelRowOf(model);
    return row && IsPortFacingDownIn(row->facing, port);
}

// Models with small sockets take the "_mini" images.
inline bool IsMiniPortModel(int model)
{
    const ModelRow *row = ModelRowOf(model);
    return row && row->smallSockets;
}

// Port label size on the surface, and how far above the row point it starts.
inline constexpr int kPortLabelWidth = 26;
inline constexpr int kPortLabelHeight = 21;
inline constexpr int kPortLabelTopOffset = 5;
inline constexpr int kMiniPortImageWidth = 17;
inline constexpr int kMiniPortImageHeight = 13;
inline constexpr int kRadioLabelWidth = 38;
inline constexpr int kRadioLabelHeight = 27;
inline constexpr int kPanelSurfaceWidth = 700;
inline constexpr int kPanelSurfaceHeight = 100;
