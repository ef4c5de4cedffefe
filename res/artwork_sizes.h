// Native pixel size of each picture of the program; the backdrop has rounded
// corners.
#pragma once

#include <array>

#include "res/resource_ids.h"
#include "ui/dialog_template.h"

namespace qv::res {

using ui::ArtworkSize;

// A row gives the resource number, the width and the height; the backdrop adds a fourth value, 20,
// for its corners. Rows may stand in any order, since ArtworkSizeOf() searches by resource number,
// but if a number came twice the first row would win. Both dialog templates take this whole table.
inline constexpr std::array kArtworkSizes{
    ArtworkSize{kSwitchOffBitmap, 64, 64},
    ArtworkSize{kSwitchOnBitmap, 64, 64},
    ArtworkSize{kBuzzerStartBitmap, 64, 64},
    ArtworkSize{kGearBitmap, 64, 64},
    ArtworkSize{kLegendPlaceholderBitmap, 12, 12},
    ArtworkSize{kTierPlaceholderBitmap, 43, 23},
    ArtworkSize{kBasePlaceholderBitmap, 43, 42},
    ArtworkSize{kCapBitmap, 158, 116},
    ArtworkSize{kRedLitBitmap, 158, 116},
    ArtworkSize{kRedUnlitBitmap, 158, 116},
    ArtworkSize{kYellowLitBitmap, 158, 116},
    ArtworkSize{kYellowUnlitBitmap, 158, 116},
    ArtworkSize{kGreenLitBitmap, 158, 116},
    ArtworkSize{kGreenUnlitBitmap, 158, 116},
    ArtworkSize{kBaseBitmap, 158, 158},
    ArtworkSize{kSlotMarkBitmap, 24, 72},
    ArtworkSize{kBuzzerStopBitmap, 64, 64},
    ArtworkSize{kCountedBuzzBitmap, 64, 64},
    ArtworkSize{kBlueLitBitmap, 158, 116},
    ArtworkSize{kBlueUnlitBitmap, 158, 116},
    ArtworkSize{kClearUnlitBitmap, 158, 116},
    ArtworkSize{kClearLitBitmap, 158, 116},
    ArtworkSize{kColorStripBitmap, 180, 36},
    ArtworkSize{kLogoBitmap, 508, 110},
    ArtworkSize{kBackdropBitmap, 180, 270, 20},
    ArtworkSize{kLabelBitmap, 358, 89},
};

// The native size of `resource`; naming a picture without one fails to compile.
consteval ArtworkSize ArtworkSizeOf(int resource) {
    for (const ArtworkSize& size : kArtworkSizes) {
        // For kLogoBitmap the search passes the rows before it and returns the one with 508 by
        // 110.
        if (size.resource == resource) {
            return size;
        }
    }
    // Reached when no row matched. A consteval call must be a constant expression and a throw
    // cannot be part of one, so the build stops here and nothing is thrown at run time.
    throw "a picture without a size in kArtworkSizes";
}

}  // namespace qv::res
