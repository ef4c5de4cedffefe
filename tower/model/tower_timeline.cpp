/*
 * Adds time to the tower's state: one start time serves the lights' shared cycle and one the
 * buzzer, and the rest is derived from the time the caller passes. Apply updates the state first
 * and then moves the start times. The queries sample the pattern tables at the elapsed time and
 * store nothing, so a buzzer pattern that has run out stays in the state, silent, until
 * EndRunOutBuzzer clears it or a new command replaces it.
 */
#include "tower/model/tower_timeline.h"

#include <algorithm>

#include "tower/model/patterns.h"

namespace qv::tower {

using link::Opcode;
using link::Request;
using link::Status;

Status TowerTimeline::Apply(const Request& request, long long nowMs) {
    const Status status = state_.Apply(request);
    // A refused request must not restart a running cycle.
    if (status != Status::Ok) {
        return status;
    }
    switch (request.opcode) {
        case Opcode::Hello:
            break;
        case Opcode::SetLight:
            // The state already holds the new code, so the commanded unit is left out; otherwise
            // its own blinking would count as a cycle to join.
            if (!AnyLightBlinksBesides(
                    static_cast<std::size_t>(request.args[0] - kFirstUnitCode))) {
                lightCycleSinceMs_ = nowMs;
            }
            break;
        case Opcode::SetBuzzer:
            buzzerSinceMs_ = nowMs;
            break;
        case Opcode::Reset:
            lightCycleSinceMs_ = nowMs;
            buzzerSinceMs_ = nowMs;
            break;
    }
    return status;
}

bool TowerTimeline::AnyLightBlinksBesides(std::size_t commanded) const {
    for (std::size_t unit = 0; unit < kUnitCount; ++unit) {
        if (unit != commanded && LightBlinks(state_.Lights()[unit])) {
            return true;
        }
    }
    return false;
}

TowerLook TowerTimeline::LookAt(long long nowMs) const {
    TowerLook look;
    for (std::size_t unit = 0; unit < kUnitCount; ++unit) {
        look.lit[unit] = LightIsOn(state_.Lights()[unit], LightElapsedMs(nowMs));
    }
    const BuzzerSetting& buzzer = state_.Buzzer();
    if (buzzer.code != 0 && buzzer.code <= kMaxBuzzerCode) {
        const long long elapsed = BuzzerElapsedMs(nowMs);
        const Pulse* pulse = ActivePulse(kBuzzerPatterns[buzzer.code - 1u], elapsed);
        const std::optional<int> left = BuzzerRepeatsLeft(buzzer.code, buzzer.count, elapsed);
        const std::uint8_t pitch = pulse != nullptr && pulse->toneB ? buzzer.pitchB : buzzer.pitchA;
        // An uncounted pattern has no number left and is taken as 1, so it keeps sounding. A pulse
        // whose pitch is OFF is silent, though toneB is still reported.
        look.sounding = pulse != nullptr && left.value_or(1) > 0 && pitch != kPitchOffCode;
        look.toneB = pulse != nullptr && pulse->toneB;
    }
    return look;
}

// The soonest edge of anything that blinks or beeps; none at all when every
// light is dark or steady and the buzzer is silent or continuous.
std::optional<long long> TowerTimeline::MsToNextEdge(long long nowMs) const {
    std::optional<long long> next;
    const auto consider = [&next](long long ms) { next = std::min(next.value_or(ms), ms); };
    for (const std::uint8_t code : state_.Lights()) {
        if (LightBlinks(code)) {
            // The full name is needed because the member function hides the one in patterns.h.
            consider(qv::tower::MsToNextEdge(kLightPatterns[code - 1u], LightElapsedMs(nowMs)));
        }
    }
    const BuzzerSetting& buzzer = state_.Buzzer();
    // Continuous without a count has no edge to wait for. With a count it does, because its end
    // falls on a cycle boundary: count 3 ends at 3000 ms.
    const bool steadyTone =
        buzzer.code == static_cast<std::uint8_t>(BuzzerCode::Continuous) && buzzer.count == 0;
    if (buzzer.code != 0 && buzzer.code <= kMaxBuzzerCode && !steadyTone) {
        consider(
            qv::tower::MsToNextEdge(kBuzzerPatterns[buzzer.code - 1u], BuzzerElapsedMs(nowMs)));
    }
    return next;
}

std::optional<long long> TowerTimeline::MsToBuzzerEnd(long long nowMs) const {
    const BuzzerSetting& buzzer = state_.Buzzer();
    if (!BuzzerRepeatsLeft(buzzer.code, buzzer.count, BuzzerElapsedMs(nowMs))) {
        return std::nullopt;
    }
    // For pt3 with count 2 the end is at 3000 ms; asked at 3200 ms, the result is -200.
    const long long endMs = static_cast<long long>(buzzer.count) *
                            kBuzzerPatterns[static_cast<std::size_t>(buzzer.code - 1)].periodMs;
    return endMs - BuzzerElapsedMs(nowMs);
}

std::optional<BuzzerSetting> TowerTimeline::EndRunOutBuzzer(long long nowMs) {
    // A copy, because StopBuzzer overwrites the setting that Buzzer() refers to.
    const BuzzerSetting buzzer = state_.Buzzer();
    const std::optional<int> left =
        BuzzerRepeatsLeft(buzzer.code, buzzer.count, BuzzerElapsedMs(nowMs));
    if (!left || *left != 0) {
        return std::nullopt;
    }
    state_.StopBuzzer();
    return buzzer;
}

}  // namespace qv::tower
