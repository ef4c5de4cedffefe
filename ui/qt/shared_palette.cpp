#include "ui/qt/shared_palette.h"

#include <algorithm>
#include <vector>

namespace qv::ui {

QPalette SharedPalette(const QPalette& palette) {
    static std::vector<QPalette> kept;  // the GUI thread's only
    auto it = std::find_if(kept.begin(), kept.end(), [&palette](const QPalette& entry) {
        return entry.resolveMask() == palette.resolveMask() && entry == palette;
    });
    if (it == kept.end()) {
        if (kept.size() >= static_cast<std::size_t>(kMaxSharedPalettes)) {
            return palette;
        }
        it = kept.insert(kept.end(), palette);
    }
    QPalette shared = *it;  // shares the object, and so its cacheKey()
    shared.setCurrentColorGroup(palette.currentColorGroup());
    return shared;
}

}  // namespace qv::ui
