#pragma once

#include <array>
#include <cstddef>

// Where each port of a Kalvex model sits on the 700 x 100 front-panel
// surface, by model number (1 to 12) and port number (from 1). The panel
// artwork of the resource collection is drawn from these same points, so a
// port label laid on a point covers the socket drawn there; keep the two in
// one place.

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
    const PortPoint *At(int port) const
    {
        return port >= 1 && port <= count ? &rows[port - 1] : nullptr;
    }
};

namespace PortPositionDetail {

// Two-row switches: port 2k-1 at the top of column k, port 2k below it, then
// the single-row ports that follow the pairs.
template <std::size_t Columns, std::size_t Extra>
constexpr std::array<PortPoint, 2 * Columns + Extra>
PairedColumns(const std::array<int, Columns> &xs, int top, int bottom,
              const std::array<PortPoint, Extra> &extra)
{
    std::array<PortPoint, 2 * Columns + Extra> rows{};
    for (std::size_t k = 0; k < Columns; ++k) {
        rows[2 * k] = PortPoint{xs[k], top};
        rows[2 * k + 1] = PortPoint{xs[k], bottom};
    }
    for (std::size_t i = 0; i < Extra; ++i)
        rows[2 * Columns + i] = extra[i];
    return rows;
}

inline constexpr std::array<PortPoint, 0> kNone{};

inline constexpr std::array<PortPoint, 10> kVrd1_8{{
    {294, 76}, {330, 76}, {366, 76}, {402, 76},
    {76, 22}, {112, 22}, {148, 22}, {184, 22}, {221, 22}, {255, 22}}};

inline constexpr std::array<PortPoint, 18> kVrd1_16{{
    {143, 76}, {179, 76}, {215, 76}, {251, 76},
    {294, 76}, {330, 76}, {366, 76}, {402, 76},
    {447, 64}, {447, 82}, {475, 64}, {475, 82},
    {76, 22}, {112, 22}, {148, 22}, {184, 22}, {221, 22}, {255, 22}}};

inline constexpr auto kKmt410 = PairedColumns(
    std::array<int, 8>{162, 192, 222, 252, 296, 326, 356, 386}, 28, 56, kNone);

inline constexpr auto kKmt420 = PairedColumns(
    std::array<int, 12>{157, 187, 217, 247, 291, 321, 351, 381, 425, 455, 485, 515},
    28, 56, kNone);

inline constexpr auto kKmt430_8 = PairedColumns(
    std::array<int, 4>{157, 187, 217, 247}, 28, 56,
    std::array<PortPoint, 1>{{{295, 54}}});

inline constexpr auto kKmt430_16 = PairedColumns(
    std::array<int, 8>{157, 187, 217, 247, 291, 321, 351, 381}, 28, 56,
    std::array<PortPoint, 2>{{{428, 54}, {458, 54}}});

inline constexpr auto kKmt430_24 = PairedColumns(
    std::array<int, 12>{108, 138, 168, 198, 238, 268, 298, 328, 368, 398, 428, 458},
    28, 56, std::array<PortPoint, 4>{{{497, 54}, {527, 54}, {557, 54}, {587, 54}}});

// Row 1 the wired port, row 2 the 2.4 GHz radio, row 3 the 5 GHz radio.
inline constexpr std::array<PortPoint, 3> kHtq50{{{107, 40}, {159, 32}, {217, 32}}};

template <std::size_t N>
constexpr PortPointRows Rows(const std::array<PortPoint, N> &a)
{
    return PortPointRows{a.data(), static_cast<int>(N)};
}

} // namespace PortPositionDetail

// The rows of a model number; none for a number outside 1 to 12.
inline PortPointRows GetPortPointRows(int model)
{
    using namespace PortPositionDetail;
    switch (model) {
    case 1:
    case 2: return Rows(kVrd1_8);
    case 3: return Rows(kVrd1_16);
    case 4:
    case 5: return Rows(kKmt410);
    case 6:
    case 7:
    case 8: return Rows(kKmt420);
    case 9: return Rows(kKmt430_8);
    case 10: return Rows(kKmt430_16);
    case 11: return Rows(kKmt430_24);
    case 12: return Rows(kHtq50);
    default: return PortPointRows{};
    }
}

// The first fibre port of a model, 0 for a model without fibre ports.
// Models 1 to 3 carry multimode fibre ports, models 9 to 11 SFP cages.
inline int GetFirstFibrePort(int model)
{
    switch (model) {
    case 1:
    case 2: return 9;
    case 3: return 17;
    case 9: return 9;
    case 10: return 17;
    case 11: return 25;
    default: return 0;
    }
}

inline bool IsFibrePort(int model, int port)
{
    const int first = GetFirstFibrePort(model);
    return first != 0 && port >= first;
}

inline bool IsMultimodeFibrePort(int model, int port)
{
    return model >= 1 && model <= 3 && IsFibrePort(model, port);
}

inline bool IsSfpFibrePort(int model, int port)
{
    return model >= 9 && model <= 11 && IsFibrePort(model, port);
}

// Ports whose socket is mounted upside down, so that their images are drawn
// turned by 180 degrees.
inline bool IsPortFacingDownOnPanel(int model, int port)
{
    switch (model) {
    case 1:
    case 2: return port != 9 && port != 10;
    case 3: return port != 9 && port != 11 && port != 17 && port != 18;
    default:
        return model >= 4 && model <= 12 && port % 2 == 0;
    }
}

// Models 1 to 3 have small sockets and take the "_mini" images.
inline bool IsMiniPortModel(int model)
{
    return model >= 1 && model <= 3;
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
