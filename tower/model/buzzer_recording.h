// The buzzer's sound written into a WAV file exactly as it would be heard, on
// the caller's clock: each call first fills the file up to the moment given,
// so a command lands at the sample at which it arrived. 16-bit mono PCM at
// the synth's rate; the first failed write ends the recording.
#pragma once

#include <cstdint>
#include <string>

#include "tower/model/buzzer_synth.h"
#include "tower/model/tower_state.h"
#include "tower/model/wav_file.h"

namespace qv::tower {

class BuzzerRecording {
  public:
    // Creates (or truncates) `path`; check Error().
    explicit BuzzerRecording(const std::string& path);

    // Why the file could not be opened or written, or empty.
    const std::string& Error() const { return file_.Error(); }
    // Fills the file up to `elapsedNs` after the recording began.
    void CatchUp(std::int64_t elapsedNs);
    // Starts `setting` at `elapsedNs`; code 0 stops.
    void Play(const BuzzerSetting& setting, std::int64_t elapsedNs);
    void SetMuted(bool muted, std::int64_t elapsedNs);
    // Nothing sounds now and nothing will until the next Play(): catching up
    // writes only silence, and can wait.
    bool Idle() const { return synth_.Idle(); }
    // Ends the file where it was last filled; false if anything failed.
    bool Close() { return file_.Close(); }

  private:
    WavFile file_;
    BuzzerSynth synth_;
    std::int64_t written_ = 0;
};

}  // namespace qv::tower
