/*
 * Connects the server to the widgets: its signals only start or stop timers and set the status
 * line, while the view and the buzzer text read the server's state afresh when a timer fires. One
 * timer repeats while a pattern may be moving, the other gives a single delayed repaint for a
 * burst of changes. The unit boxes act on the view alone and send nothing to the server.
 */
#include "tower/tower_window.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "tower/describe.h"
#include "tower/patterns.h"
#include "tower/tower_server.h"

namespace qv::tower {

using namespace qv::link;

namespace {

constexpr int kFrameMs = 33;

QString unitLabel(std::size_t unit) {
    QString name =
        QString::fromUtf8(kUnitNames[unit].data(), static_cast<qsizetype>(kUnitNames[unit].size()));
    name[0] = name[0].toUpper();
    return name;
}

}  // namespace

TowerWindow::TowerWindow(const TowerServer& server, const QString& socketPath, QWidget* parent)
    : QWidget(parent), server_(server), socketPath_(socketPath), view_(server) {
    setWindowTitle(tr("QV-USB Virtual Tower"));

    auto* mountRow = new QHBoxLayout;
    mountRow->addWidget(new QLabel(tr("Units:"), this));
    for (std::size_t unit = 0; unit < kUnitCount; ++unit) {
        QCheckBox& box = mountBoxes_[unit];
        box.setText(unitLabel(unit));
        // Checked before connecting, so building the row does not call onMountChanged(); the view
        // starts with all units mounted as well.
        box.setChecked(true);
        connect(&box, &QCheckBox::toggled, this, &TowerWindow::onMountChanged);
        mountRow->addWidget(&box);
    }
    mountRow->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(mountRow);
    layout->addWidget(&view_, 1);
    layout->addWidget(&buzzerLabel_);
    layout->addWidget(&statusLabel_);

    const auto repaint = [this] {
        view_.update();
        refreshBuzzerText();
    };
    animation_.setInterval(kFrameMs);
    connect(&animation_, &QTimer::timeout, this, repaint);
    repaintSoon_.setSingleShot(true);
    repaintSoon_.setInterval(kFrameMs / 2);
    connect(&repaintSoon_, &QTimer::timeout, this, repaint);
    connect(&server, &TowerServer::stateChanged, this, &TowerWindow::onStateChanged);
    connect(&server, &TowerServer::clientChanged, this, &TowerWindow::onClientChanged);
    // The signals tell only of later changes, so both handlers run once by hand for the state
    // already there.
    onStateChanged();
    onClientChanged(server.hasClient());
}

void TowerWindow::onStateChanged() {
    const TowerState& state = server_.state();
    const bool blinking = std::any_of(state.lights().begin(), state.lights().end(),
                                      [](std::uint8_t code) { return code > 1; });
    if (blinking || state.buzzer().code != 0) {
        animation_.start();
    } else {
        animation_.stop();
    }
    // A running timer is left alone: starting it again would restart its 16 ms, and a steady
    // stream of commands could put the repaint off without end. It also paints the final state
    // after animation_ has stopped.
    if (!repaintSoon_.isActive()) {
        repaintSoon_.start();
    }
}

void TowerWindow::onClientChanged(bool connected) {
    statusLabel_.setText(connected ? tr("Connected")
                                   : tr("Waiting for the demo program on %1").arg(socketPath_));
}

void TowerWindow::onMountChanged() {
    std::array<bool, kUnitCount> mounted{};
    for (std::size_t unit = 0; unit < kUnitCount; ++unit) {
        mounted[unit] = mountBoxes_[unit].isChecked();
    }
    view_.setMounted(mounted);
}

// Runs with each repaint and not only on state changes, as the words also depend on the elapsed
// time.
void TowerWindow::refreshBuzzerText() {
    const QString text =
        QString::fromStdString(describeBuzzer(server_.state().buzzer(), server_.buzzerElapsedMs()));
    if (buzzerLabel_.text() != text) {
        buzzerLabel_.setText(text);
    }
}

}  // namespace qv::tower
