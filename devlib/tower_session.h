// The one connection this process holds to the tower. Every entry point of
// the C interface goes through here under a single lock.
#pragma once

#include <chrono>
#include <mutex>

#include "common/unique_fd.h"
#include "devlib/result_codes.h"
#include "link/tower_protocol.h"

namespace qv::devlib {

// Long enough for a busy desktop to schedule the tower, short enough that a
// hung tower never stalls the caller for long.
inline constexpr std::chrono::milliseconds kReplyTimeout{500};

class TowerSession {
  public:
    Result open();
    Result close();
    Result command(const link::Request& request);

  private:
    // Sends one request and reads its reply; drops the connection on any
    // transport failure so a late reply can never be taken for the next one.
    Result exchange(const link::Request& request);

    std::mutex mutex_;
    UniqueFd fd_;
};

TowerSession& session();

}  // namespace qv::devlib
