// Dialog units to pixels, from a dialog's font, the way dialog templates have
// always been laid out: a quarter of the average letter width across, an
// eighth of the line height down.
#pragma once

#include <QFont>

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

DialogBaseUnits BaseUnitsOf(const QFont& font);

}  // namespace qv::ui
