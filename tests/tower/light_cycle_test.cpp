// The units blink in one shared cycle, as on the demo's panel: a pattern that
// starts while another unit blinks joins that unit's cycle, so the tower's
// lights change together rather than each on its own beat; with nothing else
// blinking, a pattern starts at its beginning.
#include <gtest/gtest.h>

#include <QTest>

#include "device/device_codes.h"
#include "link/tower_protocol.h"
#include "served_tower.h"

namespace qv::tower {
namespace {

using link::Opcode;
using link::Request;

// Long enough that a cycle started afresh is plainly younger, however slow
// the machine.
constexpr int kWaitMs = 300;

class LightCycleTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(tower_.start()); }

    void light(std::size_t unit, LightCode code) {
        ASSERT_TRUE(tower_.client->send(
            Request{Opcode::SetLight, {kUnitCode[unit], static_cast<std::uint8_t>(code), 0, 0}}));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return tower_.server.state().lights()[unit] == static_cast<std::uint8_t>(code);
        }));
    }

    long long elapsed() const { return tower_.server.lightElapsedMs(); }

    tests::ServedTower tower_;
};

TEST_F(LightCycleTest, PatternsJoinTheRunningCycleAndStartAfreshAlone) {
    light(0, LightCode::Pattern2);
    QTest::qWait(kWaitMs);
    const long long running = elapsed();
    ASSERT_GE(running, kWaitMs);

    // A second unit joins the first one's cycle.
    light(1, LightCode::Pattern3);
    EXPECT_GE(elapsed(), running);

    // Steady and dark units hold no cycle: the next pattern starts afresh.
    light(0, LightCode::Steady);
    light(1, LightCode::Off);
    light(2, LightCode::Pattern1);
    EXPECT_LT(elapsed(), running);

    // So does a new pattern on the only unit that blinks.
    QTest::qWait(kWaitMs);
    const long long alone = elapsed();
    light(2, LightCode::Pattern4);
    EXPECT_LT(elapsed(), alone);
}

}  // namespace
}  // namespace qv::tower
