/*
 * Sends raw bytes or encoded requests over one Unix socket and reads replies back a whole frame at
 * a time. Both reading paths poll against a deadline fixed at the start, so a peer that trickles
 * bytes cannot stretch the wait. Reply() and ClosedByPeer() consume the same stream, so whatever
 * one takes is gone for the other.
 */
#include "raw_client.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "link/unix_socket.h"

namespace qv::tests {

namespace {

// Reads into `buffer` until full; false on timeout or end of stream.
bool ReadAll(int fd, std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::size_t got = 0;
    while (got < buffer.size()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd entry{fd, POLLIN, 0};
        // The time left is checked first because poll takes a negative timeout as no limit.
        if (left <= 0 || ::poll(&entry, 1, static_cast<int>(left)) <= 0) {
            return false;
        }
        const ssize_t n = ::recv(fd, buffer.data() + got, buffer.size() - got, 0);
        // Zero is end of stream; EAGAIN and EINTR only mean another round.
        if (n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EINTR))) {
            return false;
        }
        got += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    return true;
}

}  // namespace

RawClient::RawClient(const std::string& socketPath) {
    link::Connection connection = link::ConnectUnix(socketPath);
    fd_ = std::move(connection.fd);
}

bool RawClient::Send(std::span<const std::uint8_t> bytes) {
    std::size_t sent = 0;
    while (fd_.Valid() && sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the test process.
        const ssize_t n = ::send(fd_.Get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd entry{fd_.Get(), POLLOUT, 0};
            // The 2 seconds apply to each stall, not to the whole send.
            if (::poll(&entry, 1, 2000) <= 0) {
                return false;
            }
        } else {
            return false;
        }
    }
    // An empty span thus succeeds on an open socket and fails on a closed one.
    return fd_.Valid();
}

bool RawClient::Send(const link::Request& request) {
    return Send(link::EncodeRequest(request));
}

std::optional<link::Reply> RawClient::Reply(std::chrono::milliseconds timeout) {
    link::Frame frame{};
    // On a timeout the bytes of a partial frame are already consumed, so a later call would start
    // in the middle of that frame.
    if (!fd_.Valid() || !ReadAll(fd_.Get(), frame, timeout)) {
        return std::nullopt;
    }
    const link::DecodedReply decoded = link::DecodeReply(frame);
    if (decoded.error != link::DecodeError::None) {
        return std::nullopt;
    }
    return decoded.reply;
}

bool RawClient::ClosedByPeer(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (fd_.Valid()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd entry{fd_.Get(), POLLIN, 0};
        if (left <= 0 || ::poll(&entry, 1, static_cast<int>(left)) <= 0) {
            return false;
        }
        // Pending data is read and dropped, since the end of the stream shows only after it; fetch
        // replies that matter beforehand.
        std::uint8_t sink[256];
        const ssize_t n = ::recv(fd_.Get(), sink, sizeof(sink), 0);
        // A hard error such as a connection reset counts as closed too.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            return true;
        }
    }
    // Reached only when there was no valid descriptor to begin with.
    return true;
}

}  // namespace qv::tests
