// The floor for the on-screen blink timing: a bare Qt window whose only work
// is one precise 10 ms QTimer repainting four squares on the blink cycle's
// timetable (the instants four light patterns change), from a click on.
//
// Usage: blink_floor [WIDTHxHEIGHT]
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

constexpr int kTickMs = 10;
constexpr int kTicksPerCycle = 100;

// Ticks of the cycle at which a square changes, and which.
struct Step {
    int tick;
    int square;
};
constexpr std::array kSteps{
    Step{0, -1},  // all four start lit
    Step{8, 2},  Step{10, 3}, Step{25, 0}, Step{25, 2}, Step{33, 2},
    Step{50, 0}, Step{50, 1}, Step{50, 3}, Step{60, 3}, Step{75, 0},
};

class Floor final : public QWidget {
  public:
    Floor() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kTickMs);
        connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* /*event*/) override {
        if (!timer_.isActive()) {
            tick_ = -1;
            timer_.start();
            Tick();
        }
    }
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        for (int i = 0; i < 4; ++i) {
            painter.fillRect(
                20 + 50 * i, 20, 40, 40,
                lit_[static_cast<std::size_t>(i)] ? QColor(Qt::yellow) : QColor(Qt::darkGray));
        }
    }

  private:
    void Tick() {
        tick_ = (tick_ + 1) % kTicksPerCycle;
        bool changed = false;
        for (const Step& step : kSteps) {
            if (step.tick != tick_) {
                continue;
            }
            changed = true;
            if (step.square < 0) {
                lit_.fill(true);
            } else {
                auto& square = lit_[static_cast<std::size_t>(step.square)];
                square = !square;
            }
        }
        if (changed) {
            update(QRect(0, 0, 240, 80));
        }
    }

    QTimer timer_;
    int tick_ = -1;
    std::array<bool, 4> lit_{};
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    Floor window;
    window.setWindowTitle(QStringLiteral("Blink Floor"));
    int width = 400;
    int height = 300;
    if (argc > 1) {
        std::sscanf(argv[1], "%dx%d", &width, &height);
    }
    window.setFixedSize(std::max(width, 240), std::max(height, 80));
    window.show();
    return QApplication::exec();
}
