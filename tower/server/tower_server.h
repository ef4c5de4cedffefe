// Serves the device library over a local socket: one client at a time, any
// other is told "busy" after its greeting. Holds what the tower shows. Only
// events wake it: a connection, bytes, a close, a greeting's deadline, the end
// of a counted buzzer; with nothing going on it sleeps. Qt Core and Network
// only, so the headless tower loads nothing of Qt's GUI.
#pragma once

#include <sys/types.h>

#include <QElapsedTimer>
#include <QLocalServer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "link/frame_assembler.h"
#include "tower/model/tower_state.h"
#include "tower/model/tower_timeline.h"
#include "tower/server/tower_events.h"
#include "tower/server/tower_log.h"

class QLocalSocket;

namespace qv::tower {

class TowerServer : public QObject {
    Q_OBJECT

  public:
    // `events`, when given, must outlive the server.
    explicit TowerServer(TowerLog log, TowerEvents* events = nullptr);
    ~TowerServer() override;

    // Binds the socket, usable by this user only whatever the umask; false
    // with a message when that fails.
    bool Listen(const QString& path, QString& error);

    const TowerState& State() const { return timeline_.State(); }
    // What the tower was told and from when; ask it at NowMs().
    const TowerTimeline& Timeline() const { return timeline_; }
    // The server's monotonic clock, on which the timeline runs.
    long long NowMs() const { return clock_.elapsed(); }
    bool HasClient() const { return active_ != nullptr; }
    // True while nothing is under way: no connection open and no counted
    // buzz still sounding. ActivityChanged() tells when that may change.
    bool Idle() const;

  signals:
    // A light command changed (or kept) this unit's code; a reset tells of
    // every unit.
    void LightChanged(std::size_t unit);
    // A buzzer command or a reset: the buzzer's pattern starts afresh, even
    // when its setting stays the same.
    void BuzzerCommanded();
    // A counted buzzer pattern ran out: the buzzer fell silent.
    void BuzzerEnded();
    void ClientChanged(bool connected);
    void ActivityChanged();

  private:
    struct Peer {
        QLocalSocket* socket = nullptr;
        link::FrameAssembler assembler;
        QTimer greetingDeadline;
        int id = 0;
        std::optional<pid_t> pid;
        bool spoke = false;    // bytes came from it
        bool closing = false;  // its slot is free
        bool ended = false;    // its end is recorded
    };

    void AcceptPending();
    bool HasFreeSlot();
    Peer* OldestUngreeted() const;
    void ReadFrom(Peer& peer);
    void Handle(Peer& peer, const link::DecodedRequest& frame);
    void Greet(Peer& peer);
    void SendReply(Peer& peer, link::Opcode opcode, link::Status status);
    void Drop(Peer& peer);
    void CutOff(Peer& peer);
    void ScheduleSweep();
    void Sweep();
    void ArmBuzzerEnd();
    void OnBuzzerEnd();

    TowerLog log_;
    TowerEvents noEvents_;
    TowerEvents& events_;
    QLocalServer server_;
    QTimer buzzerEnd_;
    bool sweepPending_ = false;
    bool toldOfStrangers_ = false;
    int lastPeerId_ = 0;
    QElapsedTimer clock_;
    std::vector<std::unique_ptr<Peer>> peers_;
    Peer* active_ = nullptr;
    TowerTimeline timeline_;
};

}  // namespace qv::tower
