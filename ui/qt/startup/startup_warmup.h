// Work that Qt does on the main thread during start-up, begun earlier on
// another core so it is done, or nearly, when the main thread gets to it.
// Each joins its thread when destroyed, so nothing runs on after its owner.
#pragma once

#include <thread>

namespace qv::ui {

// The font configuration (dozens of configuration files and the font caches,
// about ten milliseconds) is loaded when the first text is measured. Made
// before the application object, this loads it while Qt connects to the
// display.
class FontConfigWarmup {
  public:
    FontConfigWarmup();

  private:
    std::jthread loader_;
};

// Widgets connect to the session bus for the accessibility bridge the first
// time they describe themselves to it, and wait for the connection; where no
// bus is running, the bus library first tries to start one. Made as the main
// window begins to be built, this connects while the window's font and
// controls are being made.
class SessionBusWarmup {
  public:
    SessionBusWarmup();

  private:
    std::jthread connector_;
};

}  // namespace qv::ui
