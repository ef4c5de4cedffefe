// Dialog template 102: the main window.
#pragma once

#include <array>

#include "res/artwork_sizes.h"
#include "res/main_dialog_ids.h"
#include "res/resource_ids.h"
#include "ui/dialog_template.h"

namespace qv::res {

namespace main_dialog {
using ui::ControlKind;
namespace s = ui::style;

// Common to the seven slot buttons. The bitmap style goes with the images that TowerView puts on
// them through SetButtonImage(); the cfg button uses the icon style instead and so does not share
// this value.
inline constexpr unsigned kSlot = s::kBitmap | s::kTabStop;

// The column repeats every 24 units. Counting from 0, slot k has its button and mark at y = 22 +
// 24k and tower picture p stands at y = 24p, so picture k + 1 sits two units below the top of slot
// k: slot 3 (k = 2) is at 70 and kTowerPicture4 at 72. Move a slot's button, mark and picture
// together. kTowerPicture7 is 42 high where the others are 23, and so reaches past slot 6 down
// beside slot 7. A radio group runs from one kGroup style to the next, so the first radio of a
// pattern group must carry it and the rest must not.
inline constexpr std::array kControls{
    ui::ControlTemplate{
        kLightBackdrop, ControlKind::Picture, "", kBackdropBitmap, {12, 36, 48, 65}, 0},
    ui::ControlTemplate{
        kBuzzerBackdrop, ControlKind::Picture, "", kBackdropBitmap, {186, 36, 48, 65}, 0},
    ui::ControlTemplate{kSlot1Button, ControlKind::PushButton, "1", 0, {148, 22, 22, 24}, kSlot},
    ui::ControlTemplate{kSlot2Button, ControlKind::PushButton, "2", 0, {148, 46, 22, 24}, kSlot},
    ui::ControlTemplate{kSlot3Button, ControlKind::PushButton, "3", 0, {148, 70, 22, 24}, kSlot},
    ui::ControlTemplate{kSlot4Button, ControlKind::PushButton, "4", 0, {148, 94, 22, 24}, kSlot},
    ui::ControlTemplate{kSlot5Button, ControlKind::PushButton, "5", 0, {148, 118, 22, 24}, kSlot},
    ui::ControlTemplate{kSlot6Button, ControlKind::PushButton, "6", 0, {148, 142, 22, 24}, kSlot},
    ui::ControlTemplate{kSlot7Button, ControlKind::PushButton, "7", 0, {148, 166, 22, 24}, kSlot},
    ui::ControlTemplate{
        kStaticRadio, ControlKind::RadioButton, "Static", 0, {18, 55, 42, 10}, s::kGroup},
    ui::ControlTemplate{kLedPt1Radio, ControlKind::RadioButton, "LED pt1", 0, {18, 67, 37, 10}, 0},
    ui::ControlTemplate{kLedPt2Radio, ControlKind::RadioButton, "LED pt2", 0, {18, 79, 37, 10}, 0},
    ui::ControlTemplate{kLedPt3Radio, ControlKind::RadioButton, "LED pt3", 0, {18, 91, 37, 10}, 0},
    ui::ControlTemplate{kLedPt4Radio, ControlKind::RadioButton, "LED pt4", 0, {18, 103, 37, 10}, 0},
    ui::ControlTemplate{
        kBuzzerPt1Radio, ControlKind::RadioButton, "Buzzer pt1", 0, {193, 55, 42, 10}, s::kGroup},
    ui::ControlTemplate{
        kBuzzerPt2Radio, ControlKind::RadioButton, "Buzzer pt2", 0, {193, 67, 42, 10}, 0},
    ui::ControlTemplate{
        kBuzzerPt3Radio, ControlKind::RadioButton, "Buzzer pt3", 0, {193, 79, 41, 10}, 0},
    ui::ControlTemplate{
        kBuzzerPt4Radio, ControlKind::RadioButton, "Buzzer pt4", 0, {193, 91, 41, 10}, 0},
    ui::ControlTemplate{
        kContinuousRadio, ControlKind::RadioButton, "Continuous", 0, {193, 103, 46, 10}, 0},
    ui::ControlTemplate{
        kCfgButton, ControlKind::PushButton, "cfg", 0, {204, 136, 18, 18}, s::kIcon | s::kTabStop},
    ui::ControlTemplate{kLightLegend,
                        ControlKind::Picture,
                        "",
                        kLegendPlaceholderBitmap,
                        {16, 42, 12, 12},
                        s::kRealSize},
    ui::ControlTemplate{
        kTowerPicture7, ControlKind::Picture, "", kBasePlaceholderBitmap, {84, 144, 43, 42}, 0},
    ui::ControlTemplate{
        kTowerPicture6, ControlKind::Picture, "", kTierPlaceholderBitmap, {84, 120, 43, 23}, 0},
    ui::ControlTemplate{
        kTowerPicture5, ControlKind::Picture, "", kTierPlaceholderBitmap, {84, 96, 43, 23}, 0},
    ui::ControlTemplate{
        kTowerPicture4, ControlKind::Picture, "", kTierPlaceholderBitmap, {84, 72, 43, 23}, 0},
    ui::ControlTemplate{
        kTowerPicture3, ControlKind::Picture, "", kTierPlaceholderBitmap, {84, 48, 43, 23}, 0},
    ui::ControlTemplate{kTowerPicture2,
                        ControlKind::Picture,
                        "",
                        kTierPlaceholderBitmap,
                        {84, 24, 43, 23},
                        s::kRealSize},
    ui::ControlTemplate{
        kTowerPicture1, ControlKind::Picture, "", kTierPlaceholderBitmap, {84, 0, 43, 23}, 0},
    ui::ControlTemplate{
        kBuzzerLegend, ControlKind::Picture, "", kLegendPlaceholderBitmap, {190, 42, 12, 12}, 0},
    ui::ControlTemplate{kSlot1Mark, ControlKind::Picture, "", kSlotMarkBitmap, {138, 22, 8, 23}, 0},
    ui::ControlTemplate{kSlot2Mark, ControlKind::Picture, "", kSlotMarkBitmap, {138, 46, 8, 23}, 0},
    ui::ControlTemplate{kSlot3Mark, ControlKind::Picture, "", kSlotMarkBitmap, {138, 70, 8, 23}, 0},
    ui::ControlTemplate{kSlot4Mark, ControlKind::Picture, "", kSlotMarkBitmap, {138, 94, 8, 23}, 0},
    ui::ControlTemplate{
        kSlot5Mark, ControlKind::Picture, "", kSlotMarkBitmap, {138, 118, 8, 23}, 0},
    ui::ControlTemplate{
        kSlot6Mark, ControlKind::Picture, "", kSlotMarkBitmap, {138, 142, 8, 23}, 0},
    ui::ControlTemplate{
        kSlot7Mark, ControlKind::Picture, "", kSlotMarkBitmap, {138, 166, 8, 23}, 0},
    ui::ControlTemplate{kLogoPicture, ControlKind::Picture, "", kLogoBitmap, {187, 177, 40, 7}, 0},
    ui::ControlTemplate{
        kLabelPicture, ControlKind::Picture, "", kLabelBitmap, {12, 177, 79, 12}, 0},
};

}  // namespace main_dialog

// The controls reach x = 239 (the "Continuous" radio, 193 + 46) and y = 190 (the last slot button,
// 166 + 24), which leaves a margin inside the 254 by 199 given here. Another slot at the same
// spacing would end at 214, so the height would have to grow with it. The font size is 16 here and
// 14 in the configuration dialog, so text that fits a control in one may not fit the same
// rectangle in the other.
inline constexpr ui::DialogTemplate kMainDialogTemplate{
    102, "QV-USB Demo App", 254, 199, "Tahoma", 16, true, main_dialog::kControls, kArtworkSizes};

}  // namespace qv::res
