/*
 * Loads the panel's artwork once, at the pixel sizes the window needs. Heights of the tower,
 * backdrop, logo and label start as dialog units and are converted through the window, so these
 * pictures scale with the dialog, while button images have a fixed pixel size. Widths follow from
 * the heights by integer ratios.
 */
#include "panel/panel_pictures.h"

#include "panel/panel_tables.h"
#include "res/artwork_sizes.h"
#include "res/resource_ids.h"

namespace qv {

namespace {

constexpr int kButtonImageSize = 36;

// The width that keeps a picture's own proportions at `height`.
constexpr int WidthAt(const ui::ArtworkSize& native, int height) {
    // Multiplies before dividing, so the ratio is not truncated first: a 100 by 40 picture at
    // height 22 gives 2200 / 40 = 55, where 100 / 40 first would give 44. The native height must
    // not be zero.
    return height * native.width / native.height;
}

}  // namespace

void PanelPictures::Load(ui::Window& wnd) {
    // The tower and the backdrop are shown in proportions of their own (130:72
    // and 150:230), not their artwork's, and the window's look depends on them.
    const int towerHeight = wnd.DialogUnitsToPixelsY(24);
    // Rounds down: a height of 48 gives 6240 / 72 = 86.
    const int towerWidth = towerHeight * 130 / 72;
    const int backdropHeight = wnd.DialogUnitsToPixelsY(80);
    const int logoHeight = wnd.DialogUnitsToPixelsY(11);
    const int labelHeight = wnd.DialogUnitsToPixelsY(14);

    for (std::size_t color = 0; color < units.size(); ++color) {
        units[color].unlit = wnd.LoadBitmap(kTierBitmaps[color].unlit, towerWidth, towerHeight);
        units[color].lit = wnd.LoadBitmap(kTierBitmaps[color].lit, towerWidth, towerHeight);
    }
    backdrop = wnd.LoadBitmap(res::kBackdropBitmap, backdropHeight * 150 / 230, backdropHeight);
    logo = wnd.LoadBitmap(res::kLogoBitmap,
                          WidthAt(res::ArtworkSizeOf(res::kLogoBitmap), logoHeight), logoHeight);
    label =
        wnd.LoadBitmap(res::kLabelBitmap,
                       WidthAt(res::ArtworkSizeOf(res::kLabelBitmap), labelHeight), labelHeight);
    cap = wnd.LoadBitmap(res::kCapBitmap, towerWidth, towerHeight);
    // The base is square, as wide as the units above it, so it lines up with the column.
    base = wnd.LoadBitmap(res::kBaseBitmap, towerWidth, towerWidth);
    switchOff = wnd.LoadBitmap(res::kSwitchOffBitmap, kButtonImageSize, kButtonImageSize);
    switchOn = wnd.LoadBitmap(res::kSwitchOnBitmap, kButtonImageSize, kButtonImageSize);
    buzzerStop = wnd.LoadBitmap(res::kBuzzerStopBitmap, kButtonImageSize, kButtonImageSize);
    buzzerStart = wnd.LoadBitmap(res::kBuzzerStartBitmap, kButtonImageSize, kButtonImageSize);
    countedBuzz = wnd.LoadBitmap(res::kCountedBuzzBitmap, kButtonImageSize, kButtonImageSize);
}

}  // namespace qv
