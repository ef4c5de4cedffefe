/*
 * Writes mono 16-bit PCM samples to a WAV file whose length is not known until the end. The
 * constructor writes a header with a data size of 0 to hold the place, write() appends samples and
 * counts them, and close() goes back to the start and fills in the real sizes. The text of the
 * first failure is kept, and close() returns false for it.
 */
#include "tower/wav_file.h"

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
    // Counts what follows this field: the data and 44 - 8 = 36 bytes of header. The cap on data
    // keeps the sum within 32 bits.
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

}  // namespace

WavFile::WavFile(const std::string& path, int sampleRate) : rate_(sampleRate) {
    file_.reset(std::fopen(path.c_str(), "wbe"));
    if (!file_) {
        error_ = std::strerror(errno);
        return;
    }
    const auto h = header(rate_, 0);
    if (std::fwrite(h.data(), 1, h.size(), file_.get()) != h.size()) {
        fail("write");
    }
}

// Keeps the first message, since later failures may only follow from it. errno is read here, so
// call this right after the call that failed.
void WavFile::fail(const char* what) {
    if (error_.empty()) {
        error_ = std::string(what) + ": " + std::strerror(errno);
    }
}

void WavFile::write(std::span<const std::int16_t> samples) {
    if (!ok()) {
        return;
    }
    // Little-endian on disk whatever the machine.
    std::array<std::uint8_t, 8192> bytes{};
    while (!samples.empty()) {
        // At most 4096 samples at a time: 10000 go out as 4096, 4096 and 1808.
        const std::size_t n = std::min(samples.size(), bytes.size() / 2);
        for (std::size_t i = 0; i < n; ++i) {
            put16(&bytes[2 * i], static_cast<std::uint16_t>(samples[i]));
        }
        if (std::fwrite(bytes.data(), 2, n, file_.get()) != n) {
            fail("write");
            return;
        }
        samples_ += n;
        samples = samples.subspan(n);
    }
}

bool WavFile::close() {
    if (!file_) {
        return error_.empty();
    }
    const auto h = header(rate_, samples_ * 2);
    if (std::fflush(file_.get()) != 0 || std::fseek(file_.get(), 0, SEEK_SET) != 0 ||
        std::fwrite(h.data(), 1, h.size(), file_.get()) != h.size()) {
        fail("write");
    }
    // release() gives up the handle first, so it is not closed a second time. The new header may
    // still be buffered, so a failing fclose() counts as an error too.
    if (std::fclose(file_.release()) != 0) {
        fail("close");
    }
    return error_.empty();
}

}  // namespace qv::tower
