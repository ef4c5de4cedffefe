// A 16-bit mono PCM WAV file written as it goes. The header's sizes are
// fixed when the file is closed, by close() or the destructor, so a file
// cut short by a crash still holds its samples (with a header saying none).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

namespace qv::tower {

class WavFile {
  public:
    // Creates (or truncates) `path`; check ok() and error().
    WavFile(const std::string& path, int sampleRate);
    ~WavFile() { close(); }
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    bool ok() const { return file_ != nullptr && error_.empty(); }
    const std::string& error() const { return error_; }
    // Appends samples; after a write error it stops and ok() turns false.
    void write(std::span<const std::int16_t> samples);
    // Fixes the header and closes the file; false if anything failed.
    bool close();

  private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    void fail(const char* what);

    std::unique_ptr<std::FILE, Closer> file_;
    std::string error_;
    int rate_;
    std::uint64_t samples_ = 0;
};

}  // namespace qv::tower
