// The controls of the main window (dialog template 102), by name.
#pragma once

#include <array>

#include "ui/dialog_template.h"

namespace qv::res {

// The slot buttons, top to bottom, labelled "1" to "7".
inline constexpr ui::ControlId kSlot1Button = 1006;
inline constexpr ui::ControlId kSlot2Button = 1004;
inline constexpr ui::ControlId kSlot3Button = 1000;
inline constexpr ui::ControlId kSlot4Button = 1001;
inline constexpr ui::ControlId kSlot5Button = 1002;
inline constexpr ui::ControlId kSlot6Button = 1003;
inline constexpr ui::ControlId kSlot7Button = 1005;

// The marks beside the slot buttons, top to bottom.
inline constexpr ui::ControlId kSlot1Mark = 1028;
inline constexpr ui::ControlId kSlot2Mark = 1029;
inline constexpr ui::ControlId kSlot3Mark = 1030;
inline constexpr ui::ControlId kSlot4Mark = 1031;
inline constexpr ui::ControlId kSlot5Mark = 1032;
inline constexpr ui::ControlId kSlot6Mark = 1033;
inline constexpr ui::ControlId kSlot7Mark = 1034;

// The tower's pictures, top to bottom: the cap above the first slot, then one
// picture beside each slot.
inline constexpr ui::ControlId kTowerPicture1 = 1021;
inline constexpr ui::ControlId kTowerPicture2 = 1027;
inline constexpr ui::ControlId kTowerPicture3 = 1023;
inline constexpr ui::ControlId kTowerPicture4 = 1024;
inline constexpr ui::ControlId kTowerPicture5 = 1025;
inline constexpr ui::ControlId kTowerPicture6 = 1026;
inline constexpr ui::ControlId kTowerPicture7 = 1022;

// The light pattern group: "Static", "LED pt1" to "LED pt4".
inline constexpr ui::ControlId kStaticRadio = 1007;
inline constexpr ui::ControlId kLedPt1Radio = 1008;
inline constexpr ui::ControlId kLedPt2Radio = 1009;
inline constexpr ui::ControlId kLedPt3Radio = 1010;
inline constexpr ui::ControlId kLedPt4Radio = 1011;
// The buzzer pattern group: "Buzzer pt1" to "Buzzer pt4", "Continuous".
inline constexpr ui::ControlId kBuzzerPt1Radio = 1012;
inline constexpr ui::ControlId kBuzzerPt2Radio = 1013;
inline constexpr ui::ControlId kBuzzerPt3Radio = 1014;
inline constexpr ui::ControlId kBuzzerPt4Radio = 1015;
inline constexpr ui::ControlId kContinuousRadio = 1016;

inline constexpr ui::ControlId kCfgButton = 1017;
inline constexpr ui::ControlId kLightLegend = 1019;
inline constexpr ui::ControlId kBuzzerLegend = 1020;
inline constexpr ui::ControlId kLightBackdrop = 1067;
inline constexpr ui::ControlId kBuzzerBackdrop = 1068;
inline constexpr ui::ControlId kLogoPicture = 1069;
inline constexpr ui::ControlId kLabelPicture = 1070;

// The same controls in the orders the panel walks them.
inline constexpr std::array kTowerPictureIds{kTowerPicture1, kTowerPicture2, kTowerPicture3,
                                             kTowerPicture4, kTowerPicture5, kTowerPicture6,
                                             kTowerPicture7};
// Slot k stands beside tower picture k + 1.
inline constexpr std::array kSlotButtonIds{kSlot1Button, kSlot2Button, kSlot3Button, kSlot4Button,
                                           kSlot5Button, kSlot6Button, kSlot7Button};
inline constexpr std::array kSlotMarkIds{kSlot1Mark, kSlot2Mark, kSlot3Mark, kSlot4Mark,
                                         kSlot5Mark, kSlot6Mark, kSlot7Mark};
// In group order (LightPattern and BuzzerPattern 0 to 4); the first one opens
// its group.
inline constexpr std::array kLightPatternRadios{kStaticRadio, kLedPt1Radio, kLedPt2Radio,
                                                kLedPt3Radio, kLedPt4Radio};
inline constexpr std::array kBuzzerPatternRadios{kBuzzerPt1Radio, kBuzzerPt2Radio, kBuzzerPt3Radio,
                                                 kBuzzerPt4Radio, kContinuousRadio};
inline constexpr ui::ControlId kLightPatternGroup = kLightPatternRadios[0];
inline constexpr ui::ControlId kBuzzerPatternGroup = kBuzzerPatternRadios[0];

}  // namespace qv::res
