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

// Runs the disabled test `name` below in a fresh copy of this program (so
// the library has said nothing yet) and returns what it wrote on stderr.
std::string stderrOf(const std::string& name) {
    int fds[2] = {-1, -1};
    EXPECT_EQ(::pipe(fds), 0);
    UniqueFd readEnd(fds[0]);
    UniqueFd writeEnd(fds[1]);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(writeEnd.get(), STDERR_FILENO);
        std::string filter = "--gtest_filter=NoTowerMessageChild.DISABLED_" + name;
        std::string disabled = "--gtest_also_run_disabled_tests";
        std::string self = "/proc/self/exe";
        char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
        ::execv("/proc/self/exe", argv);
        ::_exit(127);
    }
    writeEnd.reset();
    std::string text;
    char chunk[512];
    for (ssize_t n; (n = ::read(readEnd.get(), chunk, sizeof(chunk))) > 0;) {
        text.append(chunk, static_cast<std::size_t>(n));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return text;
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
    const std::string text = stderrOf("OpensThreeTimes");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;  // one line, once
    EXPECT_NE(text.find(runtime.socketPath()), std::string::npos) << text;
    EXPECT_NE(text.find("qvusb-virtual-tower"), std::string::npos) << text;
}

TEST(NoTowerMessage, NothingWhileATowerAnswers) {
    const RuntimeDir runtime;
    TowerProcess tower;
    ASSERT_TRUE(tower.waitUntilListening());
    const std::string text = stderrOf("OpensAndCloses");
    EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace qv::tests
