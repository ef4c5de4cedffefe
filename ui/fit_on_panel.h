// A control drawn over a picture of a panel stays on the panel: whatever the
// font makes of the template's sizes, its background never reaches past the
// panel's edge or over its rounded corners.
#pragma once

#include "ui/dialog_template.h"

namespace qv::ui {

// `control` and `panel` in pixels; the corners of `panel` are quarter ellipses
// with radii `radiusX` and `radiusY` (0 for a square panel). The control keeps
// its top-left corner unless that lies on a rounded corner; it only shrinks.
Rect FitOnPanel(const Rect& control, const Rect& panel, int radiusX, int radiusY);

}  // namespace qv::ui
