// Sends and receives whole frames on a non-blocking socket, never waiting
// past a deadline and never raising SIGPIPE.
#pragma once

#include <chrono>

#include "link/tower_protocol.h"

namespace qv::devlib {

using Clock = std::chrono::steady_clock;

enum class IoResult { Ok, Timeout, Closed, Error };

IoResult SendFrame(int fd, const link::Frame& frame, Clock::time_point deadline);
IoResult ReceiveFrame(int fd, link::Frame& frame, Clock::time_point deadline);

}  // namespace qv::devlib
