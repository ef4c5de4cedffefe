// Runs the virtual tower as a child process for a test and reads its --log
// lines. The child dies with the test process, and is always reaped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "common/unique_fd.h"

namespace qv::tests {

using namespace std::chrono_literals;

class TowerProcess {
  public:
    // Starts `qvusb-virtual-tower -platform offscreen --log` plus `extraArgs`
    // in the current environment.
    explicit TowerProcess(const std::vector<std::string>& extraArgs = {});
    ~TowerProcess();
    TowerProcess(const TowerProcess&) = delete;
    TowerProcess& operator=(const TowerProcess&) = delete;

    // The next line of its stdout, or empty when none came in time.
    std::optional<std::string> NextLine(std::chrono::milliseconds timeout = 5s);
    // True once the tower says it accepts connections.
    bool WaitUntilListening(std::chrono::milliseconds timeout = 15s);
    // Sends `signal` and, unless it is SIGSTOP/SIGCONT, reaps the child.
    void Signal(int signal);
    // The exit code once the child ends by itself in time, else empty.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
    bool Running() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

  private:
    void Stop();

    pid_t pid_ = -1;
    UniqueFd output_;
    std::string pending_;
};

// A fresh private directory used as XDG_RUNTIME_DIR (and, below it, as
// XDG_CONFIG_HOME) for this process and the towers it starts; removed again on
// destruction.
class RuntimeDir {
  public:
    RuntimeDir();
    ~RuntimeDir();
    RuntimeDir(const RuntimeDir&) = delete;
    RuntimeDir& operator=(const RuntimeDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string SocketPath() const;

  private:
    std::string path_;
};

// Runs the disabled test `suiteAndName` (without its DISABLED_ prefix) in a
// fresh copy of this program, so that the library has said nothing yet, and
// returns what it wrote on stderr and its exit status. `prepare`, when given,
// runs in the new process first; when it fails the status is kCouldNotPrepare.
struct ChildRun {
    std::string stderrText;
    int status = -1;
};
inline constexpr int kCouldNotPrepare = 77;
ChildRun RunDisabledTest(const std::string& suite, const std::string& name,
                         bool (*prepare)() = nullptr);

}  // namespace qv::tests
