// Dialog template 102: the main window.
#pragma once

#include <array>

#include "res/artwork_sizes.h"
#include "ui/dialog_template.h"

namespace qv::res {

namespace main_dialog {
using ui::ControlKind;
namespace s = ui::style;

inline constexpr unsigned kSlot = s::kBitmap | s::kTabStop;

inline constexpr std::array kControls{
    ui::ControlTemplate{1067, ControlKind::Picture, "", 168, {12, 36, 48, 65}, 0},
    ui::ControlTemplate{1068, ControlKind::Picture, "", 168, {186, 36, 48, 65}, 0},
    ui::ControlTemplate{1006, ControlKind::PushButton, "1", 0, {148, 22, 22, 24}, kSlot},
    ui::ControlTemplate{1004, ControlKind::PushButton, "2", 0, {148, 46, 22, 24}, kSlot},
    ui::ControlTemplate{1000, ControlKind::PushButton, "3", 0, {148, 70, 22, 24}, kSlot},
    ui::ControlTemplate{1001, ControlKind::PushButton, "4", 0, {148, 94, 22, 24}, kSlot},
    ui::ControlTemplate{1002, ControlKind::PushButton, "5", 0, {148, 118, 22, 24}, kSlot},
    ui::ControlTemplate{1003, ControlKind::PushButton, "6", 0, {148, 142, 22, 24}, kSlot},
    ui::ControlTemplate{1005, ControlKind::PushButton, "7", 0, {148, 166, 22, 24}, kSlot},
    ui::ControlTemplate{1007, ControlKind::RadioButton, "Static", 0, {18, 55, 42, 10}, s::kGroup},
    ui::ControlTemplate{1008, ControlKind::RadioButton, "LED pt1", 0, {18, 67, 37, 10}, 0},
    ui::ControlTemplate{1009, ControlKind::RadioButton, "LED pt2", 0, {18, 79, 37, 10}, 0},
    ui::ControlTemplate{1010, ControlKind::RadioButton, "LED pt3", 0, {18, 91, 37, 10}, 0},
    ui::ControlTemplate{1011, ControlKind::RadioButton, "LED pt4", 0, {18, 103, 37, 10}, 0},
    ui::ControlTemplate{
        1012, ControlKind::RadioButton, "Buzzer pt1", 0, {193, 55, 42, 10}, s::kGroup},
    ui::ControlTemplate{1013, ControlKind::RadioButton, "Buzzer pt2", 0, {193, 67, 42, 10}, 0},
    ui::ControlTemplate{1014, ControlKind::RadioButton, "Buzzer pt3", 0, {193, 79, 41, 10}, 0},
    ui::ControlTemplate{1015, ControlKind::RadioButton, "Buzzer pt4", 0, {193, 91, 41, 10}, 0},
    ui::ControlTemplate{1016, ControlKind::RadioButton, "Continuous", 0, {193, 103, 46, 10}, 0},
    ui::ControlTemplate{
        1017, ControlKind::PushButton, "cfg", 0, {204, 136, 18, 18}, s::kIcon | s::kTabStop},
    ui::ControlTemplate{1019, ControlKind::Picture, "", 134, {16, 42, 12, 12}, s::kRealSize},
    ui::ControlTemplate{1022, ControlKind::Picture, "", 141, {84, 144, 43, 42}, 0},
    ui::ControlTemplate{1026, ControlKind::Picture, "", 139, {84, 120, 43, 23}, 0},
    ui::ControlTemplate{1025, ControlKind::Picture, "", 139, {84, 96, 43, 23}, 0},
    ui::ControlTemplate{1024, ControlKind::Picture, "", 139, {84, 72, 43, 23}, 0},
    ui::ControlTemplate{1023, ControlKind::Picture, "", 139, {84, 48, 43, 23}, 0},
    ui::ControlTemplate{1027, ControlKind::Picture, "", 139, {84, 24, 43, 23}, s::kRealSize},
    ui::ControlTemplate{1021, ControlKind::Picture, "", 139, {84, 0, 43, 23}, 0},
    ui::ControlTemplate{1020, ControlKind::Picture, "", 134, {190, 42, 12, 12}, 0},
    ui::ControlTemplate{1028, ControlKind::Picture, "", 153, {138, 22, 8, 23}, 0},
    ui::ControlTemplate{1029, ControlKind::Picture, "", 153, {138, 46, 8, 23}, 0},
    ui::ControlTemplate{1030, ControlKind::Picture, "", 153, {138, 70, 8, 23}, 0},
    ui::ControlTemplate{1031, ControlKind::Picture, "", 153, {138, 94, 8, 23}, 0},
    ui::ControlTemplate{1032, ControlKind::Picture, "", 153, {138, 118, 8, 23}, 0},
    ui::ControlTemplate{1033, ControlKind::Picture, "", 153, {138, 142, 8, 23}, 0},
    ui::ControlTemplate{1034, ControlKind::Picture, "", 153, {138, 166, 8, 23}, 0},
    ui::ControlTemplate{1069, ControlKind::Picture, "", 167, {187, 177, 40, 7}, 0},
    ui::ControlTemplate{1070, ControlKind::Picture, "", 170, {12, 177, 79, 12}, 0},
};

}  // namespace main_dialog

inline constexpr ui::DialogTemplate kMainDialogTemplate{
    102, "QV-USB Demo App", 254, 199, "Tahoma", 16, true, main_dialog::kControls, kArtworkSizes};

}  // namespace qv::res
