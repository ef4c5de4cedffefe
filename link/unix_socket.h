// Plain POSIX stream sockets on a filesystem path, shared by the device
// library and the tower's start-up check.
#pragma once

#include <string>

#include "common/unique_fd.h"

namespace qv::link {

enum class ConnectOutcome {
    Connected,
    NoListener,  // no socket file, or nobody accepts on it
    Failed,
};

struct Connection {
    ConnectOutcome outcome = ConnectOutcome::Failed;
    UniqueFd fd;
    int error = 0;  // errno of the failed step
};

// Connects a non-blocking, close-on-exec socket. On a Unix socket connect()
// completes at once or fails at once, so this never waits.
Connection connectUnix(const std::string& path);

enum class ClaimOutcome {
    Free,          // nothing at the path
    StaleRemoved,  // a socket nobody listens on was removed
    Live,          // another tower answers there
    NotASocket,    // something else sits at the path; left alone
    Failed,
};

// Makes the path ready to bind: a dead socket left by a crashed tower is
// removed, but never one a running tower still answers on.
ClaimOutcome claimSocketPath(const std::string& path);

}  // namespace qv::link
