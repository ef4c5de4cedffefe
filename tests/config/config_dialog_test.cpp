/*
 * Drives the configuration dialog through the main window: a test opens the window, presses its
 * cfg button with a script queued, and lets the script use the dialog's controls. The settings go
 * into the dialog when it opens and come back only with OK, so the tests look at the controls
 * inside the script and at the main window's settings, tower picture and device calls after it.
 * The last tests check the dialog's color hand-over and the pitch table without a main window.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "config/config_dialog.h"
#include "device/pitch_table.h"
#include "res/config_dialog_ids.h"
#include "res/main_dialog_ids.h"
#include "res/resource_ids.h"
#include "support/main_window_fixture.h"

namespace qv {
namespace {

using test::MainWindowTest;
using Colors = std::array<std::uint8_t, kMaxTiers>;
using Selections = std::array<int, kMaxTiers>;
using Enabled = std::array<bool, kMaxTiers>;

constexpr std::uint8_t kNone = kNoUnit;

// A list's selection is the color code itself, 0 for R up to 4 for C, and -1 when no color is
// chosen.
Selections ColorSelections(const ui::HeadlessWindow& w) {
    Selections s{};
    for (std::size_t t = 0; t < kMaxTiers; ++t) {
        s[t] = w.Control(res::kColorListIds[t]).selection;
    }
    return s;
}

Enabled OpenLists(const ui::HeadlessWindow& w) {
    Enabled open{};
    for (std::size_t t = 0; t < kMaxTiers; ++t) {
        open[t] = w.Control(res::kColorListIds[t]).enabled;
    }
    return open;
}

// 59 is the device's default pitch, a code with no slider position of its own in the dialog, so
// tests that leave it out see the sliders' default positions.
PanelSettings WithColors(Colors colors, std::uint8_t pitchA = 59, std::uint8_t pitchB = 59,
                         std::uint8_t count = 1) {
    return PanelSettings{colors, pitchA, pitchB, count};
}

class ConfigDialogTest : public MainWindowTest {
  protected:
    // Presses cfg and lets `script` act in the configuration dialog; a script
    // that leaves the dialog open ends it with the close box.
    void RunConfig(std::function<void(ui::HeadlessWindow&)> script) {
        // The script has to be queued first: the click does not return until the dialog has
        // closed. Code after RunConfig therefore sees the final outcome, and a script may capture
        // the test's locals by reference.
        backend_.QueueModal(std::move(script));
        window_->Click(res::kCfgButton);
    }
};

TEST_F(ConfigDialogTest, OpensWithTheDefaultSettings) {
    Open();
    RunConfig([&](ui::HeadlessWindow& w) {
        EXPECT_EQ(w.Caption(), "Config Dialog");
        EXPECT_FALSE(window_->Enabled()) << "the main window waits for the dialog";
        // The tier list counts from zero, so selection 2 means three tiers.
        EXPECT_EQ(w.Control(res::kTierCountList).selection, 2);
        EXPECT_EQ(ColorSelections(w), (Selections{0, 1, 2, -1, -1}));
        EXPECT_EQ(OpenLists(w), (Enabled{true, true, true, false, false}));
        for (ui::ControlId list : res::kColorListIds) {
            const ui::ControlState& c = w.Control(list);
            EXPECT_EQ(c.items, (std::vector<std::string>{"R", "Y", "G", "B", "C"}));
            EXPECT_EQ(c.itemImages, (std::vector<int>{0, 1, 2, 3, 4}));
            // The strip is 180 pixels wide and holds five pictures of 36, one for each item index
            // above.
            EXPECT_EQ(c.imageStrip, (ui::ShownImage{res::kColorStripBitmap, 180, 36}));
        }
        EXPECT_EQ(w.Control(res::kTitlePicture).image, (ui::ShownImage{res::kGearBitmap, 36, 36}));
        EXPECT_EQ(w.Control(res::kConnectionCheckButton).icon.resource, res::kCheckIcon);
        for (ui::ControlId slider : {res::kPitchSliderA, res::kPitchSliderB}) {
            EXPECT_EQ(w.Control(slider).ticFrequency, 1);
            EXPECT_EQ(w.Control(slider).rangeMin, 0);
            EXPECT_EQ(w.Control(slider).rangeMax, 13);
        }
        // Both pitches are stored as 59, yet the sliders differ: the default is shown as position
        // 6 for A and as off for B. OK then stores what is shown, 20 + 6 = 26 and 20 + 0 = 20.
        EXPECT_EQ(w.Control(res::kPitchSliderA).position, 6);
        EXPECT_EQ(w.Control(res::kPitchSliderB).position, 0);
        EXPECT_EQ(w.Control(res::kPitchLabelA).text, "2349.3Hz");
        EXPECT_EQ(w.Control(res::kPitchLabelB).text, "OFF");
        EXPECT_EQ(w.Control(res::kBuzzerCountBox).text, "1");
        EXPECT_EQ(w.Control(res::kDeviceStatusBox).text, "Online");
        EXPECT_EQ(w.Owned().OnCtlColor().dialog, ui::Brush::White);
        w.Click(res::kOkButton);
    });
    EXPECT_TRUE(window_->Enabled());
    // "Default" leaves as the pitches the sliders show.
    EXPECT_EQ(dlg_->Settings(), WithColors({0, 1, 2, kNone, kNone}, 26, 20, 1));
}

TEST_F(ConfigDialogTest, SwitchedOffTiersGetTheirColorsBack) {
    WriteSettings(WithColors({3, 0, 4, 1, 2}));
    Open();
    RunConfig([&](ui::HeadlessWindow& w) {
        // Two tiers remain. The lists below are emptied and closed, but the dialog remembers their
        // colors for the next step.
        w.SelectItem(res::kTierCountList, 1);
        EXPECT_EQ(ColorSelections(w), (Selections{3, 0, -1, -1, -1}));
        EXPECT_EQ(OpenLists(w), (Enabled{true, true, false, false, false}));
        w.SelectItem(res::kTierCountList, 4);
        EXPECT_EQ(ColorSelections(w), (Selections{3, 0, 4, 1, 2}));
        EXPECT_EQ(OpenLists(w), (Enabled{true, true, true, true, true}));
        w.Click(res::kOkButton);
    });
    EXPECT_EQ(dlg_->Settings().tierColors, (Colors{3, 0, 4, 1, 2}));

    // A color changed just before the tier is switched off is the one remembered.
    RunConfig([&](ui::HeadlessWindow& w) {
        w.SelectItem(res::kTierCountList, 3);
        // The fourth tier changes from Y to G. The fifth was G as well, but with four tiers
        // selected it is switched off and doesn't clash.
        w.SelectItem(res::kColorListIds[3], 2);
        w.SelectItem(res::kTierCountList, 2);
        w.SelectItem(res::kTierCountList, 3);
        EXPECT_EQ(ColorSelections(w), (Selections{3, 0, 4, 2, -1}));
        w.Click(res::kOkButton);
    });
    EXPECT_EQ(dlg_->Settings().tierColors, (Colors{3, 0, 4, 2, kNone}));
}

TEST_F(ConfigDialogTest, TierWithoutColorCutsTheTower) {
    Open();
    RunConfig([&](ui::HeadlessWindow& w) {
        // Going from three tiers to five opens the last two lists, but there is no earlier color
        // to give back, so they stay empty.
        w.SelectItem(res::kTierCountList, 4);
        EXPECT_EQ(ColorSelections(w), (Selections{0, 1, 2, -1, -1}));
        EXPECT_EQ(OpenLists(w), (Enabled{true, true, true, true, true}));
        // Leaves the fourth tier empty and gives the fifth one blue, which makes a gap in the
        // colors.
        w.SelectItem(res::kColorListIds[4], 3);
        w.Click(res::kOkButton);
    });
    // The color after the gap is stored, although the tower is drawn only up to the gap.
    EXPECT_EQ(dlg_->Settings().tierColors, (Colors{0, 1, 2, kNone, 3}));
    // Three units under the cap, the base right below them.
    EXPECT_EQ(Tower(5).image.resource, res::kBaseBitmap);
    EXPECT_FALSE(Tower(6).visible);
    EXPECT_EQ(SlotButton(4).image.resource, res::kBuzzerStartBitmap);
    EXPECT_FALSE(SlotButton(6).visible);

    RunConfig([&](ui::HeadlessWindow& w) {
        // Reopening counts the leading colors only, so three tiers are offered and the blue one is
        // gone.
        EXPECT_EQ(w.Control(res::kTierCountList).selection, 2);
        EXPECT_EQ(ColorSelections(w), (Selections{0, 1, 2, -1, -1}));
    });
}

TEST_F(ConfigDialogTest, SameColorTwiceIsRefusedUntilChanged) {
    Open();
    RunConfig([&](ui::HeadlessWindow& w) {
        EXPECT_FALSE(w.FocusOnWindow());
        w.SelectItem(res::kColorListIds[2], 0);  // R, Y, R
        EXPECT_TRUE(w.FocusOnWindow()) << "a color change moves the focus to the dialog";
        w.Click(res::kOkButton);
        // A refused OK sets no result, and the colors stay as chosen so that the user can correct
        // them.
        EXPECT_FALSE(w.Result().has_value()) << "the dialog stays open";
        ASSERT_EQ(backend_.MessageBoxes().size(), 1U);
        EXPECT_EQ(backend_.MessageBoxes()[0].text,
                  "Please select a different color for each LED units.");
        EXPECT_EQ(backend_.MessageBoxes()[0].caption, "Error");
        EXPECT_EQ(backend_.MessageBoxes()[0].icon, ui::MessageIcon::Error);
        EXPECT_EQ(ColorSelections(w), (Selections{0, 1, 0, -1, -1}));

        w.SelectItem(res::kColorListIds[2], 2);
        w.Click(res::kOkButton);
        EXPECT_EQ(w.Result(), ui::kResultOk);
    });
    // Still the one message from the first try, so the second OK passed without another.
    EXPECT_EQ(backend_.MessageBoxes().size(), 1U);
    EXPECT_EQ(dlg_->Settings().tierColors, (Colors{0, 1, 2, kNone, kNone}));
}

TEST_F(ConfigDialogTest, SameColorBelowTheTierCountPasses) {
    Open();
    RunConfig([&](ui::HeadlessWindow& w) {
        w.SelectItem(res::kColorListIds[2], 0);
        // The repeated R sits in the third tier, which this switches off; only tiers within the
        // count are compared.
        w.SelectItem(res::kTierCountList, 1);
        w.Click(res::kOkButton);
        EXPECT_EQ(w.Result(), ui::kResultOk);
    });
    EXPECT_TRUE(backend_.MessageBoxes().empty());
    EXPECT_EQ(dlg_->Settings().tierColors, (Colors{0, 1, kNone, kNone, kNone}));
}

TEST_F(ConfigDialogTest, ColorsAfterAGapAreNotOffered) {
    // The tower ends at the empty second tier, so the G behind it must not come back when more
    // tiers are opened.
    WriteSettings(WithColors({0, kNone, 2, kNone, kNone}));
    Open();
    RunConfig([&](ui::HeadlessWindow& w) {
        EXPECT_EQ(w.Control(res::kTierCountList).selection, 0);
        EXPECT_EQ(ColorSelections(w), (Selections{0, -1, -1, -1, -1}));
        w.SelectItem(res::kTierCountList, 2);
        EXPECT_EQ(ColorSelections(w), (Selections{0, -1, -1, -1, -1}));
        EXPECT_EQ(OpenLists(w), (Enabled{true, true, true, false, false}));
        // Two open tiers without a color do not count as the same color, so OK goes through.
        w.Click(res::kOkButton);
    });
    EXPECT_EQ(dlg_->Settings().tierColors, (Colors{0, kNone, kNone, kNone, kNone}));
}

TEST_F(ConfigDialogTest, NoTierCountWhenTheFirstColorIsNone) {
    Open();
    // These settings are applied directly because a file can't deliver them: ParsePanelSettings
    // turns a record with a bad first color into the defaults.
    dlg_->ApplySettings(WithColors({kNone, 1, 2, kNone, kNone}));
    RunConfig([&](ui::HeadlessWindow& w) {
        // No leading color means a tier count of 0, which is one less than the first list entry
        // and so selects nothing.
        EXPECT_EQ(w.Control(res::kTierCountList).selection, -1);
        EXPECT_EQ(OpenLists(w), (Enabled{false, false, false, false, false}));
        EXPECT_EQ(ColorSelections(w), (Selections{-1, -1, -1, -1, -1}));
        w.Click(res::kOkButton);
        EXPECT_EQ(w.Result(), ui::kResultOk);
    });
    EXPECT_EQ(dlg_->Settings().tierColors, (Colors{kNone, kNone, kNone, kNone, kNone}));
    // Without units the base moves up to position 1.
    EXPECT_EQ(Tower(1).image.resource, res::kBaseBitmap);
}

TEST_F(ConfigDialogTest, DeviceStatusTexts) {
    struct Case {
        int status;
        const char* text;
    };
    constexpr std::array kCases{Case{0, "Online"}, Case{-1, "Undetected"}, Case{-2, "Busy"},
                                Case{3, "ERROR"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.status);
        // Queued before the window opens, because the window opens the device as it starts and
        // takes its status from that answer.
        device_.Queue("Open", {c.status});
        Open();
        ASSERT_EQ(dlg_->DeviceStatus(), c.status);
        RunConfig([&](ui::HeadlessWindow& w) {
            EXPECT_EQ(w.Control(res::kDeviceStatusBox).text, c.text);
        });
        // Each case needs a new window, as the status would otherwise still be that of the case
        // before.
        CloseWindow();
    }
}

TEST_F(ConfigDialogTest, WithoutOwnerTheStatusStaysAtItsStart) {
    ConfigDialog config;
    ui::HeadlessWindow& w = backend_.Open(config);
    EXPECT_EQ(w.Control(res::kDeviceStatusBox).text, "ERROR");  // the unset -100
    // The check goes through the owner. With none there is nothing to ask, so the text stays and
    // no device call is made.
    w.Click(res::kConnectionCheckButton);
    EXPECT_EQ(w.Control(res::kDeviceStatusBox).text, "ERROR");
    EXPECT_TRUE(device_.Calls().empty());
    backend_.Destroy(w);
}

TEST_F(ConfigDialogTest, ConnectionCheckOutlivesCancel) {
    Open();
    const PanelSettings before = dlg_->Settings();
    // Drops the calls of the window's start, so that the list below holds only those made by the
    // check.
    device_.ClearCalls();
    device_.Queue("Open", {-1});
    RunConfig([&](ui::HeadlessWindow& w) {
        w.Click(res::kConnectionCheckButton);
        EXPECT_EQ(w.Control(res::kDeviceStatusBox).text, "Undetected");
        w.Click(res::kCancelButton);
    });
    // Reopened without closing first, and nothing laid out after Cancel.
    EXPECT_EQ(device_.Calls(), (std::vector<std::string>{"SLT_Open()"}));
    // The status belongs to the main window and not to the dialog's pending changes, so Cancel
    // does not undo it.
    EXPECT_EQ(dlg_->DeviceStatus(), -1);
    EXPECT_EQ(dlg_->Settings(), before);
    RunConfig([&](ui::HeadlessWindow& w) {
        EXPECT_EQ(w.Control(res::kDeviceStatusBox).text, "Undetected");
    });
}

TEST_F(ConfigDialogTest, EveryWayOutButOkDiscardsTheChanges) {
    const std::array<std::function<void(ui::HeadlessWindow&)>, 3> kWaysOut{
        [](ui::HeadlessWindow& w) { w.Click(res::kCancelButton); },
        [](ui::HeadlessWindow& w) { w.PressKey(ui::Key::Escape); },
        [](ui::HeadlessWindow& w) { w.Close(); },
    };
    // Every value differs from the defaults, so a reset to them could not pass for unchanged
    // settings.
    const PanelSettings start = WithColors({3, 4, kNone, kNone, kNone}, 21, 33, 7);
    WriteSettings(start);
    Open();
    for (std::size_t i = 0; i < kWaysOut.size(); ++i) {
        SCOPED_TRACE(i);
        device_.ClearCalls();
        RunConfig([&](ui::HeadlessWindow& w) {
            // Touches the tiers, a color, both pitches and the count before leaving, so that a
            // change of any kind that slipped through would show.
            w.SelectItem(res::kTierCountList, 4);
            w.SelectItem(res::kColorListIds[2], 0);
            w.Click(res::kPitchDefaultButton);
            w.MoveSlider(res::kPitchSliderB, 3);
            kWaysOut[i](w);
            EXPECT_EQ(w.Result(), ui::kResultCancel);
        });
        EXPECT_EQ(dlg_->Settings(), start);
        EXPECT_TRUE(device_.Calls().empty()) << "no layout, no reset";
    }
    // Enter is OK.
    RunConfig([&](ui::HeadlessWindow& w) {
        // Swaps in a new pair, R below Y. The two lists are changed one after the other and are
        // compared only at OK, so the order of these steps doesn't matter.
        w.SelectItem(res::kColorListIds[1], 0);
        w.SelectItem(res::kColorListIds[0], 1);
        w.PressKey(ui::Key::Enter);
        EXPECT_EQ(w.Result(), ui::kResultOk);
    });
    EXPECT_EQ(dlg_->Settings(), WithColors({1, 0, kNone, kNone, kNone}, 21, 33, 7));
}

TEST_F(ConfigDialogTest, PitchCodesInAndOut) {
    struct Case {
        std::uint8_t codeA, codeB;
        int sliderA, sliderB;
        const char* labelA;
        const char* labelB;
        std::uint8_t storedA, storedB;
    };
    // Codes 20 to 33 map to positions 0 to 13, so 21 shows as 1 and 33 as 13. Any other code shows
    // as the default, position 6 for A and 0 for B, and OK then replaces it by 26 or 20; an
    // unknown code does not survive an OK.
    constexpr std::array kCases{
        Case{59, 59, 6, 0, "2349.3Hz", "OFF", 26, 20},
        Case{21, 33, 1, 13, "1760.0Hz", "3520.0Hz", 21, 33},
        Case{40, 40, 6, 0, "2349.3Hz", "OFF", 26, 20},  // not in the table: as 59
        Case{20, 26, 0, 6, "OFF", "2349.3Hz", 20, 26},
        Case{34, 0, 6, 0, "2349.3Hz", "OFF", 26, 20},
    };
    Open();
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.codeA) + "/" + std::to_string(c.codeB));
        dlg_->ApplySettings(WithColors({0, 1, 2, kNone, kNone}, c.codeA, c.codeB, 1));
        RunConfig([&](ui::HeadlessWindow& w) {
            EXPECT_EQ(w.Control(res::kPitchSliderA).position, c.sliderA);
            EXPECT_EQ(w.Control(res::kPitchSliderB).position, c.sliderB);
            EXPECT_EQ(w.Control(res::kPitchLabelA).text, c.labelA);
            EXPECT_EQ(w.Control(res::kPitchLabelB).text, c.labelB);
            w.Click(res::kOkButton);
        });
        EXPECT_EQ(dlg_->Settings().pitchA, c.storedA);
        EXPECT_EQ(dlg_->Settings().pitchB, c.storedB);
    }
}

TEST_F(ConfigDialogTest, SlidersAtTheirEnds) {
    Open();
    RunConfig([&](ui::HeadlessWindow& w) {
        // The sliders run from 0 to 13, so -4 stops at 0 and 40 at 13.
        w.MoveSlider(res::kPitchSliderA, -4);
        w.MoveSlider(res::kPitchSliderB, 40);
        EXPECT_EQ(w.Control(res::kPitchLabelA).text, "OFF");
        EXPECT_EQ(w.Control(res::kPitchLabelB).text, "3520.0Hz");
        // Position 9 is eight semitones above the first note: 1760 Hz times 2 to the power 8/12 is
        // 2793.8 Hz.
        w.MoveSlider(res::kPitchSliderB, 9);
        EXPECT_EQ(w.Control(res::kPitchLabelB).text, "2793.8Hz");
        w.MoveSlider(res::kPitchSliderB, 13);
        w.Click(res::kOkButton);
    });
    EXPECT_EQ(dlg_->Settings().pitchA, 20);
    EXPECT_EQ(dlg_->Settings().pitchB, 33);
}

TEST_F(ConfigDialogTest, DefaultButtonTakesEffectOnlyWithOk) {
    const PanelSettings start = WithColors({0, 1, 2, kNone, kNone}, 21, 33, 7);
    WriteSettings(start);
    Open();
    RunConfig([&](ui::HeadlessWindow& w) {
        // The button changes the dialog's controls only; Cancel drops that together with
        // everything else.
        w.Click(res::kPitchDefaultButton);
        w.Click(res::kCancelButton);
    });
    EXPECT_EQ(dlg_->Settings(), start);

    RunConfig([&](ui::HeadlessWindow& w) {
        // The second run starts from the stored settings again: code 21 is position 1, 1760.0 Hz.
        EXPECT_EQ(w.Control(res::kPitchLabelA).text, "1760.0Hz");
        EXPECT_EQ(w.Control(res::kBuzzerCountBox).text, "7");
        w.Click(res::kPitchDefaultButton);
        EXPECT_EQ(w.Control(res::kPitchSliderA).position, 6);
        EXPECT_EQ(w.Control(res::kPitchSliderB).position, 0);
        EXPECT_EQ(w.Control(res::kPitchLabelA).text, "2349.3Hz");
        EXPECT_EQ(w.Control(res::kPitchLabelB).text, "OFF");
        EXPECT_EQ(w.Control(res::kBuzzerCountBox).text, "1");
        w.Click(res::kOkButton);
    });
    EXPECT_EQ(dlg_->Settings(), WithColors({0, 1, 2, kNone, kNone}, 26, 20, 1));
}

TEST_F(ConfigDialogTest, BuzzerCountKeptWithinItsRange) {
    struct Case {
        std::uint8_t count;
        const char* shown;
        std::uint8_t stored;
    };
    // The count is held between 1 and 15 as the dialog opens, so 0 becomes 1 and 200 becomes 15.
    // OK stores the corrected value even if the user changes nothing.
    constexpr std::array kCases{Case{0, "1", 1}, Case{200, "15", 15}, Case{15, "15", 15},
                                Case{1, "1", 1}};
    Open();
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.count));
        dlg_->ApplySettings(WithColors({0, 1, 2, kNone, kNone}, 59, 59, c.count));
        RunConfig([&](ui::HeadlessWindow& w) {
            EXPECT_EQ(w.Control(res::kBuzzerCountBox).text, c.shown);
            w.Click(res::kOkButton);
        });
        EXPECT_EQ(dlg_->Settings().buzzerCount, c.stored);
    }
}

TEST_F(ConfigDialogTest, TypedBuzzerCount) {
    struct Case {
        const char* typed;
        std::uint8_t stored;
    };
    // Out of range or empty: the count shown before the typing.
    constexpr std::array kCases{Case{"12", 12}, Case{"20", 3},  Case{"", 3},
                                Case{"0", 3},   Case{"15", 15}, Case{"x5", 5}};
    Open();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.typed);
        // Puts the count back to 3 before each case, the value that the rejected entries must fall
        // back to.
        dlg_->ApplySettings(WithColors({0, 1, 2, kNone, kNone}, 59, 59, 3));
        RunConfig([&](ui::HeadlessWindow& w) {
            w.TypeText(res::kBuzzerCountBox, c.typed);
            w.Click(res::kOkButton);
        });
        EXPECT_EQ(dlg_->Settings().buzzerCount, c.stored);
    }
}

TEST_F(ConfigDialogTest, AnimationRunsBehindTheDialogUntilOk) {
    Open();
    CheckRadio(res::kLightPatternRadios[1]);  // LED pt1
    PressSlot(1);                             // the red unit, second position of the tower
    ASSERT_TRUE(dlg_->LightTimerOn());
    RunConfig([&](ui::HeadlessWindow& w) {
        EXPECT_FALSE(window_->Enabled());
        // Notes each change of the unit's picture over one full cycle in steps of 50 ms. LED pt1
        // changes every 250 ms, so there is more than enough for the three entries asked for
        // below.
        std::vector<int> shown{Tower(2).image.resource};
        for (int ms = 0; ms < 1000; ms += 50) {
            backend_.Advance(50);
            if (Tower(2).image.resource != shown.back()) {
                shown.push_back(Tower(2).image.resource);
            }
        }
        // Lit and unlit red in turn.
        EXPECT_GE(shown.size(), 3U);
        for (int resource : shown) {
            EXPECT_TRUE(resource == kTierBitmaps[0].lit || resource == kTierBitmaps[0].unlit);
        }
        w.Click(res::kOkButton);
    });
    EXPECT_TRUE(window_->Enabled());
    // OK lays the tower out anew even when nothing was changed, and that ends the blinking and
    // switches the units off.
    EXPECT_FALSE(dlg_->LightTimerOn());
    for (int t : kBlinkTimers) {
        EXPECT_FALSE(window_->TimerRunning(t));
    }
    EXPECT_EQ(dlg_->LedState(0), 0);
    EXPECT_EQ(Tower(2).image.resource, kTierBitmaps[0].unlit);
    // Two more cycles' worth of time, to show that no timer is left to light the unit again.
    backend_.Advance(2000);
    EXPECT_EQ(Tower(2).image.resource, kTierBitmaps[0].unlit);
}

// What the owner reads after OK: the open tiers' colors, none past the count or
// for a color out of range.
TEST(ConfigDialogTierColors, CutAtTheTierCount) {
    struct Case {
        int tierCount;
        Colors expected;
    };
    // Color 9 in the fourth tier and 5 in the fifth are out of range and come out as no unit, so a
    // count of 5 yields just three colors. A count of 9 is more than there are tiers and must give
    // the same as 5 without running past the array.
    constexpr std::array kCases{Case{0, {kNone, kNone, kNone, kNone, kNone}},
                                Case{2, {4, 1, kNone, kNone, kNone}},
                                Case{5, {4, 1, 2, kNone, kNone}}, Case{9, {4, 1, 2, kNone, kNone}}};
    ConfigDialog config;
    config.tierColors = {4, 1, 2, 9, 5};
    for (const Case& c : kCases) {
        config.tierCount = c.tierCount;
        // Filled with 7, which is neither a color nor an expected value, so an entry that
        // GetTierColors failed to write would be noticed.
        Colors out{7, 7, 7, 7, 7};
        config.GetTierColors(out);
        EXPECT_EQ(out, c.expected) << "tier count " << c.tierCount;
    }
}

TEST(PitchTable, LabelsAreTheSemitonesOfOneOctave) {
    for (std::size_t row = 1; row <= 13; ++row) {
        // Row 1 is 1760 Hz and each row is one semitone higher. Row 6 gives 1760 times 2 to the
        // power 5/12, or 2349.3 Hz, and row 13 twice the first, 3520 Hz. Row 0 is the off position
        // and has no frequency.
        const double hz = 1760.0 * std::pow(2.0, static_cast<double>(row - 1) / 12.0);
        char label[16];
        std::snprintf(label, sizeof label, "%.1fHz", hz);
        EXPECT_EQ(kPitchTable[row].label, label) << "row " << row;
        EXPECT_EQ(kPitchTable[row].code, 20 + row);
    }
}

TEST(PitchTable, ConversionsBothWays) {
    // Position 14 stands for the default code 59; it lies past the sliders' range but must survive
    // the way there and back like the others.
    for (int position = 0; position <= 14; ++position) {
        EXPECT_EQ(PitchCodeToPosition(PitchPositionToCode(position)), position);
    }
    struct CodeCase {
        int code;
        int position;
    };
    // 20 + 256 would look like the valid code 20 if it were cut to one byte, so it shows that the
    // whole number is compared. 19 and 34 lie just outside the run of notes.
    for (const CodeCase& c :
         {CodeCase{20, 0}, CodeCase{33, 13}, CodeCase{59, 14}, CodeCase{34, 14}, CodeCase{19, 14},
          CodeCase{0, 14}, CodeCase{20 + 256, 14}, CodeCase{-1, 14}}) {
        EXPECT_EQ(PitchCodeToPosition(c.code), c.position) << "code " << c.code;
    }
    EXPECT_EQ(PitchPositionToCode(14), 59);
    // A position past the end gives the default code, so no index can reach beyond the table.
    EXPECT_EQ(PitchPositionToCode(15), 59);
    EXPECT_EQ(PitchPositionToCode(200), 59);
}

}  // namespace
}  // namespace qv
