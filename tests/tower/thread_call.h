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

// What CallWhileItWaits saw: the call's result, and whether its thread was
// seen waiting in poll (its request sent, the answer pending) within 5 s.
struct WaitedCall {
    int result = -1;
    bool waited = false;
};
// Runs `call` on a thread of its own and, once that thread waits in poll (or
// after 5 s, so nothing hangs), runs `whileWaiting` on this one.
WaitedCall CallWhileItWaits(const std::function<int()>& call,
                            const std::function<void()>& whileWaiting);

}  // namespace qv::tests
