// Each way the bundled library can fail to reach a tower keeps its documented
// result code and is said once on stderr, in one line that names the socket
// or folder and what happened.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/unique_fd.h"
#include "device/tower_api.h"
#include "tower_process.h"

namespace qv::tests {
namespace {

// What SLT_Open returns in the cases below where a tower or its folder is there but cannot be
// used; the library's other failures, -1 for no tower and -2 for a busy one, are not expected
// here.
constexpr int kFailed = -3;

// Run only by the tests below, in a process of their own.
TEST(LibraryMessageChild, DISABLED_OpensTwiceAndFails) {
    EXPECT_EQ(SLT_Open(), kFailed);
    // The repeat must fail with the same code yet add nothing to stderr, since the parent test
    // accepts a single line for both calls.
    EXPECT_EQ(SLT_Open(), kFailed);
}
TEST(LibraryMessageChild, DISABLED_LosesTheTowerMidRun) {
    ASSERT_EQ(SLT_Open(), 0);
    // A command that succeeds first shows the connection worked, so the failures after the kill
    // come from losing it.
    ASSERT_EQ(SLT_SetLight(10, 1), 0);
    ::kill(static_cast<pid_t>(std::atoi(std::getenv("QV_TEST_TOWER_PID"))), SIGKILL);
    EXPECT_LT(SLT_SetLight(10, 0), 0);
    EXPECT_LT(SLT_SetLight(10, 0), 0);
}

void ExpectOneLine(const ChildRun& run, const std::vector<std::string>& words) {
    EXPECT_EQ(run.status, 0) << run.stderrText;
    // The first newline must be the last character, which rules out a second line. On empty text
    // both sides equal npos, so silence is caught by the word search instead.
    EXPECT_EQ(run.stderrText.find('\n'), run.stderrText.size() - 1) << run.stderrText;
    for (const std::string& word : words) {
        EXPECT_NE(run.stderrText.find(word), std::string::npos)
            << "wanted \"" << word << "\" in " << run.stderrText;
    }
}

TEST(LibraryMessages, AStoppedTowerDidNotAnswer) {
    const RuntimeDir runtime;
    TowerProcess tower;
    ASSERT_TRUE(tower.WaitUntilListening());
    // A stopped process keeps its listening socket, so the kernel still accepts the connection and
    // only the answer is missing.
    tower.Signal(SIGSTOP);
    const ChildRun run = RunDisabledTest("LibraryMessageChild", "OpensTwiceAndFails");
    tower.Signal(SIGCONT);
    ExpectOneLine(run, {runtime.SocketPath(), "did not answer within 500 ms"});
}

TEST(LibraryMessages, ATowerKilledMidRunClosedTheConnection) {
    const RuntimeDir runtime;
    TowerProcess tower;
    ASSERT_TRUE(tower.WaitUntilListening());
    ::setenv("QV_TEST_TOWER_PID", std::to_string(tower.Pid()).c_str(), 1);
    // The child reads the pid from its environment, so the variable has to be set before it
    // starts.
    const ChildRun run = RunDisabledTest("LibraryMessageChild", "LosesTheTowerMidRun");
    ::unsetenv("QV_TEST_TOWER_PID");
    ExpectOneLine(run, {runtime.SocketPath(), "closed the connection"});
}

TEST(LibraryMessages, AFullListenQueueTakesNoMoreConnections) {
    const RuntimeDir runtime;
    // A listener that never accepts, its queue filled up.
    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = runtime.SocketPath();
    // The extra byte copies the terminating null.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)),
              0);
    ASSERT_EQ(::listen(listener.Get(), 0), 0);
    std::vector<UniqueFd> queued;
    for (int i = 0; i < 64; ++i) {
        // Non-blocking, so that connecting to a full queue fails at once with EAGAIN instead of
        // hanging the test.
        UniqueFd client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (::connect(client.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) !=
            0) {
            ASSERT_EQ(errno, EAGAIN) << std::strerror(errno);
            break;
        }
        queued.push_back(std::move(client));
    }
    // Fewer than 64 means the loop ended at the refused connection, not by running out of tries.
    ASSERT_LT(queued.size(), 64u) << "the queue never filled";
    const ChildRun run = RunDisabledTest("LibraryMessageChild", "OpensTwiceAndFails");
    ExpectOneLine(run, {path, "takes no more connections"});
}

TEST(LibraryMessages, ASocketPathTooLongIsNamed) {
    const RuntimeDir runtime;
    // 100 characters are fine for one folder name, but with the 25 of "/qvusb-virtual-tower.sock"
    // they exceed the 108 bytes of sun_path.
    const std::string deep = runtime.Path() + "/" + std::string(100, 'd');
    ASSERT_TRUE(std::filesystem::create_directory(deep));
    // Private whatever the umask, so the length is all there is to complain about.
    ASSERT_EQ(::chmod(deep.c_str(), 0700), 0);
    ::setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
    const ChildRun run = RunDisabledTest("LibraryMessageChild", "OpensTwiceAndFails");
    ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    ExpectOneLine(run, {deep + "/qvusb-virtual-tower.sock", "too long"});
}

bool WriteFile(const char* path, const std::string& text) {
    // No O_CREAT: the targets are existing /proc entries, and the kernel wants each id map in a
    // single write.
    const UniqueFd fd(::open(path, O_WRONLY | O_CLOEXEC));
    return fd.Valid() &&
           ::write(fd.Get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// A build tree that lies in /tmp itself (a clone made there) stays in sight
// under a new /tmp: its top folder is bound back from the old one.
bool KeepBuildInSight(int oldTmp) {
    // readlink adds no null, so the length bounds the string; a failure gives an empty path, which
    // counts as outside /tmp.
    std::array<char, 4096> self{};
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    const std::string path(self.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
    if (!path.starts_with("/tmp/")) {
        return true;
    }
    // For /tmp/clone/build/test the next slash is at 10, so this takes 5 characters from 5:
    // "clone".
    const std::string top = path.substr(5, path.find('/', 5) - 5);
    const std::string inNew = "/tmp/" + top;
    // The new mount hides the old /tmp by name; the open descriptor still leads to it.
    const std::string inOld = "/proc/self/fd/" + std::to_string(oldTmp) + "/" + top;
    return ::mkdir(inNew.c_str(), 0755) == 0 &&
           ::mount(inOld.c_str(), inNew.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0;
}

// In a user and mount namespace of its own, as its root, with a /tmp of its
// own whose fallback folder anyone may write to, and no $XDG_RUNTIME_DIR.
bool WithAnOpenFallbackFolder() {
    // Read before unshare, because inside the new namespace the ids are unmapped until the maps
    // are written.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    // The order matters: an unprivileged process may write gid_map only after setgroups is denied.
    // Making the mounts private keeps the later ones from spreading to the host.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !WriteFile("/proc/self/setgroups", "deny") ||
        !WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return false;
    }
    // Must be opened before the tmpfs covers /tmp. The folder made next ends in 0 because the
    // caller is now mapped to uid 0, and it needs the chmod since the umask trims mkdir's mode.
    const UniqueFd oldTmp(::open("/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!oldTmp.Valid() || ::mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0 ||
        !KeepBuildInSight(oldTmp.Get()) || ::mkdir("/tmp/qvusb-0", 0777) != 0 ||
        ::chmod("/tmp/qvusb-0", 0777) != 0) {
        return false;
    }
    ::unsetenv("XDG_RUNTIME_DIR");
    return true;
}

TEST(LibraryMessages, AFallbackFolderOpenToOthersIsNamed) {
    const ChildRun run =
        RunDisabledTest("LibraryMessageChild", "OpensTwiceAndFails", WithAnOpenFallbackFolder);
    if (run.status == kCouldNotPrepare) {
        GTEST_SKIP() << "cannot make a user and mount namespace here (unshare: "
                     << "user namespaces disabled?), so no private /tmp to plant a folder in";
    }
    ExpectOneLine(run, {"/tmp/qvusb-0", "not safe to use"});
}

}  // namespace
}  // namespace qv::tests
