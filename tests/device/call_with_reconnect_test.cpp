#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/tower_device.h"
#include "support/recording_device.h"

namespace qv {
namespace {

struct ReconnectCase {
    std::vector<int> lightResults;
    std::vector<int> openResults;
    int result;  // what the caller gets back
    int status;  // the connection status afterwards
    std::vector<std::string> calls;
};

// The panel relies on the status and the calls; the command-line tool also on
// the result, which must be the last call's.
TEST(CallWithReconnect, ReturnsTheLastCallsResult) {
    const std::string light = "SLT_SetLight(10, 2)";
    const std::vector<ReconnectCase> cases{
        {{0}, {}, 0, 0, {light}},
        {{3}, {}, 3, 0, {light}},
        {{-7, 0}, {0}, 0, 0, {light, "SLT_Open()", light}},
        {{-7, -6}, {0}, -6, 0, {light, "SLT_Open()", light}},
        {{-7, -4}, {-2}, -4, -2, {light, "SLT_Open()", light}},
        {{-1, 0}, {-1}, 0, -1, {light, "SLT_Open()", light}},
    };
    for (const auto& c : cases) {
        test::RecordingDevice device;
        device.Queue("SetLight", c.lightResults);
        device.Queue("Open", c.openResults);
        int status = 0;
        const int result =
            CallWithReconnect(device, status, [](TowerDevice& d) { return d.SetLight(10, 2); });
        EXPECT_EQ(result, c.result) << c.lightResults.front();
        EXPECT_EQ(status, c.status) << c.lightResults.front();
        EXPECT_EQ(device.Calls(), c.calls) << c.lightResults.front();
    }
}

}  // namespace
}  // namespace qv
