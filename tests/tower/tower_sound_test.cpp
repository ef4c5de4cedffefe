// The real tower, driven through the real device library, recording its
// buzzer with --audio-out: the WAV file is decoded and compared with the
// commands as they were sent.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "device/device_codes.h"
#include "device/pitch_table.h"
#include "device/tower_api.h"
#include "sound_probe.h"
#include "tower/model/patterns.h"
#include "tower/model/tower_state.h"
#include "tower_process.h"

namespace qv::tests {
namespace {

using Clock = std::chrono::steady_clock;
using tower::kBuzzerPatterns;

constexpr std::uint8_t kLow = kFirstSemitoneCode;  // 1760.0 Hz
constexpr std::uint8_t kHigh = kLastSemitoneCode;  // 3520.0 Hz
// Room for a command's trip through the socket and the test's own clock.
constexpr double kSlackMs = 15.0;

std::uint8_t code(BuzzerCode c) {
    return static_cast<std::uint8_t>(c);
}

struct Sent {
    tower::BuzzerSetting setting;
    double startMs = 0;  // on the test's clock
    double endMs = 0;    // when it was stopped (or replaced)
};

class TowerSound : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("XDG_CONFIG_HOME", runtime_.path().c_str(), 1);
        wav_ = runtime_.path() + "/buzzer.wav";
        tower_ = std::make_unique<TowerProcess>(std::vector<std::string>{"--audio-out", wav_});
        ASSERT_TRUE(tower_->waitUntilListening());
        start_ = Clock::now();
        ASSERT_EQ(SLT_Open(), 0);
    }
    void TearDown() override { SLT_Close(); }

    double now() const {
        return std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
    }
    void sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    double buzz(const tower::BuzzerSetting& s) {
        const double at = now();
        EXPECT_EQ(SLT_SetBuzEx(s.code, s.count, s.pitchA, s.pitchB), 0);
        return at;
    }
    // Quits the tower as a desktop would and reads what it recorded.
    Recording finish() {
        SLT_Close();
        tower_->signal(SIGTERM);
        std::optional<Recording> r = readWav(wav_);
        EXPECT_TRUE(r.has_value());
        return r.value_or(Recording{});
    }

    RuntimeDir runtime_;
    std::string wav_;
    std::unique_ptr<TowerProcess> tower_;
    Clock::time_point start_;
};

// The pitch `s` sounds at `ms` into its run, if any.
std::optional<double> expected(const tower::BuzzerSetting& s, double ms) {
    const tower::Pattern& pattern = kBuzzerPatterns[s.code - 1u];
    const auto at = static_cast<long long>(std::floor(ms));
    if (s.count != 0 && at >= static_cast<long long>(s.count) * pattern.periodMs) {
        return std::nullopt;
    }
    const tower::Pulse* pulse = tower::activePulse(pattern, at);
    return pulse == nullptr ? std::nullopt : tower::toneHz(pulse->toneB ? s.pitchB : s.pitchA);
}

// The first sample that sounds in [fromMs, toMs), in ms; empty if none.
std::optional<double> firstSound(const Recording& r, double fromMs, double toMs) {
    const auto part = slice(r.samples, r.sampleRate, fromMs, toMs);
    for (std::size_t i = 0; i < part.size(); ++i) {
        if (part[i] != 0) {
            return fromMs + static_cast<double>(i) * 1000.0 / r.sampleRate;
        }
    }
    return std::nullopt;
}

double rmsOf(const Recording& r, double fromMs, double toMs) {
    const auto part = slice(r.samples, r.sampleRate, fromMs, toMs);
    return windowRms(part, r.sampleRate, static_cast<int>(toMs - fromMs))[0];
}

// Checks one command's stretch of the recording: its tone starts where the
// command was sent, follows the pattern in 5 ms windows, is at pitch in each
// tone of the first cycle, and is silent from the stop to the next command.
void expectStretch(const Recording& r, const Sent& sent, double offsetMs, double nextMs) {
    SCOPED_TRACE("buzzer code " + std::to_string(sent.setting.code) + " count " +
                 std::to_string(sent.setting.count));
    const double want = sent.startMs + offsetMs;
    const std::optional<double> onset = firstSound(r, want - 40, want + 40);
    ASSERT_TRUE(onset.has_value()) << "no tone near " << want << " ms";
    EXPECT_NEAR(*onset, want, kSlackMs);
    const double stop = *onset + (sent.endMs - sent.startMs);
    int on = 0;
    for (double t = *onset + 5; t + 5 < stop - kSlackMs; t += 5) {
        // Clear of every edge by the fade and the slack.
        const std::optional<double> a = expected(sent.setting, t - *onset - 5);
        const std::optional<double> b = expected(sent.setting, t - *onset + 10);
        const std::optional<double> here = expected(sent.setting, t - *onset);
        if (a != here || b != here) {
            continue;
        }
        if (here) {
            ++on;
            EXPECT_GT(rmsOf(r, t, t + 5), 2500.0) << "silent at " << t - *onset << " ms";
        } else {
            EXPECT_EQ(rmsOf(r, t, t + 5), 0.0) << "sounding at " << t - *onset << " ms";
        }
    }
    EXPECT_GT(on, 0);
    const tower::Pattern& pattern = kBuzzerPatterns[sent.setting.code - 1u];
    for (int i = 0; i < pattern.pulseCount; ++i) {
        const tower::Pulse& pulse = pattern.pulses[static_cast<std::size_t>(i)];
        const std::optional<double> hz = expected(sent.setting, pulse.beginMs);
        if (hz && *onset + pulse.endMs < stop) {
            const auto part = slice(r.samples, r.sampleRate, *onset + pulse.beginMs + 8,
                                    *onset + pulse.endMs - 8);
            EXPECT_NEAR(pitchNear(part, r.sampleRate, *hz), *hz, 1.0) << "pulse " << i;
        }
    }
    // Silent from the stop (or the count's end) until the next command.
    const double quietFrom = std::min(
        stop, sent.setting.count != 0 ? *onset + sent.setting.count * pattern.periodMs : stop);
    EXPECT_EQ(rmsOf(r, quietFrom + kSlackMs, nextMs + offsetMs - kSlackMs), 0.0);
}

TEST_F(TowerSound, TheRecordingFollowsEveryCommand) {
    std::vector<Sent> sent;
    sleep(300);
    // Each pattern for more than a cycle, then a stop.
    for (std::uint8_t c = code(BuzzerCode::Continuous); c <= kMaxBuzzerCode; ++c) {
        Sent s{{c, 0, kLow, kHigh}, 0, 0};
        s.startMs = buzz(s.setting);
        sleep(c == code(BuzzerCode::Continuous) ? 730 : 1700);
        s.endMs = buzz({});
        sleep(300);
        sent.push_back(s);
    }
    // A count of two, left to run out.
    Sent counted{{code(BuzzerCode::Pattern2), 2, kLow, kHigh}, 0, 0};
    counted.startMs = buzz(counted.setting);
    sleep(2400);
    counted.endMs = now();
    sent.push_back(counted);
    // The default pitch with B switched off, ended by a reset.
    Sent reset{{code(BuzzerCode::Pattern4), 0, kDefaultPitchCode, kPitchOffCode}, 0, 0};
    reset.startMs = buzz(reset.setting);
    sleep(1380);
    reset.endMs = now();
    EXPECT_EQ(SLT_Reset(), 0);
    sleep(400);
    sent.push_back(reset);
    const double quitAt = now();

    const Recording r = finish();
    ASSERT_EQ(r.sampleRate, 48000);
    ASSERT_EQ(r.channels, 1);
    ASSERT_EQ(r.bitsPerSample, 16);
    // From the tower's start (before ours) to its end (after quitAt).
    EXPECT_GT(static_cast<double>(r.samples.size()) * 1000.0 / r.sampleRate, quitAt);

    // The test's clock started after the tower's: line them up on the first
    // tone, which every pattern begins with.
    const std::optional<double> first = firstSound(r, 0, 1e9);
    ASSERT_TRUE(first.has_value());
    const double offset = *first - sent.front().startMs;
    EXPECT_EQ(rmsOf(r, 0, *first - 1), 0.0);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const double next = i + 1 < sent.size() ? sent[i + 1].startMs : quitAt;
        expectStretch(r, sent[i], offset, next);
    }
}

TEST_F(TowerSound, TheSameCommandAgainStartsItsPatternAfresh) {
    sleep(200);
    const tower::BuzzerSetting slowBeep{code(BuzzerCode::Pattern1), 0, kLow, kLow};
    const double started = buzz(slowBeep);
    sleep(700);  // in the pause after the first beep
    const double again = buzz(slowBeep);
    sleep(400);
    const Recording r = finish();
    const std::optional<double> first = firstSound(r, 0, 1e9);
    ASSERT_TRUE(first.has_value());
    const double offset = *first - started;
    EXPECT_EQ(rmsOf(r, started + offset + 520, again + offset - kSlackMs), 0.0);
    EXPECT_GT(rmsOf(r, again + offset + kSlackMs, again + offset + 250), 2500.0);
}

TEST_F(TowerSound, AClientThatLeavesChangesNothing) {
    sleep(200);
    const double started = buzz({code(BuzzerCode::Continuous), 0, kLow, kLow});
    sleep(500);
    SLT_Close();
    const double left = now();
    EXPECT_TRUE(tower_->nextLine().has_value());  // "client connected" and so on
    sleep(3500);
    const Recording r = finish();
    const std::optional<double> first = firstSound(r, 0, 1e9);
    ASSERT_TRUE(first.has_value());
    const double offset = *first - started;
    // As a device would, it sounds on until told otherwise.
    EXPECT_GT(rmsOf(r, left + offset + 20, left + offset + 1500), 2500.0);
    EXPECT_GT(rmsOf(r, left + offset + 2600, left + offset + 3400), 2500.0);
}

}  // namespace
}  // namespace qv::tests
