// The buzzer's voice: turns a buzzer setting into 16-bit samples, following
// the tower's buzzer patterns sample by sample. No Qt and no clock of its own:
// whoever pulls the samples (the sound card or the --audio-out file) is the
// clock, so the rhythm cannot drift from what is heard.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "tower/model/patterns.h"
#include "tower/model/tower_state.h"

namespace qv::tower {

class BuzzerSynth {
  public:
    static constexpr int kSampleRate = 48000;
    // Every tone edge ramps over this long, so starts and stops do not click.
    static constexpr double kFadeMs = 3.0;
    // Peak level of the fundamental, as a fraction of full scale (about
    // -12 dBFS): clearly audible, never harsh.
    static constexpr double kLevel = 0.25;

    explicit BuzzerSynth(int sampleRate = kSampleRate);

    // Starts `setting` from the beginning of its pattern at the next sample;
    // code 0 (or one past the table) stops. Either way the previous sound
    // ends at once (within one fade).
    void Play(const BuzzerSetting& setting);
    void Stop() { Play(BuzzerSetting{}); }
    // Muted, the pattern keeps its time but nothing is heard.
    void SetMuted(bool muted) { muted_ = muted; }
    bool Muted() const { return muted_; }

    // The next samples of the stream.
    void Render(std::span<std::int16_t> out);
    // Drops what sounds now without a fade, for an output that has just
    // dropped what it had played: the pattern carries on, and its next tone
    // (or the one sounding now) fades in from silence.
    void Cut();
    // Moves on by `samples` as if they had been rendered muted (the fade-out
    // included), without computing them: for an output that plays nothing
    // while muted.
    void Skip(std::int64_t samples);
    // Nothing sounds now and nothing will until the next Play(): the output
    // is silence from here on.
    bool Idle() const { return !playing_ && gain_ == 0.0; }
    int SampleRate() const { return rate_; }

  private:
    struct Target {
        bool on = false;
        double hz = 0.0;
        std::int64_t samples = 0;  // how long it holds
    };
    Target CurrentTarget() const;
    // The sample at which the pattern ends, if it is counted.
    std::optional<std::int64_t> EndSample() const;
    // Moves the pattern on by `samples`, ending it after its last cycle.
    void Advance(std::int64_t samples);
    std::int64_t MsToSamples(long long ms) const;

    int rate_;
    double fadeStep_;
    BuzzerSetting setting_;
    bool playing_ = false;
    bool muted_ = false;
    std::int64_t position_ = 0;  // samples since Play()
    std::int64_t periodSamples_ = 1;
    double hz_ = 0.0;
    double phase_ = 0.0;  // in cycles, [0, 1)
    double gain_ = 0.0;   // ramp position, 0 silent .. 1 full
};

}  // namespace qv::tower
