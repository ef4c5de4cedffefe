// The program's pictures, rendered from the SVG artwork compiled into the
// resources (":/art/bitmap_<n>.svg", ":/art/icon_<n>.svg") when first shown,
// or read back from the disk cache of earlier runs.
#pragma once

#include <QIcon>
#include <QPixmap>

#include <vector>

#include "ui/image.h"

namespace qv::ui {

// A bitmap at width x height logical pixels for a screen of the given device
// pixel ratio, stretched to fill; requests for the same picture share one set
// of pixels. A null Image when the resource does not exist or the size is
// empty.
Image RenderBitmap(int resource, int width, int height, double devicePixelRatio);
// An icon at the standard icon size.
Image RenderIcon(int resource, double devicePixelRatio);
// A window's icon, at the sizes window managers use.
QIcon WindowIcon(int resource);

// Cuts a strip into cells of cellWidth x cellHeight logical pixels, row by
// row, left to right; pure black becomes transparent.
std::vector<QPixmap> CutCells(const QPixmap& strip, int cellWidth, int cellHeight);

}  // namespace qv::ui
