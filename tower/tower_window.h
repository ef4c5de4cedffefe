// The virtual tower's window: which units are mounted, the tower itself, the
// buzzer's setting in words, and whether the demo program is connected.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <array>

#include "tower/tower_state.h"
#include "tower/tower_view.h"

namespace qv::tower {

class TowerServer;

class TowerWindow : public QWidget {
    Q_OBJECT

  public:
    TowerWindow(const TowerServer& server, const QString& socketPath, QWidget* parent = nullptr);

  private:
    void onStateChanged();
    void onClientChanged(bool connected);
    void onMountChanged();
    void refreshBuzzerText();

    const TowerServer& server_;
    QString socketPath_;
    std::array<QCheckBox, kUnitCount> mountBoxes_;
    TowerView view_;
    QLabel buzzerLabel_;
    QLabel statusLabel_;
    // Runs only while something blinks or sounds.
    QTimer animation_;
    // Commands can arrive thousands a second; the window repaints at most
    // once a frame for them instead of once per command.
    QTimer repaintSoon_;
};

}  // namespace qv::tower
