/*
 * Cuts request frames out of a byte stream by matching two magic bytes and then counting to eight.
 * count_ and buffer_ keep a partial frame between calls, so a frame may be split at any byte.
 */
#include "link/frame_assembler.h"

namespace qv::link {

std::size_t FrameAssembler::Feed(std::span<const std::uint8_t> input,
                                 std::optional<DecodedRequest>& frame) {
    frame.reset();
    std::size_t used = 0;
    while (used < input.size()) {
        const std::uint8_t byte = input[used++];
        if (count_ == 0 && byte != kMagic0) {
            ++discarded_;
            continue;
        }
        if (count_ == 1 && byte != kMagic1) {
            // The lone first magic byte was noise; this byte may start the next frame.
            ++discarded_;
            // For Q Q V the second Q replaces the first: buffer_[0] already holds it and count_
            // stays 1.
            if (byte == kMagic0) {
                continue;
            }
            ++discarded_;
            count_ = 0;
            continue;
        }
        buffer_[count_++] = byte;
        if (count_ == kFrameSize) {
            count_ = 0;
            frame = DecodeRequest(buffer_);
            return used;
        }
    }
    return used;
}

}  // namespace qv::link
