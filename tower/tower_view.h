// Paints the tower as it stands on the desk: the mounted units stacked on
// the base, each lit or dark as its pattern says at this instant, and the
// buzzer's grille with sound waves while it sounds.
#pragma once

#include <QWidget>

#include <array>

#include "tower/tower_state.h"

namespace qv::tower {

class TowerServer;

class TowerView : public QWidget {
    Q_OBJECT

  public:
    explicit TowerView(const TowerServer& server, QWidget* parent = nullptr);

    void setMounted(const std::array<bool, kUnitCount>& mounted);
    // Repaints only what changed since the last paint: a light that went on
    // or off, the buzzer's grille and waves. Cheap when nothing did.
    void refresh();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    struct Shown {
        std::array<bool, kUnitCount> lit{};
        bool sounding = false;
        bool toneB = false;
    };
    Shown now() const;

    const TowerServer& server_;
    std::array<bool, kUnitCount> mounted_{true, true, true, true, true};
    // What the last paint showed, and where each part lies.
    Shown shown_;
    std::array<QRect, kUnitCount> unitAreas_{};
    QRect buzzerArea_;
};

}  // namespace qv::tower
