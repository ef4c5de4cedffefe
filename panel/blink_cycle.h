// The one-second blink cycle that every blinking unit on screen shares, as a
// value: a phase and four display counters that timer ticks move on. Each event
// says which timers to start or stop and which light patterns to draw again;
// the main window carries that out.
//
//   t (ms)   0    80   100  250  330  500  600  750  1000
//   LED pt1  lit            off       lit       off  lit
//   LED pt2  lit                      off            lit
//   LED pt3  lit  off       lit  off                 lit
//   LED pt4  lit       off            lit  off       lit
#pragma once

#include <array>
#include <cstdint>

#include "device/device_codes.h"

namespace qv {

// The four window timers of the cycle, by id.
inline constexpr int kCycleTimer = 1;       // 1000 ms: each cycle start
inline constexpr int kStepTimer = 2;        // 250 ms: quarter-second steps 1 to 3
inline constexpr int kFlashTimer = 3;       // 80, 170, 80 ms: the double flash of LED pt3
inline constexpr int kShortFlashTimer = 4;  // 100 ms: the short flashes of LED pt4
inline constexpr std::array<int, 4> kBlinkTimers{kCycleTimer, kStepTimer, kFlashTimer,
                                                 kShortFlashTimer};

inline constexpr int kCyclePeriod = 1000;
inline constexpr int kStepPeriod = 250;
inline constexpr int kFlashShort = 80;
inline constexpr int kFlashGap = 170;
inline constexpr int kShortFlashPeriod = 100;

// What one event of the cycle asks of the window.
struct BlinkEffects {
    static constexpr int kKeep = -1;
    static constexpr int kStop = 0;
    // By timer id - 1: a period to start (or restart) the timer with, kStop or kKeep.
    std::array<int, 4> timers{kKeep, kKeep, kKeep, kKeep};
    // By light code - 2 (LED pt1 to pt4): draw every unit in that state again.
    std::array<bool, 4> redraw{};

    constexpr void Start(int timer, int period) { timers[Index(timer)] = period; }
    constexpr void Stop(int timer) { timers[Index(timer)] = kStop; }
    constexpr void Redraw(std::uint8_t lightCode) { redraw[Index(lightCode - 1)] = true; }
    friend constexpr bool operator==(const BlinkEffects&, const BlinkEffects&) = default;

  private:
    static constexpr std::size_t Index(int oneBased) {
        return static_cast<std::size_t>(oneBased - 1);
    }
};

struct BlinkCycle {
    static constexpr std::uint8_t kPt1 = static_cast<std::uint8_t>(LightCode::Pattern1);
    static constexpr std::uint8_t kPt2 = static_cast<std::uint8_t>(LightCode::Pattern2);
    static constexpr std::uint8_t kPt3 = static_cast<std::uint8_t>(LightCode::Pattern3);
    static constexpr std::uint8_t kPt4 = static_cast<std::uint8_t>(LightCode::Pattern4);

    // Quarter-second steps taken in the current cycle, 0 at its start.
    std::uint8_t blinkPhase = 0;
    // Display counters of LED pt1 to pt4: a unit is lit while its counter is even.
    std::uint8_t pt1Count = 0;
    std::uint8_t pt2Count = 0;
    std::uint8_t pt3Count = 0;
    std::uint8_t pt4Count = 0;

    static constexpr bool IsBlinking(std::uint8_t lightCode) {
        return lightCode >= kPt1 && lightCode <= kPt4;
    }

    // The counter of a blinking light code (2 to 5).
    constexpr std::uint8_t CounterOf(std::uint8_t lightCode) const {
        switch (lightCode) {
            case kPt1:
                return pt1Count;
            case kPt2:
                return pt2Count;
            case kPt3:
                return pt3Count;
            default:
                return pt4Count;
        }
    }
    constexpr bool Lit(std::uint8_t lightCode) const { return CounterOf(lightCode) % 2 == 0; }

    // A cycle start: the tick of the cycle timer, or the first unit to blink
    // while no cycle runs (which starts the cycle timer itself).
    constexpr BlinkEffects StartCycle() {
        blinkPhase = 0;
        BlinkEffects effects = StepBlinkPhase();
        effects.Start(kStepTimer, kStepPeriod);
        return effects;
    }

    // A tick of one of the four timers; any other id changes nothing.
    constexpr BlinkEffects OnTimer(int id) {
        BlinkEffects effects;
        switch (id) {
            case kCycleTimer:
                return StartCycle();
            case kStepTimer:
                ++blinkPhase;
                return StepBlinkPhase();
            case kFlashTimer:
                ++pt3Count;
                effects.Redraw(kPt3);
                RescheduleFlashTimer(effects);
                break;
            case kShortFlashTimer:
                ++pt4Count;
                effects.Redraw(kPt4);
                RescheduleShortFlashTimer(effects);
                break;
            default:
                break;
        }
        return effects;
    }

    // One quarter-second step, chosen by the phase.
    constexpr BlinkEffects StepBlinkPhase() {
        BlinkEffects effects;
        switch (blinkPhase) {
            case 0:
                pt1Count = pt2Count = pt3Count = pt4Count = 0;
                effects.Start(kFlashTimer, kFlashShort);
                effects.Start(kShortFlashTimer, kShortFlashPeriod);
                for (std::uint8_t code = kPt1; code <= kPt4; ++code) {
                    effects.Redraw(code);
                }
                break;
            case 1:
                ++pt1Count;
                effects.Redraw(kPt1);
                break;
            case 2:
                ++pt4Count;
                ++pt1Count;
                ++pt2Count;
                RescheduleShortFlashTimer(effects);
                effects.Redraw(kPt1);
                effects.Redraw(kPt2);
                effects.Redraw(kPt4);
                break;
            default:
                effects.Stop(kStepTimer);
                ++pt1Count;
                effects.Redraw(kPt1);
                break;
        }
        return effects;
    }

  private:
    // LED pt3 flashes twice: 80 ms lit, 170 ms unlit, 80 ms lit.
    constexpr void RescheduleFlashTimer(BlinkEffects& effects) const {
        if (pt3Count == 0 || pt3Count == 2) {
            effects.Start(kFlashTimer, kFlashShort);
        } else if (pt3Count == 1) {
            effects.Start(kFlashTimer, kFlashGap);
        } else {
            effects.Stop(kFlashTimer);
        }
    }
    // LED pt4 flashes for 100 ms at the cycle start and at half time.
    constexpr void RescheduleShortFlashTimer(BlinkEffects& effects) const {
        if (pt4Count == 0 || pt4Count == 2) {
            effects.Start(kShortFlashTimer, kShortFlashPeriod);
        } else {
            effects.Stop(kShortFlashTimer);
        }
    }
};

}  // namespace qv
