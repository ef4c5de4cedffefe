// What the buzzer's voice costs to compute, per second of sound, pulled in
// 100 ms blocks as the sound thread pulls it: a steady tone, the warble (a
// pitch change every 250 ms) and silence between commands.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "device/device_codes.h"
#include "device/pitch_table.h"
#include "tower/model/buzzer_synth.h"

namespace {

using qv::tower::BuzzerSetting;
using qv::tower::BuzzerSynth;

void RenderSecond(benchmark::State& state, const BuzzerSetting& setting) {
    BuzzerSynth synth;
    synth.Play(setting);
    std::vector<std::int16_t> block(BuzzerSynth::kSampleRate / 10);
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            synth.Render(block);
        }
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(state.iterations() * BuzzerSynth::kSampleRate);
}

void Continuous(benchmark::State& state) {
    RenderSecond(state, {static_cast<std::uint8_t>(qv::BuzzerCode::Continuous), 0,
                         qv::kFirstSemitoneCode, qv::kFirstSemitoneCode});
}

void Warble(benchmark::State& state) {
    RenderSecond(state, {static_cast<std::uint8_t>(qv::BuzzerCode::Pattern4), 0,
                         qv::kFirstSemitoneCode, qv::kLastSemitoneCode});
}

void Silent(benchmark::State& state) {
    RenderSecond(state, BuzzerSetting{});
}

}  // namespace

BENCHMARK(Continuous)->Unit(benchmark::kMicrosecond);
BENCHMARK(Warble)->Unit(benchmark::kMicrosecond);
BENCHMARK(Silent)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
