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
    bool listen(const QString& path, QString& error);

    const TowerState& state() const { return state_; }
    bool hasClient() const { return active_ != nullptr; }
    // Where the lights' shared blink cycle stands. Like the demo's panel, the
    // units blink in step: a pattern that starts while others blink joins
    // their cycle, and the cycle starts afresh when nothing else blinks.
    long long lightElapsedMs() const;
    // How long the buzzer has sounded its current code.
    long long buzzerElapsedMs() const;
    // Buzzer commands and resets taken so far: each one starts the buzzer's
    // pattern afresh, even when its setting stays the same.
    std::uint64_t buzzerCommands() const { return buzzerCommands_; }
    // True while nothing is under way: no connection open and no counted
    // buzz still sounding. activityChanged() tells when that may change.
    bool idle() const;

  signals:
    void stateChanged();
    void clientChanged(bool connected);
    void activityChanged();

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

    void acceptPending();
    bool hasFreeSlot();
    Peer* oldestUngreeted() const;
    void readFrom(Peer& peer);
    void handle(Peer& peer, const link::DecodedRequest& frame);
    void greet(Peer& peer);
    bool anyLightBlinksBesides(std::size_t commanded) const;
    void reply(Peer& peer, link::Opcode opcode, link::Status status);
    void drop(Peer& peer);
    void cutOff(Peer& peer);
    void scheduleSweep();
    void sweep();
    void armBuzzerEnd();
    void onBuzzerEnd();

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
    TowerState state_;
    qint64 lightCycleSinceMs_ = 0;
    qint64 buzzerSinceMs_ = 0;
    std::uint64_t buzzerCommands_ = 0;
};

}  // namespace qv::tower
