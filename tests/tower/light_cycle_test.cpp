// The units blink in one shared cycle, as on the demo's panel: a pattern that
// starts while another unit blinks joins that unit's cycle, so the tower's
// lights change together rather than each on its own beat; with nothing else
// blinking, a pattern starts at its beginning.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include "device/device_codes.h"
#include "link/tower_protocol.h"
#include "raw_client.h"
#include "tower/tower_server.h"

namespace qv::tower {
namespace {

using link::Opcode;
using link::Request;

// Long enough that a cycle started afresh is plainly younger, however slow
// the machine.
constexpr int kWaitMs = 300;

class LightCycleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        const QString path = dir_.filePath(QStringLiteral("tower.sock"));
        QString error;
        ASSERT_TRUE(server_.listen(path, error)) << error.toStdString();
        client_.emplace(path.toStdString());
        ASSERT_TRUE(client_->send(Request{Opcode::Hello, {}}));
        ASSERT_TRUE(QTest::qWaitFor([this] { return server_.hasClient(); }));
    }

    void light(std::size_t unit, LightCode code) {
        ASSERT_TRUE(client_->send(
            Request{Opcode::SetLight, {kUnitCode[unit], static_cast<std::uint8_t>(code), 0, 0}}));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return server_.state().lights()[unit] == static_cast<std::uint8_t>(code); }));
    }

    QTemporaryDir dir_;
    TowerServer server_{TowerLog(false)};
    std::optional<tests::RawClient> client_;
};

TEST_F(LightCycleTest, PatternsJoinTheRunningCycleAndStartAfreshAlone) {
    light(0, LightCode::Pattern2);
    QTest::qWait(kWaitMs);
    const long long running = server_.lightElapsedMs();
    ASSERT_GE(running, kWaitMs);

    // A second unit joins the first one's cycle.
    light(1, LightCode::Pattern3);
    EXPECT_GE(server_.lightElapsedMs(), running);

    // Steady and dark units hold no cycle: the next pattern starts afresh.
    light(0, LightCode::Steady);
    light(1, LightCode::Off);
    light(2, LightCode::Pattern1);
    EXPECT_LT(server_.lightElapsedMs(), running);

    // So does a new pattern on the only unit that blinks.
    QTest::qWait(kWaitMs);
    const long long alone = server_.lightElapsedMs();
    light(2, LightCode::Pattern4);
    EXPECT_LT(server_.lightElapsedMs(), alone);
}

}  // namespace
}  // namespace qv::tower
