/*
 * Drives the main window against a recorded device and checks what a press on a tower slot sends,
 * what state the dialog keeps and how the button then looks. A typical test checks a pattern radio
 * button, presses a slot and compares the list of recorded calls, clearing that list first where
 * earlier calls would get in the way. Light slots and the first buzzer slot toggle between on and
 * off, while the second buzzer slot sends a counted buzz and leaves the buzzer state alone. The
 * last two tests check the words shown as tips.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "support/main_window_fixture.h"

namespace qv {
namespace {

using Calls = std::vector<std::string>;

// Radio buttons of the two pattern groups.
constexpr ui::ControlId kStatic = 1007;
constexpr ui::ControlId kLedPt2 = 1009;
constexpr ui::ControlId kLedPt3 = 1010;
constexpr ui::ControlId kBuzzerPt1 = 1012;
constexpr ui::ControlId kBuzzerPt2 = 1013;
constexpr ui::ControlId kContinuous = 1016;

// Default tower: red, yellow, green on slots 1..3; buzzer on slot 4, counted buzz on 5.
class LightCommandsTest : public test::MainWindowTest {
  protected:
    void SetUp() override {
        // The five numbers are the roles of slots 1 to 5: 0 to 4 pick a light unit by color, 5
        // stands for the buzzer. The pitches 25 and 30 and the count 3 come back in the expected
        // calls, as in SLT_SetBuzEx(2, 3, 25, 30), whose arguments are pattern code, count and the
        // two pitches.
        WriteSettings(InitData{{0, 1, 2, 5, 5}, 25, 30, 3});
        Open();
        // Opening the window may already reach the device, so the tests start from an empty call
        // list.
        device.ClearCalls();
    }
};

TEST_F(LightCommandsTest, EveryLightPatternSendsItsCodeAndAPressOnAnOnUnitSwitchesItOff) {
    const struct {
        ui::ControlId radio;
        int lightCode;
    } cases[] = {{1007, 1}, {1008, 2}, {1009, 3}, {1010, 4}, {1011, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radio);
        device.ClearCalls();
        CheckRadio(c.radio);
        PressSlot(3);  // green: UnitCode 12
        // Light state is indexed by color, not by slot: slot 3 holds color 2.
        EXPECT_EQ(dlg->LedState(2), c.lightCode);
        // The switch-off image while on, whatever the pattern.
        EXPECT_EQ(SlotButton(3).image.resource, 129);
        // Off again whatever is checked now.
        CheckRadio(kLedPt3);
        PressSlot(3);
        EXPECT_EQ(dlg->LedState(2), 0);
        EXPECT_EQ(SlotButton(3).image.resource, 130);
        EXPECT_EQ(device.Calls(), (Calls{"SLT_SetLight(12, " + std::to_string(c.lightCode) + ")",
                                         "SLT_SetLight(12, 0)"}));
    }
}

// With no button checked the pattern code comes out as 0, which is the same command as switching
// off, so the unit stays dark after a press that would otherwise light it.
TEST_F(LightCommandsTest, NoCheckedLightPatternSwitchesOff) {
    window->SetRadioGroup(kStatic, -1);
    PressSlot(1);
    EXPECT_EQ(device.Calls(), (Calls{"SLT_SetLight(10, 0)"}));
    EXPECT_EQ(dlg->LedState(0), 0);
}

TEST_F(LightCommandsTest, BuzzerStartsAndStopsWithThePitches) {
    CheckRadio(kContinuous);
    PressSlot(4);
    EXPECT_EQ(dlg->BuzzerIdle(), 0);
    EXPECT_EQ(SlotButton(4).image.resource, 155);
    // A change of pattern does not matter to the stop.
    CheckRadio(kBuzzerPt2);
    PressSlot(4);
    EXPECT_EQ(dlg->BuzzerIdle(), 1);
    EXPECT_EQ(SlotButton(4).image.resource, 131);
    // Start and stop differ just in the first argument, 1 for the continuous pattern and 0 for
    // silence. The count is 0 in both, unlike the counted buzz.
    EXPECT_EQ(device.Calls(), (Calls{"SLT_SetBuzEx(1, 0, 25, 30)", "SLT_SetBuzEx(0, 0, 25, 30)"}));
}

TEST_F(LightCommandsTest, BuzzerPatternsMapToTheirCodes) {
    // The continuous tone is the last button of its group but has code 1, so the codes are not
    // simply the button index plus a constant: index 0 gives 2, index 3 gives 5 and index 4 gives
    // 1.
    const int expected[] = {2, 3, 4, 5, 1};
    for (int pattern = 0; pattern < 5; ++pattern) {
        device.ClearCalls();
        CheckRadio(kBuzzerPt1 + pattern);
        PressSlot(5);
        EXPECT_EQ(device.Calls(),
                  (Calls{"SLT_SetBuzEx(" + std::to_string(expected[pattern]) + ", 3, 25, 30)"}));
    }
}

TEST_F(LightCommandsTest, CountedBuzzLeavesTheBuzzerStateAndImagesAlone) {
    CheckRadio(kBuzzerPt1);
    PressSlot(4);  // sounding
    CheckRadio(kBuzzerPt2);
    device.ClearCalls();
    PressSlot(5);
    EXPECT_EQ(device.Calls(), (Calls{"SLT_SetBuzEx(3, 3, 25, 30)"}));
    EXPECT_EQ(dlg->BuzzerIdle(), 0);
    EXPECT_EQ(SlotButton(4).image.resource, 155);
    EXPECT_EQ(SlotButton(5).image.resource, 156);
}

// The count 0 and the pitches 200 and 7 reach the device as stored, with no clamping on the way.
// Code 2 shows that the first buzzer pattern is checked when the window opens.
TEST_F(LightCommandsTest, StoredCountAndPitchesGoOutUnchecked) {
    dlg->ApplySettings(InitData{{0, 1, 2, 5, 5}, 200, 7, 0});
    device.ClearCalls();
    PressSlot(5);
    EXPECT_EQ(device.Calls(), (Calls{"SLT_SetBuzEx(2, 0, 200, 7)"}));
}

TEST_F(LightCommandsTest, AFailedCommandReopensAndRepeatsOnceAndTheStateFollowsAnyway) {
    // Both tries of the light command fail here, and so does the reopening between them. The
    // command is still repeated, exactly once, and the light state changes to 3 as if it had
    // worked.
    device.Queue("SetLight", {-1, -1});
    device.Queue("Open", {-1});
    CheckRadio(kLedPt2);
    PressSlot(2);
    EXPECT_EQ(device.Calls(), (Calls{"SLT_SetLight(11, 3)", "SLT_Open()", "SLT_SetLight(11, 3)"}));
    EXPECT_EQ(dlg->DeviceStatus(), -1);
    EXPECT_EQ(dlg->LedState(1), 3);

    device.ClearCalls();
    // This time the reopening succeeds, and the device status ends at 0 instead of keeping the
    // earlier -4.
    device.Queue("SetBuzEx", {-4});
    device.Queue("Open", {0});
    PressSlot(4);
    EXPECT_EQ(device.Calls(),
              (Calls{"SLT_SetBuzEx(2, 0, 25, 30)", "SLT_Open()", "SLT_SetBuzEx(2, 0, 25, 30)"}));
    EXPECT_EQ(dlg->DeviceStatus(), 0);
    EXPECT_EQ(dlg->BuzzerIdle(), 0);
}

TEST_F(LightCommandsTest, TwoSlotsOfOneColorShareOneState) {
    // Both slots have role 2, so the second press finds the unit already on and sends code 0.
    dlg->ApplySettings(InitData{{2, 2, 5, 5, 5}, 59, 59, 1});
    device.ClearCalls();
    CheckRadio(kStatic);
    PressSlot(1);
    PressSlot(2);  // the same unit: now off
    EXPECT_EQ(device.Calls(), (Calls{"SLT_SetLight(12, 1)", "SLT_SetLight(12, 0)"}));
    EXPECT_EQ(dlg->LedState(2), 0);
}

TEST_F(LightCommandsTest, HiddenSlotsAndTheirPressesDoNothing) {
    // These calls go straight to the handler, past the button, to show that the handler itself
    // ignores slots without a role in this tower.
    dlg->OnSlotButton(0);  // role 0 in a three-unit tower
    dlg->OnSlotButton(6);
    EXPECT_TRUE(device.Calls().empty());
    // A hidden button cannot be pressed at all.
    PressSlot(0);
    EXPECT_TRUE(device.Calls().empty());
}

TEST_F(LightCommandsTest, AfterALayoutTheBuzzerSlotAlwaysStarts) {
    PressSlot(4);
    ASSERT_EQ(dlg->BuzzerIdle(), 0);
    // The buzzer counts as sounding at this point, so a press would normally send code 0. Applying
    // the layout makes the next press a start with code 2.
    dlg->ApplyTowerLayout();
    device.ClearCalls();
    PressSlot(4);
    EXPECT_EQ(device.Calls(), (Calls{"SLT_SetBuzEx(2, 0, 25, 30)"}));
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
    EXPECT_EQ(window->Control(1017).tip, "Configure the tower");
    CheckRadio(kLedPt2);
    PressSlot(1);
    PressSlot(4);
    EXPECT_EQ(SlotButton(1).tip, "Switch red unit off");
    EXPECT_EQ(SlotButton(4).tip, "Stop buzzer");
    // One light unit moves the buzzer slots up: the first role 5 becomes the start and stop
    // button, the next one the counted buzz. A count of 1 is worded as "once", not "1 times".
    dlg->ApplySettings(InitData{{4, 5, 5, 5, 5}, 59, 59, 1});
    EXPECT_EQ(SlotButton(1).tip, "Switch clear unit on");
    EXPECT_EQ(SlotButton(2).tip, "Start buzzer");
    EXPECT_EQ(SlotButton(3).tip, "Sound the buzzer once");
}

// Each pattern radio button says what its pattern looks or sounds like, and
// the words go to the button of that pattern's text.
TEST_F(LightCommandsTest, PatternRadiosDescribeTheirPatterns) {
    const std::pair<ui::ControlId, std::string> expected[] = {
        {1007, "The unit stays lit"},
        {1010, "Two quick flashes, then dark for the rest of each second"},
        {1012, "One long beep each second, on pitch A"},
        {1016, "One unbroken tone on pitch A"},
    };
    for (const auto& [radio, tip] : expected) {
        EXPECT_EQ(window->Control(radio).tip, tip) << window->Control(radio).tpl->text;
    }
    // A set drops duplicates, so ten entries from ten buttons prove that no two patterns share a
    // tip.
    std::set<std::string> tips;
    for (ui::ControlId radio = 1007; radio <= 1016; ++radio) {
        EXPECT_FALSE(window->Control(radio).tip.empty()) << radio;
        tips.insert(window->Control(radio).tip);
    }
    EXPECT_EQ(tips.size(), 10U) << "every pattern has words of its own";
}

}  // namespace
}  // namespace qv
