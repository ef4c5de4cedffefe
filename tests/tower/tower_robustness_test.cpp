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

// `runtime_` is built before each test body and outlives the towers declared in it, so they start
// in its folder and have ended before it is removed.
class TowerRobustness : public ::testing::Test {
  protected:
    void TearDown() override { SLT_Close(); }

    RuntimeDir runtime_;
};

TEST_F(TowerRobustness, SurvivesGarbageAndStillServesAProperClient) {
    TowerProcess tower;
    ASSERT_TRUE(tower.WaitUntilListening());

    // The fixed seed sends the same byte sequence in each run, so a failure can be repeated.
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> byte(0, 255);
    // Pieces of 1 to 700 bytes make writes end at arbitrary points within a frame.
    std::uniform_int_distribution<int> piece(1, 700);
    for (int client = 0; client < 4; ++client) {
        RawClient noise(runtime_.SocketPath());
        ASSERT_TRUE(noise.Connected());
        for (int sent = 0; sent < 64 * 1024;) {
            std::vector<std::uint8_t> chunk(static_cast<std::size_t>(piece(rng)));
            for (auto& b : chunk) {
                b = static_cast<std::uint8_t>(byte(rng));
            }
            if (!noise.Send(chunk)) {
                break;  // the tower may cut off a client that never reads
            }
            sent += static_cast<int>(chunk.size());
        }
        if (client % 2 == 0) {
            // Half a frame, then gone.
            const link::Frame half = link::EncodeRequest(Request{Opcode::SetLight, {10, 1, 0, 0}});
            // Clients 0 and 2 end this way. The connection closes when `noise` leaves scope, with
            // the tower still owed the rest of the frame.
            noise.Send(std::span(half).first(5));
        }
    }

    // Commands before the greeting are refused and change nothing.
    RawClient rude(runtime_.SocketPath());
    ASSERT_TRUE(rude.Send(Request{Opcode::SetLight, {10, 5, 0, 0}}));
    ASSERT_EQ(rude.Reply().value_or(link::Reply{}).status, Status::NoSession);
    rude.Close();

    // A client that writes its frames one byte at a time is understood.
    RawClient slow(runtime_.SocketPath());
    const auto sendBytewise = [&](const Request& request) {
        for (const std::uint8_t b : link::EncodeRequest(request)) {
            ASSERT_TRUE(slow.Send(std::span(&b, 1)));
        }
    };
    sendBytewise(Request{Opcode::Hello, {}});
    ASSERT_EQ(slow.Reply().value_or(link::Reply{}).status, Status::Ok);
    // Log lines arrive in order, so this also checks that neither the noise nor the refused
    // SetLight logged anything before it.
    EXPECT_EQ(tower.NextLine(), "client connected");
    sendBytewise(Request{Opcode::SetLight, {14, 4, 0, 0}});
    // A missing reply counts as BadFrame, so silence cannot pass for Ok.
    ASSERT_EQ(slow.Reply().value_or(link::Reply{Opcode::Hello, Status::BadFrame}).status,
              Status::Ok);
    EXPECT_EQ(tower.NextLine(), "light unit=14 code=4");
    slow.Close();
    // Consumed before SLT_Open, so that the next line read belongs to the library's connection.
    EXPECT_EQ(tower.NextLine(), "client disconnected");

    ASSERT_EQ(SLT_Open(), 0);
    EXPECT_EQ(tower.NextLine(), "client connected");
    EXPECT_EQ(SLT_SetLight(12, 3), 0);
    EXPECT_EQ(tower.NextLine(), "light unit=12 code=3");
    EXPECT_TRUE(tower.Running());
}

TEST_F(TowerRobustness, ASecondTowerRefusesToStartBesideALiveOne) {
    TowerProcess first;
    ASSERT_TRUE(first.WaitUntilListening());
    // Both towers inherit the same XDG_RUNTIME_DIR and so want the same socket path.
    TowerProcess second;
    const auto code = second.WaitForExit(std::chrono::seconds(15));
    ASSERT_TRUE(code);
    EXPECT_NE(*code, 0);
    ASSERT_EQ(SLT_Open(), 0);
    // The library's connection shows up in the first tower's log, so the refused one did not take
    // over the socket.
    EXPECT_EQ(first.NextLine(), "client connected");
}

TEST_F(TowerRobustness, ReplacesAStaleSocketButNeverAForeignFile) {
    const std::string path = runtime_.SocketPath();
    {
        // Bound but never listened on. Closing the descriptor leaves the socket file behind, as a
        // tower that was killed would.
        UniqueFd stale(::socket(AF_UNIX, SOCK_STREAM, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        ASSERT_EQ(::bind(stale.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)),
                  0);
    }
    {
        // The inner scope matters: the destructor stops the tower and waits for its exit, so the
        // lstat below sees the final state.
        TowerProcess tower;
        ASSERT_TRUE(tower.WaitUntilListening());
        EXPECT_EQ(SLT_Open(), 0);
        SLT_Close();
    }
    struct stat info {};
    EXPECT_NE(::lstat(path.c_str(), &info), 0) << "a tower that quits removes its socket";

    // The temporary stream closes at the end of this statement, so the file is complete before the
    // next tower starts.
    std::ofstream(path) << "not a socket";
    TowerProcess refused;
    const auto code = refused.WaitForExit(std::chrono::seconds(15));
    ASSERT_TRUE(code);
    EXPECT_NE(*code, 0);
    // The refused tower must leave the path in place, still a regular file and not replaced by a
    // socket.
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
}

}  // namespace
}  // namespace qv::tests
