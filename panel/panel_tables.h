// The fixed tables of the panel: slot roles, colors and the controls of the
// seven tower positions and slots.
#pragma once

#include <array>
#include <cstdint>

#include "settings/panel_settings.h"
#include "ui/dialog_template.h"

namespace qv {

// What a slot button does: 0 nothing (hidden), 1..5 the LED unit of color
// role - 1, 6 buzzer on/off, 7 counted buzz.
inline constexpr std::uint8_t kRoleNone = 0;
inline constexpr std::uint8_t kRoleBuzzer = 6;
inline constexpr std::uint8_t kRoleCountedBuzz = 7;

inline constexpr std::array<std::uint8_t, 5> colorToRole{1, 2, 3, 4, 5};
inline constexpr std::array<std::uint8_t, 8> roleToColor{kNoUnit, 0, 1, 2, 3, 4, kNoUnit, kNoUnit};

inline constexpr int kTowerPositions = 7;
inline constexpr int kSlots = 7;

// Tower position k, top to bottom.
inline constexpr std::array<ui::ControlId, kTowerPositions> kTowerPictureIds{1021, 1027, 1023, 1024,
                                                                             1025, 1026, 1022};
// Slot k stands beside tower position k + 1.
inline constexpr std::array<ui::ControlId, kSlots> kSlotButtonIds{1006, 1004, 1000, 1001,
                                                                  1002, 1003, 1005};
inline constexpr std::array<ui::ControlId, kSlots> kSlotMarkIds{1028, 1029, 1030, 1031,
                                                                1032, 1033, 1034};

// The radio buttons of the two pattern groups, in group order (LightPattern and
// BuzzerPattern 0 to 4); the first one opens its group.
inline constexpr std::array<ui::ControlId, 5> kLightPatternRadios{1007, 1008, 1009, 1010, 1011};
inline constexpr std::array<ui::ControlId, 5> kBuzzerPatternRadios{1012, 1013, 1014, 1015, 1016};
inline constexpr ui::ControlId kLightPatternGroup = kLightPatternRadios[0];
inline constexpr ui::ControlId kBuzzerPatternGroup = kBuzzerPatternRadios[0];

// The other controls of the main window.
inline constexpr ui::ControlId kCfgButton = 1017;
inline constexpr ui::ControlId kLightLegend = 1019;
inline constexpr ui::ControlId kBuzzerLegend = 1020;
inline constexpr ui::ControlId kLightBackdrop = 1067;
inline constexpr ui::ControlId kBuzzerBackdrop = 1068;
inline constexpr ui::ControlId kLogoPicture = 1069;
inline constexpr ui::ControlId kLabelPicture = 1070;

// Unlit and lit tier pictures by ColorIndex.
struct TierBitmaps {
    int unlit;
    int lit;
};
inline constexpr std::array<TierBitmaps, 5> kTierBitmaps{
    TierBitmaps{146, 144}, TierBitmaps{148, 147}, TierBitmaps{150, 149}, TierBitmaps{162, 161},
    TierBitmaps{163, 164}};

}  // namespace qv
