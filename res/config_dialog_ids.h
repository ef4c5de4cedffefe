// The controls of the configuration dialog (dialog template 159), by name.
#pragma once

#include <array>

#include "ui/dialog_template.h"

namespace qv::res {

inline constexpr ui::ControlId kOkButton = 1;
inline constexpr ui::ControlId kCancelButton = 2;
// The group boxes are never looked up; they only need ids apart from each other.
inline constexpr ui::ControlId kLedUnitGroup = -1;
inline constexpr ui::ControlId kBuzzerGroup = -2;
inline constexpr ui::ControlId kConnectionGroup = -3;

inline constexpr ui::ControlId kTierCountList = 1035;
// The color lists of the tiers, top tier first.
inline constexpr ui::ControlId kColorList1 = 1046;
inline constexpr ui::ControlId kColorList2 = 1047;
inline constexpr ui::ControlId kColorList3 = 1048;
inline constexpr ui::ControlId kColorList4 = 1049;
inline constexpr ui::ControlId kColorList5 = 1050;
inline constexpr ui::ControlId kTitlePicture = 1051;
inline constexpr ui::ControlId kPitchCaption = 1052;
inline constexpr ui::ControlId kTopLabel = 1054;
inline constexpr ui::ControlId kPitchNameA = 1055;
inline constexpr ui::ControlId kPitchNameB = 1056;
inline constexpr ui::ControlId kPitchDefaultButton = 1057;
inline constexpr ui::ControlId kPitchSliderA = 1058;
inline constexpr ui::ControlId kPitchSliderB = 1059;
inline constexpr ui::ControlId kPitchLabelA = 1060;
inline constexpr ui::ControlId kPitchLabelB = 1061;
inline constexpr ui::ControlId kBuzzerCountBox = 1062;
inline constexpr ui::ControlId kBuzzerCountSpin = 1063;
inline constexpr ui::ControlId kConnectionCheckButton = 1064;
inline constexpr ui::ControlId kDeviceStatusBox = 1065;

// The color list of tier t, top tier first.
inline constexpr std::array kColorListIds{kColorList1, kColorList2, kColorList3, kColorList4,
                                          kColorList5};

}  // namespace qv::res
