// Dialog units to pixels, the way dialog templates have always been laid out:
// a quarter of the average letter width across, an eighth of the line height
// down. The backends measure the font; the rule is here.
#pragma once

#include <string_view>

#include "ui/dialog_template.h"

namespace qv::ui {

struct DialogBaseUnits {
    int x = 0;
    int y = 0;

    constexpr int ToPixelsX(int units) const { return units * x / 4; }
    constexpr int ToPixelsY(int units) const { return units * y / 8; }
    constexpr Rect ToPixels(const Rect& r) const {
        return Rect{ToPixelsX(r.x), ToPixelsY(r.y), ToPixelsX(r.width), ToPixelsY(r.height)};
    }
};

// The letters whose average width makes the horizontal unit.
inline constexpr std::string_view kBaseUnitLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// From the advance of kBaseUnitLetters in the dialog's font and its line
// height: the average letter width, rounded half up.
constexpr DialogBaseUnits BaseUnitsFromMetrics(int lettersAdvance, int lineHeight) {
    return DialogBaseUnits{(lettersAdvance / 26 + 1) / 2, lineHeight};
}

}  // namespace qv::ui
