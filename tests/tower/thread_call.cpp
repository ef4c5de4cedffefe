// Reading what a thread waits in from /proc, and waiting for a condition.
#include "thread_call.h"

#include <sys/syscall.h>

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

namespace qv::tests {

// The file holds one line, such as "7 0x7ffc10 0x1 0xffffffff" and so on: the number in decimal,
// then the arguments in hex. A failed open or an empty read leaves `readable` false.
ThreadCall CallOf(pid_t pid, pid_t tid) {
    ThreadCall call;
    std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) +
                       "/syscall");
    std::string first;
    if (!(file >> first)) {
        return call;
    }
    call.readable = true;
    // "running", or "-1 SP PC" between calls, or the number, six arguments, SP and PC.
    if (first == "running" || first == "-1") {
        call.running = true;
        return call;
    }
    call.number = std::stol(first);
    for (std::uint64_t& arg : call.args) {
        std::string text;
        file >> text;
        // Base 16 accepts the 0x prefix. A missing field becomes 0, as stoull would throw on empty
        // text.
        arg = text.empty() ? 0 : std::stoull(text, nullptr, 16);
    }
    return call;
}

// Some architectures, such as arm64, have no poll system call, only ppoll, so SYS_poll needs the
// guard.
bool WaitsInPoll(const ThreadCall& call) {
    if (!call.readable || call.running) {
        return false;
    }
#ifdef SYS_poll
    if (call.number == SYS_poll) {
        return true;
    }
#endif
    return call.number == SYS_ppoll;
}

// Both calls take their timeout as the third argument, args[2]: poll as a number in milliseconds,
// ppoll as a pointer.
bool WaitsInPollForever(const ThreadCall& call) {
    if (!WaitsInPoll(call)) {
        return false;
    }
#ifdef SYS_poll
    if (call.number == SYS_poll) {
        // The timeout is an int: any negative one waits for ever.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(call.args[2])) < 0;
    }
#endif
    return call.args[2] == 0;  // ppoll without a timespec
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) {
            return true;
        }
        // The deadline is checked after the condition, so even a zero timeout tests it once.
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

WaitedCall CallWhileItWaits(const std::function<int()>& call,
                            const std::function<void()>& whileWaiting) {
    WaitedCall outcome;
    // Stays 0 until the new thread has stored its id; CallOf needs that id.
    std::atomic<pid_t> callerId{0};
    std::thread caller([&] {
        callerId = ::gettid();
        outcome.result = call();
    });
    outcome.waited =
        WaitUntil([&] { return callerId != 0 && WaitsInPoll(CallOf(::getpid(), callerId)); },
                  std::chrono::seconds(5));
    // Runs even when no wait was seen, since the call may need it to return and let join finish.
    whileWaiting();
    caller.join();
    return outcome;
}

}  // namespace qv::tests
