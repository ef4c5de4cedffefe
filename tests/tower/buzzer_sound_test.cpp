// What the buzzer's sound is told, in the test's own process: each buzzer
// command and each reset starts the output afresh, even with the setting it
// already has; nothing else reaches it. When it sounds is the model's
// business (buzzer_recording_test, tower_timeline_test).
#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <vector>

#include "device/device_codes.h"
#include "device/pitch_table.h"
#include "link/tower_protocol.h"
#include "served_tower.h"
#include "tower/sound/buzzer_sound.h"

namespace qv::tower {
namespace {

using link::Opcode;
using link::Request;

// Keeps every setting it is told to play.
class PlayedOutput final : public SoundOutput {
  public:
    explicit PlayedOutput(std::vector<BuzzerSetting>& played) : played_(played) {}
    void Play(const BuzzerSetting& setting) override { played_.push_back(setting); }
    void SetMuted(bool) override {}

  private:
    std::vector<BuzzerSetting>& played_;
};

Request Buzzer(BuzzerCode code, std::uint8_t count = 0) {
    return {Opcode::SetBuzzer,
            {static_cast<std::uint8_t>(code), count, kDefaultPitchCode, kDefaultPitchCode}};
}
BuzzerSetting Played(BuzzerCode code, std::uint8_t count = 0) {
    return {static_cast<std::uint8_t>(code), count, kDefaultPitchCode, kDefaultPitchCode};
}
Request Light(std::size_t unit, LightCode code) {
    return {Opcode::SetLight, {ByteOf(kUnitCode[unit]), static_cast<std::uint8_t>(code), 0, 0}};
}

class BuzzerSoundTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(tower_.Start()); }

    // Sends `requests`, then a light command that marks the end: the server
    // takes a client's frames in order, so once the mark shows, all came.
    void Send(const std::vector<Request>& requests) {
        for (const Request& request : requests) {
            ASSERT_TRUE(tower_.client->Send(request));
        }
        const auto mark = static_cast<std::uint8_t>(++marks_ % 2 == 1 ? LightCode::Pattern4
                                                                      : LightCode::Pattern3);
        ASSERT_TRUE(
            tower_.client->Send(Request{Opcode::SetLight, {ByteOf(kUnitCode[4]), mark, 0, 0}}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return tower_.server.State().Lights()[4] == mark; }));
    }

    tests::ServedTower tower_;
    std::vector<BuzzerSetting> played_;
    BuzzerSound sound_{tower_.server, std::make_unique<PlayedOutput>(played_)};
    int marks_ = 0;
};

TEST_F(BuzzerSoundTest, EveryBuzzerCommandAndResetAndNothingElseReachesTheOutput) {
    struct Case {
        const char* name;
        std::vector<Request> requests;
        std::vector<BuzzerSetting> played;
    };
    const std::vector<Case> cases{
        {"a buzzer command", {Buzzer(BuzzerCode::Pattern1, 2)}, {Played(BuzzerCode::Pattern1, 2)}},
        {"the same command again starts its pattern afresh",
         {Buzzer(BuzzerCode::Pattern2), Buzzer(BuzzerCode::Pattern2)},
         {Played(BuzzerCode::Pattern2), Played(BuzzerCode::Pattern2)}},
        {"a reset silences", {Request{Opcode::Reset, {}}}, {BuzzerSetting{}}},
        {"lights and refused commands leave it alone",
         {Light(0, LightCode::Pattern1), Light(1, LightCode::Steady),
          Request{Opcode::SetBuzzer, {9, 0, kDefaultPitchCode, kDefaultPitchCode}}},
         {}},
    };
    // Built with the tower's setting of the moment: silence.
    ASSERT_EQ(played_, std::vector<BuzzerSetting>{BuzzerSetting{}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        played_.clear();
        ASSERT_NO_FATAL_FAILURE(Send(c.requests));
        EXPECT_EQ(played_, c.played);
    }
}

// As a device would, the buzzer sounds on after the program that set it has
// closed.
TEST_F(BuzzerSoundTest, AClientThatLeavesChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(Send({Buzzer(BuzzerCode::Continuous)}));
    tower_.client->Close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tower_.server.HasClient(); }));
    EXPECT_EQ(played_, (std::vector<BuzzerSetting>{{}, Played(BuzzerCode::Continuous)}));
}

}  // namespace
}  // namespace qv::tower
