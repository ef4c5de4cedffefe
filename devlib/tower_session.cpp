#include "devlib/tower_session.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "devlib/frame_io.h"
#include "link/runtime_dir.h"
#include "link/unix_socket.h"

namespace qv::devlib {

namespace {

Result fromStatus(link::Status status) {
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

Result fromIo(IoResult io) {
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

// Said once per process: a program that retries must not fill its log.
void sayNoTower(const std::string& socketPath) {
    static std::once_flag once;
    std::call_once(once, [&] {
        std::fprintf(
            stderr,
            "libUSB_ZEM_Tower: no virtual tower is listening on %s; start it with "
            "qvusb-virtual-tower (or \"QV-USB Virtual Tower\" in the menu)\n",
            socketPath.empty() ? "$XDG_RUNTIME_DIR/qvusb-virtual-tower.sock" : socketPath.c_str());
    });
}

}  // namespace

TowerSession& session() {
    static TowerSession instance;
    return instance;
}

Result TowerSession::open() {
    const std::lock_guard lock(mutex_);
    fd_.reset();

    const link::RuntimeDir where = link::SocketPathIn(link::DefaultRuntimeDir(false));
    if (where.error == link::RuntimeDirError::Missing) {
        sayNoTower(where.path);
        return Result::Undetected;
    }
    if (where.error != link::RuntimeDirError::None) {
        return Result::Failed;
    }
    link::Connection connection = link::connectUnix(where.path);
    if (connection.outcome == link::ConnectOutcome::NoListener) {
        sayNoTower(where.path);
        return Result::Undetected;
    }
    if (connection.outcome != link::ConnectOutcome::Connected) {
        return Result::Failed;
    }
    // Whatever another user runs on our socket path is not our tower, and must
    // not learn or answer our commands.
    if (!link::peerIsUser(connection.fd.get(), ::getuid())) {
        return Result::Undetected;
    }
    fd_ = std::move(connection.fd);
    const Result greeted = exchange(link::Request{link::Opcode::Hello, {}});
    if (greeted != Result::Ok) {
        fd_.reset();
        // Whatever answered was not a tower willing to talk to us.
        return greeted == Result::Busy ? Result::Busy : Result::Failed;
    }
    return Result::Ok;
}

Result TowerSession::close() {
    const std::lock_guard lock(mutex_);
    if (!fd_.valid()) {
        return Result::NotOpen;
    }
    fd_.reset();
    return Result::Ok;
}

Result TowerSession::command(const link::Request& request) {
    const std::lock_guard lock(mutex_);
    if (!fd_.valid()) {
        return Result::NotOpen;
    }
    return exchange(request);
}

Result TowerSession::exchange(const link::Request& request) {
    const auto deadline = Clock::now() + kReplyTimeout;
    link::Frame frame = link::encodeRequest(request);
    IoResult io = sendFrame(fd_.get(), frame, deadline);
    if (io == IoResult::Ok) {
        io = receiveFrame(fd_.get(), frame, deadline);
    }
    if (io != IoResult::Ok) {
        fd_.reset();
        return fromIo(io);
    }
    const link::DecodedReply decoded = link::decodeReply(frame);
    if (decoded.error != link::DecodeError::None || decoded.reply.opcode != request.opcode) {
        fd_.reset();
        return Result::Failed;
    }
    const Result result = fromStatus(decoded.reply.status);
    if (result == Result::Busy || result == Result::Failed) {
        fd_.reset();
    }
    return result;
}

}  // namespace qv::devlib
