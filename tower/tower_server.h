// Serves the device library over a local socket: one client at a time, any
// other is told "busy" after its greeting. Holds what the tower shows. Only
// events wake it: a connection, bytes, a close, a greeting's deadline, the end
// of a counted buzzer; with nothing going on it sleeps.
#pragma once

#include <QElapsedTimer>
#include <QLocalServer>
#include <QObject>
#include <QTimer>

#include <array>
#include <memory>
#include <vector>

#include "link/frame_assembler.h"
#include "tower/tower_log.h"
#include "tower/tower_state.h"

class QLocalSocket;

namespace qv::tower {

class TowerServer : public QObject {
    Q_OBJECT

  public:
    explicit TowerServer(TowerLog log, QObject* parent = nullptr);
    ~TowerServer() override;

    // Binds the socket, usable by this user only whatever the umask; false
    // with a message when that fails.
    bool listen(const QString& path, QString& error);

    const TowerState& state() const { return state_; }
    bool hasClient() const { return active_ != nullptr; }
    // How long each light and the buzzer have shown their current code, so
    // every pattern starts at its beginning.
    long long lightElapsedMs(std::size_t unit) const;
    long long buzzerElapsedMs() const;

    // Ends the buzzer as a stop command would, for a client that left for
    // good without stopping it.
    void silenceBuzzer();

  signals:
    void stateChanged();
    void clientChanged(bool connected);

  private:
    struct Peer {
        QLocalSocket* socket = nullptr;
        link::FrameAssembler assembler;
        QTimer greetingDeadline;
        bool closing = false;
    };

    void acceptPending();
    bool hasFreeSlot();
    void readFrom(Peer& peer);
    void handle(Peer& peer, const link::DecodedRequest& frame);
    void greet(Peer& peer);
    void reply(Peer& peer, link::Opcode opcode, link::Status status);
    void drop(Peer& peer);
    void cutOff(Peer& peer);
    void scheduleSweep();
    void sweep();
    void armBuzzerEnd();
    void onBuzzerEnd();

    TowerLog log_;
    QLocalServer server_;
    QTimer buzzerEnd_;
    bool sweepPending_ = false;
    bool toldOfStrangers_ = false;
    QElapsedTimer clock_;
    std::vector<std::unique_ptr<Peer>> peers_;
    Peer* active_ = nullptr;
    TowerState state_;
    std::array<qint64, kUnitCount> lightSinceMs_{};
    qint64 buzzerSinceMs_ = 0;
};

}  // namespace qv::tower
