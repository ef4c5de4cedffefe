// The panel's commands to the tower: an LED unit on or off, the buzzer on or
// off, the counted buzz and the reset, each tried again after a reopen when it
// fails. It keeps what the panel last asked of each unit and of the buzzer,
// and the connection status, so the screen can follow the requests.
#pragma once

#include <array>
#include <cstdint>

#include "device/device_codes.h"
#include "device/tower_device.h"
#include "settings/panel_settings.h"

namespace qv {

class TowerCommands {
  public:
    explicit TowerCommands(TowerDevice& device) : device_(device) {}

    // Opens the device and keeps the result as the connection status.
    int Open();
    // Resets the tower: every unit off and the buzzer idle.
    void Reset();
    // The end of the panel: reset and close, without a second try.
    void ResetAndClose();

    // A unit that is on goes off; one that is off goes on in `pattern`.
    void ToggleUnit(ColorIndex color, LightPattern pattern);
    // An idle buzzer starts in `pattern`, a sounding one stops.
    void ToggleBuzzer(BuzzerPattern pattern, const PanelSettings& settings);
    void SoundCountedBuzz(BuzzerPattern pattern, const PanelSettings& settings);

    int Status() const { return status_; }
    // The light code last asked of the unit of `color`.
    std::uint8_t LedState(ColorIndex color) const { return ledState_.at(IndexOf(color)); }
    const std::array<std::uint8_t, kColorCount>& LedStates() const { return ledState_; }
    bool BuzzerIdle() const { return buzzerIdle_; }

  private:
    TowerDevice& device_;
    int status_ = 0;
    std::array<std::uint8_t, kColorCount> ledState_{};
    bool buzzerIdle_ = true;
};

}  // namespace qv
