/*
 * Draws tower units lit or unlit and carries out what BlinkCycle decides. ShowUnit draws a unit
 * and, for the first blinking one, starts the cycle; after that each tick passes from OnTimer to
 * ApplyBlinkEffects, which sets timers and redraws the affected patterns. Blinking units share
 * cycle_ and so stay in step.
 */
#include "panel/blink_animation.h"

#include "res/main_dialog_ids.h"

namespace qv {

namespace {

constexpr std::uint8_t kSteady = static_cast<std::uint8_t>(LightCode::Steady);

}  // namespace

// This resets state only and kills no timer; Stop does that for a window whose timers still run.
void BlinkAnimation::Restart() {
    running_ = false;
    cycle_ = BlinkCycle{};
}

void BlinkAnimation::Stop(ui::Window& wnd) {
    for (int id : kBlinkTimers) {
        wnd.KillTimer(id);
    }
    running_ = false;
}

void BlinkAnimation::SetTierPicture(ui::Window& wnd, ui::ControlId picture, ColorIndex color,
                                    bool lit) const {
    if (picture == ui::kNoControl || !IsUnitColor(color)) {
        return;
    }
    wnd.SetPicture(picture, lit ? pictures_[IndexOf(color)].lit : pictures_[IndexOf(color)].unlit);
}

// Draws every unit in `state` by its pattern's counter.
void BlinkAnimation::ShowUnitsInState(ui::Window& wnd, std::uint8_t state) const {
    const bool lit = cycle_.Lit(state);
    // Slot k is drawn at picture id k + 1, and the last slot is left out.
    for (std::size_t k = 0; k < kSlots - 1; ++k) {
        const ColorIndex color = kRoleToColor[slotRoles_[k]];
        if (IsUnitColor(color) && commands_.LedState(color) == state) {
            SetTierPicture(wnd, res::kTowerPictureIds[k + 1], color, lit);
        }
    }
}

void BlinkAnimation::ApplyBlinkEffects(ui::Window& wnd, const BlinkEffects& effects) {
    for (int id : kBlinkTimers) {
        // kKeep is -1 and matches neither branch. A cycle start, for example, sets timers 2, 3 and
        // 4 to 250, 80 and 100 ms and keeps timer 1.
        const int period = effects.timers[static_cast<std::size_t>(id - 1)];
        if (period > 0) {
            wnd.SetTimer(id, period);
        } else if (period == BlinkEffects::kStop) {
            wnd.KillTimer(id);
        }
    }
    for (std::uint8_t state = BlinkCycle::kPt1; state <= BlinkCycle::kPt4; ++state) {
        if (effects.redraw[static_cast<std::size_t>(state - BlinkCycle::kPt1)]) {
            ShowUnitsInState(wnd, state);
        }
    }
}

void BlinkAnimation::ShowUnit(ui::Window& wnd, ColorIndex color, ui::ControlId picture) {
    if (!IsUnitColor(color)) {
        return;
    }
    const std::uint8_t state = commands_.LedState(color);
    if (state == 0) {
        SetTierPicture(wnd, picture, color, false);
        for (std::uint8_t s : commands_.LedStates()) {
            if (BlinkCycle::IsBlinking(s)) {
                return;  // the cycle goes on for the others
            }
        }
        // The step and flash timers run out within this cycle and change
        // nothing on screen.
        wnd.KillTimer(kCycleTimer);
        // Clearing this lets the next blinking unit start a fresh cycle.
        running_ = false;
    } else if (state == kSteady) {
        SetTierPicture(wnd, picture, color, true);
    } else if (BlinkCycle::IsBlinking(state)) {
        // A unit joining a running cycle shows at once what its pattern shows now.
        ShowUnitsInState(wnd, state);
        if (!running_) {
            ApplyBlinkEffects(wnd, cycle_.StartCycle());
            // StartCycle does not set the cycle timer, so it is started here. If SetTimer returns
            // 0, running_ stays false and the next blinking unit tries again.
            running_ = wnd.SetTimer(kCycleTimer, kCyclePeriod) != 0;
        }
    }
}

void BlinkAnimation::OnTimer(ui::Window& wnd, int id) {
    // At the first 250 ms tick pt1Count goes from 0 to 1, which is odd, so pattern 1 units are
    // redrawn unlit.
    ApplyBlinkEffects(wnd, cycle_.OnTimer(id));
}

}  // namespace qv
