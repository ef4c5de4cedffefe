// What a thread is blocked in, from /proc/PID/task/TID/syscall, so that a
// test waits for the state it needs (a client waiting for its answer, a
// tower with nothing armed) rather than sleeping a fixed time.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>

namespace qv::tests {

struct ThreadCall {
    bool readable = false;  // false when the file is refused (ptrace rules) or gone
    bool running = false;   // on a CPU or runnable, in no system call's wait
    long number = -1;       // the system call it waits in
    std::array<std::uint64_t, 6> args{};
};

ThreadCall CallOf(pid_t pid, pid_t tid);

// Blocked in poll or ppoll.
bool WaitsInPoll(const ThreadCall& call);
// Blocked in poll or ppoll with no timeout: nothing is armed to wake it.
bool WaitsInPollForever(const ThreadCall& call);

// Checks `condition` every few milliseconds until it holds (true) or
// `timeout` has passed (false).
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

}  // namespace qv::tests
