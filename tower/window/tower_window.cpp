#include "tower/window/tower_window.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

#include "tower/model/pattern_words.h"
#include "tower/server/tower_server.h"
#include "tower/sound/buzzer_sound.h"
#include "tower/window/tower_settings.h"

namespace qv::tower {

using namespace qv::link;

namespace {

constexpr int kFrameMs = 16;
// Room left between the window's frame and the screen's edge.
constexpr int kEdgeGap = 16;

QString UnitLabel(std::size_t unit) {
    QString name = QString::fromUtf8(kColorWords[unit].data(),
                                     static_cast<qsizetype>(kColorWords[unit].size()));
    name[0] = name[0].toUpper();
    return name;
}

}  // namespace

TowerWindow::TowerWindow(const TowerServer& server, const QString& socketPath, BuzzerSound& sound,
                         TowerSettings& settings, bool soundOn, QWidget* parent)
    : QWidget(parent),
      server_(server),
      sound_(sound),
      settings_(settings),
      socketPath_(socketPath),
      view_(server) {
    setWindowTitle(tr("QV-USB Virtual Tower"));

    // Two columns of unit boxes under their title keep the window narrow
    // enough to stand beside the demo's on a 1280-pixel screen.
    auto* mountGrid = new QGridLayout;
    mountGrid->addWidget(new QLabel(tr("Units:"), this), 0, 0, 1, 2);
    for (std::size_t unit = 0; unit < kUnitCount; ++unit) {
        QCheckBox& box = mountBoxes_[unit];
        box.setText(UnitLabel(unit));
        box.setChecked(true);
        connect(&box, &QCheckBox::toggled, this, &TowerWindow::OnMountChanged);
        mountGrid->addWidget(&box, static_cast<int>(unit / 2) + 1, static_cast<int>(unit % 2));
    }

    soundBox_.setText(tr("&Sound"));
    soundBox_.setChecked(soundOn);
    soundBox_.setToolTip(tr("Play the buzzer through the computer's audio output"));
    connect(&soundBox_, &QCheckBox::toggled, this, [this](bool on) {
        sound_.SetMuted(!on);
        settings_.SetSoundOn(on);
    });

    // Texts wrap to the tower's width; the window is as wide as the tower
    // and exactly as tall as its texts need, so no line is ever cut off.
    for (QLabel* label : {&buzzerLabel_, &soundLabel_, &statusLabel_}) {
        label->setWordWrap(true);
        label->setMaximumWidth(view_.sizeHint().width());
    }
    view_.setAccessibleName(tr("Tower"));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(mountGrid);
    layout->addWidget(&view_);
    layout->addWidget(&buzzerLabel_);
    layout->addWidget(&soundBox_);
    layout->addWidget(&soundLabel_);
    layout->addWidget(&statusLabel_);

    nextEdge_.setSingleShot(true);
    nextEdge_.setTimerType(Qt::PreciseTimer);
    connect(&nextEdge_, &QTimer::timeout, this, [this] {
        view_.Refresh();
        RefreshBuzzerText();
        ScheduleNextEdge();
    });
    repaintSoon_.setSingleShot(true);
    repaintSoon_.setInterval(kFrameMs);
    connect(&repaintSoon_, &QTimer::timeout, this, &TowerWindow::Redraw);
    connect(&server, &TowerServer::LightChanged, this, &TowerWindow::OnTowerChanged);
    connect(&server, &TowerServer::BuzzerCommanded, this, &TowerWindow::OnTowerChanged);
    connect(&server, &TowerServer::BuzzerEnded, this, &TowerWindow::OnTowerChanged);
    connect(&server, &TowerServer::ClientChanged, this, &TowerWindow::OnClientChanged);
    connect(&sound, &BuzzerSound::ProblemChanged, this, &TowerWindow::OnSoundProblem);
    OnSoundProblem(sound.Problem());
    Redraw();
    OnClientChanged(server.HasClient());
}

void TowerWindow::OnTowerChanged() {
    if (!repaintSoon_.isActive()) {
        repaintSoon_.start();
    }
}

void TowerWindow::Redraw() {
    view_.update();
    DescribeUnits();
    RefreshBuzzerText();
    ScheduleNextEdge();
}

void TowerWindow::ScheduleNextEdge() {
    if (const std::optional<long long> next = server_.Timeline().MsToNextEdge(server_.NowMs())) {
        // A millisecond late rather than early: the edge has then passed on
        // the server's millisecond clock too.
        nextEdge_.start(static_cast<int>(*next) + 1);
    } else {
        nextEdge_.stop();
    }
}

void TowerWindow::OnClientChanged(bool connected) {
    // A path is one long word: it may break after any slash.
    QString path = socketPath_;
    path.replace(QLatin1Char('/'), QStringLiteral("/\u200b"));
    statusLabel_.setText(connected ? tr("Connected")
                                   : tr("Waiting for the demo program on %1").arg(path));
}

void TowerWindow::OnMountChanged() {
    std::array<bool, kUnitCount> mounted{};
    for (std::size_t unit = 0; unit < kUnitCount; ++unit) {
        mounted[unit] = mountBoxes_[unit].isChecked();
    }
    view_.SetMounted(mounted);
    DescribeUnits();
}

// The picture in words, for screen readers: each mounted unit and its pattern.
void TowerWindow::DescribeUnits() {
    QStringList units;
    for (std::size_t unit = 0; unit < kUnitCount; ++unit) {
        if (mountBoxes_[unit].isChecked()) {
            units << QStringLiteral("%1: %2").arg(
                UnitLabel(unit),
                QString::fromStdString(DescribeLight(server_.State().Lights()[unit])));
        }
    }
    const QString text = units.join(QStringLiteral(", "));
    if (view_.accessibleDescription() != text) {
        view_.setAccessibleDescription(text);
    }
}

void TowerWindow::OnSoundProblem(const QString& problem) {
    soundLabel_.setText(problem.isEmpty() ? QString() : tr("Not heard: %1.").arg(problem));
    soundLabel_.setVisible(!problem.isEmpty());
}

void TowerWindow::RefreshBuzzerText() {
    const QString text = QString::fromStdString(DescribeBuzzer(
        server_.State().Buzzer(), server_.Timeline().BuzzerElapsedMs(server_.NowMs())));
    if (buzzerLabel_.text() != text) {
        buzzerLabel_.setText(text);
    }
}

void TowerWindow::PlaceOnScreen() {
    if (QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) {
        return;  // the compositor places windows
    }
    // The window takes its final size first: fixing the size after placing
    // it would put it back at the screen's corner. Places are the client
    // area's (setGeometry, not move): the frame is unknown until the window
    // is shown, and a frame-based position would be shifted by the frame
    // once Qt learns it.
    layout()->activate();
    const QSize size = this->size();
    if (const std::optional<QPoint> saved = settings_.WindowPosition()) {
        // Only where the window's top would still be on a screen.
        const QRect top(*saved, QSize(size.width(), 40));
        for (const QScreen* screen : QGuiApplication::screens()) {
            if (screen->availableGeometry().contains(top)) {
                setGeometry(QRect(*saved, size));
                placedAt_ = *saved;
                return;
            }
        }
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QPoint at(std::max(area.left(), area.right() - size.width() - kEdgeGap),
                    area.top() + std::max(0, (area.height() - size.height()) / 2 - kEdgeGap));
    setGeometry(QRect(at, size));
    placedAt_ = at;
}

// The client area's corner, not the frame's, as PlaceOnScreen() places it.
void TowerWindow::RememberPlace() {
    const QPoint at = geometry().topLeft();
    if (placedAt_ && (at - *placedAt_).manhattanLength() > 2) {
        settings_.SetWindowPosition(at);
    }
}

}  // namespace qv::tower
