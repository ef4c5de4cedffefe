// With no tower running, the bundled library says once on stderr which socket
// it tried and how to start the tower, however often it is asked.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "common/unique_fd.h"
#include "device/device_codes.h"
#include "device/tower_api.h"
#include "tower_process.h"

namespace qv::tests {
namespace {

std::string StderrOf(const std::string& name) {
    const ChildRun run = RunDisabledTest("NoTowerMessageChild", name);
    EXPECT_EQ(run.status, 0);
    return run.stderrText;
}

// Run only by the tests below, in a process of their own.
TEST(NoTowerMessageChild, DISABLED_OpensThreeTimes) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(SLT_Open(), device_status::kUndetected);
    }
}
TEST(NoTowerMessageChild, DISABLED_OpensAndCloses) {
    EXPECT_EQ(SLT_Open(), device_status::kOnline);
    SLT_Close();
}

TEST(NoTowerMessage, OneLineNamingTheSocketAndTheTower) {
    const RuntimeDir runtime;
    const std::string text = StderrOf("OpensThreeTimes");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;  // one line, once
    EXPECT_NE(text.find(runtime.SocketPath()), std::string::npos) << text;
    EXPECT_NE(text.find("qvusb-virtual-tower"), std::string::npos) << text;
}

TEST(NoTowerMessage, NothingWhileATowerAnswers) {
    const RuntimeDir runtime;
    TowerProcess tower;
    ASSERT_TRUE(tower.WaitUntilListening());
    const std::string text = StderrOf("OpensAndCloses");
    EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace qv::tests
