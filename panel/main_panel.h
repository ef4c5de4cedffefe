// The main window: the tower picture with its slot buttons, the two pattern
// radio groups and the cfg button. It owns the settings record and the
// handlers, and composes the pictures, the tower view, the tower commands and
// the blink animation.
#pragma once

#include <cstdint>
#include <string>

#include "device/tower_device.h"
#include "panel/blink_animation.h"
#include "panel/panel_pictures.h"
#include "panel/tower_commands.h"
#include "panel/tower_view.h"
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
    const PanelSettings& Settings() const { return settings_; }
    int DeviceStatus() const { return commands_.Status(); }
    std::uint8_t LedState(ColorIndex color) const { return commands_.LedState(color); }
    bool BuzzerIdle() const { return commands_.BuzzerIdle(); }
    bool LightTimerOn() const { return animation_.Running(); }

  protected:
    void DoDataExchange(ui::DataExchange& dx) override;

  private:
    void SetBuzzerButtonImage(ui::ControlId button, bool idle);

    // Shows a unit's new state on its slot button and in the tower.
    void ShowLedState(ColorIndex color, ui::ControlId picture, ui::ControlId button);

    // Settings.
    std::string GetSettingsFolder() const;
    void LoadSettings();
    void SaveSettings();

    void OnCfgButton();
    // The configuration dialog's connection check: opens the device again and
    // keeps the result as the connection status.
    int ReopenDevice();

    TowerCommands commands_;
    const UserDirs userDirs_;

    ui::Image appIcon_;
    PanelSettings settings_ = kDefaultPanelSettings;
    PanelPictures pictures_;
    ui::Image cfgIcon_;
    // The checked radio button of each pattern group, as the window exchanges
    // it (-1 when none is checked): a LightPattern and a BuzzerPattern.
    int lightPattern_ = 0;
    int buzzerPattern_ = 0;
    TowerView view_{pictures_};
    BlinkAnimation animation_{commands_, view_.SlotRoles(), pictures_.units};
};

}  // namespace qv
