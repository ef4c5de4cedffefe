// The fixed tables of the panel: slot roles, colors and the tier pictures.
#pragma once

#include <array>
#include <cstdint>

#include "res/main_dialog_ids.h"
#include "res/resource_ids.h"
#include "settings/panel_settings.h"

namespace qv {

// What a slot button does: 0 nothing (hidden), 1..5 the LED unit of color
// role - 1, 6 buzzer on/off, 7 counted buzz.
inline constexpr std::uint8_t kRoleNone = 0;
inline constexpr std::uint8_t kRoleBuzzer = 6;
inline constexpr std::uint8_t kRoleCountedBuzz = 7;

// By ColorIndex.
inline constexpr std::array<std::uint8_t, 5> kColorToRole{1, 2, 3, 4, 5};
inline constexpr std::array<ColorIndex, 8> kRoleToColor{
    kNoUnit,           ColorIndex::Red,  ColorIndex::Yellow,
    ColorIndex::Green, ColorIndex::Blue, ColorIndex::Clear,
    kNoUnit,           kNoUnit};

inline constexpr int kTowerPositions = static_cast<int>(res::kTowerPictureIds.size());
inline constexpr int kSlots = static_cast<int>(res::kSlotButtonIds.size());

// Unlit and lit tier pictures by ColorIndex.
struct TierBitmaps {
    int unlit;
    int lit;
};
inline constexpr std::array<TierBitmaps, 5> kTierBitmaps{
    TierBitmaps{res::kRedUnlitBitmap, res::kRedLitBitmap},
    TierBitmaps{res::kYellowUnlitBitmap, res::kYellowLitBitmap},
    TierBitmaps{res::kGreenUnlitBitmap, res::kGreenLitBitmap},
    TierBitmaps{res::kBlueUnlitBitmap, res::kBlueLitBitmap},
    TierBitmaps{res::kClearUnlitBitmap, res::kClearLitBitmap}};

}  // namespace qv
