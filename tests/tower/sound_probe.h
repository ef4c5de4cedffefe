// Listens to recorded buzzer samples the way the tests need: loudness per
// short window, the pitch of a stretch, and reading a 16-bit mono WAV file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qv::tests {

struct Recording {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    std::vector<std::int16_t> samples;
};

// The WAV file's format and its samples; empty when it is not a PCM WAV file.
std::optional<Recording> ReadWav(const std::string& path);

// Root mean square of each `windowMs` window, in sample units.
std::vector<double> WindowRms(std::span<const std::int16_t> samples, int rate, int windowMs = 5);

// The strongest frequency within `searchHz` of `nearHz`, to a hundredth of a
// hertz (Goertzel over a Hann window).
double PitchNear(std::span<const std::int16_t> samples, int rate, double nearHz,
                 double searchHz = 30.0);

// Samples from `beginMs` to `endMs` (clamped to the recording).
std::span<const std::int16_t> Slice(std::span<const std::int16_t> samples, int rate, double beginMs,
                                    double endMs);

// The time of the first sample that sounds in [fromMs, toMs), in ms; empty if
// none.
std::optional<double> FirstSound(const Recording& r, double fromMs, double toMs);

// Root mean square of the samples in [fromMs, toMs), in sample units.
double RmsOf(const Recording& r, double fromMs, double toMs);

}  // namespace qv::tests
