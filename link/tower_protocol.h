// The wire format between the device library and the virtual tower: fixed
// 8-byte frames in both directions, one reply per request. Kept free of Qt so
// the library can share it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace qv::link {

inline constexpr std::size_t kFrameSize = 8;
using Frame = std::array<std::uint8_t, kFrameSize>;

inline constexpr std::uint8_t kMagic0 = 'Q';
inline constexpr std::uint8_t kMagic1 = 'V';
inline constexpr std::uint8_t kProtocolVersion = 1;

enum class Opcode : std::uint8_t {
    Hello = 1,  // must be the first request of a session
    Reset = 2,
    SetLight = 3,   // arg0 unit, arg1 light code
    SetBuzzer = 4,  // arg0 code, arg1 count, arg2 pitch A, arg3 pitch B
};

enum class Status : std::uint8_t {
    Ok = 0,
    Busy = 1,       // another client holds the tower
    BadArgs = 2,    // a code out of range; nothing changed
    BadFrame = 3,   // not a frame of this protocol
    NoSession = 4,  // a command before Hello
};

struct Request {
    Opcode opcode = Opcode::Hello;
    std::array<std::uint8_t, 4> args{};
    friend bool operator==(const Request&, const Request&) = default;
};

struct Reply {
    Opcode opcode = Opcode::Hello;
    Status status = Status::Ok;
    friend bool operator==(const Reply&, const Reply&) = default;
};

enum class DecodeError : std::uint8_t {
    None,
    BadLength,
    BadMagic,
    BadVersion,
    BadOpcode,
    BadStatus
};

struct DecodedRequest {
    DecodeError error = DecodeError::None;
    Request request;
};

struct DecodedReply {
    DecodeError error = DecodeError::None;
    Reply reply;
};

constexpr bool IsKnownOpcode(std::uint8_t value) {
    return value >= static_cast<std::uint8_t>(Opcode::Hello) &&
           value <= static_cast<std::uint8_t>(Opcode::SetBuzzer);
}

constexpr bool IsKnownStatus(std::uint8_t value) {
    return value <= static_cast<std::uint8_t>(Status::NoSession);
}

constexpr Frame EncodeRequest(const Request& request) {
    return {kMagic0,          kMagic1,
            kProtocolVersion, static_cast<std::uint8_t>(request.opcode),
            request.args[0],  request.args[1],
            request.args[2],  request.args[3]};
}

// The reply echoes the opcode so a client can tell it answers its own request.
constexpr Frame EncodeReply(const Reply& reply) {
    return {kMagic0,
            kMagic1,
            kProtocolVersion,
            static_cast<std::uint8_t>(reply.opcode),
            static_cast<std::uint8_t>(reply.status),
            0,
            0,
            0};
}

// Checks the header both frame kinds share.
constexpr DecodeError CheckHeader(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kFrameSize) {
        return DecodeError::BadLength;
    }
    if (bytes[0] != kMagic0 || bytes[1] != kMagic1) {
        return DecodeError::BadMagic;
    }
    if (bytes[2] != kProtocolVersion) {
        return DecodeError::BadVersion;
    }
    if (!IsKnownOpcode(bytes[3])) {
        return DecodeError::BadOpcode;
    }
    return DecodeError::None;
}

constexpr DecodedRequest DecodeRequest(std::span<const std::uint8_t> bytes) {
    DecodedRequest out;
    out.error = CheckHeader(bytes);
    if (out.error == DecodeError::BadLength || out.error == DecodeError::BadMagic) {
        return out;
    }
    // Past the magic the opcode is kept even when rejected, so the answer can echo it.
    out.request.opcode = static_cast<Opcode>(bytes[3]);
    if (out.error != DecodeError::None) {
        return out;
    }
    out.request.args = {bytes[4], bytes[5], bytes[6], bytes[7]};
    return out;
}

// The trailing bytes are reserved and ignored, so later versions may use them.
constexpr DecodedReply DecodeReply(std::span<const std::uint8_t> bytes) {
    DecodedReply out;
    out.error = CheckHeader(bytes);
    if (out.error != DecodeError::None) {
        return out;
    }
    if (!IsKnownStatus(bytes[4])) {
        out.error = DecodeError::BadStatus;
        return out;
    }
    out.reply.opcode = static_cast<Opcode>(bytes[3]);
    out.reply.status = static_cast<Status>(bytes[4]);
    return out;
}

}  // namespace qv::link
