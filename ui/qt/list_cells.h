// The pictures of a list's items, cut from their strip once per strip.
//
// A list shows each cell through a QIcon, and Qt caches the icon's drawn
// pixmap under the key of the cell's pixmap object. Cells cut anew for every
// dialog left that cache a new entry, and the cell it holds, each time.
#pragma once

#include <QPixmap>

#include <cstddef>
#include <vector>

namespace qv::ui {

// The cells of `strip` (as CutCells cuts them), the same pixmap objects for
// a strip with the same pixels and cell size. A handful of strips exist, kept
// for the life of the process; past kMaxKeptStrips they are cut and not kept.
std::vector<QPixmap> SharedCells(const QPixmap& strip, int cellWidth, int cellHeight);

inline constexpr std::size_t kMaxKeptStrips = 8;

}  // namespace qv::ui
