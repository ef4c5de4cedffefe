#include "ui/fit_on_panel.h"

#include <gtest/gtest.h>

namespace qv::ui {
namespace {

TEST(FitOnPanel, KeepsControlsOffTheEdgesAndTheRoundedCorners) {
    const Rect panel{100, 50, 160, 250};  // corners of radius 20 x 20
    struct Case {
        const char* what;
        Rect control;
        Rect fitted;
    };
    const Case cases[] = {
        {"well inside: unchanged", {120, 100, 100, 30}, {120, 100, 100, 30}},
        {"past the right side", {120, 100, 200, 30}, {120, 100, 140, 30}},
        {"past the bottom", {120, 290, 40, 30}, {120, 290, 40, 10}},
        // Its bottom row is 10 px into the corner band: the arc is 3 px in.
        {"into the bottom corner", {120, 260, 200, 30}, {120, 260, 137, 30}},
        {"deep in the bottom corner", {120, 270, 200, 30}, {120, 270, 120, 30}},
        {"into the top corner", {120, 55, 200, 20}, {120, 55, 133, 20}},
        {"its left side over the corner", {102, 275, 50, 20}, {107, 275, 45, 20}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitOnPanel(c.control, panel, 20, 20), c.fitted) << c.what;
    }
    // A square panel clips only at its sides.
    EXPECT_EQ(FitOnPanel({250, 290, 30, 30}, panel, 0, 0), (Rect{250, 290, 10, 10}));
    // Radii larger than the panel allows are taken as half its size.
    EXPECT_EQ(FitOnPanel({120, 100, 100, 30}, {100, 50, 160, 250}, 500, 0),
              (Rect{120, 100, 100, 30}));
}

}  // namespace
}  // namespace qv::ui
