// The event record (--events): one JSON object per line for everything that
// happens at the tower, each with its sequence number and the milliseconds
// since the tower started, flushed at once so a test or a CI job reading
// along sees it immediately. The fields are described by
// qvusb-virtual-tower-events.schema.json; nothing is written when no file
// was given.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tower/model/tower_state.h"

namespace qv::tower {

// Why the tower turned a peer away.
enum class Refusal {
    OtherUser,   // the peer runs as another user
    BadFrame,    // it sent bytes that are not a frame
    NoSession,   // a command before its greeting
    Busy,        // it greeted while another client holds the tower
    NoGreeting,  // it did not greet in time, or gave its slot to a newer one
};

class TowerEvents {
  public:
    TowerEvents();

    // Starts the record in `where` ("-" for standard output), replacing an
    // older file; false with the reason when it cannot be written.
    bool Open(const std::string& where, std::string& error);

    // `connection` numbers the tower's connections from 1; `pid` is the
    // peer's process as the kernel recorded it, when known.
    void Listening(std::string_view socketPath);
    void Connected(int connection, std::optional<pid_t> pid);
    void Disconnected(int connection, std::optional<pid_t> pid);
    void Opened(int connection, std::optional<pid_t> pid);
    void Closed(int connection, std::optional<pid_t> pid);
    void Refused(Refusal why, std::optional<int> connection, std::optional<pid_t> pid);
    void Reset();
    void Light(std::uint8_t unitCode, std::uint8_t code);
    void Buzzer(const BuzzerSetting& buzzer);
    void BuzzerDone(const BuzzerSetting& buzzer);

  private:
    void Write(std::string_view kind, const std::string& fields);

    struct Closer {
        void operator()(std::FILE* file) const;
    };
    std::unique_ptr<std::FILE, Closer> file_;
    std::chrono::steady_clock::time_point start_;
    unsigned long long seq_ = 0;
};

}  // namespace qv::tower
