/*
 * Talks to the virtual tower over a Unix socket, one request and one reply at a time. Open finds
 * the socket, connects, checks which user runs the other end and sends Hello through Exchange, the
 * same path that Command uses afterwards. The public methods take mutex_, and the private helpers
 * rely on it being held. A valid fd_ is the only mark of an open session, so a step that drops it
 * makes later commands return NotOpen until Open succeeds again.
 */
#include "devlib/tower_session.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "devlib/frame_io.h"
#include "link/runtime_dir.h"
#include "link/unix_socket.h"

namespace qv::devlib {

namespace {

// BadFrame and NoSession both become Failed, which makes Exchange drop the connection, while
// BadArgs becomes Rejected and leaves it open.
Result FromStatus(link::Status status) {
    switch (status) {
        case link::Status::Ok:
            return Result::Ok;
        case link::Status::Busy:
            return Result::Busy;
        case link::Status::BadArgs:
            return Result::Rejected;
        case link::Status::BadFrame:
        case link::Status::NoSession:
            break;
    }
    return Result::Failed;
}

// Timeout and Closed keep results of their own because SayExchangeFailed has a message for each of
// them.
Result FromIo(IoResult io) {
    switch (io) {
        case IoResult::Ok:
            return Result::Ok;
        case IoResult::Timeout:
            return Result::Timeout;
        case IoResult::Closed:
            return Result::Disconnected;
        case IoResult::Error:
            break;
    }
    return Result::Failed;
}

std::string NoTowerMessage(const std::string& socketPath) {
    return "no virtual tower is listening on " + socketPath +
           "; start it with qvusb-virtual-tower (or \"QV-USB Virtual Tower\" in the menu)";
}

}  // namespace

TowerSession& Session() {
    static TowerSession instance;
    return instance;
}

// Any earlier connection is dropped first, so a second Open starts a new session and a failed one
// leaves none.
Result TowerSession::Open() {
    const std::lock_guard lock(mutex_);
    fd_.Reset();

    // With false the folder is only looked for, not made, so an absent one comes back as Missing
    // and counts as no tower.
    const link::RuntimeDir where = link::SocketPathIn(link::DefaultRuntimeDir(false));
    switch (where.error) {
        case link::RuntimeDirError::None:
            break;
        case link::RuntimeDirError::Missing:
            // On this error failedPath is just the folder, since SocketPathIn returns before
            // adding the name, so the name is added here.
            Say(Trouble::NoTower,
                NoTowerMessage(where.failedPath + "/" + std::string(link::kSocketName)));
            return Result::Undetected;
        case link::RuntimeDirError::TooLong:
            Say(Trouble::PathTooLong, "the tower's socket " + where.failedPath +
                                          " is too long for a Unix socket; set XDG_RUNTIME_DIR "
                                          "to a shorter folder");
            return Result::Failed;
        case link::RuntimeDirError::Unsafe:
        case link::RuntimeDirError::CannotCreate:
            Say(Trouble::UnsafeFolder,
                "the runtime folder " + where.failedPath +
                    " is not safe to use (a link, another user's, or open to others); "
                    "not looking for a tower there");
            return Result::Failed;
    }
    link::Connection connection = link::ConnectUnix(where.path);
    if (connection.outcome == link::ConnectOutcome::NoListener) {
        Say(Trouble::NoTower, NoTowerMessage(where.path));
        return Result::Undetected;
    }
    if (connection.outcome != link::ConnectOutcome::Connected) {
        // A non-blocking connect on a Unix socket gives EAGAIN when the listener's queue is full,
        // so something does hold the socket.
        if (connection.error == EAGAIN) {
            Say(Trouble::QueueFull, "the virtual tower on " + where.path +
                                        " takes no more connections (its queue is full, it "
                                        "may be stopped or overrun)");
        } else {
            Say(Trouble::CannotConnect, "cannot connect to the virtual tower on " + where.path +
                                            ": " + std::strerror(connection.error));
        }
        return Result::Failed;
    }
    // Whatever another user runs on our socket path is not our tower, and must
    // not learn or answer our commands.
    if (!link::PeerIsUser(connection.fd.Get(), ::getuid())) {
        Say(Trouble::OtherUser,
            "what listens on " + where.path + " runs as another user; not talking to it");
        return Result::Undetected;
    }
    // Both members are set before the greeting because Exchange works on fd_ and the failure
    // messages name path_.
    fd_ = std::move(connection.fd);
    path_ = where.path;
    const Result greeted = Exchange(link::Request{link::Opcode::Hello, {}});
    if (greeted != Result::Ok) {
        // Exchange drops the connection itself on other failures but keeps it on Rejected, so a
        // refused Hello is closed here.
        fd_.Reset();
        // SayExchangeFailed is silent for Failed, so a failed greeting prints at most one of the
        // two messages.
        if (greeted == Result::Failed) {
            Say(Trouble::NotATower,
                "what answers on " + path_ + " does not speak as a virtual tower");
        }
        SayExchangeFailed(greeted);
        // Whatever answered was not a tower willing to talk to us.
        return greeted == Result::Busy ? Result::Busy : Result::Failed;
    }
    return Result::Ok;
}

Result TowerSession::Close() {
    const std::lock_guard lock(mutex_);
    if (!fd_.Valid()) {
        return Result::NotOpen;
    }
    fd_.Reset();
    return Result::Ok;
}

// After Rejected the session stays usable; after Busy, Timeout, Disconnected or Failed the next
// command returns NotOpen.
Result TowerSession::Command(const link::Request& request) {
    const std::lock_guard lock(mutex_);
    if (!fd_.Valid()) {
        return Result::NotOpen;
    }
    const Result result = Exchange(request);
    SayExchangeFailed(result);
    return result;
}

void TowerSession::Say(Trouble trouble, const std::string& message) {
    // The flag belongs to the kind of trouble, not to the text: the same trouble on another path
    // stays silent. A new kind must go before Trouble::Count, which sizes this array.
    bool& said = said_[static_cast<std::size_t>(trouble)];
    if (!said) {
        said = true;
        std::fprintf(stderr, "libUSB_ZEM_Tower: %s\n", message.c_str());
    }
}

void TowerSession::SayExchangeFailed(Result result) {
    switch (result) {
        case Result::Timeout:
            Say(Trouble::NoAnswer, "the virtual tower on " + path_ + " did not answer within " +
                                       std::to_string(kReplyTimeout.count()) +
                                       " ms (it may be stopped or hung)");
            break;
        case Result::Disconnected:
            Say(Trouble::WentAway, "the virtual tower on " + path_ +
                                       " closed the connection (it ended or was stopped)");
            break;
        default:
            break;
    }
}

Result TowerSession::Exchange(const link::Request& request) {
    // One deadline covers both directions: if sending takes 200 ms of the 500, the reply has 300
    // ms left.
    const auto deadline = Clock::now() + kReplyTimeout;
    link::Frame frame = link::EncodeRequest(request);
    IoResult io = SendFrame(fd_.Get(), frame, deadline);
    if (io == IoResult::Ok) {
        io = ReceiveFrame(fd_.Get(), frame, deadline);
    }
    if (io != IoResult::Ok) {
        fd_.Reset();
        return FromIo(io);
    }
    const link::DecodedReply decoded = link::DecodeReply(frame);
    // A reply that echoes another opcode means requests and replies are out of step, and no later
    // reply on this connection could be matched.
    if (decoded.error != link::DecodeError::None || decoded.reply.opcode != request.opcode) {
        fd_.Reset();
        return Result::Failed;
    }
    const Result result = FromStatus(decoded.reply.status);
    if (result == Result::Busy || result == Result::Failed) {
        fd_.Reset();
    }
    return result;
}

}  // namespace qv::devlib
