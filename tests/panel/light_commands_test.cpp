#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "res/main_dialog_ids.h"
#include "res/resource_ids.h"
#include "support/main_window_fixture.h"

namespace qv {
namespace {

using enum qv::ColorIndex;

using Calls = std::vector<std::string>;

using test::kBuzzerPt1;
using test::kBuzzerPt2;
using test::kContinuous;
using test::kLedPt2;
using test::kLedPt3;
using test::kStatic;

// Default tower: red, yellow, green on slots 1..3; buzzer on slot 4, counted buzz on 5.
class LightCommandsTest : public test::MainWindowTest {
  protected:
    void SetUp() override {
        WriteSettings(PanelSettings{{Red, Yellow, Green, kNoUnit, kNoUnit}, 25, 30, 3});
        Open();
        device_.ClearCalls();
    }
};

TEST_F(LightCommandsTest, EveryLightPatternSendsItsCodeAndAPressOnAnOnUnitSwitchesItOff) {
    const struct {
        int pattern;
        int lightCode;
    } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        device_.ClearCalls();
        CheckRadio(res::kLightPatternRadios[static_cast<std::size_t>(c.pattern)]);
        PressSlot(3);  // green: UnitCode 12
        EXPECT_EQ(dlg_->LedState(Green), c.lightCode);
        // The switch-off image while on, whatever the pattern.
        EXPECT_EQ(SlotButton(3).image.resource, res::kSwitchOffBitmap);
        // Off again whatever is checked now.
        CheckRadio(kLedPt3);
        PressSlot(3);
        EXPECT_EQ(dlg_->LedState(Green), 0);
        EXPECT_EQ(SlotButton(3).image.resource, res::kSwitchOnBitmap);
        EXPECT_EQ(device_.Calls(), (Calls{"SLT_SetLight(12, " + std::to_string(c.lightCode) + ")",
                                          "SLT_SetLight(12, 0)"}));
    }
}

TEST_F(LightCommandsTest, NoCheckedLightPatternSwitchesOff) {
    window_->SetRadioGroup(kStatic, -1);
    PressSlot(1);
    EXPECT_EQ(device_.Calls(), (Calls{"SLT_SetLight(10, 0)"}));
    EXPECT_EQ(dlg_->LedState(Red), 0);
}

TEST_F(LightCommandsTest, BuzzerStartsAndStopsWithThePitches) {
    CheckRadio(kContinuous);
    PressSlot(4);
    EXPECT_FALSE(dlg_->BuzzerIdle());
    EXPECT_EQ(SlotButton(4).image.resource, res::kBuzzerStopBitmap);
    // A change of pattern does not matter to the stop.
    CheckRadio(kBuzzerPt2);
    PressSlot(4);
    EXPECT_TRUE(dlg_->BuzzerIdle());
    EXPECT_EQ(SlotButton(4).image.resource, res::kBuzzerStartBitmap);
    EXPECT_EQ(device_.Calls(), (Calls{"SLT_SetBuzEx(1, 0, 25, 30)", "SLT_SetBuzEx(0, 0, 25, 30)"}));
}

TEST_F(LightCommandsTest, BuzzerPatternsMapToTheirCodes) {
    const int expected[] = {2, 3, 4, 5, 1};
    for (int pattern = 0; pattern < 5; ++pattern) {
        device_.ClearCalls();
        CheckRadio(res::kBuzzerPatternRadios[static_cast<std::size_t>(pattern)]);
        PressSlot(5);
        EXPECT_EQ(device_.Calls(),
                  (Calls{"SLT_SetBuzEx(" + std::to_string(expected[pattern]) + ", 3, 25, 30)"}));
    }
}

TEST_F(LightCommandsTest, CountedBuzzLeavesTheBuzzerStateAndImagesAlone) {
    CheckRadio(kBuzzerPt1);
    PressSlot(4);  // sounding
    CheckRadio(kBuzzerPt2);
    device_.ClearCalls();
    PressSlot(5);
    EXPECT_EQ(device_.Calls(), (Calls{"SLT_SetBuzEx(3, 3, 25, 30)"}));
    EXPECT_FALSE(dlg_->BuzzerIdle());
    EXPECT_EQ(SlotButton(4).image.resource, res::kBuzzerStopBitmap);
    EXPECT_EQ(SlotButton(5).image.resource, res::kCountedBuzzBitmap);
}

TEST_F(LightCommandsTest, StoredCountAndPitchesGoOutUnchecked) {
    dlg_->ApplySettings(PanelSettings{{Red, Yellow, Green, kNoUnit, kNoUnit}, 200, 7, 0});
    device_.ClearCalls();
    PressSlot(5);
    EXPECT_EQ(device_.Calls(), (Calls{"SLT_SetBuzEx(2, 0, 200, 7)"}));
}

TEST_F(LightCommandsTest, AFailedCommandReopensAndRepeatsOnceAndTheStateFollowsAnyway) {
    device_.Queue("SetLight", {-1, -1});
    device_.Queue("Open", {-1});
    CheckRadio(kLedPt2);
    PressSlot(2);
    EXPECT_EQ(device_.Calls(), (Calls{"SLT_SetLight(11, 3)", "SLT_Open()", "SLT_SetLight(11, 3)"}));
    EXPECT_EQ(dlg_->DeviceStatus(), -1);
    EXPECT_EQ(dlg_->LedState(Yellow), 3);

    device_.ClearCalls();
    device_.Queue("SetBuzEx", {-4});
    device_.Queue("Open", {0});
    PressSlot(4);
    EXPECT_EQ(device_.Calls(),
              (Calls{"SLT_SetBuzEx(2, 0, 25, 30)", "SLT_Open()", "SLT_SetBuzEx(2, 0, 25, 30)"}));
    EXPECT_EQ(dlg_->DeviceStatus(), 0);
    EXPECT_FALSE(dlg_->BuzzerIdle());
}

// The three commands and the layout's reset, each under the reconnect-and-retry
// rule: a result of 0 or more (7 included) is success and ends the command; a
// negative one reopens the device, keeps the reopen's result as the status and
// repeats the call once, whatever the repeat answers.
TEST_F(LightCommandsTest, EveryCommandFollowsTheReconnectAndRetryRule) {
    struct Command {
        const char* name;
        const char* function;  // as the device script names it
        std::string call;
        std::function<void()> run;
    };
    const Command commands[] = {
        {"LED unit", "SetLight", "SLT_SetLight(10, 1)",
         [&] {
             CheckRadio(kStatic);
             PressSlot(1);
         }},
        {"buzzer", "SetBuzEx", "SLT_SetBuzEx(1, 0, 25, 30)",
         [&] {
             CheckRadio(kContinuous);
             PressSlot(4);
         }},
        {"counted buzz", "SetBuzEx", "SLT_SetBuzEx(1, 3, 25, 30)",
         [&] {
             CheckRadio(kContinuous);
             PressSlot(5);
         }},
        {"layout", "Reset", "SLT_Reset()", [&] { dlg_->ApplyTowerLayout(); }},
    };
    struct Answers {
        const char* name;
        std::vector<int> results;
        bool retried;
    };
    const Answers answers[] = {
        {"positive", {7}, false},
        {"zero", {0}, false},
        {"negative, then positive", {-1, 7}, true},
        {"negative twice", {-3, -3}, true},
    };
    for (const Command& c : commands) {
        for (const Answers& a : answers) {
            SCOPED_TRACE(std::string(c.name) + ", " + a.name);
            // Everything off and the device online again.
            device_ = test::RecordingDevice{};
            device_.Queue("Reset", {-1});
            device_.Queue("Open", {0});
            dlg_->ApplyTowerLayout();
            ASSERT_EQ(dlg_->DeviceStatus(), 0);
            device_.ClearCalls();
            device_.Queue(c.function, a.results);
            device_.Queue("Open", {-2});
            c.run();
            const Calls expected = a.retried ? Calls{c.call, "SLT_Open()", c.call} : Calls{c.call};
            EXPECT_EQ(device_.Calls(), expected);
            EXPECT_EQ(dlg_->DeviceStatus(), a.retried ? -2 : 0);
        }
    }
}

// With no buzzer radio button checked the code is stop, for the buzzer slot as
// for the counted buzz; the buzzer slot still changes its state and picture as
// after a start, and its next press stops again and goes back to idle.
TEST_F(LightCommandsTest, NoCheckedBuzzerPatternSendsStop) {
    window_->SetRadioGroup(res::kBuzzerPatternGroup, -1);
    PressSlot(4);
    EXPECT_EQ(device_.Calls(), (Calls{"SLT_SetBuzEx(0, 0, 25, 30)"}));
    EXPECT_FALSE(dlg_->BuzzerIdle());
    EXPECT_EQ(SlotButton(4).image.resource, res::kBuzzerStopBitmap);
    PressSlot(5);
    PressSlot(4);
    EXPECT_EQ(device_.Calls(), (Calls{"SLT_SetBuzEx(0, 0, 25, 30)", "SLT_SetBuzEx(0, 3, 25, 30)",
                                      "SLT_SetBuzEx(0, 0, 25, 30)"}));
    EXPECT_TRUE(dlg_->BuzzerIdle());
    EXPECT_EQ(SlotButton(4).image.resource, res::kBuzzerStartBitmap);
}

TEST_F(LightCommandsTest, TwoSlotsOfOneColorShareOneState) {
    dlg_->ApplySettings(PanelSettings{{Green, Green, kNoUnit, kNoUnit, kNoUnit}, 59, 59, 1});
    device_.ClearCalls();
    CheckRadio(kStatic);
    PressSlot(1);
    PressSlot(2);  // the same unit: now off
    EXPECT_EQ(device_.Calls(), (Calls{"SLT_SetLight(12, 1)", "SLT_SetLight(12, 0)"}));
    EXPECT_EQ(dlg_->LedState(Green), 0);
}

TEST_F(LightCommandsTest, HiddenSlotsAndTheirPressesDoNothing) {
    dlg_->OnSlotButton(0);  // role 0 in a three-unit tower
    dlg_->OnSlotButton(6);
    EXPECT_TRUE(device_.Calls().empty());
    // A hidden button cannot be pressed at all.
    PressSlot(0);
    EXPECT_TRUE(device_.Calls().empty());
}

TEST_F(LightCommandsTest, AfterALayoutTheBuzzerSlotAlwaysStarts) {
    PressSlot(4);
    ASSERT_FALSE(dlg_->BuzzerIdle());
    dlg_->ApplyTowerLayout();
    device_.ClearCalls();
    PressSlot(4);
    EXPECT_EQ(device_.Calls(), (Calls{"SLT_SetBuzEx(2, 0, 25, 30)"}));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Each picture button says in words what its next press does.
TEST_F(LightCommandsTest, ButtonTipsFollowThePictures) {
    EXPECT_EQ(SlotButton(1).tip, "Switch red unit on");
    EXPECT_EQ(SlotButton(3).tip, "Switch green unit on");
    EXPECT_EQ(SlotButton(4).tip, "Start buzzer");
    EXPECT_EQ(SlotButton(5).tip, "Sound the buzzer 3 times");
    EXPECT_EQ(window_->Control(res::kCfgButton).tip, "Configure the tower");
    CheckRadio(kLedPt2);
    PressSlot(1);
    PressSlot(4);
    EXPECT_EQ(SlotButton(1).tip, "Switch red unit off");
    EXPECT_EQ(SlotButton(4).tip, "Stop buzzer");
    dlg_->ApplySettings(PanelSettings{{Clear, kNoUnit, kNoUnit, kNoUnit, kNoUnit}, 59, 59, 1});
    EXPECT_EQ(SlotButton(1).tip, "Switch clear unit on");
    EXPECT_EQ(SlotButton(2).tip, "Start buzzer");
    EXPECT_EQ(SlotButton(3).tip, "Sound the buzzer once");
}

// Each pattern radio button says what its pattern looks or sounds like, and
// the words go to the button of that pattern's text.
TEST_F(LightCommandsTest, PatternRadiosDescribeTheirPatterns) {
    const std::pair<ui::ControlId, std::string> expected[] = {
        {res::kStaticRadio, "The unit stays lit"},
        {res::kLedPt3Radio, "Two quick flashes, then dark for the rest of each second"},
        {res::kBuzzerPt1Radio, "One long beep each second, on pitch A"},
        {res::kContinuousRadio, "One unbroken tone on pitch A"},
    };
    for (const auto& [radio, tip] : expected) {
        EXPECT_EQ(window_->Control(radio).tip, tip) << window_->Control(radio).tpl->text;
    }
    std::set<std::string> tips;
    for (const auto& group : {res::kLightPatternRadios, res::kBuzzerPatternRadios}) {
        for (const ui::ControlId radio : group) {
            EXPECT_FALSE(window_->Control(radio).tip.empty()) << radio;
            tips.insert(window_->Control(radio).tip);
        }
    }
    EXPECT_EQ(tips.size(), 10U) << "every pattern has words of its own";
}

}  // namespace
}  // namespace qv
