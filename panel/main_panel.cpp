#include "panel/main_panel.h"

#include <utility>

#include "panel/button_tips.h"
#include "res/artwork_sizes.h"
#include "res/main_dialog_ids.h"
#include "res/main_dialog_template.h"
#include "res/resource_ids.h"

namespace qv {

namespace {

constexpr char kVersionSuffix[] = " ver. 1.0.0";
constexpr char kSaveFailure[] = "Failure : Save init data.";
constexpr char kErrorCaption[] = "Error";
constexpr int kButtonImageSize = 36;

// The width that keeps a picture's own proportions at `height`.
constexpr int WidthAt(const ui::ArtworkSize& native, int height) {
    return height * native.width / native.height;
}

}  // namespace

MainPanel::MainPanel(TowerDevice& device, UserDirs userDirs)
    : ui::Dialog(res::kMainDialogTemplate), commands_(device), userDirs_(std::move(userDirs)) {}

void MainPanel::DoDataExchange(ui::DataExchange& dx) {
    dx.Radio(res::kLightPatternGroup, lightPattern_);
    dx.Radio(res::kBuzzerPatternGroup, buzzerPattern_);
}

bool MainPanel::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    ui::Window& wnd = Wnd();
    appIcon_ = wnd.LoadIcon(res::kAppIcon);
    wnd.SetIcon(appIcon_);
    wnd.ShowWindow(false);
    wnd.SetWindowText(wnd.GetWindowText() + kVersionSuffix);
    LoadImages();
    animation_.Restart();
    LoadSettings();
    ApplyTowerLayout();
    lightPattern_ = 0;
    buzzerPattern_ = 0;
    wnd.SetPicture(res::kLightLegend, switchOnImage_);
    wnd.SetPicture(res::kBuzzerLegend, buzzerStartImage_);
    cfgIcon_ = wnd.LoadIcon(res::kCfgIcon);
    wnd.SetButtonIcon(res::kCfgButton, cfgIcon_);
    wnd.SetControlTip(res::kCfgButton, kCfgTip);
    for (std::size_t i = 0; i < res::kLightPatternRadios.size(); ++i) {
        wnd.SetControlTip(res::kLightPatternRadios[i], kLightPatternTips[i]);
        wnd.SetControlTip(res::kBuzzerPatternRadios[i], kBuzzerPatternTips[i]);
    }
    wnd.SetPicture(res::kLightBackdrop, backdropImage_);
    wnd.SetPicture(res::kBuzzerBackdrop, backdropImage_);
    wnd.SetPicture(res::kLogoPicture, logoImage_);
    wnd.SetPicture(res::kLabelPicture, labelImage_);
    commands_.Open();
    wnd.SetPicture(res::kTowerPictureIds[0], capImage_);
    wnd.ShowWindow(true);
    UpdateData(false);
    return false;  // no control takes the focus at start
}

// Every picture is scaled once, here, to its final size; the handlers only hand
// the prepared images to controls.
void MainPanel::LoadImages() {
    ui::Window& wnd = Wnd();
    // The tower and the backdrop are shown in proportions of their own (130:72
    // and 150:230), not their artwork's, and the window's look depends on them.
    const int towerHeight = wnd.DialogUnitsToPixelsY(24);
    const int towerWidth = towerHeight * 130 / 72;
    const int backdropHeight = wnd.DialogUnitsToPixelsY(80);
    const int logoHeight = wnd.DialogUnitsToPixelsY(11);
    const int labelHeight = wnd.DialogUnitsToPixelsY(14);

    for (std::size_t color = 0; color < unitImages_.size(); ++color) {
        unitImages_[color].unlit =
            wnd.LoadBitmap(kTierBitmaps[color].unlit, towerWidth, towerHeight);
        unitImages_[color].lit = wnd.LoadBitmap(kTierBitmaps[color].lit, towerWidth, towerHeight);
    }
    backdropImage_ =
        wnd.LoadBitmap(res::kBackdropBitmap, backdropHeight * 150 / 230, backdropHeight);
    logoImage_ = wnd.LoadBitmap(
        res::kLogoBitmap, WidthAt(res::ArtworkSizeOf(res::kLogoBitmap), logoHeight), logoHeight);
    labelImage_ =
        wnd.LoadBitmap(res::kLabelBitmap,
                       WidthAt(res::ArtworkSizeOf(res::kLabelBitmap), labelHeight), labelHeight);
    capImage_ = wnd.LoadBitmap(res::kCapBitmap, towerWidth, towerHeight);
    baseImage_ = wnd.LoadBitmap(res::kBaseBitmap, towerWidth, towerWidth);
    switchOffImage_ = wnd.LoadBitmap(res::kSwitchOffBitmap, kButtonImageSize, kButtonImageSize);
    switchOnImage_ = wnd.LoadBitmap(res::kSwitchOnBitmap, kButtonImageSize, kButtonImageSize);
    buzzerStopImage_ = wnd.LoadBitmap(res::kBuzzerStopBitmap, kButtonImageSize, kButtonImageSize);
    buzzerStartImage_ = wnd.LoadBitmap(res::kBuzzerStartBitmap, kButtonImageSize, kButtonImageSize);
    countedBuzzImage_ = wnd.LoadBitmap(res::kCountedBuzzBitmap, kButtonImageSize, kButtonImageSize);
}

void MainPanel::ReleaseImages() {
    for (UnitPictures& pair : unitImages_) {
        pair.unlit.Reset();
        pair.lit.Reset();
    }
    for (ui::Image* image :
         {&backdropImage_, &logoImage_, &labelImage_, &capImage_, &baseImage_, &switchOffImage_,
          &switchOnImage_, &buzzerStopImage_, &buzzerStartImage_, &countedBuzzImage_}) {
        image->Reset();
    }
}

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
    const std::uint8_t role = slotRole_[static_cast<std::size_t>(slot)];
    const ui::ControlId button = res::kSlotButtonIds[static_cast<std::size_t>(slot)];
    if (role >= 1 && role <= 5) {
        // Slot 6 has no tier picture beside it and never carries a unit.
        if (slot > 5) {
            return;
        }
        const std::uint8_t color = roleToColor[role];
        UpdateData(true);
        commands_.ToggleUnit(color, lightPattern_);
        ShowLedState(color, res::kTowerPictureIds[static_cast<std::size_t>(slot + 1)], button);
    } else if (role == kRoleBuzzer) {
        UpdateData(true);
        commands_.ToggleBuzzer(buzzerPattern_, settings_);
        SetBuzzerButtonImage(button, commands_.BuzzerIdle());
    } else if (role == kRoleCountedBuzz) {
        UpdateData(true);
        commands_.SoundCountedBuzz(buzzerPattern_, settings_);
    }
}

void MainPanel::SetBuzzerButtonImage(ui::ControlId button, bool idle) {
    Wnd().SetButtonImage(button, idle ? buzzerStartImage_ : buzzerStopImage_);
    Wnd().SetControlTip(button, idle ? kStartBuzzerTip : kStopBuzzerTip);
}

void MainPanel::ShowLedState(std::uint8_t color, ui::ControlId picture, ui::ControlId button) {
    if (color > kMaxColor) {
        return;
    }
    const bool on = commands_.LedState(color) != 0;
    if (button != ui::kNoControl) {
        Wnd().SetButtonImage(button, on ? switchOffImage_ : switchOnImage_);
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
    ReleaseImages();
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
    if (folder.empty()) {
        return;
    }
    if (!WriteSettingsFile(folder + kSettingsFileName, settings_)) {
        Wnd().MessageBox(kSaveFailure, kErrorCaption, ui::MessageIcon::Error);
    }
}

}  // namespace qv
