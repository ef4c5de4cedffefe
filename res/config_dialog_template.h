// Dialog template 159: the configuration dialog.
#pragma once

#include <array>
#include <string_view>

#include "res/artwork_sizes.h"
#include "ui/dialog_template.h"

namespace qv::res {

namespace config_dialog {
using ui::ControlKind;
namespace s = ui::style;

inline constexpr std::array<std::string_view, 5> kTierCountItems{"1", "2", "3", "4", "5"};

inline constexpr unsigned kColorList = s::kTabStop | s::kVScroll;
inline constexpr unsigned kSlider = s::kTicksBoth | s::kTabStop;

// Template order is the tab order. The group boxes are never looked up; they
// only need ids apart from each other.
inline constexpr std::array kControls{
    ui::ControlTemplate{
        1035, ControlKind::ComboBox, "", 0, {12, 42, 54, 30}, kColorList, kTierCountItems},
    ui::ControlTemplate{1046, ControlKind::ComboBoxEx, "", 0, {36, 60, 30, 78}, kColorList},
    ui::ControlTemplate{1047, ControlKind::ComboBoxEx, "", 0, {36, 78, 30, 102}, kColorList},
    ui::ControlTemplate{1048, ControlKind::ComboBoxEx, "", 0, {36, 96, 30, 84}, kColorList},
    ui::ControlTemplate{1049, ControlKind::ComboBoxEx, "", 0, {36, 114, 30, 72}, kColorList},
    ui::ControlTemplate{1050, ControlKind::ComboBoxEx, "", 0, {36, 132, 30, 72}, kColorList},
    ui::ControlTemplate{
        1, ControlKind::PushButton, "OK", 0, {108, 162, 42, 18}, s::kDefault | s::kTabStop},
    ui::ControlTemplate{2, ControlKind::PushButton, "Cancel", 0, {156, 162, 42, 18}, s::kTabStop},
    ui::ControlTemplate{1051, ControlKind::Picture, "", 134, {6, 6, 11, 12}, s::kRealSize},
    ui::ControlTemplate{-1, ControlKind::GroupBox, "LED Unit", 0, {6, 24, 66, 126}, 0},
    ui::ControlTemplate{1052, ControlKind::Label, "Pitch (1760-3520Hz)", 0, {84, 36, 108, 8}, 0},
    ui::ControlTemplate{-2, ControlKind::GroupBox, "Buzzer", 0, {78, 24, 138, 84}, 0},
    ui::ControlTemplate{1054, ControlKind::Label, "TOP", 0, {18, 60, 15, 8}, 0},
    ui::ControlTemplate{
        1057, ControlKind::PushButton, "default", 0, {156, 84, 36, 14}, s::kTabStop},
    ui::ControlTemplate{1056, ControlKind::Label, "B", 0, {86, 65, 8, 8}, s::kRightAlign},
    ui::ControlTemplate{1055, ControlKind::Label, "A", 0, {86, 50, 8, 8}, s::kRightAlign},
    ui::ControlTemplate{1058, ControlKind::Slider, "", 0, {96, 45, 72, 18}, kSlider},
    ui::ControlTemplate{1059, ControlKind::Slider, "", 0, {96, 60, 72, 18}, kSlider},
    ui::ControlTemplate{1060, ControlKind::Label, "1760.0Hz", 0, {168, 48, 42, 8}, 0},
    ui::ControlTemplate{1061, ControlKind::Label, "1760.0Hz", 0, {168, 63, 42, 8}, 0},
    ui::ControlTemplate{1062,
                        ControlKind::Edit,
                        "",
                        0,
                        {96, 84, 40, 14},
                        s::kDigitsOnly | s::kBorder | s::kTabStop},
    ui::ControlTemplate{1063, ControlKind::Spin, "", 0, {138, 84, 5, 14}, s::kAutoBuddy},
    ui::ControlTemplate{
        1064, ControlKind::PushButton, "", 0, {140, 126, 13, 14}, s::kIcon | s::kTabStop},
    ui::ControlTemplate{
        1065, ControlKind::Edit, "", 0, {90, 126, 48, 14}, s::kReadOnly | s::kBorder | s::kTabStop},
    ui::ControlTemplate{-3, ControlKind::GroupBox, "Connection status", 0, {78, 114, 138, 36}, 0},
};

constexpr bool IdsAreDistinct() {
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        for (std::size_t j = i + 1; j < kControls.size(); ++j) {
            if (kControls[i].id == kControls[j].id) {
                return false;
            }
        }
    }
    return true;
}
static_assert(IdsAreDistinct(), "a control id looked up twice would find the wrong control");

}  // namespace config_dialog

inline constexpr ui::DialogTemplate kConfigDialogTemplate{
    159, "Config Dialog", 224, 187, "Tahoma", 14, false, config_dialog::kControls, kArtworkSizes};

}  // namespace qv::res
