// Who may talk to whom over the tower's socket, and how the tower spends its
// connection slots and its time.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/unique_fd.h"
#include "device/tower_api.h"
#include "other_user.h"
#include "raw_client.h"
#include "thread_call.h"
#include "tower_process.h"

namespace qv::tests {
namespace {

using link::Opcode;
using link::Request;
using link::Status;
using namespace std::chrono_literals;

constexpr int kUndetected = -1;
constexpr int kCannotSwitchUser = 77;

// Runs `body` in a child process that has become another, ordinary user; its
// exit code, or empty when this process cannot act as another user.
std::optional<int> RunAsOtherUser(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child < 0) {
        return std::nullopt;
    }
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const std::string why = BecomeOtherUser();
        if (!why.empty()) {
            std::fprintf(stderr, "cannot act as another user: %s\n", why.c_str());
            ::_exit(kCannotSwitchUser);
        }
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) == kCannotSwitchUser) {
        return std::nullopt;
    }
    return WEXITSTATUS(status);
}

#define SKIP_WITHOUT_OTHER_USER(result) \
    if (!(result)) {                    \
        GTEST_SKIP() << kNoOtherUser;   \
    }

class TowerConnections : public ::testing::Test {
  protected:
    void TearDown() override { SLT_Close(); }

    TowerProcess& StartTower(const std::vector<std::string>& args = {}) {
        tower_ = std::make_unique<TowerProcess>(args);
        EXPECT_TRUE(tower_->WaitUntilListening());
        return *tower_;
    }
    // The next log line that is not about a client coming or going.
    void ExpectLogSoon(const std::string& line, std::chrono::milliseconds timeout = 5s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto next = tower_->NextLine(1s);
            if (next == line) {
                return;
            }
        }
        ADD_FAILURE() << "no log line \"" << line << "\"";
    }

    RuntimeDir runtime_;
    std::unique_ptr<TowerProcess> tower_;
};

// A client that closes its connection frees its slot at once, however quickly
// the next one comes.
TEST_F(TowerConnections, TwelveQuickOpenClosePairsAllSucceed) {
    StartTower();
    for (int pair = 1; pair <= 12; ++pair) {
        ASSERT_EQ(SLT_Open(), 0) << "open " << pair;
        ASSERT_EQ(SLT_Close(), 0) << "close " << pair;
    }
    // Raw clients that greet and vanish, faster than the library would.
    for (int pair = 1; pair <= 12; ++pair) {
        RawClient client(runtime_.SocketPath());
        ASSERT_TRUE(client.Send(Request{Opcode::Hello, {}}));
        const auto answer = client.Reply();
        ASSERT_TRUE(answer) << "client " << pair;
        EXPECT_EQ(answer->status, Status::Ok) << "client " << pair;
    }
    EXPECT_EQ(SLT_Open(), 0);
    EXPECT_EQ(SLT_SetLight(10, 1), 0);
}

// Clients that gave up while the tower was stopped are all gone by the time
// it runs again: none of them may keep the next client out.
TEST_F(TowerConnections, AnOpenRightAfterAStallSucceeds) {
    StartTower();
    tower_->Signal(SIGSTOP);
    for (int i = 0; i < 12; ++i) {
        RawClient gaveUp(runtime_.SocketPath());
        ASSERT_TRUE(gaveUp.Connected()) << i;
        ASSERT_TRUE(gaveUp.Send(Request{Opcode::Hello, {}}));
    }
    const WaitedCall open = CallWhileItWaits(SLT_Open, [&] { tower_->Signal(SIGCONT); });
    EXPECT_TRUE(open.waited) << "the opener never waited for the stopped tower's answer";
    EXPECT_EQ(open.result, 0);
    EXPECT_EQ(SLT_SetLight(11, 1), 0);
}

// With nothing to do but wait for a greeting, the tower still ends a
// connection that never greets, and a counted buzzer stops by itself.
TEST_F(TowerConnections, DeadlinesArriveWithoutAnyTraffic) {
    StartTower();
    RawClient silent(runtime_.SocketPath());
    ASSERT_TRUE(silent.Connected());
    EXPECT_TRUE(silent.ClosedByPeer(5s)) << "a connection that never greets is ended";

    ASSERT_EQ(SLT_Open(), 0);
    ASSERT_EQ(SLT_SetBuzEx(2, 1, 59, 59), 0);
    ExpectLogSoon("buzzer code=2 count=1 pitchA=59 pitchB=59");
    // When it ends is the timeline's to say (its tests hold it to the
    // millisecond); here it has to end at all.
    ExpectLogSoon("buzzer done", 5s);
}

// With no client and nothing lit the tower has nothing to do: once start-up
// is over its main thread waits in poll with no timeout, as no timer is armed
// to wake it. (How often an idle tower wakes is the idle benchmark's figure.)
TEST_F(TowerConnections, AnIdleTowerSleeps) {
    StartTower();
    const pid_t pid = tower_->Pid();
    if (!CallOf(pid, pid).readable) {
        GTEST_SKIP() << "/proc/" << pid << "/task/" << pid << "/syscall cannot be read here";
    }
    ThreadCall last;
    EXPECT_TRUE(WaitUntil(
        [&] {
            last = CallOf(pid, pid);
            return WaitsInPollForever(last);
        },
        10s))
        << "the idle tower's main thread last waited in system call " << last.number
        << " with a timeout argument of " << last.args[2];
}

TEST_F(TowerConnections, ASocketGivenOnTheCommandLineIsTheUsersAlone) {
    const std::string path = runtime_.Path() + "/given.sock";
    const mode_t previous = ::umask(0);
    StartTower({"--socket", path});
    ::umask(previous);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A folder the other user can reach, holding a socket whose mode lets anyone
// connect: only the peer check stands between them and the tower.
TEST_F(TowerConnections, TheTowerDropsAPeerOfAnotherUser) {
    const std::string shared = runtime_.Path() + "-shared";
    ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
    struct RemoveShared {
        std::string dir;
        ~RemoveShared() { std::filesystem::remove_all(dir); }
    } const cleanup{shared};
    ASSERT_EQ(::chmod(shared.c_str(), 0755), 0);
    const std::string path = shared + "/tower.sock";
    StartTower({"--socket", path});
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);

    const auto outcome = RunAsOtherUser([&] {
        RawClient stranger(path);
        if (!stranger.Connected()) {
            return 3;
        }
        // The tower may have hung up before the greeting is even sent.
        stranger.Send(Request{Opcode::Hello, {}});
        if (stranger.Reply(2s)) {
            return 1;  // it was answered
        }
        return stranger.ClosedByPeer(1s) ? 0 : 2;
    });
    SKIP_WITHOUT_OTHER_USER(outcome);
    EXPECT_EQ(*outcome, 0) << "1: answered, 2: left open, 3: could not even connect";
    EXPECT_EQ(tower_->NextLine().value_or("<nothing>"), "client of another user refused");

    // Our own client is served as ever.
    RawClient own(path);
    ASSERT_TRUE(own.Send(Request{Opcode::Hello, {}}));
    const auto answer = own.Reply();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, Status::Ok);
}

// Something another user runs on our socket path answers like a tower: the
// library does not take it for one.
TEST_F(TowerConnections, TheLibraryIgnoresATowerOfAnotherUser) {
    int ready[2] = {-1, -1};
    ASSERT_EQ(::pipe(ready), 0);
    UniqueFd readyRead(ready[0]);
    UniqueFd readyWrite(ready[1]);
    const std::string path = runtime_.SocketPath();

    // The fake binds as us (only we can enter our runtime folder), then becomes
    // the other user before it listens: the kernel records who listens.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        char byte = 0;
        if (::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) !=
            0) {
            ::_exit(3);
        }
        if (const std::string why = BecomeOtherUser(); !why.empty()) {
            std::fprintf(stderr, "cannot act as another user: %s\n", why.c_str());
            byte = 'n';
            [[maybe_unused]] const auto ignored = ::write(readyWrite.Get(), &byte, 1);
            ::_exit(kCannotSwitchUser);
        }
        if (::listen(listener.Get(), 4) != 0) {
            ::_exit(3);
        }
        byte = 'y';
        [[maybe_unused]] const auto told = ::write(readyWrite.Get(), &byte, 1);
        // Greets every caller the way a tower would.
        for (;;) {
            UniqueFd client(::accept(listener.Get(), nullptr, nullptr));
            if (!client.Valid()) {
                ::_exit(0);
            }
            link::Frame frame{};
            if (::recv(client.Get(), frame.data(), frame.size(), MSG_WAITALL) > 0) {
                const link::Frame answer =
                    link::EncodeReply(link::Reply{Opcode::Hello, Status::Ok});
                [[maybe_unused]] const auto sent =
                    ::send(client.Get(), answer.data(), answer.size(), MSG_NOSIGNAL);
            }
        }
    }
    readyWrite.Reset();
    char byte = 0;
    const bool switched = ::read(readyRead.Get(), &byte, 1) == 1 && byte == 'y';
    if (!switched) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        GTEST_SKIP() << kNoOtherUser;
    }
    const int opened = SLT_Open();
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(opened, kUndetected);
    EXPECT_LT(SLT_SetLight(10, 1), 0) << "nothing was opened";
}

// Signals that keep coming while the tower closes neither kill it nor change
// how it ends: it quits the normal way, its socket gone.
TEST_F(TowerConnections, ASignalStormWhileClosingStillEndsWell) {
    StartTower();
    const pid_t pid = tower_->Pid();
    std::atomic<bool> storming{true};
    // The tower is not reaped while this runs, so its id cannot pass on.
    std::thread storm([&] {
        while (storming) {
            ::kill(pid, SIGTERM);
            std::this_thread::sleep_for(200us);
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    siginfo_t ended{};
    while (std::chrono::steady_clock::now() < deadline) {
        ended.si_pid = 0;
        if (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            ended.si_pid == pid) {
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    storming = false;
    storm.join();
    EXPECT_EQ(tower_->WaitForExit(5s), std::optional<int>(0));
    EXPECT_FALSE(std::filesystem::exists(runtime_.SocketPath()));
}

}  // namespace
}  // namespace qv::tests
