// A 16-bit mono PCM WAV file written as it goes. The header's sizes are
// rewritten after every append, so the file describes what it holds at any
// moment: after a crash or a kill as after a clean close. The first failed
// write ends the recording, with the file cut back to its last whole sample
// and the header saying so.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/unique_fd.h"

namespace qv::tower {

class WavFile {
  public:
    // Creates (or truncates) `path`; check Ok() and Error().
    WavFile(const std::string& path, int sampleRate);
    ~WavFile() { Close(); }
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    bool Ok() const { return fd_.Valid() && error_.empty(); }
    // Why the file could not be opened or written ("File too large"), or empty.
    const std::string& Error() const { return error_; }
    // Appends samples; after a failed write it stops and Ok() turns false.
    void Write(std::span<const std::int16_t> samples);
    // Closes the file; false if anything failed since it was opened.
    bool Close();

  private:
    void Fail();
    // Writes `bytes` at the end; false on failure, with what did land counted.
    bool Append(std::span<const std::uint8_t> bytes);
    bool WriteHeader();

    UniqueFd fd_;
    std::string error_;
    int rate_;
    std::uint64_t dataBytes_ = 0;
};

}  // namespace qv::tower
