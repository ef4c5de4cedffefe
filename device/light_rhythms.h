// When each light code is lit within its cycle, in milliseconds: the panel,
// the virtual tower and the web page blink from this one table.
#pragma once

#include <array>
#include <cstddef>

#include "device/device_codes.h"

namespace qv {

struct OnInterval {
    int fromMs;
    int toMs;  // exclusive
};

struct LightRhythm {
    LightCode code;
    int periodMs;
    std::size_t onCount;
    std::array<OnInterval, 2> on;
};

// Steady is lit for the whole of a one-second cycle; off is never lit and has
// no row.
inline constexpr std::array<LightRhythm, 5> kLightRhythms{{
    {LightCode::Steady, 1000, 1, {{{0, 1000}}}},
    {LightCode::Pattern1, 500, 1, {{{0, 250}}}},
    {LightCode::Pattern2, 1000, 1, {{{0, 500}}}},
    {LightCode::Pattern3, 1000, 2, {{{0, 80}, {250, 330}}}},
    {LightCode::Pattern4, 500, 1, {{{0, 100}}}},
}};

}  // namespace qv
