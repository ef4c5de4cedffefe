// The device library against a real virtual tower process over its socket.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/unique_fd.h"
#include "device/tower_api.h"
#include "raw_client.h"
#include "thread_call.h"
#include "tower_process.h"

namespace qv::tests {
namespace {

using Clock = std::chrono::steady_clock;
using link::Opcode;
using link::Request;
using link::Status;

std::chrono::milliseconds Since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

class LibraryAndTower : public ::testing::Test {
  protected:
    void TearDown() override { SLT_Close(); }

    // Starts a tower in this test's runtime directory.
    TowerProcess& StartTower() {
        tower_ = std::make_unique<TowerProcess>();
        EXPECT_TRUE(tower_->WaitUntilListening());
        return *tower_;
    }
    void ExpectLog(const std::string& line) {
        EXPECT_EQ(tower_->NextLine().value_or("<nothing>"), line);
    }

    RuntimeDir runtime_;
    std::unique_ptr<TowerProcess> tower_;
};

TEST_F(LibraryAndTower, OpensAndClosesARunningTower) {
    StartTower();
    ASSERT_EQ(SLT_Open(), 0);
    ExpectLog("client connected");
    // Opening again replaces the connection rather than tripping over it.
    ASSERT_EQ(SLT_Open(), 0);
    ExpectLog("client disconnected");
    ExpectLog("client connected");
    EXPECT_EQ(SLT_Close(), 0);
    ExpectLog("client disconnected");
    EXPECT_LT(SLT_Close(), 0);
}

TEST_F(LibraryAndTower, WithoutATowerOpenIsUndetectedAndCommandsFail) {
    EXPECT_EQ(SLT_Open(), -1);
    EXPECT_LT(SLT_Reset(), 0);
    EXPECT_LT(SLT_SetLight(10, 1), 0);
    EXPECT_LT(SLT_SetBuzEx(1, 0, 59, 59), 0);

    // A socket file left behind by a tower that died is no tower either.
    UniqueFd stale(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = runtime_.SocketPath();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(stale.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    stale.Reset();
    EXPECT_EQ(SLT_Open(), -1);
}

TEST_F(LibraryAndTower, ABusyTowerAnswersMinusTwo) {
    StartTower();
    {
        // Someone else holds the tower: the library is turned away.
        RawClient other(runtime_.SocketPath());
        ASSERT_TRUE(other.Send(Request{Opcode::Hello, {}}));
        ASSERT_EQ(other.Reply().value_or(link::Reply{Opcode::Hello, Status::BadFrame}).status,
                  Status::Ok);
        ExpectLog("client connected");
        EXPECT_EQ(SLT_Open(), -2);
        ExpectLog("client busy-rejected");
        EXPECT_LT(SLT_SetLight(10, 1), 0);
    }
    ExpectLog("client disconnected");

    // The library holds it: a second client is told "busy" and let go.
    ASSERT_EQ(SLT_Open(), 0);
    ExpectLog("client connected");
    RawClient second(runtime_.SocketPath());
    ASSERT_TRUE(second.Send(Request{Opcode::Hello, {}}));
    const auto answer = second.Reply();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, Status::Busy);
    EXPECT_TRUE(second.ClosedByPeer());
    ExpectLog("client busy-rejected");
    EXPECT_EQ(SLT_SetLight(11, 1), 0);
    ExpectLog("light unit=11 code=1");
}

TEST_F(LibraryAndTower, EveryCommandReachesTheTowerWithItsArguments) {
    StartTower();
    ASSERT_EQ(SLT_Open(), 0);
    ExpectLog("client connected");
    for (unsigned char unit = 10; unit <= 14; ++unit) {
        for (unsigned char code = 0; code <= 5; ++code) {
            ASSERT_EQ(SLT_SetLight(unit, code), 0);
            ExpectLog("light unit=" + std::to_string(unit) + " code=" + std::to_string(code));
        }
    }
    struct Buzz {
        unsigned char code, count, pitchA, pitchB;
    };
    for (const Buzz b :
         {Buzz{2, 3, 59, 59}, Buzz{1, 0, 21, 33}, Buzz{5, 255, 20, 27}, Buzz{0, 0, 59, 59}}) {
        ASSERT_EQ(SLT_SetBuzEx(b.code, b.count, b.pitchA, b.pitchB), 0);
        ExpectLog("buzzer code=" + std::to_string(b.code) + " count=" + std::to_string(b.count) +
                  " pitchA=" + std::to_string(b.pitchA) + " pitchB=" + std::to_string(b.pitchB));
    }
    ASSERT_EQ(SLT_Reset(), 0);
    ExpectLog("reset");
}

TEST_F(LibraryAndTower, OutOfRangeCodesAreRefusedAndChangeNothing) {
    StartTower();
    ASSERT_EQ(SLT_Open(), 0);
    ExpectLog("client connected");
    const std::vector<std::function<int()>> refused{
        [] { return SLT_SetLight(9, 1); },         [] { return SLT_SetLight(15, 1); },
        [] { return SLT_SetLight(10, 6); },        [] { return SLT_SetLight(255, 255); },
        [] { return SLT_SetBuzEx(6, 0, 59, 59); }, [] { return SLT_SetBuzEx(255, 1, 21, 21); },
    };
    for (std::size_t i = 0; i < refused.size(); ++i) {
        EXPECT_LT(refused[i](), 0) << "case " << i;
    }
    // Still connected, and the tower logged no change for any of them.
    ASSERT_EQ(SLT_SetLight(10, 1), 0);
    ExpectLog("light unit=10 code=1");
}

// Stored pitches reach the device unchecked; one outside the table is played
// at the default pitch rather than refused.
TEST_F(LibraryAndTower, PitchesOutsideTheTableAreTakenAsTheDefault) {
    StartTower();
    ASSERT_EQ(SLT_Open(), 0);
    ExpectLog("client connected");
    EXPECT_EQ(SLT_SetBuzEx(2, 0, 200, 19), 0);
    ExpectLog("buzzer code=2 count=0 pitchA=200 pitchB=19");
    EXPECT_EQ(SLT_SetBuzEx(0, 0, 200, 19), 0);
}

TEST_F(LibraryAndTower, AStoppedTowerFailsFastAndIsFoundAgainAfterARestart) {
    StartTower();
    ASSERT_EQ(SLT_Open(), 0);
    ASSERT_EQ(SLT_SetLight(12, 1), 0);
    tower_->Signal(SIGKILL);

    // The program's retry rule: command fails, reopen says undetected, the
    // next command fails again; none of them waits.
    auto start = Clock::now();
    EXPECT_LT(SLT_SetLight(12, 2), 0);
    EXPECT_EQ(SLT_Open(), -1);
    EXPECT_LT(SLT_SetLight(12, 2), 0);
    EXPECT_LT(Since(start), std::chrono::milliseconds(250));

    StartTower();
    ASSERT_EQ(SLT_Open(), 0);
    ExpectLog("client connected");
    EXPECT_EQ(SLT_SetLight(12, 3), 0);
    ExpectLog("light unit=12 code=3");
}

TEST_F(LibraryAndTower, AFrozenTowerTimesOutAndRecovers) {
    StartTower();
    ASSERT_EQ(SLT_Open(), 0);
    ExpectLog("client connected");
    tower_->Signal(SIGSTOP);
    const auto start = Clock::now();
    EXPECT_LT(SLT_SetLight(13, 1), 0);
    EXPECT_LT(Since(start), std::chrono::milliseconds(900));
    EXPECT_LT(SLT_SetLight(13, 1), 0) << "the timed-out connection must be dropped";
    tower_->Signal(SIGCONT);

    // The tower may not have noticed the dropped connection yet; it must
    // still not take the reopening client for a second one.
    ASSERT_EQ(SLT_Open(), 0);
    EXPECT_EQ(SLT_SetLight(13, 2), 0);
}

TEST_F(LibraryAndTower, AClientThatJustLeftIsNotTakenForABusyOne) {
    StartTower();
    RawClient previous(runtime_.SocketPath());
    ASSERT_TRUE(previous.Send(Request{Opcode::Hello, {}}));
    ASSERT_TRUE(previous.Reply());
    ExpectLog("client connected");

    // While the tower is frozen the old client leaves and a new one greets,
    // so it wakes to both at once, in whatever order its event loop picks.
    tower_->Signal(SIGSTOP);
    previous.Close();
    const WaitedCall open = CallWhileItWaits(SLT_Open, [&] { tower_->Signal(SIGCONT); });
    EXPECT_TRUE(open.waited) << "the opener never waited for the stopped tower's answer";
    EXPECT_EQ(open.result, 0);
}

TEST_F(LibraryAndTower, TheLibraryExportsTheFiveFunctionsByName) {
    using Fn = void*;
    const std::unique_ptr<void, int (*)(void*)> handle(dlopen(QV_DEVICE_LIBRARY, RTLD_NOW),
                                                       &dlclose);
    ASSERT_TRUE(handle) << dlerror();
    for (const char* name :
         {"SLT_Open", "SLT_Close", "SLT_Reset", "SLT_SetLight", "SLT_SetBuzEx"}) {
        const Fn symbol = dlsym(handle.get(), name);
        EXPECT_NE(symbol, nullptr) << name;
    }
    EXPECT_EQ(dlsym(handle.get(), "_ZN2qv6devlib7sessionEv"), nullptr) << "internals leak out";
    const auto open = reinterpret_cast<int (*)()>(dlsym(handle.get(), "SLT_Open"));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open(), -1);
}

}  // namespace
}  // namespace qv::tests
