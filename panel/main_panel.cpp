/*
 * Runs the main window from start-up to close. Start-up loads the pictures and the settings, lays
 * out the tower and then opens the device. After that a click enters through OnCommand, goes to
 * the slot or configuration handler, becomes a call on commands_, and the screen is redrawn from
 * the state commands_ keeps. settings_ is the shared record: the layout and the buzzer commands
 * read it, a confirmed configuration replaces it, and it is written out when the window is
 * destroyed.
 */
#include "panel/main_panel.h"

#include <utility>

#include "config/config_dialog.h"
#include "device/pitch_table.h"
#include "panel/button_tips.h"
#include "res/main_dialog_ids.h"
#include "res/main_dialog_template.h"
#include "res/resource_ids.h"

namespace qv {

namespace {

constexpr char kVersionSuffix[] = " ver. 1.0.0";
constexpr char kSaveFailure[] = "Failure : Save init data.";
constexpr char kErrorCaption[] = "Error";

}  // namespace

MainPanel::MainPanel(TowerDevice& device, UserDirs userDirs)
    : ui::Dialog(res::kMainDialogTemplate), commands_(device), userDirs_(std::move(userDirs)) {}

// Serves both directions of UpdateData: true brings the checked radio buttons into the members
// before a press is handled, false shows the members' values at start-up.
void MainPanel::DoDataExchange(ui::DataExchange& dx) {
    dx.Radio(res::kLightPatternGroup, lightPattern_);
    dx.Radio(res::kBuzzerPatternGroup, buzzerPattern_);
}

bool MainPanel::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    ui::Window& wnd = Wnd();
    appIcon_ = wnd.LoadIcon(res::kAppIcon);
    wnd.SetIcon(appIcon_);
    // The window stays hidden while its controls are filled and is shown once the last picture is
    // set.
    wnd.ShowWindow(false);
    wnd.SetWindowText(wnd.GetWindowText() + kVersionSuffix);
    pictures_.Load(wnd);
    animation_.Restart();
    // Pictures and settings both have to be in place before the first layout, which draws from
    // them.
    LoadSettings();
    ApplyTowerLayout();
    // These only set the members; UpdateData(false) below checks the first radio button of each
    // group.
    lightPattern_ = 0;
    buzzerPattern_ = 0;
    wnd.SetPicture(res::kLightLegend, pictures_.switchOn);
    wnd.SetPicture(res::kBuzzerLegend, pictures_.buzzerStart);
    cfgIcon_ = wnd.LoadIcon(res::kCfgIcon);
    wnd.SetButtonIcon(res::kCfgButton, cfgIcon_);
    wnd.SetControlTip(res::kCfgButton, kCfgTip);
    // One index walks both radio groups and both tip tables, so the buzzer group and the tables
    // need at least as many entries as the light group.
    for (std::size_t i = 0; i < res::kLightPatternRadios.size(); ++i) {
        wnd.SetControlTip(res::kLightPatternRadios[i], kLightPatternTips[i]);
        wnd.SetControlTip(res::kBuzzerPatternRadios[i], kBuzzerPatternTips[i]);
    }
    wnd.SetPicture(res::kLightBackdrop, pictures_.backdrop);
    wnd.SetPicture(res::kBuzzerBackdrop, pictures_.backdrop);
    wnd.SetPicture(res::kLogoPicture, pictures_.logo);
    wnd.SetPicture(res::kLabelPicture, pictures_.label);
    // The result is kept as the connection status and does not stop start-up, so the window also
    // opens without a tower.
    commands_.Open();
    wnd.SetPicture(res::kTowerPictureIds[0], pictures_.cap);
    wnd.ShowWindow(true);
    UpdateData(false);
    return false;  // no control takes the focus at start
}

void MainPanel::ApplyTowerLayout() {
    ui::Window& wnd = Wnd();
    view_.Show(wnd, settings_);
    // The blinking stops and the commands clear their unit and buzzer state before the view shows
    // everything off; otherwise a later tick could draw a lit picture over it.
    animation_.Stop(wnd);
    commands_.Reset();
    view_.ShowAllOff(wnd);
}

void MainPanel::ApplySettings(const PanelSettings& data) {
    // The new record lives in memory only until OnDestroy saves it.
    settings_ = data;
    ApplyTowerLayout();
}

// A click on the cfg button or a slot button ends here; every other command or notification goes
// on to the base dialog.
void MainPanel::OnCommand(ui::ControlId id, ui::Notification code) {
    if (code == ui::Notification::Clicked) {
        if (id == res::kCfgButton) {
            OnCfgButton();
            return;
        }
        for (int slot = 0; slot < kSlots; ++slot) {
            if (res::kSlotButtonIds[static_cast<std::size_t>(slot)] == id) {
                OnSlotButton(slot);
                return;
            }
        }
    }
    ui::Dialog::OnCommand(id, code);
}

// A press on a slot button becomes one command: an LED unit on or off, the
// buzzer on or off, or the counted buzz.
void MainPanel::OnSlotButton(int slot) {
    if (slot < 0 || slot >= kSlots) {
        return;
    }
    // The role comes from the current layout, so the same button can switch a unit in one
    // configuration and the buzzer in another.
    const std::uint8_t role = view_.SlotRoles()[static_cast<std::size_t>(slot)];
    const ui::ControlId button = res::kSlotButtonIds[static_cast<std::size_t>(slot)];
    if (role >= 1 && role <= 5) {
        // Slot 6 has no tier picture beside it and never carries a unit.
        if (slot > 5) {
            return;
        }
        const ColorIndex color = kRoleToColor[role];
        // Without this the command would use the pattern from the last exchange, not the one
        // checked now.
        UpdateData(true);
        commands_.ToggleUnit(color, static_cast<LightPattern>(lightPattern_));
        // The picture beside slot n stands at tower position n + 1: slot 2 with role 2 toggles
        // Yellow and redraws position 3.
        ShowLedState(color, res::kTowerPictureIds[static_cast<std::size_t>(slot + 1)], button);
    } else if (role == kRoleBuzzer) {
        UpdateData(true);
        commands_.ToggleBuzzer(static_cast<BuzzerPattern>(buzzerPattern_), settings_);
        SetBuzzerButtonImage(button, commands_.BuzzerIdle());
    } else if (role == kRoleCountedBuzz) {
        UpdateData(true);
        commands_.SoundCountedBuzz(static_cast<BuzzerPattern>(buzzerPattern_), settings_);
    }
}

void MainPanel::SetBuzzerButtonImage(ui::ControlId button, bool idle) {
    Wnd().SetButtonImage(button, idle ? pictures_.buzzerStart : pictures_.buzzerStop);
    Wnd().SetControlTip(button, idle ? kStartBuzzerTip : kStopBuzzerTip);
}

// Reads the state left by the last command, so it has to run after ToggleUnit. With kNoControl
// only the tower picture is updated.
void MainPanel::ShowLedState(ColorIndex color, ui::ControlId picture, ui::ControlId button) {
    if (!IsUnitColor(color)) {
        return;
    }
    const bool on = commands_.LedState(color) != 0;
    if (button != ui::kNoControl) {
        // The button shows what the next press will do, not the present state: a lit unit gets the
        // switch-off picture.
        Wnd().SetButtonImage(button, on ? pictures_.switchOff : pictures_.switchOn);
        Wnd().SetControlTip(button, LedButtonTip(color, on));
    }
    animation_.ShowUnit(Wnd(), color, picture);
}

void MainPanel::OnTimer(int id) {
    animation_.OnTimer(Wnd(), id);
}

// Enter and Escape neither close the window nor press a button.
bool MainPanel::WantsDialogKey(ui::Key /*key*/) const {
    return false;
}

void MainPanel::OnDestroy() {
    ui::Dialog::OnDestroy();
    commands_.ResetAndClose();
    animation_.Stop(Wnd());
    SaveSettings();
    pictures_.Reset();
}

int MainPanel::ReopenDevice() {
    return commands_.Open();
}

// The dialog works on copies; only OK changes the settings and lays the tower
// out again.
void MainPanel::OnCfgButton() {
    // The dialog reaches the device only through this callback, so a reopen from there also
    // updates the panel's connection status.
    ConfigDialog dlg([this] { return ReopenDevice(); });
    // The tower ends at the first tier without a unit; the tiers below it keep
    // the dialog's own defaults.
    const int count = TierCount(settings_.tierColors);
    for (int t = 0; t < count; ++t) {
        dlg.tierColors[static_cast<std::size_t>(t)] =
            settings_.tierColors[static_cast<std::size_t>(t)];
    }
    dlg.tierCount = count;
    dlg.SetBuzzerSettings(settings_.pitchA, settings_.pitchB, settings_.buzzerCount);
    dlg.shownStatus = commands_.Status();
    // Any other result leaves the tower as it is, with lit units and a sounding buzzer untouched,
    // since only ApplySettings resets it.
    if (Wnd().RunModal(dlg) != ui::kResultOk) {
        return;
    }
    // Starting from the current record keeps the value of any field the dialog does not fill in.
    PanelSettings data = settings_;
    dlg.GetTierColors(data.tierColors);
    // The dialog holds each pitch as a position, while the record and the device commands use
    // pitch codes.
    data.pitchA = PitchPositionToCode(dlg.pitchPosA);
    data.pitchB = PitchPositionToCode(dlg.pitchPosB);
    data.buzzerCount = dlg.buzzerCount;
    ApplySettings(data);
}

std::string MainPanel::GetSettingsFolder() const {
    return SettingsFolder(userDirs_);
}

void MainPanel::LoadSettings() {
    // Without a settings folder the bare file name is looked up in the current
    // directory.
    settings_ = ReadSettingsFile(GetSettingsFolder() + kSettingsFileName);
}

void MainPanel::SaveSettings() {
    const std::string folder = GetSettingsFolder();
    // Unlike loading, saving does not fall back to the current directory: with no folder nothing
    // is written and no message appears.
    if (folder.empty()) {
        return;
    }
    // A failed write is only reported; closing goes on.
    if (!WriteSettingsFile(folder + kSettingsFileName, settings_)) {
        Wnd().MessageBox(kSaveFailure, kErrorCaption, ui::MessageIcon::Error);
    }
}

}  // namespace qv
