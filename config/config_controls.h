// The controls of the configuration dialog that its handlers address.
#pragma once

#include <array>

#include "settings/panel_settings.h"
#include "ui/dialog_template.h"

namespace qv {

inline constexpr ui::ControlId kOkButton = 1;
inline constexpr ui::ControlId kCancelButton = 2;
inline constexpr ui::ControlId kTierCountList = 1035;
// The color list of tier t, top tier first.
inline constexpr std::array<ui::ControlId, kMaxTiers> kColorListIds{1046, 1047, 1048, 1049, 1050};
inline constexpr ui::ControlId kTitlePicture = 1051;
inline constexpr ui::ControlId kPitchDefaultButton = 1057;
inline constexpr ui::ControlId kPitchSliderA = 1058;
inline constexpr ui::ControlId kPitchSliderB = 1059;
inline constexpr ui::ControlId kPitchLabelA = 1060;
inline constexpr ui::ControlId kPitchLabelB = 1061;
inline constexpr ui::ControlId kBuzzerCountBox = 1062;
inline constexpr ui::ControlId kBuzzerCountSpin = 1063;
inline constexpr ui::ControlId kConnectionCheckButton = 1064;
inline constexpr ui::ControlId kDeviceStatusBox = 1065;

}  // namespace qv
