#include "panel/main_panel.h"
#include "res/main_dialog_ids.h"

#include <utility>

#include "panel/button_tips.h"
#include "res/main_dialog_template.h"
#include "res/resource_ids.h"

namespace qv {

namespace {

constexpr char kVersionSuffix[] = " ver. 1.0.0";
constexpr char kSaveFailure[] = "Failure : Save init data.";
constexpr char kErrorCaption[] = "Error";
constexpr int kButtonImageSize = 36;

}  // namespace

MainPanel::MainPanel(TowerDevice& device, UserDirs userDirs)
    : ui::Dialog(res::kMainDialogTemplate), device_(device), userDirs_(std::move(userDirs)) {}

void MainPanel::DoDataExchange(ui::DataExchange& dx) {
    dx.Radio(res::kLightPatternGroup, lightPattern);
    dx.Radio(res::kBuzzerPatternGroup, buzzerPattern);
}

bool MainPanel::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    ui::Window& wnd = Wnd();
    appIcon = wnd.LoadIcon(res::kAppIcon);
    wnd.SetIcon(appIcon);
    wnd.ShowWindow(false);
    wnd.SetWindowText(wnd.GetWindowText() + kVersionSuffix);
    LoadImages();
    lightTimerOn = 0;
    blink = BlinkCycle{};
    LoadSettings();
    ApplyTowerLayout();
    lightPattern = 0;
    buzzerPattern = 0;
    wnd.SetPicture(res::kLightLegend, switchOnImage);
    wnd.SetPicture(res::kBuzzerLegend, buzzerStartImage);
    cfgIcon = wnd.LoadIcon(res::kCfgIcon);
    wnd.SetButtonIcon(res::kCfgButton, cfgIcon);
    wnd.SetControlTip(res::kCfgButton, kCfgTip);
    for (std::size_t i = 0; i < res::kLightPatternRadios.size(); ++i) {
        wnd.SetControlTip(res::kLightPatternRadios[i], kLightPatternTips[i]);
        wnd.SetControlTip(res::kBuzzerPatternRadios[i], kBuzzerPatternTips[i]);
    }
    wnd.SetPicture(res::kLightBackdrop, backdropImage);
    wnd.SetPicture(res::kBuzzerBackdrop, backdropImage);
    wnd.SetPicture(res::kLogoPicture, logoImage);
    wnd.SetPicture(res::kLabelPicture, labelImage);
    deviceStatus = device_.Open();
    wnd.SetPicture(res::kTowerPictureIds[0], capImage);
    wnd.ShowWindow(true);
    UpdateData(false);
    return false;  // no control takes the focus at start
}

// Every picture is scaled once, here, to its final size; the handlers only hand
// the prepared images to controls.
void MainPanel::LoadImages() {
    ui::Window& wnd = Wnd();
    const int towerHeight = wnd.DialogUnitsToPixelsY(24);
    const int towerWidth = towerHeight * 130 / 72;
    const int backdropHeight = wnd.DialogUnitsToPixelsY(80);
    const int logoHeight = wnd.DialogUnitsToPixelsY(11);
    const int labelHeight = wnd.DialogUnitsToPixelsY(14);

    for (std::size_t color = 0; color < unitImages.size(); ++color) {
        unitImages[color].unlit =
            wnd.LoadBitmap(kTierBitmaps[color].unlit, towerWidth, towerHeight);
        unitImages[color].lit = wnd.LoadBitmap(kTierBitmaps[color].lit, towerWidth, towerHeight);
    }
    backdropImage =
        wnd.LoadBitmap(res::kBackdropBitmap, backdropHeight * 150 / 230, backdropHeight);
    logoImage = wnd.LoadBitmap(res::kLogoBitmap, logoHeight * 508 / 110, logoHeight);
    labelImage = wnd.LoadBitmap(res::kLabelBitmap, labelHeight * 358 / 89, labelHeight);
    capImage = wnd.LoadBitmap(res::kCapBitmap, towerWidth, towerHeight);
    baseImage = wnd.LoadBitmap(res::kBaseBitmap, towerWidth, towerWidth);
    switchOffImage = wnd.LoadBitmap(res::kSwitchOffBitmap, kButtonImageSize, kButtonImageSize);
    switchOnImage = wnd.LoadBitmap(res::kSwitchOnBitmap, kButtonImageSize, kButtonImageSize);
    buzzerStopImage = wnd.LoadBitmap(res::kBuzzerStopBitmap, kButtonImageSize, kButtonImageSize);
    buzzerStartImage = wnd.LoadBitmap(res::kBuzzerStartBitmap, kButtonImageSize, kButtonImageSize);
    countedBuzzImage = wnd.LoadBitmap(res::kCountedBuzzBitmap, kButtonImageSize, kButtonImageSize);
}

void MainPanel::ReleaseImages() {
    for (UnitImagePair& pair : unitImages) {
        pair.unlit.Release();
        pair.lit.Release();
    }
    for (ui::Image* image :
         {&backdropImage, &logoImage, &labelImage, &capImage, &baseImage, &switchOffImage,
          &switchOnImage, &buzzerStopImage, &buzzerStartImage, &countedBuzzImage}) {
        image->Release();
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

// Enter and Escape neither close the window nor press a button.
bool MainPanel::WantsDialogKey(ui::Key /*key*/) const {
    return false;
}

void MainPanel::OnDestroy() {
    ui::Dialog::OnDestroy();
    device_.Reset();
    device_.Close();
    for (int id : kBlinkTimers) {
        Wnd().KillTimer(id);
    }
    SaveSettings();
    ReleaseImages();
}

std::string MainPanel::GetSettingsFolder() const {
    return SettingsFolder(userDirs_);
}

void MainPanel::LoadSettings() {
    // Without a settings folder the bare file name is looked up in the current
    // directory.
    initData = ReadSettingsFile(GetSettingsFolder() + kSettingsFileName);
}

void MainPanel::SaveSettings() {
    const std::string folder = GetSettingsFolder();
    if (folder.empty()) {
        return;
    }
    if (!WriteSettingsFile(folder + kSettingsFileName, initData)) {
        Wnd().MessageBox(kSaveFailure, kErrorCaption, ui::MessageIcon::Error);
    }
}

}  // namespace qv
