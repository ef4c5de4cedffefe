/*
 * Turns moments on the caller's clock into sample positions: Play() and SetMuted() first render up
 * to the given moment through CatchUp(), so samples before a change keep the old setting.
 */
#include "tower/model/buzzer_recording.h"

#include <algorithm>
#include <array>
#include <span>

namespace qv::tower {

BuzzerRecording::BuzzerRecording(const std::string& path) : file_(path, BuzzerSynth::kSampleRate) {}

void BuzzerRecording::CatchUp(std::int64_t elapsedNs) {
    // 20 ms is 20,000 microseconds; times 48,000, over 1,000,000, that is 960 samples. Dividing by
    // 1000 first delays overflow of the product.
    const std::int64_t due = elapsedNs / 1000 * BuzzerSynth::kSampleRate / 1'000'000;
    std::array<std::int16_t, 4096> block{};
    while (written_ < due && file_.Ok()) {
        const auto n = static_cast<std::size_t>(
            std::min<std::int64_t>(due - written_, static_cast<std::int64_t>(block.size())));
        synth_.Render(std::span(block).first(n));
        file_.Write(std::span<const std::int16_t>(block).first(n));
        written_ += static_cast<std::int64_t>(n);
    }
}

void BuzzerRecording::Play(const BuzzerSetting& setting, std::int64_t elapsedNs) {
    CatchUp(elapsedNs);
    synth_.Play(setting);
}

void BuzzerRecording::SetMuted(bool muted, std::int64_t elapsedNs) {
    CatchUp(elapsedNs);
    synth_.SetMuted(muted);
}

}  // namespace qv::tower
