// Cost of the panel's hot paths on the headless backend: one animation tick
// with five blinking units, and one slot press. A counting operator new shows
// the heap allocations each makes; the tick path should make none.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "panel/main_panel.h"
#include "res/main_dialog_ids.h"
#include "ui/headless/headless_backend.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

class NoOpDevice final : public qv::TowerDevice {
  public:
    int Open() override { return 0; }
    int Close() override { return 0; }
    int Reset() override { return 0; }
    int SetLight(std::uint8_t, std::uint8_t) override { return 0; }
    int SetBuzEx(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) override { return 0; }
};

// A main window with five units, each switched on in one of the patterns.
struct Panel {
    Panel() : dlg(device, qv::UserDirs{}) {
        window = &backend.Open(dlg);
        dlg.ApplySettings(qv::PanelSettings{qv::kAllColors, 59, 59, 1});
        const qv::ui::ControlId patterns[] = {
            qv::res::kLightPatternRadios[1], qv::res::kLightPatternRadios[2],
            qv::res::kLightPatternRadios[3], qv::res::kLightPatternRadios[4],
            qv::res::kLightPatternRadios[1]};
        for (int slot = 0; slot < 5; ++slot) {
            window->Click(patterns[slot]);
            window->Click(qv::res::kSlotButtonIds[static_cast<std::size_t>(slot)]);
        }
    }
    NoOpDevice device;
    qv::ui::HeadlessBackend backend;
    qv::MainPanel dlg;
    qv::ui::HeadlessWindow* window = nullptr;
};

// Runs `step` per iteration and reports the heap allocations per item.
template <typename Step>
void MeasureAllocations(benchmark::State& state, int itemsPerStep, const char* counter, Step step) {
    const long before = allocations.load();
    for (auto _ : state) {
        step();
    }
    const auto items = static_cast<std::int64_t>(state.iterations()) * itemsPerStep;
    state.SetItemsProcessed(items);
    state.counters[counter] =
        static_cast<double>(allocations.load() - before) / static_cast<double>(items);
}

// One second of the blink cycle is nine timer ticks (the cycle start, three
// quarter-second steps, three flashes of pt3, two of pt4).
constexpr int kTicksPerSecond = 9;

void BM_TimerTicksFiveBlinkingUnits(benchmark::State& state) {
    Panel panel;
    MeasureAllocations(state, kTicksPerSecond, "allocs_per_tick",
                       [&panel] { panel.backend.Advance(1000); });
}
BENCHMARK(BM_TimerTicksFiveBlinkingUnits);

void BM_SlotPress(benchmark::State& state) {
    Panel panel;
    MeasureAllocations(state, 1, "allocs_per_press", [&panel] { panel.dlg.OnSlotButton(0); });
}
BENCHMARK(BM_SlotPress);

}  // namespace

BENCHMARK_MAIN();
