// The buzzer's samples, decoded: on in the pattern's intervals and silent
// between them, at the right pitch, for the right number of cycles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "device/device_codes.h"
#include "sound_probe.h"
#include "tower/model/buzzer_synth.h"
#include "tower/model/patterns.h"

namespace qv::tower {
namespace {

using tests::PitchNear;
using tests::Slice;
using tests::WindowRms;

constexpr int kRate = BuzzerSynth::kSampleRate;
constexpr int kWindowMs = 5;
constexpr std::uint8_t kLow = kFirstSemitoneCode;  // 1760.0 Hz
constexpr std::uint8_t kHigh = kLastSemitoneCode;  // 3520.0 Hz
// RMS of a full-level tone: the fundamental and both harmonics.
const double kToneRms =
    BuzzerSynth::kLevel * 32767.0 / std::sqrt(2.0) * std::sqrt(1.0 + 1.0 / 16 + 1.0 / 64);

std::uint8_t Code(BuzzerCode c) {
    return static_cast<std::uint8_t>(c);
}

std::vector<std::int16_t> Render(BuzzerSynth& synth, int ms, std::size_t chunk = 480) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(ms) * kRate / 1000);
    std::span<std::int16_t> rest(out);
    while (!rest.empty()) {
        const std::size_t n = std::min(chunk, rest.size());
        synth.Render(rest.first(n));
        rest = rest.subspan(n);
    }
    return out;
}

std::vector<std::int16_t> Play(const BuzzerSetting& setting, int ms) {
    BuzzerSynth synth;
    synth.Play(setting);
    return Render(synth, ms);
}

// The pitch a setting sounds at `ms` into its run: empty while silent.
std::optional<double> Expected(const BuzzerSetting& s, long long ms) {
    const Pattern& pattern = kBuzzerPatterns[s.code - 1u];
    if (s.count != 0 && ms >= static_cast<long long>(s.count) * pattern.periodMs) {
        return std::nullopt;
    }
    const Pulse* pulse = ActivePulse(pattern, ms);
    return pulse == nullptr ? std::nullopt : ToneHz(pulse->toneB ? s.pitchB : s.pitchA);
}

// Every 5 ms window that lies clear of an edge (a fade lasts 3 ms) is at
// full level inside a tone and exactly silent outside one.
void ExpectFollows(const BuzzerSetting& s, const std::vector<std::int16_t>& samples) {
    const std::vector<double> rms = WindowRms(samples, kRate, kWindowMs);
    int on = 0;
    int off = 0;
    for (std::size_t w = 0; w < rms.size(); ++w) {
        const auto begin = static_cast<long long>(w) * kWindowMs;
        bool allOn = true;
        bool allOff = true;
        for (long long ms = begin - 4; ms < begin + kWindowMs + 1; ++ms) {
            const bool sounding = ms >= 0 && Expected(s, ms).has_value();
            allOn = allOn && sounding && Expected(s, ms) == Expected(s, begin);
            allOff = allOff && !sounding;
        }
        if (allOn) {
            ++on;
            EXPECT_NEAR(rms[w], kToneRms, kToneRms * 0.05) << "window at " << begin << " ms";
        } else if (allOff) {
            ++off;
            EXPECT_EQ(rms[w], 0.0) << "window at " << begin << " ms";
        }
    }
    EXPECT_GT(on, 0);
}

TEST(BuzzerSynth, EachPatternSoundsInItsIntervalsAtItsPitches) {
    for (std::uint8_t c = Code(BuzzerCode::Continuous); c <= kMaxBuzzerCode; ++c) {
        SCOPED_TRACE("buzzer code " + std::to_string(c));
        const BuzzerSetting s{c, 0, kLow, kHigh};
        const Pattern& pattern = kBuzzerPatterns[c - 1u];
        const std::vector<std::int16_t> samples = Play(s, 3 * pattern.periodMs);
        ExpectFollows(s, samples);
        // The pitch of each tone, measured inside it, in the second cycle.
        for (int i = 0; i < pattern.pulseCount; ++i) {
            const Pulse& pulse = pattern.pulses[static_cast<std::size_t>(i)];
            const double begin = pattern.periodMs + pulse.beginMs + 5.0;
            const double end = pattern.periodMs + pulse.endMs - 5.0;
            const double want = pulse.toneB ? 3520.0 : 1760.0;
            EXPECT_NEAR(PitchNear(Slice(samples, kRate, begin, end), kRate, want), want, 1.0)
                << "pulse " << i;
        }
    }
}

TEST(BuzzerSynth, TwoShortBeepsAreWhereTheyBelong) {
    // Independent of the table: pt2 beeps 0-100 ms (A) and 200-300 ms (B).
    const std::vector<std::int16_t> samples =
        Play({Code(BuzzerCode::Pattern2), 0, kLow, kHigh}, 400);
    const std::vector<double> rms = WindowRms(samples, kRate, kWindowMs);
    for (const int ms : {10, 50, 90, 210, 250, 290}) {
        EXPECT_GT(rms[static_cast<std::size_t>(ms / kWindowMs)], kToneRms * 0.9) << ms;
    }
    for (const int ms : {105, 150, 190, 305, 350, 395}) {
        EXPECT_EQ(rms[static_cast<std::size_t>(ms / kWindowMs)], 0.0) << ms;
    }
    EXPECT_NEAR(PitchNear(Slice(samples, kRate, 220, 280), kRate, 3520.0), 3520.0, 1.0);
}

TEST(BuzzerSynth, PitchCodesOffDefaultAndUnknown) {
    struct Case {
        std::uint8_t pitch;
        std::optional<double> hz;
    };
    const std::vector<Case> cases{
        {kPitchOffCode, std::nullopt},
        {kDefaultPitchCode, kDefaultToneHz},
        {200, kDefaultToneHz},  // not in the table: the default
        {26, 2349.3},
        {kLastSemitoneCode, 3520.0},
    };
    EXPECT_EQ(kDefaultToneHz, 2489.0);
    for (const Case& c : cases) {
        SCOPED_TRACE("pitch code " + std::to_string(c.pitch));
        const std::vector<std::int16_t> samples =
            Play({Code(BuzzerCode::Continuous), 0, c.pitch, c.pitch}, 200);
        const std::span<const std::int16_t> middle = Slice(samples, kRate, 20, 180);
        if (!c.hz) {
            EXPECT_EQ(WindowRms(middle, kRate, 160)[0], 0.0);
        } else {
            EXPECT_NEAR(PitchNear(middle, kRate, *c.hz), *c.hz, 1.0);
        }
    }
    // OFF for A only: the B beeps of pt2 still sound.
    const BuzzerSetting s{Code(BuzzerCode::Pattern2), 0, kPitchOffCode, kHigh};
    ExpectFollows(s, Play(s, 2000));
}

TEST(BuzzerSynth, ACountPlaysThePatternThatOftenThenFallsSilent) {
    for (const int count : {1, 2, 5}) {
        for (const BuzzerCode c : {BuzzerCode::Continuous, BuzzerCode::Pattern3}) {
            const BuzzerSetting s{Code(c), static_cast<std::uint8_t>(count), kLow, kHigh};
            const int period = kBuzzerPatterns[s.code - 1u].periodMs;
            BuzzerSynth synth;
            synth.Play(s);
            const std::vector<std::int16_t> samples = Render(synth, (count + 2) * period);
            ExpectFollows(s, samples);
            const auto tail = Slice(samples, kRate, count * period + 4.0, (count + 2) * period);
            EXPECT_EQ(WindowRms(tail, kRate, static_cast<int>(tail.size() * 1000 / kRate))[0], 0.0);
            EXPECT_TRUE(synth.Idle());
        }
    }
}

TEST(BuzzerSynth, StopAndANewCommandEndTheSoundAtOnce) {
    BuzzerSynth synth;
    synth.Play({Code(BuzzerCode::Continuous), 0, kLow, kLow});
    const std::vector<std::int16_t> before = Render(synth, 237);
    EXPECT_GT(WindowRms(Slice(before, kRate, 230, 235), kRate)[0], kToneRms * 0.9);
    synth.Stop();
    const std::vector<std::int16_t> after = Render(synth, 100);
    // Faded out within 3 ms, then nothing.
    const std::vector<double> rms = WindowRms(Slice(after, kRate, 3, 100), kRate, 1);
    EXPECT_EQ(*std::max_element(rms.begin(), rms.end()), 0.0);
    EXPECT_TRUE(synth.Idle());

    // A new command starts its own pattern from the beginning: pt1's tone
    // straight away, though the previous pattern was in a pause.
    synth.Play({Code(BuzzerCode::Pattern2), 0, kLow, kLow});
    Render(synth, 150);
    synth.Play({Code(BuzzerCode::Pattern1), 0, kHigh, kHigh});
    const std::vector<std::int16_t> next = Render(synth, 100);
    EXPECT_GT(WindowRms(Slice(next, kRate, 5, 95), kRate, 90)[0], kToneRms * 0.9);
    EXPECT_NEAR(PitchNear(Slice(next, kRate, 5, 95), kRate, 3520.0), 3520.0, 1.0);
}

TEST(BuzzerSynth, EdgesRampInsteadOfClicking) {
    const std::vector<std::int16_t> samples =
        Play({Code(BuzzerCode::Pattern1), 0, kHigh, kHigh}, 1000);
    const double full = BuzzerSynth::kLevel * 32767.0 * 1.1;
    // The first millisecond stays far below full level; by 3 ms it is full.
    const auto first = Slice(samples, kRate, 0, 1);
    for (const std::int16_t v : first) {
        EXPECT_LT(std::abs(v), full * 0.3);
    }
    EXPECT_GT(WindowRms(Slice(samples, kRate, 3, 8), kRate)[0], kToneRms * 0.95);
    // The last millisecond before the tone's end at 500 ms (plus the fade)
    // is quiet again.
    for (const std::int16_t v : Slice(samples, kRate, 502, 503)) {
        EXPECT_LT(std::abs(v), full * 0.3);
    }
    for (const std::int16_t v : samples) {
        EXPECT_LT(std::abs(v), full);
    }
}

TEST(BuzzerSynth, KeepsTimeOverAMinuteWhateverTheBlockSize) {
    // Tone onsets of pt2 over 60 s, pulled in odd-sized blocks as a sound
    // card might: each one within a millisecond of its place.
    BuzzerSynth synth;
    synth.Play({Code(BuzzerCode::Pattern2), 0, kLow, kHigh});
    const std::vector<std::int16_t> samples = Render(synth, 60'000, 441);
    std::vector<double> onsets;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] == 0 && samples[i] != 0 &&
            (i < 48 || std::all_of(samples.begin() + static_cast<long>(i) - 48,
                                   samples.begin() + static_cast<long>(i),
                                   [](std::int16_t v) { return v == 0; }))) {
            onsets.push_back(static_cast<double>(i) * 1000.0 / kRate);
        }
    }
    ASSERT_EQ(onsets.size(), 120u);
    for (std::size_t k = 0; k < onsets.size(); ++k) {
        const double want = static_cast<double>(k / 2) * 1000.0 + (k % 2 == 0 ? 0.0 : 200.0);
        EXPECT_NEAR(onsets[k], want, 1.0) << k;
    }
}

TEST(BuzzerSynth, MutedKeepsThePatternsTime) {
    BuzzerSynth synth;
    synth.SetMuted(true);
    synth.Play({Code(BuzzerCode::Pattern1), 0, kLow, kLow});
    const std::vector<std::int16_t> muted = Render(synth, 1200);
    EXPECT_EQ(WindowRms(muted, kRate, 1200)[0], 0.0);
    synth.SetMuted(false);
    // 1.2 s in: pt1 sounds 0-500 ms of each second, so it sounds now.
    const std::vector<std::int16_t> heard = Render(synth, 400);
    EXPECT_GT(WindowRms(Slice(heard, kRate, 5, 295), kRate, 290)[0], kToneRms * 0.9);
    EXPECT_EQ(WindowRms(Slice(heard, kRate, 305, 400), kRate, 95)[0], 0.0);
}

TEST(BuzzerSynth, TheToneIsTheSineAndItsHarmonicsWithoutDrift) {
    // Half a minute of a steady tone, pulled in odd-sized blocks, against
    // the voice computed afresh for every sample: the fundamental, a quarter
    // of the third harmonic and an eighth of the fifth. However the synth
    // gets there, it must stay within rounding of this, with no drift in
    // level or phase.
    struct Case {
        std::uint8_t pitch;
        std::size_t block;  // samples pulled at a time
    };
    for (const Case c : {Case{kLow, 441}, Case{kHigh, 441}, Case{kHigh, kRate * 10}}) {
        SCOPED_TRACE("pitch code " + std::to_string(c.pitch) + ", blocks of " +
                     std::to_string(c.block));
        const double hz = *ToneHz(c.pitch);
        BuzzerSynth synth;
        synth.Play({Code(BuzzerCode::Continuous), 0, c.pitch, c.pitch});
        const std::vector<std::int16_t> samples = Render(synth, 30'000, c.block);
        const std::size_t faded = kRate * 4 / 1000;  // past the fade-in
        int worst = 0;
        for (std::size_t n = faded; n < samples.size(); ++n) {
            const double x =
                2.0 * std::numbers::pi * std::fmod(hz * static_cast<double>(n) / kRate, 1.0);
            const double want = BuzzerSynth::kLevel * 32767.0 *
                                (std::sin(x) + 0.25 * std::sin(3 * x) + 0.125 * std::sin(5 * x));
            worst = std::max(worst, std::abs(samples[n] - static_cast<int>(std::lround(want))));
        }
        EXPECT_LE(worst, 1);
    }
}

TEST(BuzzerSynth, ACutDropsTheToneAndItFadesInAgain) {
    // What an output does when it drops what it had played: the tone stops
    // without a fade, and starts again from silence with one.
    const double full = BuzzerSynth::kLevel * 32767.0 * 1.1;
    BuzzerSynth synth;
    synth.Play({Code(BuzzerCode::Continuous), 0, kHigh, kHigh});
    Render(synth, 53);
    synth.Cut();
    const std::vector<std::int16_t> again = Render(synth, 20);
    for (const std::int16_t v : Slice(again, kRate, 0, 1)) {
        EXPECT_LT(std::abs(v), full * 0.3);
    }
    EXPECT_GT(WindowRms(Slice(again, kRate, 3, 20), kRate, 17)[0], kToneRms * 0.95);
    // Cut after a stop, nothing is left to sound.
    synth.Stop();
    synth.Cut();
    EXPECT_TRUE(synth.Idle());
}

TEST(BuzzerSynth, SkippingMutedIsRenderingMuted) {
    // An output that plays nothing while muted skips instead of rendering:
    // what is heard after unmuting must not tell the two apart, including
    // a count that runs out meanwhile.
    const BuzzerSetting s{Code(BuzzerCode::Pattern3), 3, kLow, kHigh};
    for (const int mutedMs : {4, 120, 1234, 2999, 10'000}) {
        SCOPED_TRACE("muted for " + std::to_string(mutedMs) + " ms");
        BuzzerSynth rendered;
        BuzzerSynth skipped;
        for (BuzzerSynth* synth : {&rendered, &skipped}) {
            synth->Play({Code(BuzzerCode::Continuous), 0, kHigh, kHigh});
            Render(*synth, 50);
            synth->SetMuted(true);
            synth->Play(s);
        }
        Render(rendered, mutedMs, 441);
        skipped.Skip(static_cast<std::int64_t>(mutedMs) * kRate / 1000);
        rendered.SetMuted(false);
        skipped.SetMuted(false);
        EXPECT_EQ(Render(rendered, 5000), Render(skipped, 5000));
        EXPECT_EQ(rendered.Idle(), skipped.Idle());
    }
}

}  // namespace
}  // namespace qv::tower
