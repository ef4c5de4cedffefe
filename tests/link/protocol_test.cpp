/*
 * Checks the fixed-size frames exchanged with the tower and the assembler that cuts them out of a
 * byte stream. A frame is 8 bytes: the magic 'Q' 'V', version 1, an opcode, then four bytes that
 * hold the arguments of a request or, in the first of them, the status of a reply. The protocol
 * tests encode and decode single frames; the assembler tests feed streams with garbage, stray
 * magic bytes and bad headers in random pieces. The random generators have fixed seeds, so a
 * failure can be repeated.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "link/frame_assembler.h"
#include "link/tower_protocol.h"

namespace qv::link {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The opcode stays within the valid range 1 to 4 so that decoding must succeed, while the argument
// bytes take any value, the magic bytes included.
Request RandomRequest(std::mt19937& rng) {
    std::uniform_int_distribution<int> opcode(1, 4);
    std::uniform_int_distribution<int> byte(0, 255);
    Request r{static_cast<Opcode>(opcode(rng)), {}};
    for (auto& a : r.args) {
        a = static_cast<std::uint8_t>(byte(rng));
    }
    return r;
}

TEST(Protocol, RequestsAndRepliesSurviveEncoding) {
    std::mt19937 rng(7);
    for (int i = 0; i < 1000; ++i) {
        const Request request = RandomRequest(rng);
        const DecodedRequest decoded = DecodeRequest(EncodeRequest(request));
        ASSERT_EQ(decoded.error, DecodeError::None);
        EXPECT_EQ(decoded.request, request);
    }
    // Statuses 0 to 4 are the valid ones; 5 is the first value refused, as the end of the next
    // test checks.
    for (std::uint8_t status = 0; status <= 4; ++status) {
        const Reply reply{Opcode::SetBuzzer, static_cast<Status>(status)};
        const DecodedReply decoded = DecodeReply(EncodeReply(reply));
        ASSERT_EQ(decoded.error, DecodeError::None);
        EXPECT_EQ(decoded.reply, reply);
    }
}

TEST(Protocol, DecodingRejectsForeignFrames) {
    // Header errors must be found before the status is looked at. Read as a reply, this frame has
    // 10 in its status byte, yet the cases below expect the header error from both decoders.
    const Frame good = EncodeRequest(Request{Opcode::SetLight, {10, 1, 0, 0}});
    struct Case {
        const char* what;
        Bytes bytes;
        DecodeError expected;
    };
    // Changes one byte of a copy, so each case built with it has a single fault and the expected
    // error is unambiguous.
    const auto with = [&](std::size_t at, std::uint8_t value) {
        Bytes b(good.begin(), good.end());
        b[at] = value;
        return b;
    };
    const std::vector<Case> cases{
        {"empty", {}, DecodeError::BadLength},
        {"short", Bytes(good.begin(), good.end() - 1), DecodeError::BadLength},
        {"long",
         [&] {
             Bytes b(good.begin(), good.end());
             b.push_back(0);
             return b;
         }(),
         DecodeError::BadLength},
        {"first magic byte", with(0, 'q'), DecodeError::BadMagic},
        {"second magic byte", with(1, 'W'), DecodeError::BadMagic},
        {"older version", with(2, 0), DecodeError::BadVersion},
        {"newer version", with(2, 2), DecodeError::BadVersion},
        {"opcode zero", with(3, 0), DecodeError::BadOpcode},
        {"opcode past the last", with(3, 5), DecodeError::BadOpcode},
        {"opcode 255", with(3, 255), DecodeError::BadOpcode},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeRequest(c.bytes).error, c.expected) << c.what;
        EXPECT_EQ(DecodeReply(c.bytes).error, c.expected) << c.what;
    }
    Bytes badStatus(good.begin(), good.end());
    // Byte 4 is the status of a reply. The header is still valid here, so the decoder gets as far
    // as this check.
    badStatus[4] = 5;
    EXPECT_EQ(DecodeReply(badStatus).error, DecodeError::BadStatus);
}

// Feeds `stream` in random pieces and collects every frame that comes out.
std::vector<DecodedRequest> Reassemble(FrameAssembler& assembler, const Bytes& stream,
                                       std::mt19937& rng, int maxPiece) {
    // A piece may be empty. The inner loop is then skipped and the outer loop draws again without
    // moving on.
    std::uniform_int_distribution<int> piece(0, maxPiece);
    std::vector<DecodedRequest> frames;
    std::size_t at = 0;
    while (at < stream.size()) {
        const auto size = std::min(stream.size() - at, static_cast<std::size_t>(piece(rng)));
        std::span<const std::uint8_t> rest(stream.data() + at, size);
        at += size;
        std::optional<DecodedRequest> frame;
        while (!rest.empty()) {
            // Feed takes in bytes up to the end of one frame at most and returns how many it used,
            // so one piece may need several calls. It must also leave `frame` empty when no frame
            // was completed: nothing here clears it, and a leftover would be collected twice.
            const std::size_t used = assembler.Feed(rest, frame);
            EXPECT_GT(used, 0u);
            rest = rest.subspan(used);
            if (frame) {
                frames.push_back(*frame);
            }
            // A full frame is handed out at once, so what stays buffered is shorter than a frame.
            EXPECT_LT(assembler.Buffered(), kFrameSize);
        }
    }
    return frames;
}

TEST(FrameAssembler, FindsEveryFrameBetweenGarbageInAnyPieces) {
    // Garbage without the first magic byte cannot hide a frame, so every
    // frame put in must come out, in order, however the stream is cut.
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> gap(0, 12);
    for (int maxPiece : {1, 3, 8, 64}) {
        Bytes stream;
        std::vector<Request> sent;
        for (int i = 0; i < 500; ++i) {
            for (int g = gap(rng); g > 0; --g) {
                auto b = static_cast<std::uint8_t>(byte(rng));
                // A garbage byte equal to the first magic byte becomes 0. Left in, it could pair
                // with a following 'V' and swallow the start of the real frame.
                stream.push_back(b == kMagic0 ? std::uint8_t{0} : b);
            }
            // Arguments may contain the magic bytes. They must not start a new frame, since the
            // assembler is already inside one when it reads them.
            sent.push_back(RandomRequest(rng));
            const Frame f = EncodeRequest(sent.back());
            stream.insert(stream.end(), f.begin(), f.end());
        }
        FrameAssembler assembler;
        const auto frames = Reassemble(assembler, stream, rng, maxPiece);
        ASSERT_EQ(frames.size(), sent.size()) << "pieces up to " << maxPiece;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(frames[i].error, DecodeError::None);
            EXPECT_EQ(frames[i].request, sent[i]);
        }
        // The stream ends with a complete frame, so nothing may be left over.
        EXPECT_EQ(assembler.Buffered(), 0u);
    }
}

TEST(FrameAssembler, ResynchronisesAfterAStrayMagicByte) {
    FrameAssembler assembler;
    const Frame f = EncodeRequest(Request{Opcode::Reset, {}});
    // After 'Q' 'Q' the second 'Q' may still start a frame, so it must be kept when the first is
    // dropped. The stream reads Q x Q Q Q V: the last Q before the V is the real start.
    Bytes stream{'Q', 'x', 'Q', 'Q'};
    stream.insert(stream.end(), f.begin(), f.end());
    std::mt19937 rng(1);
    const auto frames = Reassemble(assembler, stream, rng, 1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].request.opcode, Opcode::Reset);
}

TEST(FrameAssembler, ReportsBadFramesAfterTheMagicWithTheirOpcode) {
    FrameAssembler assembler;
    // Two frames back to back, one with version 9 and opcode 3, the other with version 1 and
    // opcode 77. The bad version does not hide the opcode from the caller, and the second frame is
    // still found in its place.
    const Bytes stream{'Q', 'V', 9, 3, 0, 0, 0, 0, 'Q', 'V', 1, 77, 0, 0, 0, 0};
    std::mt19937 rng(1);
    const auto frames = Reassemble(assembler, stream, rng, 5);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].error, DecodeError::BadVersion);
    EXPECT_EQ(static_cast<int>(frames[0].request.opcode), 3);
    EXPECT_EQ(frames[1].error, DecodeError::BadOpcode);
}

TEST(FrameAssembler, FuzzedInputNeverBreaksItsBounds) {
    // Random chunks, biased towards the magic and valid headers so the
    // decoder's later checks are reached too.
    std::mt19937 rng(0xC0FFEE);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> size(0, 24);
    std::uniform_int_distribution<int> kind(0, 9);
    FrameAssembler assembler;
    std::size_t fed = 0;
    std::size_t frames = 0;
    Bytes chunk;
    for (int i = 0; i < 200000; ++i) {
        chunk.resize(static_cast<std::size_t>(size(rng)));
        for (auto& b : chunk) {
            const int k = kind(rng);
            // Each of the three header bytes is forced once in ten draws; the other seven draws
            // are fully random. Purely random bytes would rarely form a valid header.
            b = k == 0   ? kMagic0
                : k == 1 ? kMagic1
                : k == 2 ? kProtocolVersion
                         : static_cast<std::uint8_t>(byte(rng));
        }
        std::span<const std::uint8_t> rest(chunk);
        std::optional<DecodedRequest> frame;
        while (!rest.empty()) {
            const std::size_t used = assembler.Feed(rest, frame);
            ASSERT_GT(used, 0u);
            ASSERT_LE(used, rest.size());
            rest = rest.subspan(used);
            fed += used;
            if (frame) {
                ++frames;
                if (frame->error == DecodeError::None) {
                    // A frame accepted as valid must survive encoding and decoding unchanged.
                    ASSERT_EQ(DecodeRequest(EncodeRequest(frame->request)).request, frame->request);
                }
            }
            ASSERT_LT(assembler.Buffered(), kFrameSize);
        }
    }
    // Every byte is either part of a frame, skipped, or still buffered.
    EXPECT_EQ(fed, frames * kFrameSize + assembler.Discarded() + assembler.Buffered());
    // Without at least one frame the checks above would prove little.
    EXPECT_GT(frames, 0u);
}

}  // namespace
}  // namespace qv::link
