// The font configuration takes about ten milliseconds to load (dozens of
// configuration files and the font caches), and Qt loads it only when the
// first text is measured, on the main thread, after the window system is
// connected. A FontWarmup loads it on another core meanwhile: made before the
// application object, it is done by the time the window needs its font.
#pragma once

#include <thread>

namespace qv::ui {

class FontWarmup {
  public:
    FontWarmup();
    // Waits for the loading to end, so nothing runs on after its owner.
    ~FontWarmup();
    FontWarmup(const FontWarmup&) = delete;
    FontWarmup& operator=(const FontWarmup&) = delete;

  private:
    std::jthread loader_;
};

}  // namespace qv::ui
