// The configuration dialog: tier count and colors of the LED units, the two
// buzzer pitches and the buzz count, and the device's connection status. It
// works on copies the owner fills in; only OK hands values back.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "settings/panel_settings.h"
#include "ui/dialog.h"
#include "ui/image.h"

namespace qv {

class ConfigDialog : public ui::Dialog {
  public:
    // Opens the device again and returns the new status; the owner keeps the
    // result. Without it, the connection check only shows the status.
    using ReopenDevice = std::function<int()>;
    explicit ConfigDialog(ReopenDevice reopen = {});

    // Handlers the window layer calls.
    bool OnInitDialog() override;
    void OnCommand(ui::ControlId id, ui::Notification code) override;
    void OnDestroy() override;
    // A white dialog with its labels drawn straight onto it.
    ui::CtlColors OnCtlColor() const override { return {ui::Brush::White, ui::Brush::White}; }

    // Called by the owner before the window opens.
    void SetBuzzerSettings(int pitchCodeA, int pitchCodeB, std::uint8_t count);
    // The colors OK confirmed: none for every tier past the tier count.
    void GetTierColors(std::span<ColorIndex, kMaxTiers> destination) const;

    // Filled in by the owner before the window opens, read back after OK.
    int shownStatus = -100;
    int tierCount = 0;
    // Also remembers the color of a tier that is switched off.
    std::array<ColorIndex, kMaxTiers> tierColors{ColorIndex::Red, kNoUnit, kNoUnit, kNoUnit,
                                                 kNoUnit};
    int pitchPosA = 14;
    int pitchPosB = 14;
    std::uint8_t buzzerCount = 1;

  protected:
    void OnOK() override;

  private:
    // Tiers and colors.
    void FillColorLists();
    void UpdateColorLists();
    void OnTierCountChanged();
    void OnColorChanged();
    bool ReadTierColors();

    void NameControls();

    // Connection.
    void OnConnectionCheck();
    void ShowDeviceStatus();

    // Buzzer group.
    void SetUpBuzzerControls();
    void PlaceBuzzerControls();
    void ShowPitchLabel(ui::ControlId label, int position);
    void OnPitchDefault();
    void ReadBuzzerSettings();

    ReopenDevice reopenDevice_;
    ui::Image titleBitmap_;
    ui::Image colorImages_;
    ui::Image checkIcon_;
};

}  // namespace qv
