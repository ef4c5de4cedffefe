// The real tower, driven through the real device library, recording its
// buzzer with --audio-out: the WAV file is decoded and compared with the
// commands as they were sent.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "device/device_codes.h"
#include "device/pitch_table.h"
#include "device/tower_api.h"
#include "sound_probe.h"
#include "tower/model/tower_state.h"
#include "tower_process.h"

namespace qv::tests {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kLow = kFirstSemitoneCode;  // 1760.0 Hz
// Room for a command's trip through the socket and the test's own clock.
constexpr double kSlackMs = 15.0;

std::uint8_t code(BuzzerCode c) {
    return static_cast<std::uint8_t>(c);
}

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
