/*
 * Starts the tower as a child whose stdout is a pipe, and turns that pipe into log lines read
 * against a deadline. A positive `pid_` means a child not yet reaped; Signal and WaitForExit set
 * it to -1 once they reap it, so later calls never touch a reused process id. RuntimeDir changes
 * this process's environment, which children inherit, so it has to exist before a tower starts.
 * RunDisabledTest is separate: it runs this test program again and collects its stderr.
 */
#include "tower_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace qv::tests {

TowerProcess::TowerProcess(const std::vector<std::string>& extraArgs) {
    int fds[2] = {-1, -1};
    // O_CLOEXEC closes both pipe ends in the tower at exec; only the copy that dup2 puts on stdout
    // stays open.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    UniqueFd readEnd(fds[0]);
    UniqueFd writeEnd(fds[1]);

    std::vector<std::string> args{QV_TOWER_BINARY, "-platform", "offscreen", "--log"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    // Taken before the fork: if the parent dies before prctl takes effect, no death signal comes,
    // but getppid no longer matches this id.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        // Never outlive a test that crashed.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) {
            ::_exit(127);
        }
        ::dup2(writeEnd.Get(), STDOUT_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // The write end closes here as the constructor returns, so reading meets end of file once the
    // tower's own copy is gone.
    output_ = std::move(readEnd);
}

TowerProcess::~TowerProcess() {
    Stop();
}

// One deadline covers the whole call, however many chunks a line takes. Lines already buffered
// come out first, even with no time left or after the pipe has closed. Text without a final
// newline stays in `pending_` and is not returned.
std::optional<std::string> TowerProcess::NextLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (const auto end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0 || !output_.Valid()) {
            return std::nullopt;
        }
        pollfd entry{output_.Get(), POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return std::nullopt;
        }
        char chunk[512];
        const ssize_t n = ::read(output_.Get(), chunk, sizeof(chunk));
        if (n <= 0) {
            // Closing the descriptor makes the next pass return empty through the Valid check.
            output_.Reset();
            continue;
        }
        pending_.append(chunk, static_cast<std::size_t>(n));
    }
}

bool TowerProcess::WaitUntilListening(std::chrono::milliseconds timeout) {
    // Only the first line is looked at, and it is consumed: a tower that logs something else first
    // counts as not listening.
    const auto line = NextLine(timeout);
    return line && line->starts_with("listening ");
}

void TowerProcess::Signal(int signal) {
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, signal);
    // A stopped or continued child has not ended, so waitpid would block. For other signals it
    // blocks until the child is gone.
    if (signal != SIGSTOP && signal != SIGCONT) {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}

std::optional<int> TowerProcess::WaitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (pid_ > 0) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            // Death by signal is reported as 128 plus its number, so SIGKILL (9) gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(10ms);
    }
    // Reached when there is no child left to wait for, for example after Signal has reaped it.
    return std::nullopt;
}

// Asks politely, so the tower removes its socket, then insists.
void TowerProcess::Stop() {
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    // A stopped process acts on SIGTERM only once continued, hence the SIGCONT. Empty here means
    // the time ran out, so `pid_` is still set and SIGKILL also reaps.
    if (!WaitForExit(5s)) {
        Signal(SIGKILL);
    }
}

RuntimeDir::RuntimeDir() {
    std::string pattern = std::filesystem::temp_directory_path() / "qvtower-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
    ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    // The towers the tests start keep their settings here, not in the user's.
    ::setenv("XDG_CONFIG_HOME", (path_ + "/config").c_str(), 1);
}

RuntimeDir::~RuntimeDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string RuntimeDir::SocketPath() const {
    return path_ + "/qvusb-virtual-tower.sock";
}

ChildRun RunDisabledTest(const std::string& suite, const std::string& name, bool (*prepare)()) {
    int fds[2] = {-1, -1};
    if (::pipe(fds) != 0) {
        return {};
    }
    UniqueFd readEnd(fds[0]);
    UniqueFd writeEnd(fds[1]);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(writeEnd.Get(), STDERR_FILENO);
        if (prepare != nullptr && !prepare()) {
            ::_exit(kCouldNotPrepare);
        }
        std::string filter = "--gtest_filter=" + suite + ".DISABLED_" + name;
        std::string disabled = "--gtest_also_run_disabled_tests";
        std::string self = "/proc/self/exe";
        char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
        ::execv("/proc/self/exe", argv);
        ::_exit(127);
    }
    // While this process held a write end, the read loop below would never see end of file.
    writeEnd.Reset();
    ChildRun run;
    char chunk[512];
    // Reads to the end before waitpid, because a child blocked on a full pipe would never exit.
    for (ssize_t n; (n = ::read(readEnd.Get(), chunk, sizeof(chunk))) > 0;) {
        run.stderrText.append(chunk, static_cast<std::size_t>(n));
    }
    int status = 0;
    // A failed fork or a child killed by a signal leaves the status at -1.
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    }
    return run;
}

}  // namespace qv::tests
