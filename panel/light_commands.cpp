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
    const std::uint8_t role = slotRole[static_cast<std::size_t>(slot)];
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
        SetBuzzerButtonImage(button, buzzerIdle);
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
    if (ledState[color] == 0 && lightPattern >= 0 && lightPattern <= 4) {
        code = static_cast<std::uint8_t>(lightPattern + 1);
    }
    const std::uint8_t unit = kUnitCode[color];
    CallWithReconnect(device_, deviceStatus,
                      [unit, code](TowerDevice& d) { return d.SetLight(unit, code); });
    ledState[color] = code;  // the screen follows the request, answered or not
}

void MainPanel::ToggleBuzzer() {
    UpdateData(true);
    BuzzerCode code = BuzzerCode::Stop;
    int newIdle = 1;
    if (buzzerIdle == 1) {
        code = BuzzerCodeOf(buzzerPattern);
        newIdle = 0;
    }
    const std::uint8_t pitchA = initData.pitchA;
    const std::uint8_t pitchB = initData.pitchB;
    CallWithReconnect(device_, deviceStatus, [code, pitchA, pitchB](TowerDevice& d) {
        return d.SetBuzEx(Byte(code), 0, pitchA, pitchB);
    });
    buzzerIdle = newIdle;
}

void MainPanel::SoundCountedBuzz() {
    UpdateData(true);
    const BuzzerCode code = BuzzerCodeOf(buzzerPattern);
    const PanelSettings data = initData;
    CallWithReconnect(device_, deviceStatus, [code, data](TowerDevice& d) {
        return d.SetBuzEx(Byte(code), data.buzzerCount, data.pitchA, data.pitchB);
    });
}

void MainPanel::SetBuzzerButtonImage(ui::ControlId button, int idle) {
    Wnd().SetButtonImage(button, idle == 1 ? buzzerStartImage : buzzerStopImage);
    Wnd().SetControlTip(button, idle == 1 ? kStartBuzzerTip : kStopBuzzerTip);
}

}  // namespace qv
