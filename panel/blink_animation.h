// The on-screen mirror of the light patterns: the blink cycle decides, this
// class hands the prepared pictures to the tier controls and runs the timers.
#pragma once

#include <array>
#include <cstdint>

#include "device/device_codes.h"
#include "panel/blink_cycle.h"
#include "panel/panel_pictures.h"
#include "panel/panel_tables.h"
#include "panel/tower_commands.h"
#include "ui/dialog_template.h"
#include "ui/window.h"

namespace qv {

class BlinkAnimation {
  public:
    // Reads the units' states, the slots' roles and the pictures where the
    // panel keeps them; they outlive the animation.
    BlinkAnimation(const TowerCommands& commands, const std::array<std::uint8_t, kSlots>& slotRoles,
                   const UnitPictureSet& pictures)
        : commands_(commands), slotRoles_(slotRoles), pictures_(pictures) {}

    // A new window: the cycle starts from the beginning, no timer runs.
    void Restart();
    // Kills every timer of the animation.
    void Stop(ui::Window& wnd);
    // Shows the unit of `color` at `picture` in its current state, and starts
    // the cycle for a blinking unit or ends it when no unit blinks any more.
    void ShowUnit(ui::Window& wnd, ColorIndex color, ui::ControlId picture);
    void OnTimer(ui::Window& wnd, int id);

    bool Running() const { return running_; }

  private:
    void SetTierPicture(ui::Window& wnd, ui::ControlId picture, ColorIndex color, bool lit) const;
    void ShowUnitsInState(ui::Window& wnd, std::uint8_t state) const;
    void ApplyBlinkEffects(ui::Window& wnd, const BlinkEffects& effects);

    const TowerCommands& commands_;
    const std::array<std::uint8_t, kSlots>& slotRoles_;
    const UnitPictureSet& pictures_;
    BlinkCycle cycle_;  // blinkPhase and the counters pt1Count to pt4Count
    bool running_ = false;
};

}  // namespace qv
