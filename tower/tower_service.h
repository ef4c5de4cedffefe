// What the windowed and the headless tower share around the server: the
// command line's early answers, the socket's path and its claim, the event
// record, telling whoever waits that the tower is ready, and the exit after
// an idle time. Qt Core and Network only.
#pragma once

#include <QString>
#include <QTimer>

#include <optional>

#include "tower/server/tower_events.h"
#include "tower/server/tower_log.h"
#include "tower/server/tower_server.h"
#include "tower/tower_options.h"

namespace qv::tower {

// "qvusb-virtual-tower: <message>" on stderr.
void Fail(const QString& message);

// The exit status when the command line alone settles the run (--help,
// --version, a mistake); empty when the tower is to start.
std::optional<int> AnswerCommandLine(const TowerOptions& options);

class TowerService {
  public:
    explicit TowerService(const TowerOptions& options);

    // Finds and claims the socket's path, opens the event record and
    // listens; false after saying why on stderr.
    bool Start();
    // Tells that connections are accepted: the --log line, the event, the
    // --ready-fd line and READY=1 to the service manager. Arms the idle exit.
    void AnnounceReady();

    TowerServer& Server() { return server_; }
    const QString& SocketPath() const { return path_; }

  private:
    void OnActivityChanged();

    const TowerOptions& options_;
    TowerLog log_;
    TowerEvents events_;
    TowerServer server_;
    QString path_;
    QTimer idleExit_;
};

}  // namespace qv::tower
