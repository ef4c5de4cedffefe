#include "ui/fit_on_panel.h"

#include <algorithm>
#include <cmath>

namespace qv::ui {

namespace {

// How far in from the panel's side the rounded edge lies at `depth` pixels
// into a corner of height `radiusY` (0 outside the corners).
int CornerInset(int depth, int radiusX, int radiusY) {
    if (depth <= 0 || radiusX <= 0 || radiusY <= 0) {
        return 0;
    }
    const double t = std::min(1.0, static_cast<double>(depth) / radiusY);
    // To the nearest pixel: the edge pixel itself is drawn half covered.
    return static_cast<int>(std::lround(radiusX * (1.0 - std::sqrt(1.0 - t * t))));
}

}  // namespace

Rect FitOnPanel(const Rect& control, const Rect& panel, int radiusX, int radiusY) {
    radiusX = std::clamp(radiusX, 0, panel.width / 2);
    radiusY = std::clamp(radiusY, 0, panel.height / 2);
    const int top = std::max(control.y, panel.y);
    const int bottom = std::min(control.y + control.height, panel.y + panel.height);
    // The control's top and bottom rows are where a rounded corner bites most.
    const int depth =
        std::max(panel.y + radiusY - top, bottom - (panel.y + panel.height - radiusY));
    const int inset = CornerInset(depth, radiusX, radiusY);
    const int left = std::max(control.x, panel.x + inset);
    const int right = std::min(control.x + control.width, panel.x + panel.width - inset);
    return Rect{left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

}  // namespace qv::ui
