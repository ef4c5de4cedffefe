// The on-screen mirror of the light patterns: the blink cycle decides, this
// part hands prepared pictures to the tier controls and runs the timers.
#include "device/device_codes.h"
#include "panel/button_tips.h"
#include "panel/main_panel.h"
#include "res/main_dialog_ids.h"

namespace qv {

namespace {

constexpr std::uint8_t kSteady = static_cast<std::uint8_t>(LightCode::Steady);

}  // namespace

void MainPanel::SetTierPicture(ui::ControlId picture, std::uint8_t color, bool lit) {
    if (picture == ui::kNoControl || color > kMaxColor) {
        return;
    }
    Wnd().SetPicture(picture, lit ? unitImages_[color].lit : unitImages_[color].unlit);
}

// Draws every unit in `state` by its pattern's counter.
void MainPanel::ShowUnitsInState(std::uint8_t state) {
    const bool lit = blink_.Lit(state);
    for (std::size_t k = 0; k < kSlots - 1; ++k) {
        const std::uint8_t color = roleToColor[slotRole_[k]];
        if (color <= kMaxColor && commands_.LedState(color) == state) {
            SetTierPicture(res::kTowerPictureIds[k + 1], color, lit);
        }
    }
}

void MainPanel::ApplyBlinkEffects(const BlinkEffects& effects) {
    for (int id : kBlinkTimers) {
        const int period = effects.timers[static_cast<std::size_t>(id - 1)];
        if (period > 0) {
            Wnd().SetTimer(id, period);
        } else if (period == BlinkEffects::kStop) {
            Wnd().KillTimer(id);
        }
    }
    for (std::uint8_t state = BlinkCycle::kPt1; state <= BlinkCycle::kPt4; ++state) {
        if (effects.redraw[static_cast<std::size_t>(state - BlinkCycle::kPt1)]) {
            ShowUnitsInState(state);
        }
    }
}

void MainPanel::ShowLedState(std::uint8_t color, ui::ControlId picture, ui::ControlId button) {
    if (color > kMaxColor) {
        return;
    }
    const std::uint8_t state = commands_.LedState(color);
    if (button != ui::kNoControl) {
        Wnd().SetButtonImage(button, state != 0 ? switchOffImage_ : switchOnImage_);
        Wnd().SetControlTip(button, LedButtonTip(color, state != 0));
    }
    if (state == 0) {
        SetTierPicture(picture, color, false);
        for (std::uint8_t s : commands_.LedStates()) {
            if (BlinkCycle::IsBlinking(s)) {
                return;  // the cycle goes on for the others
            }
        }
        // The step and flash timers run out within this cycle and change
        // nothing on screen.
        Wnd().KillTimer(kCycleTimer);
        lightTimerOn_ = false;
    } else if (state == kSteady) {
        SetTierPicture(picture, color, true);
    } else if (BlinkCycle::IsBlinking(state)) {
        // A unit joining a running cycle shows at once what its pattern shows now.
        ShowUnitsInState(state);
        if (!lightTimerOn_) {
            ApplyBlinkEffects(blink_.StartCycle());
            lightTimerOn_ = Wnd().SetTimer(kCycleTimer, kCyclePeriod) != 0;
        }
    }
}

void MainPanel::OnTimer(int id) {
    ApplyBlinkEffects(blink_.OnTimer(id));
}

}  // namespace qv
