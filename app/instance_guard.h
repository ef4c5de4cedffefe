// Lets only one copy of the program run per user session: an exclusive lock on
// a file in the user's runtime folder. The kernel drops the lock when the
// process ends in any way, so a killed copy never blocks the next start.
#pragma once

#include <string>

#include "common/unique_fd.h"

namespace qv {

class InstanceGuard {
  public:
    enum class State {
        Acquired,        // this copy is the only one
        AlreadyRunning,  // another copy holds the lock
        Unavailable,     // no lock could be made; the program runs unguarded
    };

    // `runtimeDir` is $XDG_RUNTIME_DIR; unless it is a private folder of this
    // user's, a private folder in /tmp stands in for it (and stderr says so).
    InstanceGuard(const std::string& name, const std::string& runtimeDir);
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    State GetState() const { return state_; }
    // Gives the lock up before the process ends.
    void Release();

  private:
    UniqueFd lock_;
    State state_ = State::Unavailable;
};

}  // namespace qv
