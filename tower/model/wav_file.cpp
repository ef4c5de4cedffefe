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

void put16(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}
void put32(std::uint8_t* at, std::uint32_t value) {
    put16(at, value & 0xffff);
    put16(at + 2, value >> 16);
}

std::array<std::uint8_t, kHeaderBytes> header(int rate, std::uint64_t dataBytes) {
    const auto data = static_cast<std::uint32_t>(std::min(dataBytes, kMaxDataBytes));
    std::array<std::uint8_t, kHeaderBytes> h{};
    std::memcpy(h.data(), "RIFF", 4);
    put32(&h[4], data + 36);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    put32(&h[16], 16);  // fmt chunk size
    put16(&h[20], 1);   // PCM
    put16(&h[22], 1);   // mono
    put32(&h[24], static_cast<std::uint32_t>(rate));
    put32(&h[28], static_cast<std::uint32_t>(rate) * 2);  // bytes per second
    put16(&h[32], 2);                                     // bytes per frame
    put16(&h[34], 16);                                    // bits per sample
    std::memcpy(&h[36], "data", 4);
    put32(&h[40], data);
    return h;
}

// Writes `bytes` at `offset` and returns how many landed: all of them, or
// fewer with errno saying why.
std::size_t writeAt(int fd, std::span<const std::uint8_t> bytes, std::uint64_t offset) {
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
    fd_.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd_.valid()) {
        fail();
        return;
    }
    writeHeader();
}

void WavFile::fail() {
    if (error_.empty()) {
        error_ = std::strerror(errno);
    }
}

bool WavFile::writeHeader() {
    const auto h = header(rate_, dataBytes_);
    if (writeAt(fd_.get(), h, 0) != h.size()) {
        fail();
        return false;
    }
    return true;
}

bool WavFile::append(std::span<const std::uint8_t> bytes) {
    const std::size_t landed = writeAt(fd_.get(), bytes, kHeaderBytes + dataBytes_);
    if (landed == bytes.size()) {
        dataBytes_ += landed;
        return true;
    }
    fail();
    dataBytes_ += landed - landed % 2;
    if (landed % 2 != 0) {
        // Only whole samples count: half of one is cut off again (and should
        // that fail, the header still counts the whole ones only).
        [[maybe_unused]] const int cut =
            ::ftruncate(fd_.get(), static_cast<off_t>(kHeaderBytes + dataBytes_));
    }
    return false;
}

void WavFile::write(std::span<const std::int16_t> samples) {
    if (!ok() || samples.empty()) {
        return;
    }
    // Little-endian on disk whatever the machine.
    std::array<std::uint8_t, 8192> bytes{};
    while (!samples.empty()) {
        const std::size_t n = std::min(samples.size(), bytes.size() / 2);
        for (std::size_t i = 0; i < n; ++i) {
            put16(&bytes[2 * i], static_cast<std::uint16_t>(samples[i]));
        }
        if (!append(std::span(bytes).first(2 * n))) {
            break;
        }
        samples = samples.subspan(n);
    }
    writeHeader();
}

bool WavFile::close() {
    if (fd_.valid() && !fd_.close()) {
        fail();
    }
    return error_.empty();
}

}  // namespace qv::tower
