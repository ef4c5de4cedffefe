#include "ui/qt/startup/startup_warmup.h"

#include <fontconfig/fontconfig.h>

#include <QDBusConnection>

namespace qv::ui {

// The library keeps one configuration per process and sets it atomically:
// Qt finds this one loaded, or, had it begun loading its own meanwhile, one
// of the two is kept and the other freed.
FontConfigWarmup::FontConfigWarmup() : loader_([] { FcInit(); }) {}

// The connection is shared by every user of the session bus in the process.
SessionBusWarmup::SessionBusWarmup() : connector_([] { QDBusConnection::sessionBus(); }) {}

}  // namespace qv::ui
