/*
 * Turns panel requests into device calls and records what was asked. Toggles choose their command
 * from the recorded state, not from the device, and update that state whatever the call returns;
 * status_ carries the connection result.
 */
#include "panel/tower_commands.h"

namespace qv {

namespace {

std::uint8_t Byte(BuzzerCode code) {
    return static_cast<std::uint8_t>(code);
}

}  // namespace

int TowerCommands::Open() {
    status_ = device_.Open();
    return status_;
}

void TowerCommands::Reset() {
    // Cleared before the call, so the panel counts everything as off even when the tower does not
    // answer.
    buzzerIdle_ = true;
    ledState_.fill(0);
    CallWithReconnect(device_, status_, [](TowerDevice& d) { return d.Reset(); });
}

void TowerCommands::ResetAndClose() {
    // Called directly, so a failed reset cannot reopen the device just before it is closed.
    device_.Reset();
    device_.Close();
}

void TowerCommands::ToggleUnit(ColorIndex color, LightPattern pattern) {
    // A color without a unit has no entry in ledState_, so it must be turned away before indexing.
    if (!IsUnitColor(color)) {
        return;
    }
    // A unit that is on always goes off; the next press switches it on in the
    // pattern selected then.
    const auto code = static_cast<std::uint8_t>(
        ledState_[IndexOf(color)] == 0 ? LightCodeOf(pattern) : LightCode::Off);
    const std::uint8_t unit = ByteOf(UnitCodeOf(color));
    CallWithReconnect(device_, status_,
                      [unit, code](TowerDevice& d) { return d.SetLight(unit, code); });
    ledState_[IndexOf(color)] = code;  // the screen follows the request, answered or not
}

void TowerCommands::ToggleBuzzer(BuzzerPattern pattern, const PanelSettings& settings) {
    const bool wasIdle = buzzerIdle_;
    const BuzzerCode code = wasIdle ? BuzzerCodeOf(pattern) : BuzzerCode::Stop;
    const std::uint8_t pitchA = settings.pitchA;
    const std::uint8_t pitchB = settings.pitchB;
    CallWithReconnect(device_, status_, [code, pitchA, pitchB](TowerDevice& d) {
        // The count is 0 here; only SoundCountedBuzz passes the configured count.
        return d.SetBuzEx(Byte(code), 0, pitchA, pitchB);
    });
    buzzerIdle_ = !wasIdle;
}

// Leaves buzzerIdle_ alone, so the on/off button keeps its picture and its next action.
void TowerCommands::SoundCountedBuzz(BuzzerPattern pattern, const PanelSettings& settings) {
    const BuzzerCode code = BuzzerCodeOf(pattern);
    CallWithReconnect(device_, status_, [code, settings](TowerDevice& d) {
        return d.SetBuzEx(Byte(code), settings.buzzerCount, settings.pitchA, settings.pitchB);
    });
}

}  // namespace qv
