// Shows the tower as it stands at this instant, painted by tower_painter.
// The picture is made of horizontal bands, one per mounted unit and one for
// the base. What a band shows depends only on a few things (its unit's light
// and its neighbours', whose glow reaches into it; the buzzer for the base),
// so each look of each band, its unit's caption included, is drawn once per
// size, pixel ratio and pattern, and a paint only copies finished pictures:
// gradients, glows and text are never drawn again while the lights blink.
#pragma once

#include <QPixmap>
#include <QRectF>
#include <QRegion>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

#include "tower/model/tower_state.h"
#include "tower/model/tower_timeline.h"

namespace qv::tower {

class TowerServer;

class TowerView : public QWidget {
    Q_OBJECT

  public:
    explicit TowerView(const TowerServer& server, QWidget* parent = nullptr);

    void SetMounted(const std::array<bool, kUnitCount>& mounted);
    // Repaints only the bands whose look changed since the last paint: a
    // light that went on or off, the buzzer's grille and waves. Cheap when
    // nothing did.
    void Refresh();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Each band has at most 8 looks: its own light and its two neighbours'
    // (for the base: the lowest unit's light and silent / tone A / tone B).
    static constexpr int kLooks = 8;
    struct Band {
        QRect area;
        // The mounted units whose light this band's look depends on: the one
        // above, its own (or the lowest, for the base) and the one below.
        std::array<std::optional<std::size_t>, 3> units{};
        bool isBase = false;
        std::array<QPixmap, kLooks> looks{};
        // The light code whose caption the looks carry.
        std::uint8_t captionCode = 0;
        // The look now on screen; none when unknown.
        std::optional<int> shownLook;
    };

    TowerLook Now() const;
    void LayOut();
    int LookIndex(const Band& band, const TowerLook& shown) const;
    const QPixmap& Picture(Band& band, int look);

    const TowerServer& server_;
    std::array<bool, kUnitCount> mounted_{true, true, true, true, true};
    std::vector<Band> bands_;
    qreal preparedRatio_ = 0;
};

}  // namespace qv::tower
