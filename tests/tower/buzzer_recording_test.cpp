// The buzzer recorded on a virtual clock: every command lands in the WAV file
// at the sample it was given at, and the file follows each pattern, its
// pitches and its end exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/device_codes.h"
#include "device/pitch_table.h"
#include "sound_probe.h"
#include "support/temp_dir.h"
#include "tower/model/buzzer_recording.h"
#include "tower/model/patterns.h"

namespace qv::tests {
namespace {

using tower::BuzzerSetting;
using tower::kBuzzerPatterns;

constexpr std::uint8_t kLow = kFirstSemitoneCode;  // 1760.0 Hz
constexpr std::uint8_t kHigh = kLastSemitoneCode;  // 3520.0 Hz
// Room for the fade at every edge, and a sample.
constexpr double kSlackMs = tower::BuzzerSynth::kFadeMs + 1.0;

std::uint8_t Code(BuzzerCode c) {
    return static_cast<std::uint8_t>(c);
}

// One setting as played: from `startMs` until `endMs`, when it was stopped,
// replaced or (for a counted one) left behind.
struct Sent {
    BuzzerSetting setting;
    double startMs;
    double endMs;
};

// Each pattern for more than a cycle, then a stop; a count of two left to run
// out; the default pitch with B switched off, ended by a reset.
const std::vector<Sent> kSent{
    {{Code(BuzzerCode::Continuous), 0, kLow, kHigh}, 300, 1030},
    {{Code(BuzzerCode::Pattern1), 0, kLow, kHigh}, 1330, 3030},
    {{Code(BuzzerCode::Pattern2), 0, kLow, kHigh}, 3330, 5030},
    {{Code(BuzzerCode::Pattern3), 0, kLow, kHigh}, 5330, 7030},
    {{Code(BuzzerCode::Pattern4), 0, kLow, kHigh}, 7330, 9030},
    {{Code(BuzzerCode::Pattern2), 2, kLow, kHigh}, 9330, 11730},
    {{Code(BuzzerCode::Pattern4), 0, kDefaultPitchCode, kPitchOffCode}, 11730, 13110},
};
constexpr double kQuitMs = 13510;

std::int64_t Ns(double ms) {
    return static_cast<std::int64_t>(std::llround(ms * 1e6));
}

// The pitch `s` sounds at `ms` into its run, if any.
std::optional<double> Expected(const BuzzerSetting& s, double ms) {
    const tower::Pattern& pattern = kBuzzerPatterns[s.code - 1u];
    const auto at = static_cast<long long>(std::floor(ms));
    if (s.count != 0 && at >= static_cast<long long>(s.count) * pattern.periodMs) {
        return std::nullopt;
    }
    const tower::Pulse* pulse = tower::ActivePulse(pattern, at);
    return pulse == nullptr ? std::nullopt : tower::ToneHz(pulse->toneB ? s.pitchB : s.pitchA);
}

// Checks one command's stretch of the recording: its tone starts where the
// command was given, follows the pattern in 5 ms windows, is at pitch in each
// tone of the first cycle, and is silent from the stop to the next command.
void ExpectStretch(const Recording& r, const Sent& sent, double nextMs) {
    SCOPED_TRACE("buzzer code " + std::to_string(sent.setting.code) + " count " +
                 std::to_string(sent.setting.count));
    const std::optional<double> onset = FirstSound(r, sent.startMs, sent.startMs + 5);
    ASSERT_TRUE(onset.has_value()) << "no tone at " << sent.startMs << " ms";
    EXPECT_NEAR(*onset, sent.startMs, 0.1);
    const double stop = sent.endMs;
    int on = 0;
    for (double t = sent.startMs + 5; t + 5 < stop - kSlackMs; t += 5) {
        // Clear of every edge by the fade.
        const std::optional<double> a = Expected(sent.setting, t - sent.startMs - kSlackMs);
        const std::optional<double> b = Expected(sent.setting, t - sent.startMs + 5 + kSlackMs);
        const std::optional<double> here = Expected(sent.setting, t - sent.startMs);
        if (a != here || b != here) {
            continue;
        }
        if (here) {
            ++on;
            EXPECT_GT(RmsOf(r, t, t + 5), 2500.0) << "silent at " << t - sent.startMs << " ms";
        } else {
            EXPECT_EQ(RmsOf(r, t, t + 5), 0.0) << "sounding at " << t - sent.startMs << " ms";
        }
    }
    EXPECT_GT(on, 0);
    const tower::Pattern& pattern = kBuzzerPatterns[sent.setting.code - 1u];
    for (int i = 0; i < pattern.pulseCount; ++i) {
        const tower::Pulse& pulse = pattern.pulses[static_cast<std::size_t>(i)];
        const std::optional<double> hz = Expected(sent.setting, pulse.beginMs);
        if (hz && sent.startMs + pulse.endMs < stop) {
            const auto part = Slice(r.samples, r.sampleRate, sent.startMs + pulse.beginMs + 8,
                                    sent.startMs + pulse.endMs - 8);
            EXPECT_NEAR(PitchNear(part, r.sampleRate, *hz), *hz, 1.0) << "pulse " << i;
        }
    }
    // Silent from the stop (or the count's end) until the next command.
    const double quietFrom = std::min(
        stop,
        sent.setting.count != 0 ? sent.startMs + sent.setting.count * pattern.periodMs : stop);
    EXPECT_EQ(RmsOf(r, quietFrom + kSlackMs, nextMs), 0.0);
}

TEST(BuzzerRecording, TheRecordingFollowsEveryCommandToTheSample) {
    const test::TempDir dir;
    const std::string path = (dir.Path() / "buzzer.wav").string();
    {
        tower::BuzzerRecording recording(path);
        ASSERT_EQ(recording.Error(), "");
        for (std::size_t i = 0; i < kSent.size(); ++i) {
            recording.Play(kSent[i].setting, Ns(kSent[i].startMs));
            // A counted pattern runs out by itself; the others are stopped.
            const bool replaced = i + 1 < kSent.size() && kSent[i + 1].startMs == kSent[i].endMs;
            if (kSent[i].setting.count == 0 && !replaced) {
                recording.Play({}, Ns(kSent[i].endMs));
            }
        }
        recording.Play({}, Ns(kSent.back().endMs));
        recording.CatchUp(Ns(kQuitMs));
        EXPECT_TRUE(recording.Close());
    }
    const std::optional<Recording> r = ReadWav(path);
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->sampleRate, 48000);
    ASSERT_EQ(r->channels, 1);
    ASSERT_EQ(r->bitsPerSample, 16);
    EXPECT_NEAR(static_cast<double>(r->samples.size()) * 1000.0 / r->sampleRate, kQuitMs, 0.05);
    EXPECT_EQ(RmsOf(*r, 0, kSent.front().startMs), 0.0);
    for (std::size_t i = 0; i < kSent.size(); ++i) {
        const double next = i + 1 < kSent.size() ? kSent[i + 1].startMs : kQuitMs;
        ExpectStretch(*r, kSent[i], next);
    }
}

}  // namespace
}  // namespace qv::tests
