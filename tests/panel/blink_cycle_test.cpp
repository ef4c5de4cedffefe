/*
 * Checks the blink cycle on its own, without a window. The cycle holds the phase and one counter
 * per pattern; it is told of a cycle start or a timer tick and answers with effects, meaning
 * timers to start or stop and patterns to redraw. CycleClock stands in for the window: it carries
 * out those effects on its own timers and feeds the due ticks back in. Other tests call the cycle
 * directly and compare the effects or the state.
 */
#include "panel/blink_cycle.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "support/blink_cycle_table.h"

namespace qv {
namespace {

constexpr std::array<std::uint8_t, 4> kPatterns{BlinkCycle::kPt1, BlinkCycle::kPt2,
                                                BlinkCycle::kPt3, BlinkCycle::kPt4};

// The cycle as a window runs it: repeating timers that the cycle's effects
// start, restart and stop, ticking in time order on a millisecond clock.
class CycleClock {
  public:
    void StartCycle() {
        Apply(cycle.StartCycle());
        // The effects of a cycle start leave the cycle timer out, so whoever runs the cycle has to
        // arm it. From then on it repeats by itself.
        Arm(kCycleTimer, kCyclePeriod);
    }
    // Runs every tick due up to and including `t`.
    void AdvanceTo(int t) {
        while (true) {
            std::optional<std::size_t> next;
            for (std::size_t i = 0; i < timers_.size(); ++i) {
                // Picks the earliest tick, and on a tie the lower id. This happens at 250 ms, when
                // the step timer and the flash timer (80 + 170) fall due together.
                if (timers_[i] && timers_[i]->due <= t &&
                    (!next || timers_[i]->due < timers_[*next]->due)) {
                    next = i;
                }
            }
            if (!next) {
                break;
            }
            Timer& timer = *timers_[*next];
            // The clock must show the time of the tick before the effects are applied, since Arm
            // counts from it.
            now_ = timer.due;
            // The next tick is set before the effects so that a restart or stop of this same timer
            // has the last word. At 80 ms the flash timer is restarted with 170 and must be due at
            // 250; adding the period afterwards would give 420.
            timer.due += timer.period;
            Apply(cycle.OnTimer(static_cast<int>(*next) + 1));
        }
        now_ = t;
    }
    bool Running(int id) const { return timers_[static_cast<std::size_t>(id - 1)].has_value(); }

    BlinkCycle cycle;

  private:
    struct Timer {
        int period;
        int due;
    };
    void Arm(int id, int period) {
        // Replaces a timer that is already running, so its old due time is forgotten.
        timers_[static_cast<std::size_t>(id - 1)] = Timer{period, now_ + period};
    }
    void Apply(const BlinkEffects& effects) {
        for (int id : kBlinkTimers) {
            const int period = effects.timers[static_cast<std::size_t>(id - 1)];
            // A positive value starts the timer with that period and kStop ends it. Another value
            // leaves the timer as it is, which lets the step timer go on repeating after step 1.
            if (period > 0) {
                Arm(id, period);
            } else if (period == BlinkEffects::kStop) {
                timers_[static_cast<std::size_t>(id - 1)].reset();
            }
        }
    }

    int now_ = 0;
    std::array<std::optional<Timer>, 4> timers_{};
};

TEST(BlinkCycle, TimeGivesPhaseCountersAndWhatIsLitToTheMillisecond) {
    CycleClock clock;
    clock.StartCycle();
    for (int t = 0; t < 3000; ++t) {
        // Ticks due at exactly `t` have run before the checks, so a change shows in the same
        // millisecond as its timer.
        clock.AdvanceTo(t);
        const test::CycleRow& row = test::CycleRowAt(t % 1000);
        const BlinkCycle& c = clock.cycle;
        const std::string at = "at " + std::to_string(t) + " ms";
        ASSERT_EQ(c.blinkPhase, row.phase) << at;
        ASSERT_EQ((std::array{c.pt1Count, c.pt2Count, c.pt3Count, c.pt4Count}), row.counters) << at;
        for (std::size_t p = 0; p < kPatterns.size(); ++p) {
            ASSERT_EQ(c.Lit(kPatterns[p]), row.lit[p]) << "LED pt" << p + 1 << " " << at;
        }
    }
    // Between the last step and the next cycle start only the cycle timer runs.
    clock.AdvanceTo(3800);
    // At 3800 ms the last step, at 3750, is past and the next start, at 4000, is still to come.
    EXPECT_TRUE(clock.Running(kCycleTimer));
    for (int id : {kStepTimer, kFlashTimer, kShortFlashTimer}) {
        EXPECT_FALSE(clock.Running(id)) << "timer " << id;
    }
}

// Builds the expected effects from lists of timer and period pairs and of pattern codes, with
// kStop in place of a period for a timer that ends.
BlinkEffects Effects(std::initializer_list<std::pair<int, int>> timers,
                     std::initializer_list<std::uint8_t> redraw) {
    BlinkEffects e;
    for (auto [id, period] : timers) {
        period == BlinkEffects::kStop ? e.Stop(id) : e.Start(id, period);
    }
    for (std::uint8_t code : redraw) {
        e.Redraw(code);
    }
    return e;
}

TEST(BlinkCycle, EachEventStartsAndStopsItsTimersAndRedrawsOnlyItsPatterns) {
    using B = BlinkCycle;
    constexpr int kStop = BlinkEffects::kStop;
    struct Event {
        const char* name;
        int timer;  // 0: the cycle start
        BlinkEffects expected;
    };
    // The events are in the order of one cycle, at 0, 80, 100, 250, 250, 330, 500, 600, 750 and
    // 1000 ms. The times follow from the periods: pt3 changes at 80, at 80 + 170 = 250 and at 250
    // + 80 = 330.
    const Event events[] = {
        {"cycle start", 0,
         Effects({{kStepTimer, 250}, {kFlashTimer, 80}, {kShortFlashTimer, 100}},
                 {B::kPt1, B::kPt2, B::kPt3, B::kPt4})},
        {"first flash of pt3", kFlashTimer, Effects({{kFlashTimer, 170}}, {B::kPt3})},
        {"flash of pt4", kShortFlashTimer, Effects({{kShortFlashTimer, kStop}}, {B::kPt4})},
        {"step 1", kStepTimer, Effects({}, {B::kPt1})},
        {"second flash of pt3", kFlashTimer, Effects({{kFlashTimer, 80}}, {B::kPt3})},
        {"end of pt3", kFlashTimer, Effects({{kFlashTimer, kStop}}, {B::kPt3})},
        {"step 2", kStepTimer, Effects({{kShortFlashTimer, 100}}, {B::kPt1, B::kPt2, B::kPt4})},
        {"second flash of pt4", kShortFlashTimer, Effects({{kShortFlashTimer, kStop}}, {B::kPt4})},
        {"step 3", kStepTimer, Effects({{kStepTimer, kStop}}, {B::kPt1})},
        {"next cycle start", kCycleTimer,
         Effects({{kStepTimer, 250}, {kFlashTimer, 80}, {kShortFlashTimer, 100}},
                 {B::kPt1, B::kPt2, B::kPt3, B::kPt4})},
    };
    // One cycle object runs through the whole list. The answer to a tick depends on the counters
    // left by the ticks before it, so the rows cannot be reordered or left out.
    BlinkCycle cycle;
    for (const Event& e : events) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.timer == 0 ? cycle.StartCycle() : cycle.OnTimer(e.timer), e.expected);
    }
}

TEST(BlinkCycle, AnUnknownTimerChangesNothing) {
    BlinkCycle cycle;
    cycle.StartCycle();
    // Moves the phase and a counter away from their start values, so that an accidental reset by
    // an unknown id would show.
    cycle.OnTimer(kStepTimer);
    cycle.OnTimer(kFlashTimer);
    const BlinkCycle before = cycle;
    for (int id : {0, 5, 7, -1}) {
        EXPECT_EQ(cycle.OnTimer(id), BlinkEffects{}) << "timer " << id;
    }
    EXPECT_EQ(cycle.blinkPhase, before.blinkPhase);
    EXPECT_EQ((std::array{cycle.pt1Count, cycle.pt2Count, cycle.pt3Count, cycle.pt4Count}),
              (std::array{before.pt1Count, before.pt2Count, before.pt3Count, before.pt4Count}));
}

// A cycle started again before the last one ended begins afresh.
TEST(BlinkCycle, ARestartResetsPhaseAndCounters) {
    BlinkCycle cycle;
    cycle.StartCycle();
    cycle.OnTimer(kStepTimer);
    // Two steps and a flash bring the cycle to its middle, where pt1 is lit again but pt2 and pt3
    // are dark; a restart has to light them as well.
    cycle.OnTimer(kStepTimer);
    cycle.OnTimer(kFlashTimer);
    cycle.StartCycle();
    EXPECT_EQ(cycle.blinkPhase, 0);
    for (std::uint8_t code : kPatterns) {
        EXPECT_EQ(cycle.CounterOf(code), 0);
        EXPECT_TRUE(cycle.Lit(code));
    }
}

}  // namespace
}  // namespace qv
