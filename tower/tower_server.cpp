#include "tower/tower_server.h"

#include <poll.h>

#include <QLocalSocket>

#include <algorithm>

#include "tower/patterns.h"

namespace qv::tower {

using namespace qv::link;

namespace {

// Connections held at once, the client's and those still greeting; more are
// refused outright so a flood of idle sockets cannot pile up.
constexpr std::size_t kMaxPeers = 8;
// A connection must greet within this time or it is dropped.
constexpr qint64 kGreetingTimeoutMs = 2000;
// A client that stops reading its answers is cut off before they pile up.
constexpr qint64 kMaxUnreadReplyBytes = 64 * 1024;
constexpr int kTickMs = 50;

// True when the peer has closed its end, even if its last bytes are still
// unread: the event loop may not have noticed yet.
bool hungUp(const QLocalSocket& socket) {
    const auto fd = socket.socketDescriptor();
    if (fd < 0) {
        return true;
    }
    pollfd entry{static_cast<int>(fd), POLLRDHUP, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

}  // namespace

TowerServer::TowerServer(TowerLog log, QObject* parent) : QObject(parent), log_(log) {
    clock_.start();
    server_.setMaxPendingConnections(static_cast<int>(kMaxPeers));
    connect(&server_, &QLocalServer::newConnection, this, &TowerServer::acceptPending);
    ticker_.setInterval(kTickMs);
    connect(&ticker_, &QTimer::timeout, this, &TowerServer::tick);
    ticker_.start();
}

TowerServer::~TowerServer() {
    // The sockets are the server's children and die with it; their signals
    // must not reach peers that are already gone.
    for (const auto& peer : peers_) {
        if (peer->socket != nullptr) {
            peer->socket->disconnect(this);
        }
    }
    server_.close();
}

bool TowerServer::listen(const QString& path, QString& error) {
    // No socket options: Qt then binds the path itself, so it can never
    // replace a socket another tower bound in the meantime.
    if (!server_.listen(path)) {
        error = server_.errorString();
        return false;
    }
    return true;
}

long long TowerServer::lightElapsedMs(std::size_t unit) const {
    return clock_.elapsed() - lightSinceMs_.at(unit);
}

long long TowerServer::buzzerElapsedMs() const {
    return clock_.elapsed() - buzzerSinceMs_;
}

void TowerServer::acceptPending() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        if (peers_.size() >= kMaxPeers) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto peer = std::make_unique<Peer>();
        peer->socket = socket;
        peer->connectedAtMs = clock_.elapsed();
        Peer* const raw = peer.get();
        peers_.push_back(std::move(peer));
        connect(socket, &QLocalSocket::readyRead, this, [this, raw] { readFrom(*raw); });
        connect(socket, &QLocalSocket::disconnected, this, [this, raw] { drop(*raw); });
        // Bytes may have arrived with the connection itself.
        if (socket->bytesAvailable() > 0) {
            readFrom(*raw);
        }
    }
}

void TowerServer::readFrom(Peer& peer) {
    while (!peer.closing && peer.socket->bytesAvailable() > 0) {
        const QByteArray bytes = peer.socket->read(4096);
        std::span<const std::uint8_t> rest(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                           static_cast<std::size_t>(bytes.size()));
        std::optional<DecodedRequest> frame;
        while (!rest.empty() && !peer.closing) {
            rest = rest.subspan(peer.assembler.feed(rest, frame));
            if (frame) {
                handle(peer, *frame);
            }
        }
    }
}

void TowerServer::handle(Peer& peer, const DecodedRequest& frame) {
    if (frame.error != DecodeError::None) {
        reply(peer, frame.request.opcode, Status::BadFrame);
        return;
    }
    const Request& request = frame.request;
    if (request.opcode == Opcode::Hello) {
        greet(peer);
        return;
    }
    if (&peer != active_) {
        reply(peer, request.opcode, Status::NoSession);
        return;
    }
    const Status status = state_.apply(request);
    if (status == Status::Ok) {
        const qint64 now = clock_.elapsed();
        if (request.opcode == Opcode::SetLight) {
            lightSinceMs_.at(static_cast<std::size_t>(request.args[0] - kFirstUnitCode)) = now;
        } else if (request.opcode == Opcode::SetBuzzer) {
            buzzerSinceMs_ = now;
        } else {
            lightSinceMs_.fill(now);
            buzzerSinceMs_ = now;
        }
        log_.line(logLine(request));
        emit stateChanged();
    }
    reply(peer, request.opcode, status);
}

void TowerServer::greet(Peer& peer) {
    if (active_ == &peer) {
        reply(peer, Opcode::Hello, Status::Ok);
        return;
    }
    // A client that just went away and came back must not find itself busy.
    if (active_ != nullptr && hungUp(*active_->socket)) {
        drop(*active_);
    }
    if (active_ != nullptr) {
        reply(peer, Opcode::Hello, Status::Busy);
        log_.line("client busy-rejected");
        peer.closing = true;
        peer.socket->disconnectFromServer();
        return;
    }
    active_ = &peer;
    reply(peer, Opcode::Hello, Status::Ok);
    log_.line("client connected");
    emit clientChanged(true);
}

void TowerServer::reply(Peer& peer, Opcode opcode, Status status) {
    if (peer.closing) {
        return;
    }
    const Frame frame = encodeReply(Reply{opcode, status});
    peer.socket->write(reinterpret_cast<const char*>(frame.data()), frame.size());
    // Answer now rather than after the next repaint: the client is waiting.
    peer.socket->flush();
    if (peer.socket->bytesToWrite() > kMaxUnreadReplyBytes) {
        peer.closing = true;
        peer.socket->abort();
    }
}

// The socket reported its end; the peer is removed on the next tick, never
// from inside one of its own signals.
void TowerServer::drop(Peer& peer) {
    peer.closing = true;
    if (active_ == &peer) {
        active_ = nullptr;
        log_.line("client disconnected");
        emit clientChanged(false);
    }
}

void TowerServer::forget(Peer& peer) {
    peer.socket->disconnect(this);
    peer.socket->abort();
    peer.socket->deleteLater();
    peer.socket = nullptr;
}

void TowerServer::tick() {
    const qint64 now = clock_.elapsed();
    for (const auto& peer : peers_) {
        const bool stale = &*peer != active_ && now - peer->connectedAtMs > kGreetingTimeoutMs;
        const bool ended = peer->socket->state() == QLocalSocket::UnconnectedState;
        if (stale || ended) {
            drop(*peer);
        }
        if (peer->closing && (ended || stale)) {
            forget(*peer);
        }
    }
    std::erase_if(peers_, [](const auto& peer) { return peer->socket == nullptr; });

    const BuzzerSetting& buzzer = state_.buzzer();
    if (buzzerRepeatsLeft(buzzer.code, buzzer.count, buzzerElapsedMs()) == 0) {
        state_.stopBuzzer();
        log_.line("buzzer done");
        emit stateChanged();
    }
}

void TowerServer::silenceBuzzer() {
    if (state_.buzzer().code == 0) {
        return;
    }
    state_.stopBuzzer();
    buzzerSinceMs_ = clock_.elapsed();
    log_.line("buzzer silenced");
    emit stateChanged();
}

}  // namespace qv::tower
