#include "serve/connection_reaper.h"

#include <sys/socket.h>

namespace qv::serve {

ConnectionReaper::ConnectionReaper(std::chrono::milliseconds limit)
    : limit_(limit), thread_([this] { Loop(); }) {}

ConnectionReaper::~ConnectionReaper() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void ConnectionReaper::Arm(const void* connection, int fd) {
    {
        const std::lock_guard lock(mutex_);
        entries_[connection] = {fd, true, std::chrono::steady_clock::now() + limit_};
    }
    changed_.notify_all();
}

void ConnectionReaper::Rearm(const void* connection) {
    {
        const std::lock_guard lock(mutex_);
        const auto it = entries_.find(connection);
        if (it == entries_.end()) {
            return;
        }
        it->second.armed = true;
        it->second.deadline = std::chrono::steady_clock::now() + limit_;
    }
    changed_.notify_all();
}

void ConnectionReaper::Disarm(const void* connection) {
    const std::lock_guard lock(mutex_);
    const auto it = entries_.find(connection);
    if (it != entries_.end()) {
        it->second.armed = false;
    }
}

void ConnectionReaper::Forget(const void* connection) {
    bool wasArmed = false;
    {
        const std::lock_guard lock(mutex_);
        const auto it = entries_.find(connection);
        if (it == entries_.end()) {
            return;
        }
        wasArmed = it->second.armed;
        entries_.erase(it);
    }
    // The thread recomputes its wait now, while the server is busy anyway,
    // rather than waking later, in the quiet, for a connection long gone.
    if (wasArmed) {
        changed_.notify_all();
    }
}

void ConnectionReaper::Loop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const auto now = std::chrono::steady_clock::now();
        auto next = std::chrono::steady_clock::time_point::max();
        for (auto& [connection, entry] : entries_) {
            if (!entry.armed) {
                continue;
            }
            if (entry.deadline <= now) {
                // The server sees the end of the stream and closes the
                // connection itself; the entry goes when it says so. The
                // socket is still open: Forget() comes before its close.
                ::shutdown(entry.fd, SHUT_RDWR);
                entry.armed = false;
            } else {
                next = std::min(next, entry.deadline);
            }
        }
        if (next == std::chrono::steady_clock::time_point::max()) {
            changed_.wait(lock);
        } else {
            changed_.wait_until(lock, next);
        }
    }
}

}  // namespace qv::serve
