// Window timers on Qt keep the virtual clock's rules the panel is tested on: a
// timer started while a tick is handled counts from when that tick was due,
// and ticks due at one instant come in the order their timers were armed.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <array>
#include <vector>

#include "ui/qt/qt_test_support.h"

namespace qv::ui::test {
namespace {

constexpr std::array kTimerControls{
    ControlTemplate{1, ControlKind::PushButton, "OK", 0, {4, 4, 40, 14}, style::kTabStop},
};
constexpr DialogTemplate kTimerDialog{1, "Timers", 120, 60, "Tahoma", 8, false, kTimerControls, {}};

void BusyFor(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
    }
}

// Timer 1 ticks every 60 ms. Its first tick is handled 40 ms late (the
// handler is slow) and starts timer 2 for 30 ms: due 30 ms after the tick was
// due, so before timer 1's next tick. Counted from when the handler ran, it
// would come after it.
TEST(QtTimerBeat, ATimerStartedInATickCountsFromWhenTheTickWasDue) {
    QtBackend backend;
    ScriptedDialog dlg(kTimerDialog);
    dlg.onTimer = [&dlg](int id) {
        if (id == 1 && dlg.ticks.size() == 1) {
            BusyFor(40);
            dlg.Wnd().SetTimer(2, 30);
        } else if (id == 2) {
            dlg.Wnd().KillTimer(2);
        }
        if (dlg.ticks.size() == 3) {
            dlg.Wnd().KillTimer(1);
            dlg.EndDialog(kResultOk);
        }
    };
    RunScripted(
        backend, dlg, [](QtWindow& w) { w.SetTimer(1, 60); }, AfterScript::LeaveOpen);
    EXPECT_EQ(dlg.ticks, (std::vector<int>{1, 2, 1}));
}

TEST(QtTimerBeat, TicksDueTogetherComeInTheOrderTheTimersWereArmed) {
    QtBackend backend;
    ScriptedDialog dlg(kTimerDialog);
    dlg.onTimer = [&dlg](int id) {
        if (id == 9) {
            dlg.Wnd().KillTimer(9);
            // Both due at the same instant, counted from this tick.
            dlg.Wnd().SetTimer(4, 30);
            dlg.Wnd().SetTimer(3, 30);
            return;
        }
        dlg.Wnd().KillTimer(id);
        if (dlg.ticks.size() == 3) {
            dlg.EndDialog(kResultOk);
        }
    };
    RunScripted(
        backend, dlg, [](QtWindow& w) { w.SetTimer(9, 20); }, AfterScript::LeaveOpen);
    EXPECT_EQ(dlg.ticks, (std::vector<int>{9, 4, 3}));
}

// A handler slower than its timer's period does not make it fire a burst of
// stale ticks afterwards.
TEST(QtTimerBeat, ASlowHandlerDoesNotMakeAPeriodicTimerBurst) {
    QtBackend backend;
    ScriptedDialog dlg(kTimerDialog);
    std::vector<qint64> handled;
    QElapsedTimer clock;
    dlg.onTimer = [&](int) {
        handled.push_back(clock.elapsed());
        if (handled.size() == 2) {
            BusyFor(70);  // misses two whole periods
        }
        if (handled.size() == 4) {
            dlg.Wnd().KillTimer(1);
            dlg.EndDialog(kResultOk);
        }
    };
    RunScripted(
        backend, dlg,
        [&](QtWindow& w) {
            clock.start();
            w.SetTimer(1, 30);
        },
        AfterScript::LeaveOpen);
    ASSERT_EQ(handled.size(), 4U);
    // One late tick right after the slow handler, then a whole period again
    // rather than one tick at once for each period missed.
    EXPECT_GE(handled[3] - handled[2], 20);
}

}  // namespace
}  // namespace qv::ui::test
