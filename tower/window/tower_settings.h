// The tower's own choices between runs: whether it sounds and where its
// window stood. Kept apart from the demo's settings, in
// $XDG_CONFIG_HOME/qvusb-virtual-tower/qvusb-virtual-tower.conf.
#pragma once

#include <QPoint>
#include <QSettings>

#include <optional>

namespace qv::tower {

class TowerSettings {
  public:
    TowerSettings();

    bool soundOn() const;
    void setSoundOn(bool on);
    std::optional<QPoint> windowPosition() const;
    void setWindowPosition(QPoint position);

  private:
    QSettings settings_;
};

}  // namespace qv::tower
