#pragma once

#include "PortPoint.h"

#include <array>
#include <cstddef>

// Where each port of a Kalvex model sits on the 700 x 100 front-panel
// surface, by port number (from 1). The window lays its port labels on these
// points and the image generator draws the panel sockets at them, so a label
// covers the socket drawn there. The model table's rows (ModelTable.cpp)
// name the layout of each model.

namespace PortLayout {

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

} // namespace PortLayout
