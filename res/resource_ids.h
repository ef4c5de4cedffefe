// Numbers of the program's bitmaps and icons (the artwork files are named by
// them: res/art/bitmap_<n>.svg, res/art/icon_<n>.svg).
#pragma once

namespace qv::res {

// Icons.
inline constexpr int kAppIcon = 128;
inline constexpr int kCfgIcon = 137;
inline constexpr int kCheckIcon = 166;

// Bitmaps.
inline constexpr int kSwitchOffBitmap = 129;
inline constexpr int kSwitchOnBitmap = 130;
inline constexpr int kBuzzerStartBitmap = 131;
inline constexpr int kGearBitmap = 133;
// What the templates show before the program sets a picture.
inline constexpr int kLegendPlaceholderBitmap = 134;
inline constexpr int kTierPlaceholderBitmap = 139;
inline constexpr int kBasePlaceholderBitmap = 141;
inline constexpr int kCapBitmap = 143;
inline constexpr int kRedLitBitmap = 144;
inline constexpr int kRedUnlitBitmap = 146;
inline constexpr int kYellowLitBitmap = 147;
inline constexpr int kYellowUnlitBitmap = 148;
inline constexpr int kGreenLitBitmap = 149;
inline constexpr int kGreenUnlitBitmap = 150;
inline constexpr int kBaseBitmap = 151;
inline constexpr int kSlotMarkBitmap = 153;
inline constexpr int kBuzzerStopBitmap = 155;
inline constexpr int kCountedBuzzBitmap = 156;
inline constexpr int kBlueLitBitmap = 161;
inline constexpr int kBlueUnlitBitmap = 162;
inline constexpr int kClearUnlitBitmap = 163;
inline constexpr int kClearLitBitmap = 164;
inline constexpr int kColorStripBitmap = 165;
inline constexpr int kLogoBitmap = 167;
inline constexpr int kBackdropBitmap = 168;
inline constexpr int kLabelBitmap = 170;

}  // namespace qv::res
