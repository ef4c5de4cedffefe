// Drops connections that take too long to send a request. A server's idle
// timeout restarts with every byte, so a client sending a header a byte a
// second would hold its connection for ever; here each request has a fixed
// deadline from its first byte, and the socket is shut down when it passes.
// The thread sleeps while no connection is armed: an idle server never wakes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace qv::serve {

class ConnectionReaper {
  public:
    explicit ConnectionReaper(std::chrono::milliseconds limit);
    ~ConnectionReaper();
    ConnectionReaper(const ConnectionReaper&) = delete;
    ConnectionReaper& operator=(const ConnectionReaper&) = delete;

    // A connection (any key that stays unique while it is open) and its socket;
    // the deadline starts now.
    void Arm(const void* connection, int fd);
    // Restarts the deadline of a known connection (the next request on it).
    void Rearm(const void* connection);
    // No deadline, for a stream that stays open on purpose.
    void Disarm(const void* connection);
    // Must come before the socket is closed.
    void Forget(const void* connection);

  private:
    struct Entry {
        int fd;
        bool armed;
        std::chrono::steady_clock::time_point deadline;
    };
    void Loop();

    const std::chrono::milliseconds limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<const void*, Entry> entries_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace qv::serve
