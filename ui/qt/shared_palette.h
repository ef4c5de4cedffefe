// One palette object per set of colors, for what the style is handed to draw.
//
// The style caches the pictures of buttons, lists and sliders under the
// cacheKey() of the palette in the style option, and that key names a palette
// object, not its colors. A widget's own palette is a new object for every
// widget that sets one or inherits one from a painted dialog (QWidget resolves
// it into a fresh copy), so without this every dialog drew and cached the
// same pictures again under new keys.
#pragma once

#include <QPalette>

#include <cstddef>

namespace qv::ui {

// The palette kept for the colors, resolve mask and current color group of
// `palette`; the first palette seen with them becomes the one kept. The group
// counts because the style's keys leave it out: pictures drawn for one group
// are not handed to widgets drawn in another. A handful of such sets exist,
// kept for the life of the process; past kMaxSharedPalettes of them, a
// palette is handed back as it is.
QPalette SharedPalette(const QPalette& palette);

inline constexpr std::size_t kMaxSharedPalettes = 32;

// A Qt widget that hands the style the shared palette with its own colors.
template <typename Widget, typename Option>
class SharedPaletteWidget final : public Widget {
  public:
    using Widget::Widget;

  protected:
    void initStyleOption(Option* option) const override {
        Widget::initStyleOption(option);
        option->palette = SharedPalette(option->palette);
    }
};

}  // namespace qv::ui
