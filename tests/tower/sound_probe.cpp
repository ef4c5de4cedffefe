/*
 * Reads 16-bit PCM samples from WAV files and measures them: level per window, pitch near an
 * expected value, and the time of the first sound. Times are in milliseconds and become sample
 * indexes through the rate in Slice(), on which the measures of a Recording rest. Pitch is found
 * by trying candidate frequencies one by one, so the caller must supply a range that holds the
 * tone.
 */
#include "sound_probe.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>

namespace qv::tests {

namespace {

// Little-endian, read from the top byte down: 34 12 gives 0x1234. The cast to an unsigned byte
// stops a negative char from filling the upper bits. The caller checks the bounds.
std::uint32_t Le(const std::vector<char>& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

// Goertzel's recurrence: the signal's power at one frequency, in a single pass with two values of
// state. The window must be as long as the samples.
double GoertzelPower(std::span<const std::int16_t> samples, const std::vector<double>& window,
                     int rate, double hz) {
    const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * hz / rate);
    double s1 = 0.0;
    double s2 = 0.0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double s0 = samples[i] * window[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

}  // namespace

std::optional<Recording> ReadWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        return std::nullopt;
    }
    Recording r;
    std::size_t at = 12;
    // Walks the chunks, skipping unknown ones. The format fields are filled only if "fmt " comes
    // before "data", since the function returns at the data.
    while (at + 8 <= bytes.size()) {
        const std::string id(bytes.data() + at, 4);
        const std::size_t size = Le(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        if (id == "fmt " && body + 16 <= bytes.size()) {
            if (Le(bytes, body, 2) != 1) {
                return std::nullopt;  // not PCM
            }
            r.channels = static_cast<int>(Le(bytes, body + 2, 2));
            r.sampleRate = static_cast<int>(Le(bytes, body + 4, 4));
            r.bitsPerSample = static_cast<int>(Le(bytes, body + 14, 2));
        } else if (id == "data") {
            // A size beyond the end of the file, as in a recording cut short, is limited to the
            // bytes present; an odd last byte is dropped.
            const std::size_t end = std::min(bytes.size(), body + size);
            for (std::size_t i = body; i + 1 < end; i += 2) {
                r.samples.push_back(static_cast<std::int16_t>(Le(bytes, i, 2)));
            }
            return r;
        }
        // RIFF pads chunks to an even length: a body at 20 with size 5 puts the next chunk at 26.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

std::vector<double> WindowRms(std::span<const std::int16_t> samples, int rate, int windowMs) {
    // At 48000 Hz, 10 ms make 480 samples. The width is also the step, so it must be at least 1; a
    // tail shorter than a window is left out.
    const auto width = static_cast<std::size_t>(rate * windowMs / 1000);
    std::vector<double> rms;
    for (std::size_t at = 0; at + width <= samples.size(); at += width) {
        double sum = 0.0;
        for (std::size_t i = at; i < at + width; ++i) {
            sum += double(samples[i]) * samples[i];
        }
        rms.push_back(std::sqrt(sum / static_cast<double>(width)));
    }
    return rms;
}

double PitchNear(std::span<const std::int16_t> samples, int rate, double nearHz, double searchHz) {
    std::vector<double> window(samples.size());
    for (std::size_t i = 0; i < window.size(); ++i) {
        // A Hann window fades both ends to zero, so that the abrupt cut of the slice does not
        // smear power over neighbouring frequencies.
        window[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                         static_cast<double>(window.size() - 1));
    }
    double best = nearHz;
    // The steps are 0.5, 0.05 and 0.005 Hz. A search of 900 Hz to each side costs 3601 probes at
    // first, then about 21 in each finer round.
    double step = 0.5;
    double from = nearHz - searchHz;
    double to = nearHz + searchHz;
    // Coarse, then finer around the best so far.
    for (int round = 0; round < 3; ++round) {
        // Starting below zero lets the first candidate win even in silence, where the result ends
        // near the low end of the range and means nothing.
        double bestPower = -1.0;
        for (double hz = from; hz <= to; hz += step) {
            const double power = GoertzelPower(samples, window, rate, hz);
            if (power > bestPower) {
                bestPower = power;
                best = hz;
            }
        }
        from = best - step;
        to = best + step;
        step /= 10.0;
    }
    return best;
}

std::span<const std::int16_t> Slice(std::span<const std::int16_t> samples, int rate, double beginMs,
                                    double endMs) {
    const auto at = [&](double ms) {
        // Times outside the recording are clamped to its ends. The result is a view, so the
        // samples must outlive it, and beginMs must not exceed endMs.
        return std::clamp<std::size_t>(static_cast<std::size_t>(std::max(0.0, ms) * rate / 1000.0),
                                       0, samples.size());
    };
    return samples.subspan(at(beginMs), at(endMs) - at(beginMs));
}

std::optional<double> FirstSound(const Recording& r, double fromMs, double toMs) {
    const auto part = Slice(r.samples, r.sampleRate, fromMs, toMs);
    for (std::size_t i = 0; i < part.size(); ++i) {
        if (part[i] != 0) {
            // Counted from the start of the recording: from 100 ms at 48000 Hz, index 240 gives
            // 105 ms.
            return fromMs + static_cast<double>(i) * 1000.0 / r.sampleRate;
        }
    }
    return std::nullopt;
}

double RmsOf(const Recording& r, double fromMs, double toMs) {
    const auto part = Slice(r.samples, r.sampleRate, fromMs, toMs);
    // The window spans the whole range, so the first value is the answer; the range must lie
    // within the recording for that window to fit.
    return WindowRms(part, r.sampleRate, static_cast<int>(toMs - fromMs))[0];
}

}  // namespace qv::tests
