#include "ui/qt/shared_palette.h"

#include <algorithm>
#include <vector>

namespace qv::ui {

namespace {

// A palette object of its own with the colors of `palette`: a copy would share
// the object, and its cacheKey(), with every other group of that palette.
QPalette OwnObject(const QPalette& palette) {
    QPalette own;
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            if (role != QPalette::NoRole) {
                const auto colorGroup = static_cast<QPalette::ColorGroup>(group);
                const auto colorRole = static_cast<QPalette::ColorRole>(role);
                own.setBrush(colorGroup, colorRole, palette.brush(colorGroup, colorRole));
            }
        }
    }
    own.setResolveMask(palette.resolveMask());
    own.setCurrentColorGroup(palette.currentColorGroup());
    return own;
}

}  // namespace

QPalette SharedPalette(const QPalette& palette) {
    static std::vector<QPalette> kept;  // the GUI thread's only
    auto it = std::find_if(kept.begin(), kept.end(), [&palette](const QPalette& entry) {
        return entry.currentColorGroup() == palette.currentColorGroup() &&
               entry.resolveMask() == palette.resolveMask() && entry == palette;
    });
    if (it == kept.end()) {
        if (kept.size() >= kMaxSharedPalettes) {
            return palette;
        }
        it = kept.insert(kept.end(), OwnObject(palette));
    }
    return *it;  // shares the object, and so its cacheKey()
}

}  // namespace qv::ui
