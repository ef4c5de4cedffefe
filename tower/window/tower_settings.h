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

    bool SoundOn() const;
    void SetSoundOn(bool on);
    std::optional<QPoint> WindowPosition() const;
    void SetWindowPosition(QPoint position);

  private:
    QSettings settings_;
};

}  // namespace qv::tower
