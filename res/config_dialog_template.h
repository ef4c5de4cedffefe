// Dialog template 159: the configuration dialog.
#pragma once

#include <array>
#include <string_view>

#include "res/artwork_sizes.h"
#include "res/config_dialog_ids.h"
#include "res/resource_ids.h"
#include "ui/dialog_template.h"

namespace qv::res {

namespace config_dialog {
using ui::ControlKind;
namespace s = ui::style;

// The item at index i reads i + 1, so a selected index is one less than the tier count: index 2 is
// "3". The five items match the five color lists in kColorListIds; a change to one needs the same
// change to the other.
inline constexpr std::array<std::string_view, 5> kTierCountItems{"1", "2", "3", "4", "5"};

// Shared by the tier count list and the five color lists. The color lists start 18 units apart but
// are 72 to 102 units high, so their rectangles overlap: in a Win32 dialog the height of a combo
// box includes its opened list.
inline constexpr unsigned kColorList = s::kTabStop | s::kVScroll;
// Both pitch sliders take this one value, so A and B keep the same ticks and both stay reachable
// with the Tab key.
inline constexpr unsigned kSlider = s::kTicksBoth | s::kTabStop;

// Template order is the tab order.
inline constexpr std::array kControls{
    ui::ControlTemplate{kTierCountList,
                        ControlKind::ComboBox,
                        "",
                        0,
                        {12, 42, 54, 30},
                        kColorList,
                        kTierCountItems},
    ui::ControlTemplate{kColorList1, ControlKind::ComboBoxEx, "", 0, {36, 60, 30, 78}, kColorList},
    ui::ControlTemplate{kColorList2, ControlKind::ComboBoxEx, "", 0, {36, 78, 30, 102}, kColorList},
    ui::ControlTemplate{kColorList3, ControlKind::ComboBoxEx, "", 0, {36, 96, 30, 84}, kColorList},
    ui::ControlTemplate{kColorList4, ControlKind::ComboBoxEx, "", 0, {36, 114, 30, 72}, kColorList},
    ui::ControlTemplate{kColorList5, ControlKind::ComboBoxEx, "", 0, {36, 132, 30, 72}, kColorList},
    ui::ControlTemplate{
        kOkButton, ControlKind::PushButton, "OK", 0, {108, 162, 42, 18}, s::kDefault | s::kTabStop},
    ui::ControlTemplate{
        kCancelButton, ControlKind::PushButton, "Cancel", 0, {156, 162, 42, 18}, s::kTabStop},
    ui::ControlTemplate{kTitlePicture,
                        ControlKind::Picture,
                        "",
                        kLegendPlaceholderBitmap,
                        {6, 6, 11, 12},
                        s::kRealSize},
    ui::ControlTemplate{kLedUnitGroup, ControlKind::GroupBox, "LED Unit", 0, {6, 24, 66, 126}, 0},
    ui::ControlTemplate{
        kPitchCaption, ControlKind::Label, "Pitch (1760-3520Hz)", 0, {84, 36, 108, 8}, 0},
    ui::ControlTemplate{kBuzzerGroup, ControlKind::GroupBox, "Buzzer", 0, {78, 24, 138, 84}, 0},
    ui::ControlTemplate{kTopLabel, ControlKind::Label, "TOP", 0, {18, 60, 15, 8}, 0},
    ui::ControlTemplate{
        kPitchDefaultButton, ControlKind::PushButton, "default", 0, {156, 84, 36, 14}, s::kTabStop},
    ui::ControlTemplate{kPitchNameB, ControlKind::Label, "B", 0, {86, 65, 8, 8}, s::kRightAlign},
    ui::ControlTemplate{kPitchNameA, ControlKind::Label, "A", 0, {86, 50, 8, 8}, s::kRightAlign},
    ui::ControlTemplate{kPitchSliderA, ControlKind::Slider, "", 0, {96, 45, 72, 18}, kSlider},
    ui::ControlTemplate{kPitchSliderB, ControlKind::Slider, "", 0, {96, 60, 72, 18}, kSlider},
    ui::ControlTemplate{kPitchLabelA, ControlKind::Label, "1760.0Hz", 0, {168, 48, 42, 8}, 0},
    ui::ControlTemplate{kPitchLabelB, ControlKind::Label, "1760.0Hz", 0, {168, 63, 42, 8}, 0},
    ui::ControlTemplate{kBuzzerCountBox,
                        ControlKind::Edit,
                        "",
                        0,
                        {96, 84, 40, 14},
                        s::kDigitsOnly | s::kBorder | s::kTabStop},
    ui::ControlTemplate{
        kBuzzerCountSpin, ControlKind::Spin, "", 0, {138, 84, 5, 14}, s::kAutoBuddy},
    ui::ControlTemplate{kConnectionCheckButton,
                        ControlKind::PushButton,
                        "",
                        0,
                        {140, 126, 13, 14},
                        s::kIcon | s::kTabStop},
    ui::ControlTemplate{kDeviceStatusBox,
                        ControlKind::Edit,
                        "",
                        0,
                        {90, 126, 48, 14},
                        s::kReadOnly | s::kBorder | s::kTabStop},
    ui::ControlTemplate{
        kConnectionGroup, ControlKind::GroupBox, "Connection status", 0, {78, 114, 138, 36}, 0},
};

// Tests the ids pair by pair while compiling: 25 controls make 300 pairs, at no cost to the
// running program. The group boxes are in the table too, which is why they carry -1, -2 and -3 and
// do not share one id.
constexpr bool IdsAreDistinct() {
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        // Starting at i + 1 keeps a control from being compared with itself, which would make the
        // result false for any table that is not empty. For the last i the loop body does not run.
        for (std::size_t j = i + 1; j < kControls.size(); ++j) {
            if (kControls[i].id == kControls[j].id) {
                return false;
            }
        }
    }
    return true;
}
// A new control that reused 1064, say, would stop the build here. The check looks at this dialog's
// table alone and says nothing about ids in another dialog.
static_assert(IdsAreDistinct(), "a control id looked up twice would find the wrong control");

}  // namespace config_dialog

// Apart from the color lists with their opened height, the controls end at x = 216 (the Buzzer and
// Connection status groups, 78 + 138) and y = 180 (the OK and Cancel buttons, 162 + 18), inside
// the 224 by 187 given here. A control placed further out needs a larger dialog.
inline constexpr ui::DialogTemplate kConfigDialogTemplate{
    159, "Config Dialog", 224, 187, "Tahoma", 14, false, config_dialog::kControls, kArtworkSizes};

}  // namespace qv::res
