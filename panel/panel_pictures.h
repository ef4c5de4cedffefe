// The main window's pictures, each scaled once to its final size so that the
// handlers only hand prepared images to controls.
#pragma once

#include <array>

#include "device/device_codes.h"
#include "ui/image.h"
#include "ui/window.h"

namespace qv {

// The two pictures of one LED unit, scaled for the tower.
struct UnitPictures {
    ui::Image unlit;
    ui::Image lit;
};
using UnitPictureSet = std::array<UnitPictures, kColorCount>;

struct PanelPictures {
    UnitPictureSet units;  // by ColorIndex
    ui::Image cap;
    ui::Image base;
    ui::Image switchOff;
    ui::Image switchOn;
    ui::Image buzzerStop;
    ui::Image buzzerStart;
    ui::Image countedBuzz;
    ui::Image backdrop;
    ui::Image logo;
    ui::Image label;

    // Loads every picture at its size in `wnd`.
    void Load(ui::Window& wnd);
    // Drops every picture.
    void Reset() { *this = PanelPictures{}; }
};

}  // namespace qv
