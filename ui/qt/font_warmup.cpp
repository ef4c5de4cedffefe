#include "ui/qt/font_warmup.h"

#include <fontconfig/fontconfig.h>

namespace qv::ui {

// The library keeps one configuration per process and sets it atomically, so
// Qt finds this one loaded; were it to start loading its own first, the
// library would keep one of the two and free the other.
FontWarmup::FontWarmup() : loader_([] { FcInit(); }) {}

FontWarmup::~FontWarmup() = default;

}  // namespace qv::ui
