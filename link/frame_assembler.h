// Cuts a byte stream into request frames. Bytes arrive in arbitrary pieces
// from a socket, and a misbehaving peer may send anything: the assembler
// skips bytes until it sees the magic, then waits for a whole frame. Its
// memory never exceeds one frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "link/tower_protocol.h"

namespace qv::link {

class FrameAssembler {
  public:
    // Consumes bytes of `input` up to the end of the first complete frame and
    // returns how many it consumed; `frame` holds that frame (decoded, maybe
    // with an error) or is empty when the input ran out first.
    std::size_t Feed(std::span<const std::uint8_t> input, std::optional<DecodedRequest>& frame);

    std::size_t Buffered() const { return count_; }
    // Bytes skipped while looking for the magic, for the curious.
    std::size_t Discarded() const { return discarded_; }

  private:
    Frame buffer_{};
    std::size_t count_ = 0;
    std::size_t discarded_ = 0;
};

}  // namespace qv::link
