// Memory of the real main window over long use: configuration round trips
// (the cfg button, then OK in the dialog it opens) and slot presses, each
// painted as on screen. Prints, after a warm-up, how much the resident memory
// and the heap in use grew per operation; a window that keeps nothing grows 0.
// Each workload runs twice: first untrimmed (what a user's process holds), then
// with malloc_trim before each reading (what is kept, not merely cached by the
// allocator).
//
// Usage: soak_bench [--x11] [round trips, default 1000] [slot presses, default 10000]
// Draws off screen unless QT_QPA_PLATFORM says otherwise. With --x11 it runs
// on the X display in DISPLAY (e.g. under `xvfb-run -a`) and opens the dialog
// as a user does: a mouse click on the cfg button, the dialog shown and
// painted by the event loop, then Enter.
#include <malloc.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "device/tower_device.h"
#include "panel/main_panel.h"
#include "res/main_dialog_ids.h"
#include "ui/qt/qt_backend.h"
#include "ui/qt/qt_window.h"

namespace {

constexpr int kWarmUpTrips = 50;
constexpr int kWarmUpPresses = 500;
constexpr int kPaintTimeoutMs = 5000;
constexpr const char* kUsage =
    "usage: soak_bench [--x11] [ROUND_TRIPS (default 1000)] [SLOT_PRESSES (default 10000)]\n";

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

struct Options {
    bool x11 = false;
    int trips = 1000;
    int presses = 10000;
};

[[noreturn]] void Usage(const char* problem) {
    std::fprintf(stderr, "soak_bench: %s\n%s", problem, kUsage);
    std::exit(2);
}

Options Parse(int argc, char* argv[]) {
    Options options;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--x11") {
            options.x11 = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        int value = 0;
        const auto [end, error] = std::from_chars(arg.data(), arg.data() + arg.size(), value);
        if (error != std::errc{} || end != arg.data() + arg.size() || value <= 0) {
            Usage(("not a positive count: " + std::string(arg)).c_str());
        }
        switch (positional++) {
            case 0:
                options.trips = value;
                break;
            case 1:
                options.presses = value;
                break;
            default:
                Usage("too many counts");
        }
    }
    return options;
}

struct Memory {
    long residentKiB = 0;
    long heapKiB = 0;
};

enum class Trim { No, Yes };

Memory Measure(Trim trim) {
    if (trim == Trim::Yes) {
        malloc_trim(0);
    }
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

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "soak_bench: %s\n", what);
    std::exit(1);
}

qv::ui::QtWindow* ModalWindow() {
    return dynamic_cast<qv::ui::QtWindow*>(QApplication::activeModalWidget());
}

void Paint(QWidget& window) {
    QApplication::sendPostedEvents();
    window.repaint();
}

// Notes when the event loop paints a window (its controls are painted in the
// same pass, right after it).
class PaintWatch final : public QObject {
  public:
    explicit PaintWatch(QWidget& window) : window_(&window) { window.installEventFilter(this); }
    bool Painted() const { return painted_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Paint) {
            painted_ = true;
        }
        return false;
    }

  private:
    QPointer<QWidget> window_;
    bool painted_ = false;
};

// One round trip drawn off screen: the cfg button opens the dialog modally;
// from inside its loop the dialog is painted and OK pressed.
void RoundTripOffScreen(qv::ui::QtWindow& main) {
    QTimer::singleShot(0, [] {
        qv::ui::QtWindow* config = ModalWindow();
        if (config == nullptr) {
            Fail("the configuration dialog did not open");
        }
        Paint(*config);
        static_cast<QAbstractButton*>(config->Widget(qv::ui::kResultOk))->click();
    });
    static_cast<QAbstractButton*>(main.Widget(qv::res::kCfgButton))->click();
    Paint(main);
}

// One round trip on the display, as a user makes it: a click on cfg, the
// dialog mapped and painted by the event loop, Enter where the focus is.
void RoundTripOnDisplay(qv::ui::QtWindow& main) {
    QTimer::singleShot(0, [&main] {
        qv::ui::QtWindow* config = ModalWindow();
        if (config == nullptr || config == &main) {
            Fail("the configuration dialog did not open");
        }
        const PaintWatch watch(*config);
        if (!QTest::qWaitFor([&watch] { return watch.Painted(); }, kPaintTimeoutMs)) {
            Fail("the configuration dialog was not painted within 5 s");
        }
        QWidget* focus = config->focusWidget();
        QTest::keyClick(focus != nullptr ? focus : config, Qt::Key_Return);
        if (!config->Ended()) {
            Fail("Enter did not close the configuration dialog");
        }
    });
    QTest::mouseClick(main.Widget(qv::res::kCfgButton), Qt::LeftButton);
    // The main window repaints where the dialog was, and what the dialog left
    // for deletion goes, as the event loop would do before the next click.
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void PressSlot(qv::ui::QtWindow& main) {
    static_cast<QAbstractButton*>(main.Widget(qv::res::kSlotButtonIds[0]))->click();
    Paint(main);
}

void Report(const char* what, int count, const Memory& before, const Memory& after) {
    std::printf(
        "%-30s %6d: resident %+8ld KiB (%+8.1f B each), heap in use %+8ld KiB "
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

// Runs `count` steps untrimmed, then `count` more between trimmed readings.
void Soak(const char* what, int count, const std::function<void()>& step) {
    const Memory untrimmedBefore = Measure(Trim::No);
    Repeat(count, step);
    const Memory untrimmedAfter = Measure(Trim::No);
    const Memory trimmedBefore = Measure(Trim::Yes);
    Repeat(count, step);
    const Memory trimmedAfter = Measure(Trim::Yes);
    Report((std::string(what) + ", untrimmed").c_str(), count, untrimmedBefore, untrimmedAfter);
    Report((std::string(what) + ", trimmed").c_str(), count, trimmedBefore, trimmedAfter);
}

}  // namespace

int main(int argc, char* argv[]) {
    const Options options = Parse(argc, argv);
    if (options.x11) {
        // With xcb first and offscreen after it, a missing display is ours to
        // report rather than Qt's abort.
        qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
    } else if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    if (options.x11 && QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr,
                     "soak_bench: --x11 needs an X display, and none answered at DISPLAY=\"%s\";"
                     " run it under Xvfb, e.g. xvfb-run -a soak_bench --x11\n",
                     qgetenv("DISPLAY").constData());
        return 1;
    }
    const QTemporaryDir config;
    qv::ui::QtBackend backend;
    QuietDevice device;
    qv::MainPanel dlg(device, qv::UserDirs{config.path().toStdString(), ""});
    const auto roundTrip = options.x11 ? RoundTripOnDisplay : RoundTripOffScreen;

    QTimer::singleShot(0, [&] {
        qv::ui::QtWindow* main = ModalWindow();
        if (main == nullptr) {
            Fail("the main window did not open");
        }
        if (options.x11) {
            if (!QTest::qWaitForWindowExposed(main, kPaintTimeoutMs)) {
                Fail("the main window was not shown on the display within 5 s");
            }
        } else {
            Paint(*main);
        }
        const Memory start = Measure(Trim::No);
        std::printf("platform %s, start: resident %ld KiB, heap in use %ld KiB\n",
                    qPrintable(QGuiApplication::platformName()), start.residentKiB, start.heapKiB);
        Repeat(kWarmUpTrips, [main, roundTrip] { roundTrip(*main); });
        Soak("configuration trips", options.trips, [main, roundTrip] { roundTrip(*main); });
        Repeat(kWarmUpPresses, [main] { PressSlot(*main); });
        Soak("slot presses", options.presses, [main] { PressSlot(*main); });
        std::printf("(after a warm-up of %d round trips and %d presses)\n", kWarmUpTrips,
                    kWarmUpPresses);
        main->EndDialog(qv::ui::kResultOk);
    });
    backend.RunModal(dlg, nullptr);
    return 0;
}
