// Rendered artwork in the smallest form that paints the same pixels: on X11
// Qt keeps every pixmap in the program's memory, so a picture of few colors
// held at four bytes a pixel is mostly waste.
#pragma once

#include <QImage>

namespace qv::ui {

// `image` (premultiplied ARGB32) as 8-bit indices into a table of at most 256
// colors, or as 24-bit RGB when it is opaque, whichever is smaller and gives
// back exactly the same premultiplied pixels; otherwise `image` itself.
QImage CompactImage(const QImage& image);

// The most colors an indexed picture's table holds.
inline constexpr qsizetype kMostIndexedColors = 256;

}  // namespace qv::ui
