// Where the cap, the units and the base stand in the tower column and what each
// slot button beside them does, worked out from the tier colors alone. The main
// window applies it to its controls.
#pragma once

#include <array>
#include <cstdint>

#include "panel/panel_tables.h"
#include "settings/panel_settings.h"

namespace qv {

// What a tower position shows after a layout. A unit position shows the unlit
// picture of the unit whose slot stands beside it.
enum class TowerPicture : std::uint8_t { Hidden, Cap, Unit, Base };

struct TowerLayout {
    std::array<TowerPicture, kTowerPositions> pictures{};
    std::array<std::uint8_t, kSlots> slotRole{};
    // The base holds the buzzer; its slot is one above it, the counted buzz's
    // slot right beside it.
    int basePosition = 0;

    static constexpr TowerLayout For(const std::array<ColorIndex, kMaxTiers>& tierColors);
};

constexpr TowerLayout TowerLayout::For(const std::array<ColorIndex, kMaxTiers>& tierColors) {
    const int tierCount = TierCount(tierColors);
    // With one to three units the tower starts one position down, under a cap
    // on position 1; with none, four or five it starts under the cap of
    // position 0. So three and four units both put the base on position 5.
    const bool capMovesDown = tierCount >= 1 && tierCount <= 3;
    const int firstSlot = capMovesDown ? 1 : 0;

    TowerLayout layout;
    layout.pictures.fill(TowerPicture::Hidden);
    layout.slotRole.fill(kRoleNone);
    layout.pictures[capMovesDown ? 1 : 0] = TowerPicture::Cap;
    for (int i = 0; i < tierCount; ++i) {
        const auto slot = static_cast<std::size_t>(firstSlot + i);
        layout.slotRole[slot] = kColorToRole[IndexOf(tierColors[static_cast<std::size_t>(i)])];
        layout.pictures[slot + 1] = TowerPicture::Unit;
    }
    layout.basePosition = firstSlot + tierCount + 1;
    const auto base = static_cast<std::size_t>(layout.basePosition);
    layout.pictures[base] = TowerPicture::Base;
    layout.slotRole[base - 1] = kRoleBuzzer;
    layout.slotRole[base] = kRoleCountedBuzz;
    return layout;
}

}  // namespace qv
