/*
 * Exercises the in-memory UI backend through one small test dialog: its virtual clock, radio
 * groups, spin box and modal runs. Opening the dialog on a backend yields a window; a test drives
 * that window or advances the clock, and the dialog logs the ticks and commands handed back to it
 * as short strings such as "t2@200" or "c1". Modal scripts and message box answers work the other
 * way round: they are queued first and used up during RunModal.
 */
#include "ui/headless/headless_backend.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace qv::ui {
namespace {

// The controls of the test dialog: two radio groups, a button and a number
// box with its spin arrows.
constexpr ControlId kOk = 1;
constexpr ControlId kRadioA = 10;
constexpr ControlId kRadioB = 11;
constexpr ControlId kRadioC = 12;
constexpr ControlId kNumberBox = 20;
constexpr ControlId kNumberSpin = 21;

// The order of the entries matters. kGroup opens a radio group that runs until the next kGroup, so
// A and B belong together and C stands alone; the spin directly follows the edit box that it
// fills.
constexpr std::array kControls{
    ControlTemplate{kRadioA, ControlKind::RadioButton, "a", 0, {0, 0, 10, 10}, style::kGroup},
    ControlTemplate{kRadioB, ControlKind::RadioButton, "b", 0, {0, 10, 10, 10}, 0},
    ControlTemplate{kRadioC, ControlKind::RadioButton, "c", 0, {0, 20, 10, 10}, style::kGroup},
    ControlTemplate{kOk, ControlKind::PushButton, "OK", 0, {0, 30, 10, 10}, style::kDefault},
    ControlTemplate{kNumberBox, ControlKind::Edit, "", 0, {0, 40, 10, 10}, style::kDigitsOnly},
    ControlTemplate{kNumberSpin, ControlKind::Spin, "", 0, {10, 40, 2, 10}, style::kAutoBuddy},
};
constexpr DialogTemplate kTemplate{1, "Test", 100, 100, "Tahoma", 8, false, kControls};

// Logs what the backend hands to the dialog.
class LoggingDialog : public Dialog {
  public:
    LoggingDialog() : Dialog(kTemplate) {}
    void OnTimer(int id) override {
        log.push_back("t" + std::to_string(id) + "@" + std::to_string(clock->Now()));
        if (onTimer) {
            onTimer(id);
        }
    }
    void OnCommand(ControlId id, Notification code) override {
        log.push_back("c" + std::to_string(id));
        Dialog::OnCommand(id, code);
    }
    std::vector<std::string> log;
    // Not owned. It must be set before a timer fires, because OnTimer reads the time through it;
    // tests without timers leave it null.
    VirtualClock* clock = nullptr;
    std::function<void(int)> onTimer;
};

TEST(VirtualClock, TicksFireInTimeOrderAndRestartOnStart) {
    HeadlessBackend backend;
    LoggingDialog dlg;
    dlg.clock = &backend.Clock();
    HeadlessWindow& w = backend.Open(dlg);
    w.SetTimer(1, 300);
    w.SetTimer(2, 200);
    backend.Advance(100);
    w.SetTimer(1, 300);  // restarted: now due at 400
    // Runs from 100 up to and including 600. Timer 1 would next be due at 700 (400 + 300), so it
    // ticks just once.
    backend.Advance(500);
    // At 400 both are due: timer 1 was armed (at 100) before timer 2 (at 200).
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"t2@200", "t1@400", "t2@400", "t2@600"}));
}

TEST(VirtualClock, AHandlerCanRearmAndStopTimers) {
    HeadlessBackend backend;
    LoggingDialog dlg;
    dlg.clock = &backend.Clock();
    HeadlessWindow& w = backend.Open(dlg);
    int ticks = 0;
    dlg.onTimer = [&](int id) {
        // The count goes up inside this condition, so the branch below sees the new value: the
        // tick at 20 rearms to 50 ms, giving 70, and the tick at 70 stops the timer.
        if (id == 3 && ++ticks == 2) {
            w.SetTimer(3, 50);
        } else if (id == 3 && ticks == 3) {
            w.KillTimer(3);
        }
    };
    w.SetTimer(3, 10);
    backend.Advance(1000);
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"t3@10", "t3@20", "t3@70"}));
    EXPECT_FALSE(w.TimerRunning(3));
}

TEST(HeadlessWindow, RadioGroupsEndAtTheNextGroup) {
    HeadlessBackend backend;
    LoggingDialog dlg;
    HeadlessWindow& w = backend.Open(dlg);
    EXPECT_EQ(w.GetRadioGroup(kRadioA), -1);
    w.Click(kRadioB);
    w.Click(kRadioC);
    EXPECT_EQ(w.GetRadioGroup(kRadioA), 1);
    EXPECT_EQ(w.GetRadioGroup(kRadioC), 0);
    w.SetRadioGroup(kRadioA, -1);
    EXPECT_EQ(w.GetRadioGroup(kRadioA), -1);
    EXPECT_TRUE(w.Control(kRadioC).checked);
}

TEST(HeadlessWindow, SpinKeepsItsLastValidPosition) {
    HeadlessBackend backend;
    LoggingDialog dlg;
    HeadlessWindow& w = backend.Open(dlg);
    w.SpinSetRange(kNumberSpin, 1, 15);
    w.SpinSetPosition(kNumberSpin, 200);
    EXPECT_EQ(w.Control(kNumberBox).text, "15");
    const struct {
        const char* typed;
        int position;
    } cases[] = {{"12", 12}, {"20", 12}, {"", 12}, {"x3", 3}, {"0", 3}};
    // Each row starts from the position the row before left: 20 and the empty text keep 12, "x3"
    // loses its letter and gives 3, and 0 lies below the range, so 3 stays.
    for (const auto& c : cases) {
        w.TypeText(kNumberBox, c.typed);
        EXPECT_EQ(w.SpinGetPosition(kNumberSpin), c.position) << "typed '" << c.typed << "'";
    }
}

TEST(HeadlessBackend, ModalScriptsMessageBoxesAndKeys) {
    HeadlessBackend backend;
    LoggingDialog owner;
    HeadlessWindow& ownerWindow = backend.Open(owner);
    LoggingDialog child;
    bool ownerEnabledDuringRun = true;
    // Runs inside RunModal, while the owner is disabled; the flag is copied out here because the
    // owner is enabled again once RunModal returns.
    backend.QueueModal([&](HeadlessWindow& w) {
        ownerEnabledDuringRun = ownerWindow.Enabled();
        EXPECT_EQ(w.MessageBox("text", "Error", MessageIcon::Error), 7);
        w.PressKey(Key::Enter);  // the default button
    });
    backend.QueueMessageBoxAnswer(7);
    EXPECT_EQ(ownerWindow.RunModal(child), kResultOk);
    EXPECT_FALSE(ownerEnabledDuringRun);
    EXPECT_TRUE(ownerWindow.Enabled());
    ASSERT_EQ(backend.MessageBoxes().size(), 1U);
    EXPECT_EQ(backend.MessageBoxes()[0].caption, "Error");
    EXPECT_EQ(child.log, (std::vector<std::string>{"c1"}));

    // A script that leaves the dialog open ends it through the close box.
    EXPECT_EQ(ownerWindow.RunModal(child), kResultCancel);
}

}  // namespace
}  // namespace qv::ui
