#include "tower/model/buzzer_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tower/model/patterns.h"

namespace qv::tower {

namespace {

// A piezo-like tone: the fundamental with its third and fifth harmonics at a
// quarter and an eighth, a softened square wave. Both harmonics stay below
// the Nyquist frequency for every pitch of the table at 44.1 kHz and up.
// sin 3x and sin 5x come from sin x (Chebyshev), so only sin x is needed.
double Voice(double s) {
    const double s2 = s * s;
    const double third = s * (3.0 - 4.0 * s2);
    const double fifth = s * (5.0 - 20.0 * s2 + 16.0 * s2 * s2);
    return s + 0.25 * third + 0.125 * fifth;
}

// A smooth ramp (smoothstep) from a linear position.
double Shaped(double gain) {
    return gain * gain * (3.0 - 2.0 * gain);
}

}  // namespace

BuzzerSynth::BuzzerSynth(int sampleRate)
    : rate_(sampleRate), fadeStep_(1000.0 / (kFadeMs * sampleRate)) {}

std::int64_t BuzzerSynth::MsToSamples(long long ms) const {
    return static_cast<std::int64_t>(ms) * rate_ / 1000;
}

void BuzzerSynth::Play(const BuzzerSetting& setting) {
    setting_ = setting;
    playing_ = setting.code != 0 && setting.code <= kMaxBuzzerCode;
    position_ = 0;
    if (playing_) {
        periodSamples_ = MsToSamples(kBuzzerPatterns[setting.code - 1u].periodMs);
    }
}

// What should sound at the current position, and for how many samples more.
BuzzerSynth::Target BuzzerSynth::CurrentTarget() const {
    const Pattern& pattern = kBuzzerPatterns[setting_.code - 1u];
    const std::int64_t phase = position_ % periodSamples_;
    std::int64_t until = periodSamples_;
    for (int i = 0; i < pattern.pulseCount; ++i) {
        const Pulse& pulse = pattern.pulses[static_cast<std::size_t>(i)];
        const std::int64_t begin = MsToSamples(pulse.beginMs);
        const std::int64_t end = MsToSamples(pulse.endMs);
        if (phase >= begin && phase < end) {
            const std::optional<double> hz =
                ToneHz(pulse.toneB ? setting_.pitchB : setting_.pitchA);
            return {hz.has_value(), hz.value_or(0.0), end - phase};
        }
        if (begin > phase) {
            until = std::min(until, begin);
        }
    }
    return {false, 0.0, until - phase};
}

void BuzzerSynth::Cut() {
    gain_ = 0.0;
    phase_ = 0.0;
}

void BuzzerSynth::Skip(std::int64_t samples) {
    Cut();
    Advance(samples);
}

// A counted pattern ends after its last cycle; an endless one never.
std::optional<std::int64_t> BuzzerSynth::EndSample() const {
    if (setting_.count == 0) {
        return std::nullopt;
    }
    return periodSamples_ * setting_.count;
}

void BuzzerSynth::Advance(std::int64_t samples) {
    if (!playing_) {
        return;
    }
    position_ += samples;
    if (const std::optional<std::int64_t> end = EndSample(); end && position_ >= *end) {
        playing_ = false;
    }
}

void BuzzerSynth::Render(std::span<std::int16_t> out) {
    while (!out.empty()) {
        if (Idle()) {
            std::fill(out.begin(), out.end(), std::int16_t{0});
            return;
        }
        Target now{false, 0.0, static_cast<std::int64_t>(out.size())};
        if (playing_) {
            now = CurrentTarget();
            if (const std::optional<std::int64_t> end = EndSample()) {
                now.samples = std::min(now.samples, *end - position_);
            }
        }
        const auto n = static_cast<std::size_t>(
            std::min<std::int64_t>(now.samples, static_cast<std::int64_t>(out.size())));
        const bool on = now.on && !muted_;
        if (now.on) {
            // Changing pitch keeps the phase, so A to B needs no fade.
            hz_ = now.hz;
        }
        if (!on && gain_ == 0.0) {
            std::fill_n(out.begin(), n, std::int16_t{0});
        } else {
            const double step = hz_ / rate_;
            // sin x sample by sample by rotating a unit vector, which costs a
            // few multiplications where a sine per sample would cost far
            // more; it starts from the exact phase on every block, so the
            // rounding cannot build up.
            constexpr double kTurn = 2.0 * std::numbers::pi;
            const double rotSin = std::sin(kTurn * step);
            const double rotCos = std::cos(kTurn * step);
            double s = std::sin(kTurn * phase_);
            double c = std::cos(kTurn * phase_);
            for (std::size_t i = 0; i < n; ++i) {
                gain_ = on ? std::min(1.0, gain_ + fadeStep_) : std::max(0.0, gain_ - fadeStep_);
                const double sample = kLevel * Shaped(gain_) * Voice(s);
                out[i] = static_cast<std::int16_t>(std::lrint(sample * 32767.0));
                const double next = s * rotCos + c * rotSin;
                c = c * rotCos - s * rotSin;
                s = next;
            }
            phase_ += step * static_cast<double>(n);
            phase_ -= std::floor(phase_);
        }
        if (gain_ == 0.0) {
            // The next tone starts at a zero crossing.
            phase_ = 0.0;
        }
        out = out.subspan(n);
        Advance(static_cast<std::int64_t>(n));
    }
}

}  // namespace qv::tower
