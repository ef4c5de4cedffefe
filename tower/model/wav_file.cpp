#include "tower/model/wav_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>

namespace qv::tower {

namespace {

constexpr std::size_t kHeaderBytes = 44;
// RIFF sizes are 32 bits: a longer recording keeps its samples but the
// header says the most it can.
constexpr std::uint64_t kMaxDataBytes = std::numeric_limits<std::uint32_t>::max() - kHeaderBytes;

void Put16(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}
void Put32(std::uint8_t* at, std::uint32_t value) {
    Put16(at, value & 0xffff);
    Put16(at + 2, value >> 16);
}

std::array<std::uint8_t, kHeaderBytes> Header(int rate, std::uint64_t dataBytes) {
    const auto data = static_cast<std::uint32_t>(std::min(dataBytes, kMaxDataBytes));
    std::array<std::uint8_t, kHeaderBytes> h{};
    std::memcpy(h.data(), "RIFF", 4);
    Put32(&h[4], data + 36);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    Put32(&h[16], 16);  // fmt chunk size
    Put16(&h[20], 1);   // PCM
    Put16(&h[22], 1);   // mono
    Put32(&h[24], static_cast<std::uint32_t>(rate));
    Put32(&h[28], static_cast<std::uint32_t>(rate) * 2);  // bytes per second
    Put16(&h[32], 2);                                     // bytes per frame
    Put16(&h[34], 16);                                    // bits per sample
    std::memcpy(&h[36], "data", 4);
    Put32(&h[40], data);
    return h;
}

// Writes `bytes` at `offset` and returns how many landed: all of them, or
// fewer with errno saying why.
std::size_t WriteAt(int fd, std::span<const std::uint8_t> bytes, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = ENOSPC;
            }
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

}  // namespace

WavFile::WavFile(const std::string& path, int sampleRate) : rate_(sampleRate) {
    fd_.Reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd_.Valid()) {
        Fail();
        return;
    }
    WriteHeader();
}

void WavFile::Fail() {
    if (error_.empty()) {
        error_ = std::strerror(errno);
    }
}

bool WavFile::WriteHeader() {
    const auto h = Header(rate_, dataBytes_);
    if (WriteAt(fd_.Get(), h, 0) != h.size()) {
        Fail();
        return false;
    }
    return true;
}

bool WavFile::Append(std::span<const std::uint8_t> bytes) {
    const std::size_t landed = WriteAt(fd_.Get(), bytes, kHeaderBytes + dataBytes_);
    if (landed == bytes.size()) {
        dataBytes_ += landed;
        return true;
    }
    Fail();
    dataBytes_ += landed - landed % 2;
    if (landed % 2 != 0) {
        // Only whole samples count: half of one is cut off again (and should
        // that fail, the header still counts the whole ones only).
        [[maybe_unused]] const int cut =
            ::ftruncate(fd_.Get(), static_cast<off_t>(kHeaderBytes + dataBytes_));
    }
    return false;
}

void WavFile::Write(std::span<const std::int16_t> samples) {
    if (!Ok() || samples.empty()) {
        return;
    }
    // Little-endian on disk whatever the machine.
    std::array<std::uint8_t, 8192> bytes{};
    while (!samples.empty()) {
        const std::size_t n = std::min(samples.size(), bytes.size() / 2);
        for (std::size_t i = 0; i < n; ++i) {
            Put16(&bytes[2 * i], static_cast<std::uint16_t>(samples[i]));
        }
        if (!Append(std::span(bytes).first(2 * n))) {
            break;
        }
        samples = samples.subspan(n);
    }
    WriteHeader();
}

bool WavFile::Close() {
    if (fd_.Valid() && !fd_.Close()) {
        Fail();
    }
    return error_.empty();
}

}  // namespace qv::tower
