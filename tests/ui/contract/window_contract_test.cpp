// One suite of window-layer behaviours, run against both backends: the real
// widgets and the in-memory windows the logic tests use. A behaviour that
// differs between them fails here.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dialog.h"
#include "ui/headless/headless_backend.h"
#include "ui/qt/qt_backend.h"
#include "ui/qt/qt_window.h"

namespace qv::ui {
namespace {

namespace s = style;

// Two radio groups back to back (the second opens with the group style), a
// list, a slider, a number box with its spin control and three push buttons.
constexpr ControlId kRadioA = 100;
constexpr ControlId kRadioA2 = 101;
constexpr ControlId kRadioA3 = 102;
constexpr ControlId kRadioB = 110;
constexpr ControlId kRadioB2 = 111;
constexpr ControlId kList = 120;
constexpr ControlId kSlider = 130;
constexpr ControlId kNumber = 140;
constexpr ControlId kSpin = 141;
// The ids appear as digits in the expected event strings, such as click 150 for this button, so
// renumbering a control means changing those strings too.
constexpr ControlId kApply = 150;

// Order carries meaning: a radio group runs on until the next control with the group style, and
// the spin control follows the number box whose text it reads. OK alone has the default style, so
// it is the button Enter falls back to.
constexpr std::array kControls{
    ControlTemplate{
        kRadioA, ControlKind::RadioButton, "A1", 0, {8, 8, 40, 10}, s::kGroup | s::kTabStop},
    ControlTemplate{kRadioA2, ControlKind::RadioButton, "A2", 0, {8, 20, 40, 10}, 0},
    ControlTemplate{kRadioA3, ControlKind::RadioButton, "A3", 0, {8, 32, 40, 10}, 0},
    ControlTemplate{
        kRadioB, ControlKind::RadioButton, "B1", 0, {60, 8, 40, 10}, s::kGroup | s::kTabStop},
    ControlTemplate{kRadioB2, ControlKind::RadioButton, "B2", 0, {60, 20, 40, 10}, 0},
    ControlTemplate{kList, ControlKind::ComboBox, "", 0, {8, 48, 60, 60}, s::kTabStop},
    ControlTemplate{kSlider, ControlKind::Slider, "", 0, {8, 66, 100, 16}, s::kTabStop},
    ControlTemplate{kNumber,
                    ControlKind::Edit,
                    "",
                    0,
                    {8, 86, 30, 14},
                    s::kDigitsOnly | s::kBorder | s::kTabStop},
    ControlTemplate{kSpin, ControlKind::Spin, "", 0, {38, 86, 8, 14}, s::kAutoBuddy},
    ControlTemplate{kApply, ControlKind::PushButton, "Apply", 0, {8, 106, 40, 14}, s::kTabStop},
    ControlTemplate{
        kResultOk, ControlKind::PushButton, "OK", 0, {56, 106, 40, 14}, s::kDefault | s::kTabStop},
    ControlTemplate{
        kResultCancel, ControlKind::PushButton, "Cancel", 0, {104, 106, 40, 14}, s::kTabStop},
};
constexpr DialogTemplate kTemplate{1, "Contract", 160, 126, "Tahoma", 10, false, kControls};

// Records what the window layer told it, in order.
class ContractDialog : public Dialog {
  public:
    ContractDialog() : Dialog(kTemplate) {}

    // The event is recorded before the base class runs, and the hook comes last, so it acts on a
    // dialog the base class has set up already.
    bool OnInitDialog() override {
        events.emplace_back("init");
        Dialog::OnInitDialog();
        if (onInit) {
            onInit();
        }
        return true;
    }
    // Records first and forwards afterwards, so the record is in place even if the base class ends
    // the dialog. Notifications other than these two are forwarded but leave no event.
    void OnCommand(ControlId id, Notification code) override {
        if (code == Notification::Clicked) {
            events.push_back("click " + std::to_string(id));
        } else if (code == Notification::Drawn) {
            events.push_back("drawn " + std::to_string(id));
        }
        Dialog::OnCommand(id, code);
    }
    void OnTimer(int id) override { events.push_back("tick " + std::to_string(id)); }
    void OnDestroy() override { events.emplace_back("destroy"); }
    bool WantsDialogKey(Key /*key*/) const override { return wantsKeys; }
    using Dialog::EndDialog;

    // Optional, and tested before the call because calling an empty std::function throws.
    std::function<void()> onInit;
    bool wantsKeys = true;
    std::vector<std::string> events;

    // Compares whole strings, so click 1 is not counted for click 150.
    int Count(std::string_view event) const {
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }
};

// What a user does, on the in-memory windows.
class HeadlessDriver {
  public:
    using Script = std::function<void(HeadlessDriver&, Window&)>;

    // The script has to be queued first, because RunModal returns only when the dialog is over.
    // The window pointer is set before the script starts, since the clicks, keys and slider moves
    // go through it.
    int Run(ContractDialog& dialog, const Script& script) {
        backend_.QueueModal([this, &script](HeadlessWindow& w) {
            window_ = &w;
            script(*this, w);
        });
        return backend_.RunModal(dialog);
    }
    void Click(ControlId id) { window_->Click(id); }
    void Focus(ControlId id) { window_->Focus(id); }
    void PressKey(Key key) { window_->PressKey(key); }
    // A page move needs a position to head for; 1 << 20 (1048576) lies far beyond the slider's
    // range of 0 to 13, so it heads for the upper end.
    void MoveSlider(ControlId id, SliderMove move) {
        const int toward = move == SliderMove::PageToward ? 1 << 20 : 0;
        window_->MoveSlider(id, move, toward);
    }
    void ClickGrooveBelow(ControlId id) {
        window_->MoveSlider(id, SliderMove::PageToward, -(1 << 20));
    }
    void Type(ControlId id, std::string_view text) { window_->TypeText(id, text); }
    void Wait(int ms) { backend_.Advance(ms); }

  private:
    HeadlessBackend backend_;
    HeadlessWindow* window_ = nullptr;
};

// What a user does, on real widgets: mouse clicks and keys through Qt's
// event delivery, time on the real clock.
class QtDriver {
  public:
    using Script = std::function<void(QtDriver&, Window&)>;

    int Run(ContractDialog& dialog, const Script& script) {
        // Tied to this run: a run that never loops leaves nothing queued behind.
        QObject run;
        // A zero timer fires once events are processed, so the script runs inside the modal loop
        // that RunModal starts below, when the window exists.
        QTimer::singleShot(0, &run, [this, &dialog, &script] {
            if (!dialog.HasWindow()) {
                return;
            }
            window_ = &dynamic_cast<QtWindow&>(dialog.Wnd());
            script(*this, *window_);
            // Without this, a script that leaves the dialog open would leave RunModal waiting.
            if (!window_->Ended()) {
                window_->close();  // the close box, as the headless run ends
            }
        });
        return backend_.RunModal(dialog, nullptr);
    }
    void Click(ControlId id) { QTest::mouseClick(window_->Widget(id), Qt::LeftButton); }
    void Focus(ControlId id) { window_->Widget(id)->setFocus(Qt::TabFocusReason); }
    void PressKey(Key key) {
        // Keys go to the focused widget as a real press would; the window itself takes them only
        // when nothing in it has the focus.
        QWidget* target = window_->focusWidget() != nullptr ? window_->focusWidget() : window_;
        QTest::keyClick(target, key == Key::Enter ? Qt::Key_Return : Qt::Key_Escape);
    }
    void MoveSlider(ControlId id, SliderMove move) {
        QWidget* slider = window_->Widget(id);
        switch (move) {
            case SliderMove::LineDown:
                QTest::keyClick(slider, Qt::Key_Left);
                break;
            case SliderMove::LineUp:
                QTest::keyClick(slider, Qt::Key_Right);
                break;
            case SliderMove::Home:
                QTest::keyClick(slider, Qt::Key_Home);
                break;
            case SliderMove::End:
                QTest::keyClick(slider, Qt::Key_End);
                break;
            case SliderMove::PageToward:
                QTest::mouseClick(slider, Qt::LeftButton, {}, OnGroove(*slider, 1.0));
                break;
        }
    }
    void ClickGrooveBelow(ControlId id) {
        QWidget* slider = window_->Widget(id);
        QTest::mouseClick(slider, Qt::LeftButton, {}, OnGroove(*slider, 0.0));
    }
    // Clears the box by keys too, then sends the text one character at a time, so the box's input
    // rules see each key: the digits-only box turns -3 into 3. Empty text just leaves the box
    // empty.
    void Type(ControlId id, std::string_view text) {
        auto& edit = dynamic_cast<QLineEdit&>(*window_->Widget(id));
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QTest::keyClicks(&edit,
                         QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    // Keeps events flowing while it waits; a plain sleep would let no timer fire.
    void Wait(int ms) { QTest::qWait(ms); }

  private:
    // A point on the slider's groove (not on its tick marks), `fraction` of
    // the way along.
    static QPoint OnGroove(QWidget& widget, double fraction) {
        // The option is filled in by hand because QSlider keeps its own initStyleOption protected,
        // and the style works out the groove from these values.
        auto& slider = dynamic_cast<QSlider&>(widget);
        QStyleOptionSlider option;
        option.initFrom(&slider);
        option.orientation = slider.orientation();
        option.minimum = slider.minimum();
        option.maximum = slider.maximum();
        option.sliderPosition = slider.sliderPosition();
        option.sliderValue = slider.value();
        option.tickPosition = slider.tickPosition();
        option.subControls = QStyle::SC_All;
        const QRect groove = slider.style()->subControlRect(QStyle::CC_Slider, &option,
                                                            QStyle::SC_SliderGroove, &slider);
        // Stays 2 pixels inside either end: a groove from 0 to 99 gives x = 2 for fraction 0 and
        // 97 for fraction 1.
        const int x = groove.left() + 2 + static_cast<int>(fraction * (groove.width() - 5));
        return {x, groove.center().y()};
    }

    QtBackend backend_;
    QtWindow* window_ = nullptr;
};

// Each test gets a new driver and dialog. The driver is declared first, so it is destroyed last
// and the backend outlives the dialog.
template <typename Driver>
class WindowContract : public ::testing::Test {
  protected:
    Driver driver_;
    ContractDialog dialog_;
};

using Backends = ::testing::Types<HeadlessDriver, QtDriver>;
// Runs each typed test once per driver; in the bodies TypeParam names the driver, and inherited
// members need this->.
TYPED_TEST_SUITE(WindowContract, Backends);

TYPED_TEST(WindowContract, RadioGroupsEndAtTheNextGroupAndHoldOneOrNoButton) {
    this->driver_.Run(this->dialog_, [](auto& d, Window& w) {
        EXPECT_EQ(w.GetRadioGroup(kRadioA), -1);
        w.SetRadioGroup(kRadioA, 2);
        EXPECT_EQ(w.GetRadioGroup(kRadioA), 2);
        EXPECT_EQ(w.GetRadioGroup(kRadioB), -1) << "the second group starts with its own style";
        d.Click(kRadioB2);
        EXPECT_EQ(w.GetRadioGroup(kRadioB), 1);
        d.Click(kRadioA2);
        EXPECT_EQ(w.GetRadioGroup(kRadioA), 1);
        EXPECT_EQ(w.GetRadioGroup(kRadioB), 1);
        // Read from a later button, a group counts from there.
        EXPECT_EQ(w.GetRadioGroup(kRadioA2), 0);
        // The group has three buttons, so 3 is the first index past its end. It must clear the
        // group rather than reach into the next one.
        for (int outside : {-1, 3, 9}) {
            w.SetRadioGroup(kRadioA, outside);
            EXPECT_EQ(w.GetRadioGroup(kRadioA), -1) << outside;
        }
    });
}

TYPED_TEST(WindowContract, ListSelectionIsAnItemOrNone) {
    this->driver_.Run(this->dialog_, [](auto&, Window& w) {
        EXPECT_EQ(w.ListGetSelection(kList), -1);
        for (std::string_view item : {"R", "Y", "G"}) {
            w.ListAddItem(kList, item, -1);
        }
        EXPECT_EQ(w.ListGetSelection(kList), -1) << "adding items selects nothing";
        // Pairs of the index set and the one read back. A valid index precedes each invalid one,
        // so the change to -1 can be seen; with three items, 3 is already outside.
        for (const auto& [set, got] : std::array<std::pair<int, int>, 6>{
                 {{2, 2}, {-1, -1}, {0, 0}, {3, -1}, {1, 1}, {-7, -1}}}) {
            w.ListSetSelection(kList, set);
            EXPECT_EQ(w.ListGetSelection(kList), got) << "set " << set;
        }
    });
}

TYPED_TEST(WindowContract, SpinKeepsItsRangeAndReadsOnlyANumberWithinIt) {
    this->driver_.Run(this->dialog_, [](auto& d, Window& w) {
        w.SpinSetRange(kSpin, 1, 15);
        w.SpinSetPosition(kSpin, 20);
        EXPECT_EQ(w.SpinGetPosition(kSpin), 15);
        w.SpinSetPosition(kSpin, 4);
        EXPECT_EQ(w.SpinGetPosition(kSpin), 4);
        struct Typed {
            std::string_view text;
            int position;
        };
        // Each entry starts from the position the one before it left. The 7 survives 0, an empty
        // box and 16, even though typing 16 passes through 1, which is in range: the half-typed
        // number must not be kept.
        for (const Typed t : {Typed{"7", 7}, Typed{"0", 7}, Typed{"", 7}, Typed{"16", 7},
                              Typed{"15", 15}, Typed{"-3", 3}, Typed{"1", 1}}) {
            d.Type(kNumber, t.text);
            EXPECT_EQ(w.SpinGetPosition(kSpin), t.position) << "typed '" << t.text << "'";
        }
    });
}

TYPED_TEST(WindowContract, SliderStepsByOnePositionAndAPageOfAFifthOfItsRange) {
    this->driver_.Run(this->dialog_, [](auto& d, Window& w) {
        w.SliderSetRange(kSlider, 0, 13);
        w.SliderSetPosition(kSlider, 0);
        d.Focus(kSlider);
        struct Step {
            SliderMove move;
            int position;
        };
        // The page is 13 / 5 = 2 in whole numbers, hence 1 to 3 to 5. At 13 another page upwards
        // stays at the end.
        for (const Step step : {Step{SliderMove::LineUp, 1}, Step{SliderMove::PageToward, 3},
                                Step{SliderMove::PageToward, 5}, Step{SliderMove::LineDown, 4},
                                Step{SliderMove::End, 13}, Step{SliderMove::PageToward, 13},
                                Step{SliderMove::Home, 0}}) {
            d.MoveSlider(kSlider, step.move);
            EXPECT_EQ(w.SliderGetPosition(kSlider), step.position);
        }
        w.SliderSetPosition(kSlider, 6);
        d.ClickGrooveBelow(kSlider);
        EXPECT_EQ(w.SliderGetPosition(kSlider), 4) << "a click below the thumb pages down";
        w.SliderSetPosition(kSlider, 40);
        EXPECT_EQ(w.SliderGetPosition(kSlider), 13);
    });
}

TYPED_TEST(WindowContract, EnterPressesTheFocusedPushButtonElseTheDefaultOne) {
    struct Case {
        ControlId focus;
        std::string_view pressed;
    };
    for (const Case c :
         {Case{kApply, "click 150"}, Case{kResultCancel, "click 2"}, Case{kList, "click 1"},
          Case{kSlider, "click 1"}, Case{kRadioA, "click 1"}, Case{kNumber, "click 1"}}) {
        ContractDialog dialog;
        TypeParam driver;
        driver.Run(dialog, [&c](auto& d, Window&) {
            d.Focus(c.focus);
            d.PressKey(Key::Enter);
        });
        ASSERT_GE(dialog.events.size(), 2U);
        EXPECT_EQ(dialog.Count(c.pressed), 1) << "focus on " << c.focus;
        // If the press leaves the dialog open, the driver closes it afterwards; that close must
        // not show up as a press of Cancel.
        EXPECT_EQ(dialog.Count("click 150") + dialog.Count("click 1") + dialog.Count("click 2"), 1)
            << "one press only, focus on " << c.focus;
    }
}

TYPED_TEST(WindowContract, EscapeCancelsWhereverTheFocusIsAndDeclinedKeysDoNothing) {
    for (const ControlId focus : {kApply, kList, kSlider, kNumber}) {
        ContractDialog dialog;
        TypeParam driver;
        const int result = driver.Run(dialog, [focus](auto& d, Window&) {
            d.Focus(focus);
            d.PressKey(Key::Escape);
        });
        // Closing the window also gives this result, so the click count below is what shows that
        // Escape pressed Cancel.
        EXPECT_EQ(result, kResultCancel);
        EXPECT_EQ(dialog.Count("click 2"), 1) << "focus on " << focus;
    }
    // With both keys declined the dialog stays open, and the close at the end of the run must add
    // no click either.
    this->dialog_.wantsKeys = false;
    this->driver_.Run(this->dialog_, [](auto& d, Window&) {
        d.Focus(kApply);
        d.PressKey(Key::Enter);
        d.PressKey(Key::Escape);
    });
    EXPECT_EQ(this->dialog_.Count("click 150") + this->dialog_.Count("click 2"), 0);
}

TYPED_TEST(WindowContract, AModalRunInitializesDrawsRunsAndDestroysInOrder) {
    ContractDialog& dialog = this->dialog_;
    const int result = this->driver_.Run(dialog, [&dialog](auto&, Window&) {
        dialog.events.emplace_back("loop");
        dialog.EndDialog(kResultOk);
    });
    EXPECT_EQ(result, kResultOk);
    // The slider is drawn once between initialization and the loop. Comparing the full list also
    // rules out extra events.
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"init", "drawn 130", "loop", "destroy"}));
    EXPECT_FALSE(dialog.HasWindow());

    // Left open, the run ends as the close box ends it: Cancel.
    ContractDialog open;
    EXPECT_EQ(this->driver_.Run(open, [](auto&, Window&) {}), kResultCancel);

    // Ended while it initializes, the loop never runs.
    ContractDialog early;
    // Set before the run, as initialization happens inside it. The result given here must still
    // come back although no loop runs, and destroy must still be delivered, once.
    early.onInit = [&early] { early.EndDialog(kResultOk); };
    bool looped = false;
    EXPECT_EQ(this->driver_.Run(early, [&looped](auto&, Window&) { looped = true; }), kResultOk);
    EXPECT_FALSE(looped);
    EXPECT_EQ(early.events.back(), "destroy");
    EXPECT_EQ(early.Count("destroy"), 1);
}

TYPED_TEST(WindowContract, StartingARunningTimerRestartsItAndKillingItStopsIt) {
    ContractDialog& dialog = this->dialog_;
    this->driver_.Run(dialog, [&dialog](auto& d, Window& w) {
        w.SetTimer(1, 300);
        d.Wait(150);
        w.SetTimer(1, 300);  // due again 300 ms from now
        // This ends 350 ms after the first start: past the first due time of 300, but short of the
        // restarted one at 450.
        d.Wait(200);
        EXPECT_EQ(dialog.Count("tick 1"), 0) << "restarted before it was due";
        // Now 600 ms in, past 450. At least one tick is asked for, not exactly one, because waits
        // on the real clock can run over.
        d.Wait(250);
        EXPECT_GE(dialog.Count("tick 1"), 1);
        w.KillTimer(1);
        const int ticks = dialog.Count("tick 1");
        // Longer than the 300 ms period, so a timer still running would tick within it.
        d.Wait(400);
        EXPECT_EQ(dialog.Count("tick 1"), ticks);
    });
}

}  // namespace
}  // namespace qv::ui
