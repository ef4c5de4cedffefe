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

// Runs `calls` in a child process and returns what it wrote on stderr.
template <typename Calls>
std::string stderrOf(Calls calls) {
    int fds[2] = {-1, -1};
    EXPECT_EQ(::pipe(fds), 0);
    UniqueFd readEnd(fds[0]);
    UniqueFd writeEnd(fds[1]);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(writeEnd.get(), STDERR_FILENO);
        calls();
        ::_exit(0);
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

TEST(NoTowerMessage, OneLineNamingTheSocketAndTheTower) {
    const RuntimeDir runtime;
    const std::string text = stderrOf([] {
        for (int i = 0; i < 3; ++i) {
            if (SLT_Open() != device_status::kUndetected) {
                ::_exit(3);
            }
        }
    });
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;  // one line, once
    EXPECT_NE(text.find(runtime.socketPath()), std::string::npos) << text;
    EXPECT_NE(text.find("qvusb-virtual-tower"), std::string::npos) << text;
}

TEST(NoTowerMessage, NothingWhileATowerAnswers) {
    const RuntimeDir runtime;
    TowerProcess tower;
    ASSERT_TRUE(tower.waitUntilListening());
    const std::string text = stderrOf([] {
        if (SLT_Open() != device_status::kOnline) {
            ::_exit(3);
        }
        SLT_Close();
    });
    EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace qv::tests
