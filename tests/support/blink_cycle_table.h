// The one-second blink cycle as it must look: one row per event, with the
// phase and the four counters after it, and whether the units of each light
// pattern are lit from then on.
#pragma once

#include <array>
#include <cstdint>

namespace qv::test {

struct CycleRow {
    int at;  // ms after the cycle start
    std::uint8_t phase;
    std::array<std::uint8_t, 4> counters;  // pt1..pt4
    std::array<bool, 4> lit;               // LED pt1..pt4
};

inline constexpr std::array<CycleRow, 8> kCycle{{
    {0, 0, {0, 0, 0, 0}, {true, true, true, true}},
    {80, 0, {0, 0, 1, 0}, {true, true, false, true}},
    {100, 0, {0, 0, 1, 1}, {true, true, false, false}},
    {250, 1, {1, 0, 2, 1}, {false, true, true, false}},
    {330, 1, {1, 0, 3, 1}, {false, true, false, false}},
    {500, 2, {2, 1, 3, 2}, {true, false, false, true}},
    {600, 2, {2, 1, 3, 3}, {true, false, false, false}},
    {750, 3, {3, 1, 3, 3}, {false, false, false, false}},
}};

// The row in force `msIntoCycle` ms after a cycle start.
constexpr const CycleRow& CycleRowAt(int msIntoCycle) {
    const CycleRow* current = &kCycle[0];
    for (const CycleRow& row : kCycle) {
        if (row.at <= msIntoCycle) {
            current = &row;
        }
    }
    return *current;
}

}  // namespace qv::test
