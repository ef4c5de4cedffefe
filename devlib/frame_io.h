// Sends and receives whole frames on a non-blocking socket, never waiting
// past a deadline and never raising SIGPIPE.
#pragma once

#include <chrono>

#include "tower/tower_protocol.h"

namespace qv::devlib {

using Clock = std::chrono::steady_clock;

enum class IoResult { Ok, Timeout, Closed, Error };

IoResult sendFrame(int fd, const tower::Frame& frame, Clock::time_point deadline);
IoResult receiveFrame(int fd, tower::Frame& frame, Clock::time_point deadline);

}  // namespace qv::devlib
