#include "tower/server/tower_server.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLocalSocket>

#include <algorithm>
#include <cstdio>

#include "link/unix_socket.h"

namespace qv::tower {

using namespace qv::link;

namespace {

// Connections held at once, the client's and those still greeting, so a flood
// of idle sockets cannot pile up. When all are taken, the oldest that has not
// greeted gives way to a new one. A connection that has ended holds no slot.
constexpr std::size_t kMaxPeers = 8;
// A connection must greet within this time or it is dropped.
constexpr int kGreetingTimeoutMs = 2000;
// A client that stops reading its answers is cut off before they pile up.
constexpr qint64 kMaxUnreadReplyBytes = 64 * 1024;

// True when the peer has closed its end, even if its last bytes are still
// unread: the event loop may not have noticed yet.
bool HungUp(const QLocalSocket& socket) {
    const auto fd = socket.socketDescriptor();
    if (fd < 0) {
        return true;
    }
    pollfd entry{static_cast<int>(fd), POLLRDHUP, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// True when the peer has sent nothing, not even bytes the event loop has yet
// to read.
bool Silent(const QLocalSocket& socket) {
    const auto fd = socket.socketDescriptor();
    if (fd < 0 || socket.bytesAvailable() > 0) {
        return false;
    }
    pollfd entry{static_cast<int>(fd), POLLIN, 0};
    return ::poll(&entry, 1, 0) == 0;
}

}  // namespace

TowerServer::TowerServer(TowerLog log, TowerEvents* events)
    : log_(log), events_(events != nullptr ? *events : noEvents_) {
    clock_.start();
    server_.setMaxPendingConnections(static_cast<int>(kMaxPeers));
    connect(&server_, &QLocalServer::newConnection, this, &TowerServer::AcceptPending);
    buzzerEnd_.setSingleShot(true);
    buzzerEnd_.setTimerType(Qt::PreciseTimer);
    connect(&buzzerEnd_, &QTimer::timeout, this, &TowerServer::OnBuzzerEnd);
}

TowerServer::~TowerServer() {
    // The sockets are the server's children and die with it; their signals
    // must not reach peers that are already gone. The record still ends
    // every connection it began.
    for (const auto& peer : peers_) {
        if (peer->socket != nullptr) {
            peer->socket->disconnect(this);
        }
        if (peer.get() == active_) {
            events_.Closed(peer->id, peer->pid);
        }
        if (!peer->ended) {
            events_.Disconnected(peer->id, peer->pid);
        }
    }
    server_.close();
}

bool TowerServer::Listen(const QString& path, QString& error) {
    // No socket options: Qt then binds the path itself, so it can never
    // replace a socket another tower bound in the meantime. The umask decides
    // the new socket's mode, so it is narrowed for the bind alone.
    const mode_t previous = ::umask(0177);
    const bool listening = server_.listen(path);
    ::umask(previous);
    if (!listening) {
        error = server_.errorString();
        return false;
    }
    return true;
}

bool TowerServer::Idle() const {
    return !buzzerEnd_.isActive() && std::all_of(peers_.begin(), peers_.end(),
                                                 [](const auto& peer) { return peer->closing; });
}

void TowerServer::AcceptPending() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        const int fd = static_cast<int>(socket->socketDescriptor());
        const std::optional<pid_t> pid = link::PeerPid(fd);
        if (!link::PeerIsUser(fd, ::getuid())) {
            // Someone else reached our socket; they get nothing from it. A
            // flood of them is told about once.
            log_.Line("client of another user refused");
            events_.Refused(Refusal::OtherUser, std::nullopt, pid);
            if (!toldOfStrangers_) {
                toldOfStrangers_ = true;
                std::fprintf(stderr,
                             "qvusb-virtual-tower: refused a connection from another user\n");
            }
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (!HasFreeSlot()) {
            // Connections that say nothing must not shut out one that will:
            // the oldest that has not greeted gives way, a silent one first.
            if (Peer* const oldest = OldestUngreeted()) {
                events_.Refused(Refusal::NoGreeting, oldest->id, oldest->pid);
                CutOff(*oldest);
            } else {
                socket->abort();
                socket->deleteLater();
                continue;
            }
        }
        auto peer = std::make_unique<Peer>();
        peer->socket = socket;
        peer->id = ++lastPeerId_;
        peer->pid = pid;
        Peer* const raw = peer.get();
        peers_.push_back(std::move(peer));
        events_.Connected(raw->id, raw->pid);
        emit ActivityChanged();
        connect(socket, &QLocalSocket::readyRead, this, [this, raw] { ReadFrom(*raw); });
        connect(socket, &QLocalSocket::disconnected, this, [this, raw] { Drop(*raw); });
        raw->greetingDeadline.setSingleShot(true);
        raw->greetingDeadline.setInterval(kGreetingTimeoutMs);
        connect(&raw->greetingDeadline, &QTimer::timeout, this, [this, raw] {
            if (raw != active_) {
                events_.Refused(Refusal::NoGreeting, raw->id, raw->pid);
                CutOff(*raw);
            }
        });
        raw->greetingDeadline.start();
        // Bytes may have arrived with the connection itself.
        if (socket->bytesAvailable() > 0) {
            ReadFrom(*raw);
        }
    }
}

// A slot is free unless kMaxPeers connections are still open. Connections
// whose far end has gone count as free at once, even if the event loop has
// not reported their end yet (a burst of short connections, or a backlog that
// piled up while the tower was stopped).
bool TowerServer::HasFreeSlot() {
    const auto open = [this] {
        return std::count_if(peers_.begin(), peers_.end(),
                             [](const auto& peer) { return !peer->closing; });
    };
    if (static_cast<std::size_t>(open()) < kMaxPeers) {
        return true;
    }
    for (const auto& peer : peers_) {
        if (!peer->closing && HungUp(*peer->socket)) {
            CutOff(*peer);
        }
    }
    return static_cast<std::size_t>(open()) < kMaxPeers;
}

// In the order they came: a silent one if there is one, else any.
TowerServer::Peer* TowerServer::OldestUngreeted() const {
    Peer* oldest = nullptr;
    for (const auto& peer : peers_) {
        if (peer->closing || peer.get() == active_) {
            continue;
        }
        if (!peer->spoke && Silent(*peer->socket)) {
            return peer.get();
        }
        if (oldest == nullptr) {
            oldest = peer.get();
        }
    }
    return oldest;
}

void TowerServer::ReadFrom(Peer& peer) {
    while (!peer.closing && peer.socket->bytesAvailable() > 0) {
        const QByteArray bytes = peer.socket->read(4096);
        peer.spoke = true;
        std::span<const std::uint8_t> rest(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                           static_cast<std::size_t>(bytes.size()));
        std::optional<DecodedRequest> frame;
        while (!rest.empty() && !peer.closing) {
            rest = rest.subspan(peer.assembler.Feed(rest, frame));
            if (frame) {
                Handle(peer, *frame);
            }
        }
    }
}

void TowerServer::Handle(Peer& peer, const DecodedRequest& frame) {
    if (frame.error != DecodeError::None) {
        events_.Refused(Refusal::BadFrame, peer.id, peer.pid);
        SendReply(peer, frame.request.opcode, Status::BadFrame);
        return;
    }
    const Request& request = frame.request;
    if (request.opcode == Opcode::Hello) {
        Greet(peer);
        return;
    }
    if (&peer != active_) {
        events_.Refused(Refusal::NoSession, peer.id, peer.pid);
        SendReply(peer, request.opcode, Status::NoSession);
        return;
    }
    const Status status = timeline_.Apply(request, NowMs());
    if (status == Status::Ok) {
        if (request.opcode == Opcode::SetLight) {
            events_.Light(request.args[0], request.args[1]);
        } else if (request.opcode == Opcode::SetBuzzer) {
            events_.Buzzer(State().Buzzer());
        } else {
            events_.Reset();
        }
        ArmBuzzerEnd();
        log_.Line(LogLine(request));
        if (request.opcode == Opcode::SetLight) {
            emit LightChanged(static_cast<std::size_t>(request.args[0] - kFirstUnitCode));
        } else {
            if (request.opcode == Opcode::Reset) {
                for (std::size_t unit = 0; unit < kUnitCount; ++unit) {
                    emit LightChanged(unit);
                }
            }
            emit BuzzerCommanded();
        }
    }
    SendReply(peer, request.opcode, status);
}

void TowerServer::Greet(Peer& peer) {
    if (active_ == &peer) {
        SendReply(peer, Opcode::Hello, Status::Ok);
        return;
    }
    // A client that just went away and came back must not find itself busy.
    if (active_ != nullptr && HungUp(*active_->socket)) {
        CutOff(*active_);
    }
    if (active_ != nullptr) {
        events_.Refused(Refusal::Busy, peer.id, peer.pid);
        SendReply(peer, Opcode::Hello, Status::Busy);
        log_.Line("client busy-rejected");
        peer.closing = true;
        peer.greetingDeadline.stop();
        peer.socket->disconnectFromServer();
        ScheduleSweep();
        emit ActivityChanged();
        return;
    }
    // All said before the answer: a client that has already gone ends its
    // session while the answer is written, and that end must come after
    // its start.
    active_ = &peer;
    peer.greetingDeadline.stop();
    log_.Line("client connected");
    events_.Opened(peer.id, peer.pid);
    emit ClientChanged(true);
    SendReply(peer, Opcode::Hello, Status::Ok);
}

void TowerServer::SendReply(Peer& peer, Opcode opcode, Status status) {
    if (peer.closing) {
        return;
    }
    const Frame frame = EncodeReply(Reply{opcode, status});
    peer.socket->write(reinterpret_cast<const char*>(frame.data()), frame.size());
    // Answer now rather than after the next repaint: the client is waiting.
    peer.socket->flush();
    if (peer.socket->bytesToWrite() > kMaxUnreadReplyBytes) {
        CutOff(peer);
    }
}

// The connection is over: its slot is free from now on, and the peer itself
// goes as soon as control is back in the event loop, never from inside one of
// its own signals.
void TowerServer::Drop(Peer& peer) {
    peer.closing = true;
    peer.greetingDeadline.stop();
    if (active_ == &peer) {
        active_ = nullptr;
        log_.Line("client disconnected");
        events_.Closed(peer.id, peer.pid);
        emit ClientChanged(false);
    }
    if (!peer.ended) {
        peer.ended = true;
        events_.Disconnected(peer.id, peer.pid);
        emit ActivityChanged();
    }
    ScheduleSweep();
}

// Ends a connection from this side.
void TowerServer::CutOff(Peer& peer) {
    Drop(peer);
    peer.socket->abort();
}

void TowerServer::ScheduleSweep() {
    if (sweepPending_) {
        return;
    }
    sweepPending_ = true;
    QMetaObject::invokeMethod(this, &TowerServer::Sweep, Qt::QueuedConnection);
}

// Removes the peers whose connection has ended. One still sending its last
// bytes (a busy answer) stays until its socket reports the end.
void TowerServer::Sweep() {
    sweepPending_ = false;
    std::erase_if(peers_, [this](const std::unique_ptr<Peer>& peer) {
        if (!peer->closing || peer->socket->state() != QLocalSocket::UnconnectedState) {
            return false;
        }
        peer->socket->disconnect(this);
        peer->socket->deleteLater();
        return true;
    });
}

// A counted buzzer stops by itself; the timer is set for that moment only.
void TowerServer::ArmBuzzerEnd() {
    const bool wasArmed = buzzerEnd_.isActive();
    if (const std::optional<long long> endMs = timeline_.MsToBuzzerEnd(NowMs())) {
        // Never 0 ms: a timer that woke early and was set again for no time
        // at all would fire on every pass of the event loop until the end.
        buzzerEnd_.start(static_cast<int>(std::max(1LL, *endMs)));
    } else {
        buzzerEnd_.stop();
    }
    if (buzzerEnd_.isActive() != wasArmed) {
        emit ActivityChanged();
    }
}

void TowerServer::OnBuzzerEnd() {
    if (const std::optional<BuzzerSetting> ended = timeline_.EndRunOutBuzzer(NowMs())) {
        log_.Line("buzzer done");
        events_.BuzzerDone(*ended);
        emit BuzzerEnded();
        emit ActivityChanged();
        return;
    }
    ArmBuzzerEnd();  // woken early: for the time left
}

}  // namespace qv::tower
