// The tower process against clients and neighbours that misbehave.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstring>
#include <fstream>
#include <random>
#include <vector>

#include "common/unique_fd.h"
#include "device/tower_api.h"
#include "raw_client.h"
#include "tower_process.h"

namespace qv::tests {
namespace {

using link::Opcode;
using link::Request;
using link::Status;

class TowerRobustness : public ::testing::Test {
  protected:
    void TearDown() override { SLT_Close(); }

    RuntimeDir runtime_;
};

TEST_F(TowerRobustness, SurvivesGarbageAndStillServesAProperClient) {
    TowerProcess tower;
    ASSERT_TRUE(tower.waitUntilListening());

    std::mt19937 rng(99);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> piece(1, 700);
    for (int client = 0; client < 4; ++client) {
        RawClient noise(runtime_.socketPath());
        ASSERT_TRUE(noise.connected());
        for (int sent = 0; sent < 64 * 1024;) {
            std::vector<std::uint8_t> chunk(static_cast<std::size_t>(piece(rng)));
            for (auto& b : chunk) {
                b = static_cast<std::uint8_t>(byte(rng));
            }
            if (!noise.send(chunk)) {
                break;  // the tower may cut off a client that never reads
            }
            sent += static_cast<int>(chunk.size());
        }
        if (client % 2 == 0) {
            // Half a frame, then gone.
            const link::Frame half = link::encodeRequest(Request{Opcode::SetLight, {10, 1, 0, 0}});
            noise.send(std::span(half).first(5));
        }
    }

    // Commands before the greeting are refused and change nothing.
    RawClient rude(runtime_.socketPath());
    ASSERT_TRUE(rude.send(Request{Opcode::SetLight, {10, 5, 0, 0}}));
    ASSERT_EQ(rude.reply().value_or(link::Reply{}).status, Status::NoSession);
    rude.close();

    // A client that writes its frames one byte at a time is understood.
    RawClient slow(runtime_.socketPath());
    const auto sendBytewise = [&](const Request& request) {
        for (const std::uint8_t b : link::encodeRequest(request)) {
            ASSERT_TRUE(slow.send(std::span(&b, 1)));
        }
    };
    sendBytewise(Request{Opcode::Hello, {}});
    ASSERT_EQ(slow.reply().value_or(link::Reply{}).status, Status::Ok);
    EXPECT_EQ(tower.nextLine(), "client connected");
    sendBytewise(Request{Opcode::SetLight, {14, 4, 0, 0}});
    ASSERT_EQ(slow.reply().value_or(link::Reply{Opcode::Hello, Status::BadFrame}).status,
              Status::Ok);
    EXPECT_EQ(tower.nextLine(), "light unit=14 code=4");
    slow.close();
    EXPECT_EQ(tower.nextLine(), "client disconnected");

    ASSERT_EQ(SLT_Open(), 0);
    EXPECT_EQ(tower.nextLine(), "client connected");
    EXPECT_EQ(SLT_SetLight(12, 3), 0);
    EXPECT_EQ(tower.nextLine(), "light unit=12 code=3");
    EXPECT_TRUE(tower.running());
}

TEST_F(TowerRobustness, ASecondTowerRefusesToStartBesideALiveOne) {
    TowerProcess first;
    ASSERT_TRUE(first.waitUntilListening());
    TowerProcess second;
    const auto code = second.waitForExit(std::chrono::seconds(15));
    ASSERT_TRUE(code);
    EXPECT_NE(*code, 0);
    ASSERT_EQ(SLT_Open(), 0);
    EXPECT_EQ(first.nextLine(), "client connected");
}

TEST_F(TowerRobustness, ReplacesAStaleSocketButNeverAForeignFile) {
    const std::string path = runtime_.socketPath();
    {
        UniqueFd stale(::socket(AF_UNIX, SOCK_STREAM, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        ASSERT_EQ(::bind(stale.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)),
                  0);
    }
    {
        TowerProcess tower;
        ASSERT_TRUE(tower.waitUntilListening());
        EXPECT_EQ(SLT_Open(), 0);
        SLT_Close();
    }
    struct stat info {};
    EXPECT_NE(::lstat(path.c_str(), &info), 0) << "a tower that quits removes its socket";

    std::ofstream(path) << "not a socket";
    TowerProcess refused;
    const auto code = refused.waitForExit(std::chrono::seconds(15));
    ASSERT_TRUE(code);
    EXPECT_NE(*code, 0);
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
}

}  // namespace
}  // namespace qv::tests
