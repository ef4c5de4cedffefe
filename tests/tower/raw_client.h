// A hand-driven client of the tower, for tests that must behave in ways the
// device library never would: partial frames, garbage, a second client.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "common/unique_fd.h"
#include "link/tower_protocol.h"

namespace qv::tests {

class RawClient {
  public:
    explicit RawClient(const std::string& socketPath);

    bool Connected() const { return fd_.Valid(); }
    bool Send(std::span<const std::uint8_t> bytes);
    bool Send(const link::Request& request);
    // The next reply, or empty on timeout, end of stream or a bad frame.
    std::optional<link::Reply> Reply(std::chrono::milliseconds timeout = std::chrono::seconds(2));
    // True when the tower closes the connection within `timeout`.
    bool ClosedByPeer(std::chrono::milliseconds timeout = std::chrono::seconds(2));
    void Close() { fd_.Reset(); }

  private:
    UniqueFd fd_;
};

}  // namespace qv::tests
