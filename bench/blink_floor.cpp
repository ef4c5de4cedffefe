// The floor for the on-screen blink timing: a bare Qt window whose only work
// is repainting four squares on the blink cycle's timetable (the instants the
// four light patterns change), from a click on. Each change is one precise
// single-shot QTimer armed for the next instant of the timetable, counted
// from the click, so lateness never adds up.
//
// Usage: blink_floor [WIDTHxHEIGHT]
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

constexpr qint64 kCycleMs = 1000;

// When a square changes (ms into the cycle), and which; -1 lights all four.
struct Step {
    int at;
    std::array<int, 3> squares;
};
constexpr std::array kSteps{
    Step{0, {-1, 9, 9}},  Step{80, {2, 9, 9}},  Step{100, {3, 9, 9}}, Step{250, {0, 2, 9}},
    Step{330, {2, 9, 9}}, Step{500, {0, 1, 3}}, Step{600, {3, 9, 9}}, Step{750, {0, 9, 9}},
};

class Floor final : public QWidget {
  protected:
    void mouseReleaseEvent(QMouseEvent* /*event*/) override {
        if (!clock_.isValid()) {
            clock_.start();
            Fire();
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
    void Fire() {
        const Step& step = kSteps[next_ % kSteps.size()];
        for (int square : step.squares) {
            if (square < 0) {
                lit_.fill(true);
            } else if (square < 4) {
                auto& s = lit_[static_cast<std::size_t>(square)];
                s = !s;
            }
        }
        update(QRect(0, 0, 240, 80));
        ++next_;
        const Step& following = kSteps[next_ % kSteps.size()];
        const qint64 dueNs =
            (static_cast<qint64>(next_ / kSteps.size()) * kCycleMs + following.at) * 1'000'000;
        const qint64 waitMs =
            std::max<qint64>(0, (dueNs - clock_.nsecsElapsed() + 999'999) / 1'000'000);
        QTimer::singleShot(static_cast<int>(waitMs), Qt::PreciseTimer, this, [this] { Fire(); });
    }

    QElapsedTimer clock_;
    std::size_t next_ = 0;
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
