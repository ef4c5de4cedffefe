// The one connection this process holds to the tower. Every entry point of
// the C interface goes through here under a single lock.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

#include "common/unique_fd.h"
#include "device/result_codes.h"
#include "link/tower_protocol.h"

namespace qv::devlib {

using Result = LibraryResult;

// Long enough for a busy desktop to schedule the tower, short enough that a
// hung tower never stalls the caller for long.
inline constexpr std::chrono::milliseconds kReplyTimeout{500};

// What went wrong, each said on stderr once per process.
enum class Trouble {
    NoTower,
    UnsafeFolder,
    PathTooLong,
    QueueFull,
    CannotConnect,
    OtherUser,
    NoAnswer,
    WentAway,
    NotATower,
    Count,
};

class TowerSession {
  public:
    Result Open();
    Result Close();
    Result Command(const link::Request& request);

  private:
    // Sends one request and reads its reply; drops the connection on any
    // transport failure so a late reply can never be taken for the next one.
    Result Exchange(const link::Request& request);

    // Says once per process, under the lock, what went wrong; a program that
    // retries must not fill its log.
    void Say(Trouble trouble, const std::string& message);
    // The same for a failed exchange with the tower on `path_`.
    void SayExchangeFailed(Result result);

    std::mutex mutex_;
    UniqueFd fd_;
    std::string path_;  // the socket of the open connection
    std::array<bool, static_cast<std::size_t>(Trouble::Count)> said_{};
};

TowerSession& Session();

}  // namespace qv::devlib
