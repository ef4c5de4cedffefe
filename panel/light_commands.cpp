// A press on a slot button becomes one device command: an LED unit on or off,
// the buzzer on or off, or the counted buzz.
#include "device/device_codes.h"
#include "panel/button_tips.h"
#include "panel/main_panel.h"
#include "res/main_dialog_ids.h"

namespace qv {

namespace {

std::uint8_t Byte(BuzzerCode code) {
    return static_cast<std::uint8_t>(code);
}

// BuzzerCode of the checked buzzer radio button; stop when none is checked.
BuzzerCode BuzzerCodeOf(int buzzerPattern) {
    return buzzerPattern >= 0 && buzzerPattern < static_cast<int>(kBuzzerCode.size())
               ? kBuzzerCode[static_cast<std::size_t>(buzzerPattern)]
               : BuzzerCode::Stop;
}

}  // namespace

void MainPanel::OnSlotButton(int slot) {
    if (slot < 0 || slot >= kSlots) {
        return;
    }
    const std::uint8_t role = slotRole_[static_cast<std::size_t>(slot)];
    const ui::ControlId button = res::kSlotButtonIds[static_cast<std::size_t>(slot)];
    if (role >= 1 && role <= 5) {
        // Slot 6 has no tier picture beside it and never carries a unit.
        if (slot > 5) {
            return;
        }
        const std::uint8_t color = roleToColor[role];
        ToggleLedUnit(color);
        ShowLedState(color, res::kTowerPictureIds[static_cast<std::size_t>(slot + 1)], button);
    } else if (role == kRoleBuzzer) {
        ToggleBuzzer();
        SetBuzzerButtonImage(button, buzzerIdle_);
    } else if (role == kRoleCountedBuzz) {
        SoundCountedBuzz();
    }
}

void MainPanel::ToggleLedUnit(std::uint8_t color) {
    if (color > kMaxColor) {
        return;
    }
    UpdateData(true);
    // A unit that is on always goes off; the next press switches it on in the
    // pattern selected then.
    std::uint8_t code = 0;
    if (ledState_[color] == 0 && lightPattern_ >= 0 && lightPattern_ <= 4) {
        code = static_cast<std::uint8_t>(lightPattern_ + 1);
    }
    const std::uint8_t unit = kUnitCode[color];
    CallWithReconnect(device_, deviceStatus_,
                      [unit, code](TowerDevice& d) { return d.SetLight(unit, code); });
    ledState_[color] = code;  // the screen follows the request, answered or not
}

void MainPanel::ToggleBuzzer() {
    UpdateData(true);
    BuzzerCode code = BuzzerCode::Stop;
    const bool wasIdle = buzzerIdle_;
    if (wasIdle) {
        code = BuzzerCodeOf(buzzerPattern_);
    }
    const std::uint8_t pitchA = settings_.pitchA;
    const std::uint8_t pitchB = settings_.pitchB;
    CallWithReconnect(device_, deviceStatus_, [code, pitchA, pitchB](TowerDevice& d) {
        return d.SetBuzEx(Byte(code), 0, pitchA, pitchB);
    });
    buzzerIdle_ = !wasIdle;
}

void MainPanel::SoundCountedBuzz() {
    UpdateData(true);
    const BuzzerCode code = BuzzerCodeOf(buzzerPattern_);
    const PanelSettings data = settings_;
    CallWithReconnect(device_, deviceStatus_, [code, data](TowerDevice& d) {
        return d.SetBuzEx(Byte(code), data.buzzerCount, data.pitchA, data.pitchB);
    });
}

void MainPanel::SetBuzzerButtonImage(ui::ControlId button, bool idle) {
    Wnd().SetButtonImage(button, idle ? buzzerStartImage_ : buzzerStopImage_);
    Wnd().SetControlTip(button, idle ? kStartBuzzerTip : kStopBuzzerTip);
}

}  // namespace qv
