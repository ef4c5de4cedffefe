// Numbers of the program's dialogs, controls, bitmaps and icons.
#pragma once

namespace qv::res {

// Dialog templates.
inline constexpr int kMainDialog = 102;
inline constexpr int kConfigDialog = 159;

// Standard command ids.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// Icons.
inline constexpr int kAppIcon = 128;
inline constexpr int kCfgIcon = 137;
inline constexpr int kCheckIcon = 166;

// Bitmaps.
inline constexpr int kSwitchOffBitmap = 129;
inline constexpr int kSwitchOnBitmap = 130;
inline constexpr int kBuzzerStartBitmap = 131;
inline constexpr int kGearBitmap = 133;
inline constexpr int kPlaceholderSmall = 134;
inline constexpr int kPlaceholderTier = 139;
inline constexpr int kPlaceholderBase = 141;
inline constexpr int kCapBitmap = 143;
inline constexpr int kBaseBitmap = 151;
inline constexpr int kSlotMarkBitmap = 153;
inline constexpr int kBuzzerStopBitmap = 155;
inline constexpr int kCountedBuzzBitmap = 156;
inline constexpr int kColorStripBitmap = 165;
inline constexpr int kLogoBitmap = 167;
inline constexpr int kBackdropBitmap = 168;
inline constexpr int kLabelBitmap = 170;

}  // namespace qv::res
