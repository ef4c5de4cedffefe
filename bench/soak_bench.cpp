// Memory of the real main window over long use: configuration round trips
// (the cfg button, then OK in the dialog it opens) and slot presses, each
// painted as on screen. Prints, after a warm-up, how much the resident memory
// and the heap in use grew per operation; a window that keeps nothing grows 0.
//
// Usage: soak_bench [round trips, default 1000] [slot presses, default 10000]
// Draws off screen unless QT_QPA_PLATFORM says otherwise.
#include <malloc.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "device/tower_device.h"
#include "panel/main_panel.h"
#include "res/main_dialog_ids.h"
#include "ui/qt/qt_backend.h"
#include "ui/qt/qt_window.h"

namespace {

constexpr int kWarmUpTrips = 50;
constexpr int kWarmUpPresses = 500;

class QuietDevice final : public qv::TowerDevice {
  public:
    int Open() override { return 0; }
    int Close() override { return 0; }
    int Reset() override { return 0; }
    int SetLight(std::uint8_t /*unit*/, std::uint8_t /*light*/) override { return 0; }
    int SetBuzEx(std::uint8_t /*code*/, std::uint8_t /*count*/, std::uint8_t /*pitchA*/,
                 std::uint8_t /*pitchB*/) override {
        return 0;
    }
};

struct Memory {
    long residentKiB = 0;
    long heapKiB = 0;
};

Memory Measure() {
    malloc_trim(0);  // what the allocator merely caches is not kept
    Memory memory;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            memory.residentKiB = std::stol(line.substr(6));
        }
    }
    memory.heapKiB = static_cast<long>(mallinfo2().uordblks / 1024);
    return memory;
}

qv::ui::QtWindow* ModalWindow() {
    return dynamic_cast<qv::ui::QtWindow*>(QApplication::activeModalWidget());
}

void Paint(QWidget& window) {
    QApplication::sendPostedEvents();
    window.repaint();
}

// One round trip: the cfg button opens the dialog modally; from inside its
// loop the dialog is painted and OK pressed.
void RoundTrip(qv::ui::QtWindow& main) {
    QTimer::singleShot(0, [] {
        qv::ui::QtWindow* config = ModalWindow();
        if (config == nullptr) {
            std::fprintf(stderr, "soak_bench: the configuration dialog did not open\n");
            std::exit(1);
        }
        Paint(*config);
        static_cast<QAbstractButton*>(config->Widget(qv::ui::kResultOk))->click();
    });
    static_cast<QAbstractButton*>(main.Widget(qv::res::kCfgButton))->click();
    Paint(main);
}

void PressSlot(qv::ui::QtWindow& main) {
    static_cast<QAbstractButton*>(main.Widget(qv::res::kSlotButtonIds[0]))->click();
    Paint(main);
}

void Report(const char* what, int count, const Memory& before, const Memory& after) {
    std::printf(
        "%-22s %6d: resident %+8ld KiB (%+8.1f B each), heap in use %+8ld KiB "
        "(%+8.1f B each)\n",
        what, count, after.residentKiB - before.residentKiB,
        1024.0 * static_cast<double>(after.residentKiB - before.residentKiB) / count,
        after.heapKiB - before.heapKiB,
        1024.0 * static_cast<double>(after.heapKiB - before.heapKiB) / count);
}

void Repeat(int count, const std::function<void()>& step) {
    for (int i = 0; i < count; ++i) {
        step();
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const int trips = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int presses = argc > 2 ? std::atoi(argv[2]) : 10000;
    QApplication application(argc, argv);
    const QTemporaryDir config;
    qv::ui::QtBackend backend;
    QuietDevice device;
    qv::MainPanel dlg(device, qv::UserDirs{config.path().toStdString(), ""});

    QTimer::singleShot(0, [&] {
        qv::ui::QtWindow* main = ModalWindow();
        if (main == nullptr) {
            std::fprintf(stderr, "soak_bench: the main window did not open\n");
            std::exit(1);
        }
        Paint(*main);
        std::printf("start: resident %ld KiB, heap in use %ld KiB\n", Measure().residentKiB,
                    Measure().heapKiB);
        Repeat(kWarmUpTrips, [main] { RoundTrip(*main); });
        const Memory tripsBefore = Measure();
        Repeat(trips, [main] { RoundTrip(*main); });
        const Memory tripsAfter = Measure();
        Repeat(kWarmUpPresses, [main] { PressSlot(*main); });
        const Memory pressesBefore = Measure();
        Repeat(presses, [main] { PressSlot(*main); });
        const Memory pressesAfter = Measure();
        std::printf("after a warm-up of %d round trips and %d presses:\n", kWarmUpTrips,
                    kWarmUpPresses);
        Report("configuration trips", trips, tripsBefore, tripsAfter);
        Report("slot presses", presses, pressesBefore, pressesAfter);
        main->EndDialog(qv::ui::kResultOk);
    });
    backend.RunModal(dlg, nullptr);
    return 0;
}
