// The main window: the tower picture with its slot buttons, the two pattern
// radio groups and the cfg button. It owns the settings record, the panel state,
// the pictures and the four animation timers.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "device/tower_device.h"
#include "panel/blink_cycle.h"
#include "panel/panel_tables.h"
#include "settings/panel_settings.h"
#include "settings/settings_file.h"
#include "ui/dialog.h"
#include "ui/image.h"

namespace qv {

class MainPanel : public ui::Dialog {
  public:
    MainPanel(TowerDevice& device, UserDirs userDirs);

    // Handlers the window layer calls.
    bool OnInitDialog() override;
    void OnCommand(ui::ControlId id, ui::Notification code) override;
    void OnTimer(int id) override;
    void OnDestroy() override;
    bool WantsDialogKey(ui::Key key) const override;
    // A black window with white labels and pictures.
    ui::CtlColors OnCtlColor() const override { return {ui::Brush::Black, ui::Brush::White}; }

    // Lays the tower out for the settings record and puts the panel, the
    // animation and the device back into the all-off state.
    void ApplyTowerLayout();
    // Takes a new settings record and lays the tower out for it, as a
    // confirmed configuration does.
    void ApplySettings(const PanelSettings& data);

    // A press on slot button `slot` (0 is the topmost).
    void OnSlotButton(int slot);

    // Panel state, readable for the tests.
    const PanelSettings& Settings() const { return initData; }
    int DeviceStatus() const { return deviceStatus; }
    std::uint8_t LedState(std::uint8_t color) const { return ledState.at(color); }
    int BuzzerIdle() const { return buzzerIdle; }
    bool LightTimerOn() const { return lightTimerOn != 0; }

  protected:
    void DoDataExchange(ui::DataExchange& dx) override;

  private:
    // Tower layout steps.
    void PlaceBase(int n);
    void ResetSlotImages();
    void ShowSlot(int slot, bool visible);

    // Light and buzzer commands.
    void ToggleLedUnit(std::uint8_t color);
    void ToggleBuzzer();
    void SoundCountedBuzz();
    void SetBuzzerButtonImage(ui::ControlId button, int idle);

    // Blink animation.
    void ShowLedState(std::uint8_t color, ui::ControlId picture, ui::ControlId button);
    void SetTierPicture(ui::ControlId picture, std::uint8_t color, bool lit);
    void ShowUnitsInState(std::uint8_t state);
    void ApplyBlinkEffects(const BlinkEffects& effects);

    // Settings.
    std::string GetSettingsFolder() const;
    void LoadSettings();
    void SaveSettings();

    void LoadImages();
    void ReleaseImages();
    void OnCfgButton();
    // The configuration dialog's connection check: opens the device again and
    // keeps the result as the connection status.
    int ReopenDevice();

    TowerDevice& device_;
    const UserDirs userDirs_;

    ui::Image appIcon;
    int lightTimerOn = 0;
    BlinkCycle blink;  // blinkPhase and the counters pt1Count to pt4Count
    PanelSettings initData = kDefaultPanelSettings;
    int deviceStatus = 0;
    std::array<std::uint8_t, 5> ledState{};
    int buzzerIdle = 1;
    ui::Image capImage;
    ui::Image baseImage;
    struct UnitImagePair {
        ui::Image unlit;
        ui::Image lit;
    };
    std::array<UnitImagePair, 5> unitImages;
    ui::Image switchOffImage;
    ui::Image switchOnImage;
    ui::Image buzzerStopImage;
    ui::Image buzzerStartImage;
    ui::Image countedBuzzImage;
    ui::Image cfgIcon;
    ui::Image backdropImage;
    ui::Image logoImage;
    ui::Image labelImage;
    int lightPattern = 0;
    int buzzerPattern = 0;
    std::array<std::uint8_t, kSlots> slotRole{};
};

}  // namespace qv
