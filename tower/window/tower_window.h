// The virtual tower's window: which units are mounted, the tower itself, the
// buzzer's setting in words, the sound switch, and whether the demo program
// is connected. It redraws only when what it shows changes: on a command, and
// at the next edge of a blinking light or the buzzer, never on a frame clock.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <array>

#include "tower/model/tower_state.h"
#include "tower/window/tower_view.h"

namespace qv::tower {

class BuzzerSound;
class TowerServer;
class TowerSettings;

class TowerWindow : public QWidget {
    Q_OBJECT

  public:
    TowerWindow(const TowerServer& server, const QString& socketPath, BuzzerSound& sound,
                TowerSettings& settings, bool soundOn, QWidget* parent = nullptr);

    // Where the user last left the window, or beside the demo's (which is
    // centred on the screen): at the right edge of the screen.
    void PlaceOnScreen();
    // Keeps the position for the next run if the user moved the window.
    void RememberPlace();

  private:
    // A light or the buzzer was told something, or a counted buzz ended.
    void OnTowerChanged();
    void OnClientChanged(bool connected);
    void OnMountChanged();
    void OnSoundProblem(const QString& problem);
    void Redraw();
    void ScheduleNextEdge();
    void RefreshBuzzerText();
    void DescribeUnits();

    const TowerServer& server_;
    BuzzerSound& sound_;
    TowerSettings& settings_;
    QString socketPath_;
    std::array<QCheckBox, kUnitCount> mountBoxes_;
    TowerView view_;
    QLabel buzzerLabel_;
    QCheckBox soundBox_;
    // Why the buzzer is not heard, under the Sound box; hidden while it is.
    QLabel soundLabel_;
    QLabel statusLabel_;
    // Fires at the next moment a light or the buzzer picture changes.
    QTimer nextEdge_;
    // Commands can arrive thousands a second; the window repaints at most
    // once a frame for them instead of once per command.
    QTimer repaintSoon_;
    std::optional<QPoint> placedAt_;
};

}  // namespace qv::tower
