/*
 * Checks how a list of tier colors becomes the tower on screen, first as a plain plan and then in
 * an open window. One table, indexed by tier count, holds the expected positions and slots for
 * both groups of tests, so a change of layout has to be made there too. The plan tests call
 * TowerLayout::For with no window or device. The window tests open the panel, apply settings or
 * repeat the layout, and then read pictures, tips, timers and recorded device calls. Device
 * answers have to be queued before the step that uses them.
 */
#include "panel/tower_layout.h"

#include <gtest/gtest.h>

#include "panel/button_tips.h"
#include "res/main_dialog_ids.h"
#include "res/resource_ids.h"
#include "support/main_window_fixture.h"

namespace qv {
namespace {

using test::MainWindowTest;

// What a tower position shows: hidden, the cap, the unlit picture of unit i, the base.
enum class Shows { Hidden, Cap, Unit0, Unit1, Unit2, Unit3, Unit4, Base };
// A slot: hidden, the unit of tier i, the buzzer, the counted buzz.
enum class Slot { None, Unit0, Unit1, Unit2, Unit3, Unit4, Buzzer, Counted };

// Positions run from the top of the tower down, slots by button number. In each row a unit's slot
// index is its position index minus one.
struct LayoutRow {
    std::array<Shows, 7> positions;
    std::array<Slot, 7> slots;
};

using S = Shows;
using L = Slot;
// The index is the number of units. Towers of one to three units leave position 0 and slot 0
// empty, while none, four or five units start at index 0. Three and four units therefore both have
// the base at position 5 and the buzzer on slot 4.
constexpr std::array<LayoutRow, 6> kLayoutByTierCount{{
    {{S::Cap, S::Base, S::Hidden, S::Hidden, S::Hidden, S::Hidden, S::Hidden},
     {L::Buzzer, L::Counted, L::None, L::None, L::None, L::None, L::None}},
    {{S::Hidden, S::Cap, S::Unit0, S::Base, S::Hidden, S::Hidden, S::Hidden},
     {L::None, L::Unit0, L::Buzzer, L::Counted, L::None, L::None, L::None}},
    {{S::Hidden, S::Cap, S::Unit0, S::Unit1, S::Base, S::Hidden, S::Hidden},
     {L::None, L::Unit0, L::Unit1, L::Buzzer, L::Counted, L::None, L::None}},
    {{S::Hidden, S::Cap, S::Unit0, S::Unit1, S::Unit2, S::Base, S::Hidden},
     {L::None, L::Unit0, L::Unit1, L::Unit2, L::Buzzer, L::Counted, L::None}},
    {{S::Cap, S::Unit0, S::Unit1, S::Unit2, S::Unit3, S::Base, S::Hidden},
     {L::Unit0, L::Unit1, L::Unit2, L::Unit3, L::Buzzer, L::Counted, L::None}},
    {{S::Cap, S::Unit0, S::Unit1, S::Unit2, S::Unit3, S::Unit4, S::Base},
     {L::Unit0, L::Unit1, L::Unit2, L::Unit3, L::Unit4, L::Buzzer, L::Counted}},
}};

// Colors in an order that tells the tiers apart: blue, red, clear, yellow, green.
constexpr std::array<std::uint8_t, 5> kColors{3, 0, 4, 1, 2};

// Takes the first count colors from kColors and ends the list with kNoUnit: WithTiers(2) is blue,
// red and three times none. The buzzer count and pitches stay at their defaults, which
// ExpectLayout relies on for the counted buzz tip.
PanelSettings WithTiers(int count) {
    PanelSettings data = kDefaultPanelSettings;
    for (int i = 0; i < 5; ++i) {
        data.tierColors[static_cast<std::size_t>(i)] =
            i < count ? kColors[static_cast<std::size_t>(i)] : kNoUnit;
    }
    return data;
}

// The slot role table B gives a slot.
std::uint8_t RoleOf(Slot slot) {
    switch (slot) {
        case Slot::None:
            return kRoleNone;
        case Slot::Buzzer:
            return kRoleBuzzer;
        case Slot::Counted:
            return kRoleCountedBuzz;
        default:
            // Slot::Unit0 has the value 1, so subtracting 1 gives the tier: Slot::Unit2 is 3, tier
            // 2, color 4 (clear).
            return kColorToRole[kColors[static_cast<std::size_t>(slot) - 1]];
    }
}

// Zero units can be tested here because the plan takes the colors directly and no settings file is
// involved.
TEST(TowerLayoutPlan, EveryTierCountByTheTable) {
    for (int count = 0; count <= 5; ++count) {
        SCOPED_TRACE("tier count " + std::to_string(count));
        const TowerLayout layout = TowerLayout::For(WithTiers(count).tierColors);
        const LayoutRow& row = kLayoutByTierCount[static_cast<std::size_t>(count)];
        for (std::size_t p = 0; p < 7; ++p) {
            SCOPED_TRACE("position " + std::to_string(p));
            const Shows shows = row.positions[p];
            switch (shows) {
                case Shows::Hidden:
                    EXPECT_EQ(layout.pictures[p], TowerPicture::Hidden);
                    break;
                case Shows::Cap:
                    EXPECT_EQ(layout.pictures[p], TowerPicture::Cap);
                    break;
                case Shows::Base:
                    EXPECT_EQ(layout.pictures[p], TowerPicture::Base);
                    // The base moves with the tier count, so the separately stored index must
                    // agree with the picture list.
                    EXPECT_EQ(layout.basePosition, static_cast<int>(p));
                    break;
                // Only the unit values get here. Shows::Unit0 is 2, hence the subtraction of 2 for
                // the tier. No row has a unit at position 0, so the unsigned p - 1 cannot wrap
                // around.
                default:
                    EXPECT_EQ(layout.pictures[p], TowerPicture::Unit);
                    // A unit stands beside its slot, one position up.
                    EXPECT_EQ(kRoleToColor[layout.slotRole[p - 1]],
                              kColors[static_cast<std::size_t>(shows) - 2]);
            }
        }
        for (std::size_t k = 0; k < 7; ++k) {
            EXPECT_EQ(layout.slotRole[k], RoleOf(row.slots[k])) << "slot " << k;
        }
    }
}

// Valid colors behind the first none must leave no trace. {3, 5, 0, 1, 2} is a tower of one unit:
// blue gets role 4 on slot 1, the buzzer and the counted buzz follow on slots 2 and 3, and the
// other slots have role 0.
TEST(TowerLayoutPlan, TheFirstColorAboveFourEndsTheTower) {
    struct Case {
        const char* name;
        std::array<std::uint8_t, 5> colors;
        std::array<std::uint8_t, 7> roles;
    };
    const Case cases[] = {
        {"blue, then none", {3, 5, 0, 1, 2}, {0, 4, kRoleBuzzer, kRoleCountedBuzz, 0, 0, 0}},
        {"any byte above 4 is none",
         {1, 255, 0, 1, 2},
         {0, 2, kRoleBuzzer, kRoleCountedBuzz, 0, 0, 0}},
        {"no units", {6, 0, 1, 2, 3}, {kRoleBuzzer, kRoleCountedBuzz, 0, 0, 0, 0, 0}},
        {"two tiers of one color share the role",
         {2, 2, 5, 5, 5},
         {0, 3, 3, kRoleBuzzer, kRoleCountedBuzz, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TowerLayout::For(c.colors).slotRole, c.roles) << c.name;
    }
}

// Each test opens the window itself, because a settings file has to be written before that.
class TowerLayoutTest : public MainWindowTest {
  protected:
    // Needs an open window with settings from WithTiers(tierCount) and no press since the last
    // layout, as it also expects all lights off, an idle buzzer and the default buzz count.
    void ExpectLayout(int tierCount) {
        SCOPED_TRACE("tier count " + std::to_string(tierCount));
        const LayoutRow& row = kLayoutByTierCount[static_cast<std::size_t>(tierCount)];
        for (int p = 0; p < 7; ++p) {
            SCOPED_TRACE("position " + std::to_string(p));
            const Shows shows = row.positions[static_cast<std::size_t>(p)];
            EXPECT_EQ(Tower(p).visible, shows != Shows::Hidden);
            if (shows == Shows::Cap) {
                EXPECT_EQ(Tower(p).image.resource, res::kCapBitmap);
            } else if (shows == Shows::Base) {
                EXPECT_EQ(Tower(p).image.resource, res::kBaseBitmap);
            } else if (shows != Shows::Hidden) {
                // The offset is 2 for Shows but 1 for Slot below, because Shows has two values
                // before its first unit. Shows::Unit3 is 5, tier 3, yellow.
                const auto tier = static_cast<std::size_t>(static_cast<int>(shows) - 2);
                EXPECT_EQ(Tower(p).image.resource, kTierBitmaps[kColors[tier]].unlit);
            }
        }
        for (int k = 0; k < 7; ++k) {
            SCOPED_TRACE("slot " + std::to_string(k));
            const Slot slot = row.slots[static_cast<std::size_t>(k)];
            EXPECT_EQ(SlotButton(k).visible, slot != Slot::None);
            EXPECT_EQ(SlotMark(k).visible, slot != Slot::None);
            // The picture and the words on a button tell its role.
            if (slot == Slot::Buzzer) {
                EXPECT_EQ(SlotButton(k).image.resource, res::kBuzzerStartBitmap);
                EXPECT_EQ(SlotButton(k).tip, kStartBuzzerTip);
            } else if (slot == Slot::Counted) {
                EXPECT_EQ(SlotButton(k).image.resource, res::kCountedBuzzBitmap);
                EXPECT_EQ(SlotButton(k).tip, CountedBuzzTip(kDefaultPanelSettings.buzzerCount));
            } else if (slot != Slot::None) {
                const auto tier = static_cast<std::size_t>(static_cast<int>(slot) - 1);
                EXPECT_EQ(SlotButton(k).image.resource, res::kSwitchOnBitmap);
                EXPECT_EQ(SlotButton(k).tip, LedButtonTip(kColors[tier], false));
            }
        }
        // Everything off, no timer.
        for (std::uint8_t c = 0; c < 5; ++c) {
            // The state is kept by color, not by slot, so colors that are not in the tower are
            // asked as well.
            EXPECT_EQ(dlg_->LedState(c), 0);
        }
        EXPECT_TRUE(dlg_->BuzzerIdle());
        EXPECT_FALSE(dlg_->LightTimerOn());
        for (int t : kBlinkTimers) {
            EXPECT_FALSE(window_->TimerRunning(t));
        }
    }

    // The first device call a press on each slot 0 to 6 makes, empty for none
    // (with "Static" and "Buzzer pt1" checked).
    std::vector<std::string> PressEverySlot() {
        std::vector<std::string> calls;
        for (int k = 0; k < kSlots; ++k) {
            device_.ClearCalls();
            // Calls the handler directly, since a hidden button cannot be pressed through the
            // window and the silence of unused slots is part of the result.
            dlg_->OnSlotButton(k);
            calls.push_back(device_.Calls().empty() ? "" : device_.Calls().front());
        }
        return calls;
    }
};

// A file cannot hold a tower without units (it would be rejected for the
// defaults); that layout comes only from the configuration.
TEST_F(TowerLayoutTest, EveryTierCountAtStartUp) {
    for (int count = 1; count <= 5; ++count) {
        WriteSettings(WithTiers(count));
        Open();
        ExpectLayout(count);
        // Closing saves the settings, so the next round has to write its own file before it opens.
        CloseWindow();
    }
}

// Covers all 36 pairs in one window, including a count followed by itself, so that a picture, mark
// or tip left over from the earlier tower shows up.
TEST_F(TowerLayoutTest, EveryTransitionBetweenTierCounts) {
    WriteSettings(WithTiers(4));
    Open();
    for (int from = 0; from <= 5; ++from) {
        for (int to = 0; to <= 5; ++to) {
            dlg_->ApplySettings(WithTiers(from));
            dlg_->ApplySettings(WithTiers(to));
            SCOPED_TRACE("from " + std::to_string(from));
            ExpectLayout(to);
        }
    }
}

// Position 0 is used with four units but hidden with three, so the cap moves to position 1 and
// back. On the way back, position 1 must change from the cap to the first unit, blue.
TEST_F(TowerLayoutTest, FourToThreeToFourMovesTheCap) {
    WriteSettings(WithTiers(4));
    Open();
    dlg_->ApplySettings(WithTiers(3));
    EXPECT_FALSE(Tower(0).visible);
    EXPECT_EQ(Tower(1).image.resource, res::kCapBitmap);
    dlg_->ApplySettings(WithTiers(4));
    EXPECT_TRUE(Tower(0).visible);
    EXPECT_EQ(Tower(0).image.resource, res::kCapBitmap);
    EXPECT_EQ(Tower(1).image.resource, kTierBitmaps[kColors[0]].unlit);
}

TEST_F(TowerLayoutTest, DefaultsAndColorsAfterANoneAreIgnored) {
    Open();  // no settings file: red, yellow, green
    EXPECT_EQ(PressEverySlot(),
              (std::vector<std::string>{"", "SLT_SetLight(10, 1)", "SLT_SetLight(11, 1)",
                                        "SLT_SetLight(12, 1)", "SLT_SetBuzEx(2, 0, 59, 59)",
                                        "SLT_SetBuzEx(2, 1, 59, 59)", ""}));
    EXPECT_FALSE(SlotButton(0).visible);
    EXPECT_FALSE(SlotButton(6).visible);

    // The presses above left three lights on and the buzzer sounding. Applying settings lays the
    // tower out afresh, so the buzzer press below sends start code 2 again and not stop code 0.
    dlg_->ApplySettings(PanelSettings{{3, 5, 0, 1, 2}, 59, 59, 1});  // blue, then none
    EXPECT_EQ(PressEverySlot(),
              (std::vector<std::string>{"", "SLT_SetLight(13, 1)", "SLT_SetBuzEx(2, 0, 59, 59)",
                                        "SLT_SetBuzEx(2, 1, 59, 59)", "", "", ""}));
    // With one unit, the cap is at position 1, blue at 2 and the base at 3.
    EXPECT_EQ(Tower(3).image.resource, res::kBaseBitmap);
}

TEST_F(TowerLayoutTest, TwoTiersOfOneColorShareTheRole) {
    WriteSettings(PanelSettings{{2, 2, 5, 5, 5}, 59, 59, 1});
    Open();
    EXPECT_EQ(SlotButton(1).tip, LedButtonTip(2, false));
    EXPECT_EQ(SlotButton(2).tip, LedButtonTip(2, false));
}

struct StartUpCalls {
    const char* name;
    std::vector<int> resetResults;
    std::vector<int> openResults;
    std::vector<std::string> calls;
    // The result of the last SLT_Open, whatever earlier calls answered.
    int deviceStatus;
};

// Start-up is a reset under the retry rule, then an open of its own. A failed reset therefore
// gives two opens: one inside the retry and the final one, whose result replaces the first as the
// status.
TEST_F(TowerLayoutTest, StartUpResetsAndReopensOnFailure) {
    const StartUpCalls cases[] = {
        {"reset works", {0}, {0}, {"SLT_Reset()", "SLT_Open()"}, 0},
        {"reset fails once",
         {-1, 0},
         {-1, 0},
         {"SLT_Reset()", "SLT_Open()", "SLT_Reset()", "SLT_Open()"},
         0},
        {"no device at all",
         {-1, -1},
         {-1, -1},
         {"SLT_Reset()", "SLT_Open()", "SLT_Reset()", "SLT_Open()"},
         -1},
    };
    for (const StartUpCalls& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recorder drops the calls made by the previous round's closing, so the comparison
        // starts from an empty list.
        device_ = test::RecordingDevice{};
        device_.Queue("Reset", c.resetResults);
        device_.Queue("Open", c.openResults);
        Open();
        EXPECT_EQ(device_.Calls(), c.calls);
        EXPECT_EQ(dlg_->DeviceStatus(), c.deviceStatus);
        CloseWindow();
    }
}

TEST_F(TowerLayoutTest, FailedResetAndReopenKeepTheOpenResultAndStillClearThePanel) {
    Open();
    CheckRadio(res::kLightPatternRadios[1]);  // "LED pt1"
    PressSlot(1);
    ASSERT_TRUE(dlg_->LightTimerOn());
    device_.ClearCalls();
    // The repeated reset fails too, but its -5 is not kept: the status stays at the -2 from the
    // reopen.
    device_.Queue("Reset", {-5, -5});
    device_.Queue("Open", {-2});
    dlg_->ApplyTowerLayout();
    EXPECT_EQ(device_.Calls(),
              (std::vector<std::string>{"SLT_Reset()", "SLT_Open()", "SLT_Reset()"}));
    EXPECT_EQ(dlg_->DeviceStatus(), -2);
    EXPECT_EQ(dlg_->LedState(0), 0);
    EXPECT_FALSE(dlg_->LightTimerOn());
    // Red is the first default tier, on slot 1 and so at position 2.
    EXPECT_EQ(Tower(2).image.resource, kTierBitmaps[0].unlit);
}

TEST_F(TowerLayoutTest, LayoutWhileBlinkingAndSoundingStopsEverything) {
    Open();
    CheckRadio(res::kLightPatternRadios[3]);   // "LED pt3"
    CheckRadio(res::kBuzzerPatternRadios[4]);  // "Continuous"
    PressSlot(1);
    PressSlot(2);
    PressSlot(4);  // buzzer
    ASSERT_FALSE(dlg_->BuzzerIdle());
    // Lets some time pass so that the layout comes in the middle of the blinking.
    backend_.Advance(80);
    dlg_->ApplyTowerLayout();
    for (int t : kBlinkTimers) {
        EXPECT_FALSE(window_->TimerRunning(t));
    }
    EXPECT_EQ(SlotButton(4).image.resource, res::kBuzzerStartBitmap);
    EXPECT_EQ(SlotButton(1).image.resource, res::kSwitchOnBitmap);
    EXPECT_EQ(Tower(2).image.resource, kTierBitmaps[0].unlit);
    EXPECT_EQ(Tower(3).image.resource, kTierBitmaps[1].unlit);
    // The radio selections stay as they were.
    EXPECT_EQ(window_->GetRadioGroup(res::kLightPatternGroup), 3);
    EXPECT_EQ(window_->GetRadioGroup(res::kBuzzerPatternGroup), 4);
    // Nothing changes on screen afterwards.
    const auto before = Tower(2).image;
    // A blink timer that survived the layout would get the chance to change the picture in this
    // time.
    backend_.Advance(3000);
    EXPECT_EQ(Tower(2).image, before);
}

}  // namespace
}  // namespace qv
