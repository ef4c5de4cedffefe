// Plain POSIX stream sockets on a filesystem path, shared by the device
// library and the tower's start-up check.
#pragma once

#include <sys/types.h>

#include <optional>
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
Connection ConnectUnix(const std::string& path);

// The user id of the process on the other end of a connected Unix socket, as
// the kernel recorded it when the connection was made; empty when unknown.
std::optional<uid_t> PeerUid(int fd);

// The process on the other end, as the kernel recorded it; empty when unknown.
std::optional<pid_t> PeerPid(int fd);

// True when the other end runs as `uid`. A socket path can be reached by
// others (a shared folder, a loose umask), so both ends check who they talk to.
bool PeerIsUser(int fd, uid_t uid);

enum class ClaimOutcome {
    Free,          // nothing at the path
    StaleRemoved,  // a socket nobody listens on was removed
    Live,          // another tower answers there
    NotASocket,    // something else sits at the path; left alone
    Failed,
};

// Makes the path ready to bind: a dead socket left by a crashed tower is
// removed, but never one a running tower still answers on.
ClaimOutcome ClaimSocketPath(const std::string& path);

}  // namespace qv::link
