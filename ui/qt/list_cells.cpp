/*
 * Looks a strip up by content in a process-wide list and cuts it only on a miss.
 */
#include "ui/qt/list_cells.h"

#include <QImage>

#include <algorithm>

#include "ui/qt/artwork.h"

namespace qv::ui {

namespace {

struct KeptStrip {
    QImage pixels;
    double devicePixelRatio = 1.0;
    int cellWidth = 0;
    int cellHeight = 0;
    std::vector<QPixmap> cells;
};

}  // namespace

std::vector<QPixmap> SharedCells(const QPixmap& strip, int cellWidth, int cellHeight) {
    static std::vector<KeptStrip> kept;  // the GUI thread's only
    // Compared by pixels, since a strip drawn anew has a new cache key even when it looks the
    // same.
    const QImage pixels = strip.toImage();
    const auto it = std::find_if(kept.begin(), kept.end(), [&](const KeptStrip& entry) {
        // The cheap comparisons come first, so pixels are compared only when they match.
        return entry.cellWidth == cellWidth && entry.cellHeight == cellHeight &&
               entry.devicePixelRatio == strip.devicePixelRatio() && entry.pixels == pixels;
    });
    if (it != kept.end()) {
        return it->cells;
    }
    std::vector<QPixmap> cells = CutCells(strip, cellWidth, cellHeight);
    if (kept.size() < kMaxKeptStrips) {
        // Copied pixmaps share their cache key, so this first caller's cells match later ones.
        kept.push_back({pixels, strip.devicePixelRatio(), cellWidth, cellHeight, cells});
    }
    return cells;
}

}  // namespace qv::ui
