// Numbers of the program's bitmaps and icons.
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
inline constexpr int kCapBitmap = 143;
inline constexpr int kBaseBitmap = 151;
inline constexpr int kBuzzerStopBitmap = 155;
inline constexpr int kCountedBuzzBitmap = 156;
inline constexpr int kColorStripBitmap = 165;
inline constexpr int kLogoBitmap = 167;
inline constexpr int kBackdropBitmap = 168;
inline constexpr int kLabelBitmap = 170;

}  // namespace qv::res
