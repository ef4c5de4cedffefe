// Cost of the panel's hot paths on the headless backend: one animation tick
// with five blinking units, and one slot press. A counting operator new shows
// the heap allocations each makes; the tick path should make none.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "panel/signal_tower_dlg.h"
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
        dlg.ApplySettings(qv::InitData{{0, 1, 2, 3, 4}, 59, 59, 1});
        const int patterns[] = {1008, 1009, 1010, 1011, 1008};
        for (int slot = 0; slot < 5; ++slot) {
            window->Click(patterns[slot]);
            window->Click(qv::kSlotButtonIds[static_cast<std::size_t>(slot)]);
        }
    }
    NoOpDevice device;
    qv::ui::HeadlessBackend backend;
    qv::CSignalTowerUsbTestDlg dlg;
    qv::ui::HeadlessWindow* window = nullptr;
};

void BM_TimerTickFiveBlinkingUnits(benchmark::State& state) {
    Panel panel;
    long ticks = 0;
    const long before = allocations.load();
    for (auto _ : state) {
        // One timer-2 step of the cycle: the busiest regular tick.
        panel.dlg.OnTimer(qv::CSignalTowerUsbTestDlg::kStepTimer);
        ++ticks;
    }
    state.counters["allocs_per_tick"] =
        static_cast<double>(allocations.load() - before) / static_cast<double>(ticks);
}
BENCHMARK(BM_TimerTickFiveBlinkingUnits);

void BM_OneSecondOfAnimation(benchmark::State& state) {
    Panel panel;
    long seconds = 0;
    const long before = allocations.load();
    for (auto _ : state) {
        panel.backend.Advance(1000);  // ten ticks of the four timers
        ++seconds;
    }
    state.counters["allocs_per_second"] =
        static_cast<double>(allocations.load() - before) / static_cast<double>(seconds);
}
BENCHMARK(BM_OneSecondOfAnimation);

void BM_SlotPress(benchmark::State& state) {
    Panel panel;
    long presses = 0;
    const long before = allocations.load();
    for (auto _ : state) {
        panel.dlg.OnSlotButton(0);
        ++presses;
    }
    state.counters["allocs_per_press"] =
        static_cast<double>(allocations.load() - before) / static_cast<double>(presses);
}
BENCHMARK(BM_SlotPress);

}  // namespace

BENCHMARK_MAIN();
