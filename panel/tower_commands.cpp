#include "panel/tower_commands.h"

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

int TowerCommands::Open() {
    status_ = device_.Open();
    return status_;
}

void TowerCommands::Reset() {
    buzzerIdle_ = true;
    ledState_.fill(0);
    CallWithReconnect(device_, status_, [](TowerDevice& d) { return d.Reset(); });
}

void TowerCommands::ResetAndClose() {
    device_.Reset();
    device_.Close();
}

void TowerCommands::ToggleUnit(std::uint8_t color, int lightPattern) {
    if (color > kMaxColor) {
        return;
    }
    // A unit that is on always goes off; the next press switches it on in the
    // pattern selected then.
    std::uint8_t code = 0;
    if (ledState_[color] == 0 && lightPattern >= 0 && lightPattern <= 4) {
        code = static_cast<std::uint8_t>(lightPattern + 1);
    }
    const std::uint8_t unit = kUnitCode[color];
    CallWithReconnect(device_, status_,
                      [unit, code](TowerDevice& d) { return d.SetLight(unit, code); });
    ledState_[color] = code;  // the screen follows the request, answered or not
}

void TowerCommands::ToggleBuzzer(int buzzerPattern, const PanelSettings& settings) {
    const bool wasIdle = buzzerIdle_;
    const BuzzerCode code = wasIdle ? BuzzerCodeOf(buzzerPattern) : BuzzerCode::Stop;
    const std::uint8_t pitchA = settings.pitchA;
    const std::uint8_t pitchB = settings.pitchB;
    CallWithReconnect(device_, status_, [code, pitchA, pitchB](TowerDevice& d) {
        return d.SetBuzEx(Byte(code), 0, pitchA, pitchB);
    });
    buzzerIdle_ = !wasIdle;
}

void TowerCommands::SoundCountedBuzz(int buzzerPattern, const PanelSettings& settings) {
    const BuzzerCode code = BuzzerCodeOf(buzzerPattern);
    CallWithReconnect(device_, status_, [code, settings](TowerDevice& d) {
        return d.SetBuzEx(Byte(code), settings.buzzerCount, settings.pitchA, settings.pitchB);
    });
}

}  // namespace qv
