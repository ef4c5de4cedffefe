// The configuration dialog: set-up, tier count and colors, the check on OK, the
// connection status and the buzzer group (two pitch sliders with their labels,
// the buzz count and the "default" button).
#include "config/config_dialog.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "device/device_codes.h"
#include "device/pitch_table.h"
#include "res/config_dialog_ids.h"
#include "res/config_dialog_template.h"
#include "res/resource_ids.h"

namespace qv {

namespace {

constexpr int kTitleBitmapSize = 36;
constexpr int kSwatchWidth = 36;
constexpr int kSwatchHeight = 24;
constexpr char kDuplicateColor[] = "Please select a different color for each LED units.";
constexpr char kErrorCaption[] = "Error";
constexpr int kSliderLast = 13;  // the sliders never show "Default"
constexpr int kCountMin = 1;
constexpr int kCountMax = 15;
constexpr std::uint8_t kDefaultCount = 1;
// Where "Default" stands on each slider.
constexpr int kDefaultSliderA = 6;
constexpr int kDefaultSliderB = 0;

std::size_t At(int index) {
    return static_cast<std::size_t>(index);
}

// Tiers open for editing; the count may come from outside 0..5.
int OpenTiers(int tierCount) {
    return std::clamp(tierCount, 0, kMaxTiers);
}

// A color list holds the colors in order; no unit selects no item.
int ItemOf(ColorIndex color) {
    return IsUnitColor(color) ? static_cast<int>(IndexOf(color)) : -1;
}

// The color of a list item; no unit for no selection.
ColorIndex ColorOfItem(int item) {
    return item >= 0 && item <= ByteOf(kMaxColor) ? static_cast<ColorIndex>(item) : kNoUnit;
}

}  // namespace

ConfigDialog::ConfigDialog(ReopenDevice reopen)
    : ui::Dialog(res::kConfigDialogTemplate), reopenDevice_(std::move(reopen)) {}

// Names for screen readers where the dialog shows no label of its own.
void ConfigDialog::NameControls() {
    static constexpr std::array<std::pair<ui::ControlId, std::string_view>, 11> kNames{{
        {res::kTierCountList, "Number of LED units"},
        {res::kColorListIds[0], "Color of unit 1 (top)"},
        {res::kColorListIds[1], "Color of unit 2"},
        {res::kColorListIds[2], "Color of unit 3"},
        {res::kColorListIds[3], "Color of unit 4"},
        {res::kColorListIds[4], "Color of unit 5"},
        {res::kPitchSliderA, "Pitch A"},
        {res::kPitchSliderB, "Pitch B"},
        {res::kBuzzerCountBox, "Buzzer count (1 to 15)"},
        {res::kConnectionCheckButton, "Check the connection"},
        {res::kDeviceStatusBox, "Connection status"},
    }};
    for (const auto& [id, name] : kNames) {
        if (Wnd().HasControl(id)) {
            Wnd().SetControlTip(id, name);
        }
    }
}

bool ConfigDialog::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    ui::Window& wnd = Wnd();
    titleBitmap_ = wnd.LoadBitmap(res::kGearBitmap, kTitleBitmapSize, kTitleBitmapSize);
    if (wnd.HasControl(res::kTitlePicture)) {
        wnd.SetPicture(res::kTitlePicture, titleBitmap_);
    }
    if (tierCount > 0) {
        wnd.ListSetSelection(res::kTierCountList, tierCount - 1);
    }
    FillColorLists();
    // A remembered none selects no item and leaves the list empty.
    for (std::size_t t = 0; t < res::kColorListIds.size(); ++t) {
        wnd.ListSetSelection(res::kColorListIds[t], ItemOf(tierColors[t]));
    }
    SetUpBuzzerControls();
    checkIcon_ = wnd.LoadIcon(res::kCheckIcon);
    if (wnd.HasControl(res::kConnectionCheckButton)) {
        wnd.SetButtonIcon(res::kConnectionCheckButton, checkIcon_);
    }
    NameControls();
    UpdateColorLists();
    PlaceBuzzerControls();
    ShowDeviceStatus();
    return true;
}

void ConfigDialog::OnCommand(ui::ControlId id, ui::Notification code) {
    using ui::Notification;
    if (code == Notification::SelectionChanged &&
        std::ranges::find(res::kColorListIds, id) != res::kColorListIds.end()) {
        OnColorChanged();
    } else if (code == Notification::SelectionChanged && id == res::kTierCountList) {
        OnTierCountChanged();
    } else if (code == Notification::Clicked && id == res::kPitchDefaultButton) {
        OnPitchDefault();
    } else if (code == Notification::Drawn && id == res::kPitchSliderA) {
        ShowPitchLabel(res::kPitchLabelA, Wnd().SliderGetPosition(res::kPitchSliderA));
    } else if (code == Notification::Drawn && id == res::kPitchSliderB) {
        ShowPitchLabel(res::kPitchLabelB, Wnd().SliderGetPosition(res::kPitchSliderB));
    } else if (code == Notification::Clicked && id == res::kConnectionCheckButton) {
        OnConnectionCheck();
    } else {
        // OK, Cancel, Escape and the close box.
        ui::Dialog::OnCommand(id, code);
    }
}

void ConfigDialog::OnDestroy() {
    ui::Dialog::OnDestroy();
    titleBitmap_.Reset();
}

void ConfigDialog::FillColorLists() {
    ui::Window& wnd = Wnd();
    // Each swatch of the strip is one list picture, in ColorIndex order. Without
    // the strip the lists still get their texts.
    colorImages_ = wnd.LoadBitmap(res::kColorStripBitmap);
    const bool withPictures = !colorImages_.IsNull();
    if (withPictures) {
        for (ui::ControlId list : res::kColorListIds) {
            wnd.ListSetImages(list, colorImages_, kSwatchWidth, kSwatchHeight);
        }
    }
    for (const ColorIndex color : kAllColors) {
        for (ui::ControlId list : res::kColorListIds) {
            wnd.ListAddItem(list, kColorLetters[IndexOf(color)], withPictures ? ItemOf(color) : -1);
        }
    }
}

// tierColors stays as it is, so a tier switched off gets its color back when
// the count is raised again.
void ConfigDialog::UpdateColorLists() {
    ui::Window& wnd = Wnd();
    const int open = OpenTiers(tierCount);
    for (int t = 0; t < kMaxTiers; ++t) {
        const ui::ControlId list = res::kColorListIds[At(t)];
        wnd.EnableControl(list, t < open);
        if (t >= open) {
            wnd.ListSetSelection(list, -1);
        } else if (wnd.ListGetSelection(list) < 0) {
            wnd.ListSetSelection(list, ItemOf(tierColors[At(t)]));
        }
    }
}

void ConfigDialog::OnTierCountChanged() {
    ui::Window& wnd = Wnd();
    tierCount = wnd.ListGetSelection(res::kTierCountList) + 1;
    // Remember what the lists show before some of them are switched off.
    for (std::size_t t = 0; t < res::kColorListIds.size(); ++t) {
        const int selected = wnd.ListGetSelection(res::kColorListIds[t]);
        if (selected >= 0) {
            tierColors[t] = ColorOfItem(selected);
        }
    }
    UpdateColorLists();
}

// The new color is read when the tier count changes and on OK.
void ConfigDialog::OnColorChanged() {
    Wnd().FocusWindow();
}

void ConfigDialog::OnOK() {
    if (!ReadTierColors()) {
        return;  // the window stays open as the user left it
    }
    ReadBuzzerSettings();
    EndDialog(ui::kResultOk);
}

// Takes the color of every tier with a selection; two tiers of one color are
// refused with a message. Tiers without a selection (switched off, or never
// given a color) become none.
bool ConfigDialog::ReadTierColors() {
    ui::Window& wnd = Wnd();
    std::array<int, kMaxTiers> uses{};
    tierCount = wnd.ListGetSelection(res::kTierCountList) + 1;
    for (std::size_t t = 0; t < res::kColorListIds.size(); ++t) {
        const ColorIndex color = ColorOfItem(wnd.ListGetSelection(res::kColorListIds[t]));
        if (IsUnitColor(color) && ++uses[IndexOf(color)] > 1) {
            wnd.MessageBox(kDuplicateColor, kErrorCaption, ui::MessageIcon::Error);
            return false;
        }
        tierColors[t] = color;
    }
    return true;
}

void ConfigDialog::GetTierColors(std::span<ColorIndex, kMaxTiers> destination) const {
    const int open = OpenTiers(tierCount);
    for (int t = 0; t < kMaxTiers; ++t) {
        const ColorIndex color = tierColors[At(t)];
        destination[At(t)] = t < open && IsUnitColor(color) ? color : kNoUnit;
    }
}

// The device is opened again without closing it first; the owner keeps the
// result whichever way the dialog ends.
void ConfigDialog::OnConnectionCheck() {
    if (reopenDevice_) {
        shownStatus = reopenDevice_();
    }
    ShowDeviceStatus();
}

void ConfigDialog::ShowDeviceStatus() {
    Wnd().SetControlText(res::kDeviceStatusBox, StatusWord(shownStatus));
}

// The buzzer group.

void ConfigDialog::SetBuzzerSettings(int pitchCodeA, int pitchCodeB, std::uint8_t count) {
    pitchPosA = PitchCodeToPosition(pitchCodeA);
    pitchPosB = PitchCodeToPosition(pitchCodeB);
    buzzerCount = count;
}

void ConfigDialog::SetUpBuzzerControls() {
    ui::Window& wnd = Wnd();
    wnd.SliderSetTicFrequency(res::kPitchSliderA, 1);
    wnd.SliderSetTicFrequency(res::kPitchSliderB, 1);
    wnd.SliderSetRange(res::kPitchSliderA, 0, kSliderLast);
    wnd.SliderSetRange(res::kPitchSliderB, 0, kSliderLast);
    wnd.SpinSetRange(res::kBuzzerCountSpin, kCountMin, kCountMax);
}

// Each move of a slider redraws it, and the drawing updates its label.
void ConfigDialog::PlaceBuzzerControls() {
    ui::Window& wnd = Wnd();
    wnd.SliderSetPosition(res::kPitchSliderA,
                          pitchPosA == kDefaultPitchPosition ? kDefaultSliderA : pitchPosA);
    wnd.SliderSetPosition(res::kPitchSliderB,
                          pitchPosB == kDefaultPitchPosition ? kDefaultSliderB : pitchPosB);
    wnd.SpinSetPosition(res::kBuzzerCountSpin, buzzerCount);
}

void ConfigDialog::ShowPitchLabel(ui::ControlId label, int position) {
    // Taken as a byte, as the slider reports it; a position past the table
    // leaves the label as it was.
    const auto row = static_cast<std::uint8_t>(position);
    if (!Wnd().HasControl(label) || row >= kPitchTable.size()) {
        return;
    }
    Wnd().SetControlText(label, kPitchTable[row].label);
}

void ConfigDialog::OnPitchDefault() {
    pitchPosA = kDefaultPitchPosition;
    pitchPosB = kDefaultPitchPosition;
    buzzerCount = kDefaultCount;
    PlaceBuzzerControls();
}

// What the user sees is what is stored: a "Default" that came in leaves as the
// position its slider shows.
void ConfigDialog::ReadBuzzerSettings() {
    ui::Window& wnd = Wnd();
    pitchPosA = wnd.SliderGetPosition(res::kPitchSliderA);
    pitchPosB = wnd.SliderGetPosition(res::kPitchSliderB);
    buzzerCount = static_cast<std::uint8_t>(wnd.SpinGetPosition(res::kBuzzerCountSpin) & 0xFF);
}

}  // namespace qv
