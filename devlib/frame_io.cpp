/*
 * Moves one fixed-size frame across a socket, however many pieces the kernel splits it into. Both
 * functions try the transfer first and call WaitFor() only when the socket would block, so bytes
 * that are ready are taken even if the deadline has just passed. The descriptor must be
 * non-blocking, or the calls themselves could wait beyond the deadline. After any result but Ok,
 * part of a frame may already have been transferred, so the stream may no longer stand at a frame
 * boundary.
 */
#include "devlib/frame_io.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstddef>

namespace qv::devlib {

namespace {

// Waits until `events` are ready or the deadline passes.
IoResult WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        // Recomputed on each pass, so interrupted polls don't extend the wait. Rounding up turns
        // 0.4 ms into 1; rounding down would give 0 and report a timeout early.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return IoResult::Timeout;
        }
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left));
        if (ready > 0) {
            // Readable also covers a hang-up: the read that follows tells.
            return IoResult::Ok;
        }
        if (ready < 0 && errno != EINTR) {
            return IoResult::Error;
        }
    }
}

// Errors that mean the peer or the connection is gone become Closed, matching what a receive of
// zero bytes reports.
IoResult FailureOf(int error) {
    return (error == EPIPE || error == ECONNRESET || error == ENOTCONN) ? IoResult::Closed
                                                                        : IoResult::Error;
}

}  // namespace

IoResult SendFrame(int fd, const link::Frame& frame, Clock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < frame.size()) {
        const ssize_t n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (const IoResult waited = WaitFor(fd, POLLOUT, deadline); waited != IoResult::Ok) {
                return waited;
            }
            continue;
        }
        return FailureOf(errno);
    }
    return IoResult::Ok;
}

IoResult ReceiveFrame(int fd, link::Frame& frame, Clock::time_point deadline) {
    std::size_t got = 0;
    while (got < frame.size()) {
        const ssize_t n = ::recv(fd, frame.data() + got, frame.size() - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        // Zero bytes means the peer has shut down its sending side, even when part of the frame
        // has arrived.
        if (n == 0) {
            return IoResult::Closed;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (const IoResult waited = WaitFor(fd, POLLIN, deadline); waited != IoResult::Ok) {
                return waited;
            }
            continue;
        }
        return FailureOf(errno);
    }
    return IoResult::Ok;
}

}  // namespace qv::devlib
