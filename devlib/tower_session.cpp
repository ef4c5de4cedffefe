#include "devlib/tower_session.h"

#include "devlib/frame_io.h"
#include "tower/runtime_path.h"
#include "tower/unix_socket.h"

namespace qv::devlib {

namespace {

Result fromStatus(tower::Status status) {
    switch (status) {
        case tower::Status::Ok:
            return Result::Ok;
        case tower::Status::Busy:
            return Result::Busy;
        case tower::Status::BadArgs:
            return Result::Rejected;
        case tower::Status::BadFrame:
        case tower::Status::NoSession:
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

}  // namespace

TowerSession& session() {
    static TowerSession instance;
    return instance;
}

Result TowerSession::open() {
    const std::lock_guard lock(mutex_);
    fd_.reset();

    const tower::SocketPath where = tower::defaultSocketPath(tower::DirMode::Lookup);
    if (where.error == tower::PathError::Missing) {
        return Result::Undetected;
    }
    if (where.error != tower::PathError::None) {
        return Result::Failed;
    }
    tower::Connection connection = tower::connectUnix(where.path);
    if (connection.outcome == tower::ConnectOutcome::NoListener) {
        return Result::Undetected;
    }
    if (connection.outcome != tower::ConnectOutcome::Connected) {
        return Result::Failed;
    }
    fd_ = std::move(connection.fd);
    const Result greeted = exchange(tower::Request{tower::Opcode::Hello, {}});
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

Result TowerSession::command(const tower::Request& request) {
    const std::lock_guard lock(mutex_);
    if (!fd_.valid()) {
        return Result::NotOpen;
    }
    return exchange(request);
}

Result TowerSession::exchange(const tower::Request& request) {
    const auto deadline = Clock::now() + kReplyTimeout;
    tower::Frame frame = tower::encodeRequest(request);
    IoResult io = sendFrame(fd_.get(), frame, deadline);
    if (io == IoResult::Ok) {
        io = receiveFrame(fd_.get(), frame, deadline);
    }
    if (io != IoResult::Ok) {
        fd_.reset();
        return fromIo(io);
    }
    const tower::DecodedReply decoded = tower::decodeReply(frame);
    if (decoded.error != tower::DecodeError::None || decoded.reply.opcode != request.opcode) {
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
