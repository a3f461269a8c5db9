#pragma once

// A port's place on the 700 x 100 front-panel surface and how its socket
// looks: the types the model table's rows are made of. The positions of each
// model are in ModelPortLayouts.h, which only the table's source reads.

struct PortPoint
{
    int x;
    int y;
};

struct PortPointRows
{
    const PortPoint *rows = nullptr;
    int count = 0;

    // The point of a port number counted from 1, or nullptr past the rows.
    constexpr const PortPoint *At(int port) const
    {
        return port >= 1 && port <= count ? &rows[port - 1] : nullptr;
    }
};

// The fibre sockets of a model, from its first fibre port on.
enum EFibreKind {
    FibreNone = 0,
    FibreMultimode = 1, // duplex multimode connectors, small images
    FibreSfp = 2        // SFP cages
};

// Which sockets are mounted upside down, so that their images are drawn
// turned by 180 degrees.
enum EPortFacing {
    PortFacingUp = 0,       // none
    PortFacingEvenDown = 1, // two-row switches: the lower row (even ports)
    PortFacingVrd1_8 = 2,   // all but the fibre ports 9 and 10
    PortFacingVrd1_16 = 3   // all but 9 and 11 and the fibre ports 17 and 18
};

constexpr bool IsPortFacingDownIn(EPortFacing facing, int port)
{
    switch (facing) {
    case PortFacingEvenDown: return port % 2 == 0;
    case PortFacingVrd1_8: return port != 9 && port != 10;
    case PortFacingVrd1_16: return port != 9 && port != 11 && port != 17 && port != 18;
    case PortFacingUp: break;
    }
    return false;
}
