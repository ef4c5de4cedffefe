/*
 * Paints the tower from cached pictures and asks for a repaint when a light or the buzzer has
 * moved on. LayOut() cuts the widget into bands, LookIndex() packs the current lights and buzzer
 * into a small number, and Picture() turns that number back into a drawing the first time it is
 * needed. paintEvent() records the look each band put on screen, and Refresh() compares it with
 * the present one. Bands fit one size, pixel ratio and set of mounted units, so LayOut() must run
 * again when one of these changes.
 */
#include "tower/window/tower_view.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

#include "tower/server/tower_server.h"
#include "tower/window/tower_painter.h"

namespace qv::tower {

TowerView::TowerView(const TowerServer& server, QWidget* parent)
    : QWidget(parent), server_(server) {
    // The bands reach from top to bottom and each picture includes the backdrop, so Qt need not
    // clear the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TowerView::SetMounted(const std::array<bool, kUnitCount>& mounted) {
    mounted_ = mounted;
    LayOut();
    updateGeometry();
    update();
}

TowerLook TowerView::Now() const {
    return server_.Timeline().LookAt(server_.NowMs());
}

// Cuts the view into bands: from the top to halfway between the first two
// units, on between each pair of units, and the base from half a unit below
// the lowest unit's centre to the bottom. The old pictures no longer fit.
void TowerView::LayOut() {
    const TowerScene scene = SceneFor(size(), mounted_);
    std::vector<std::size_t> stack;
    for (std::size_t unit = 0; unit < kUnitCount; ++unit) {
        if (mounted_[unit]) {
            stack.push_back(unit);
        }
    }
    bands_.clear();
    int top = 0;
    for (std::size_t i = 0; i < stack.size(); ++i) {
        const double centre = scene.bodies[stack[i]]->center().y();
        // The last unit has no successor, so one is assumed a pitch below: its band ends 34 pixels
        // under the centre, past the lens edge at 31.
        const double next =
            i + 1 < stack.size() ? scene.bodies[stack[i + 1]]->center().y() : centre + kUnitPitch;
        const int bottom = std::max(top, static_cast<int>(std::lround((centre + next) / 2)));
        Band band;
        band.area = QRect(0, top, width(), bottom - top);
        if (i > 0) {
            band.units[0] = stack[i - 1];
        }
        band.units[1] = stack[i];
        if (i + 1 < stack.size()) {
            band.units[2] = stack[i + 1];
        }
        bands_.push_back(std::move(band));
        top = bottom;
    }
    Band base;
    base.area = QRect(0, top, width(), std::max(0, height() - top));
    if (!stack.empty()) {
        base.units[1] = stack.back();
    }
    base.isBase = true;
    bands_.push_back(std::move(base));
}

// Bit i stands for units[i]. The base fills only units[1], so the shift leaves 0 or 1; a lit
// lowest unit with tone B gives 1 + 4 = 5. Picture() decodes this same layout, so the two must
// change together.
int TowerView::LookIndex(const Band& band, const TowerLook& shown) const {
    int look = 0;
    for (std::size_t i = 0; i < band.units.size(); ++i) {
        if (band.units[i] && shown.lit[*band.units[i]]) {
            look |= 1 << i;
        }
    }
    if (band.isBase) {
        // The lowest unit's glow, and the buzzer: silent, tone A or tone B.
        look = (look >> 1) + (shown.sounding ? (shown.toneB ? 4 : 2) : 0);
    }
    return look;
}

const QPixmap& TowerView::Picture(Band& band, int look) {
    QPixmap& made = band.looks.at(static_cast<std::size_t>(look));
    if (!made.isNull()) {
        return made;
    }
    TowerLook shown;
    if (band.isBase) {
        if (band.units[1]) {
            shown.lit[*band.units[1]] = (look & 1) != 0;
        }
        shown.sounding = look >= 2;
        shown.toneB = look >= 4;
    } else {
        for (std::size_t i = 0; i < band.units.size(); ++i) {
            if (band.units[i]) {
                shown.lit[*band.units[i]] = (look & (1 << i)) != 0;
            }
        }
    }
    const qreal ratio = preparedRatio_;
    // Rounded up to cover a part pixel: 67 pixels at ratio 1.5 need 100.5 and get 101.
    made = QPixmap(QSize(static_cast<int>(std::ceil(band.area.width() * ratio)),
                         static_cast<int>(std::ceil(band.area.height() * ratio))));
    made.setDevicePixelRatio(ratio);
    QPainter p(&made);
    // The whole tower is drawn, shifted so the band's corner lands at the origin; the pixmap clips
    // the rest.
    p.translate(-band.area.topLeft());
    PaintTower(p, size(), mounted_, shown);
    PaintCaptions(p, size(), mounted_, server_.State().Lights(), font(), QRegion(band.area));
    return made;
}

void TowerView::Refresh() {
    const TowerLook next = Now();
    QRect changed;
    for (const Band& band : bands_) {
        // An unknown shownLook differs from every index, so that band is repainted. Captions are
        // not part of the index: a new pattern needs update() instead.
        if (band.shownLook != LookIndex(band, next)) {
            changed |= band.area;
        }
    }
    if (!changed.isEmpty()) {
        update(changed);
    }
}

QSize TowerView::sizeHint() const {
    return TowerSizeHint();
}

QSize TowerView::minimumSizeHint() const {
    return sizeHint();
}

void TowerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

void TowerView::paintEvent(QPaintEvent* event) {
    const qreal ratio = devicePixelRatioF();
    // preparedRatio_ starts at 0, so the first paint lays out too, before Picture() sizes any
    // pixmap by it.
    if (ratio != preparedRatio_) {
        preparedRatio_ = ratio;
        LayOut();
    }
    const TowerLook current = Now();
    const QRegion& region = event->region();
    QPainter p(this);
    for (Band& band : bands_) {
        if (band.area.isEmpty() || !region.intersects(band.area)) {
            continue;
        }
        // A unit's caption is part of its band's pictures: a new pattern
        // makes them anew.
        if (!band.isBase && band.units[1]) {
            const std::uint8_t code = server_.State().Lights()[*band.units[1]];
            if (code != band.captionCode) {
                band.looks = {};
                band.captionCode = code;
            }
        }
        const int look = LookIndex(band, current);
        p.drawPixmap(band.area.topLeft(), Picture(band, look));
        // A band only partly repainted shows two looks at once.
        if (region.intersected(band.area) == QRegion(band.area)) {
            band.shownLook = look;
        } else {
            // Forgetting the look makes the next Refresh() repaint the whole band.
            band.shownLook.reset();
        }
    }
}

}  // namespace qv::tower
