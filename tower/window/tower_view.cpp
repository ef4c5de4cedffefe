#include "tower/window/tower_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <optional>

#include "tower/model/pattern_words.h"
#include "tower/server/tower_server.h"

namespace qv::tower {

namespace {

struct UnitLook {
    QColor lit;
    QColor dark;
};

constexpr std::array<std::array<int, 6>, kUnitCount> kUnitRgb{{
    {235, 35, 35, 95, 35, 35},       // red
    {255, 200, 0, 100, 85, 25},      // yellow
    {40, 215, 70, 30, 80, 40},       // green
    {40, 120, 255, 30, 45, 95},      // blue
    {250, 252, 255, 135, 140, 148},  // clear
}};

UnitLook unitLook(std::size_t unit) {
    const auto& c = kUnitRgb.at(unit);
    return {QColor(c[0], c[1], c[2]), QColor(c[3], c[4], c[5])};
}

constexpr int kUnitHeight = 62;
constexpr int kCapHeight = 20;
constexpr int kRingHeight = 6;
constexpr int kBaseHeight = 78;
constexpr int kTowerWidth = 120;
// Room above and below the stack, and beside the base.
constexpr int kMargin = 12;
constexpr int kBaseOverhang = 14;
constexpr int kUnitPitch = kUnitHeight + kRingHeight;
// How far a lit unit's glow reaches up and down from its centre.
constexpr double kGlowReachY = kUnitHeight * 1.1;
// A band reaches half a unit above and below its unit's centre, so a glow
// touches only its own band and the two beside it; that is what lets a band
// have one look per light of those three units.
static_assert(kGlowReachY + 1 < 1.5 * kUnitPitch);

// The captions' plate on the lens, dark enough for light text on any lens,
// lit or dark.
QRectF plateOf(const QRectF& body) {
    return body.adjusted(14, 10, -14, -10);
}

// The light a lit unit throws on its surroundings; painted before any unit
// so it never veils a neighbour.
void paintGlow(QPainter& p, const QRectF& body, const UnitLook& look) {
    QRadialGradient glow(body.center(), body.width() * 0.95);
    QColor halo = look.lit;
    halo.setAlpha(120);
    glow.setColorAt(0.0, halo);
    halo.setAlpha(0);
    glow.setColorAt(1.0, halo);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(body.center(), body.width() * 0.95, kGlowReachY);
}

void paintUnit(QPainter& p, const QRectF& body, const UnitLook& look, bool lit) {
    QLinearGradient lens(body.topLeft(), body.topRight());
    const QColor base = lit ? look.lit : look.dark;
    lens.setColorAt(0.0, base.darker(lit ? 115 : 130));
    lens.setColorAt(0.35, lit ? base.lighter(125) : base.lighter(115));
    lens.setColorAt(1.0, base.darker(lit ? 125 : 160));
    p.setPen(QPen(QColor(20, 20, 20, 160), 1.0));
    p.setBrush(lens);
    p.drawRoundedRect(body, 6, 6);
    // The ribbed diffuser seen through the lens.
    p.setPen(QPen(QColor(255, 255, 255, lit ? 70 : 25), 1.0));
    for (double x = body.left() + 12; x < body.right() - 6; x += 12) {
        p.drawLine(QPointF(x, body.top() + 6), QPointF(x, body.bottom() - 6));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 150));
    p.drawRoundedRect(plateOf(body), 5, 5);
}

void paintRing(QPainter& p, const QRectF& ring) {
    QLinearGradient metal(ring.topLeft(), ring.topRight());
    metal.setColorAt(0.0, QColor(70, 72, 76));
    metal.setColorAt(0.4, QColor(170, 172, 178));
    metal.setColorAt(1.0, QColor(60, 62, 66));
    p.setPen(Qt::NoPen);
    p.setBrush(metal);
    p.drawRect(ring);
}

void paintBase(QPainter& p, const QRectF& base, bool sounding, bool toneB) {
    QLinearGradient shell(base.topLeft(), base.topRight());
    shell.setColorAt(0.0, QColor(28, 28, 30));
    shell.setColorAt(0.4, QColor(75, 76, 80));
    shell.setColorAt(1.0, QColor(22, 22, 24));
    p.setPen(QPen(QColor(10, 10, 10), 1.0));
    p.setBrush(shell);
    QPainterPath path;
    path.moveTo(base.left() + 8, base.top());
    path.lineTo(base.right() - 8, base.top());
    path.lineTo(base.right(), base.bottom());
    path.lineTo(base.left(), base.bottom());
    path.closeSubpath();
    p.drawPath(path);

    // The buzzer grille: a ring of holes, warm while it sounds.
    const QPointF centre(base.center().x(), base.center().y() + 4);
    p.setPen(Qt::NoPen);
    p.setBrush(sounding ? QColor(255, 170, 40) : QColor(12, 12, 12));
    for (int row = -1; row <= 1; ++row) {
        for (int col = -2; col <= 2; ++col) {
            p.drawEllipse(QPointF(centre.x() + col * 9, centre.y() + row * 9), 2.6, 2.6);
        }
    }
    if (!sounding) {
        return;
    }
    // Sound waves either side; pitch B draws them wider apart.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 170, 40), 2.0, Qt::SolidLine, Qt::RoundCap));
    const double step = toneB ? 11 : 7;
    for (int i = 1; i <= 3; ++i) {
        const double r = 22 + i * step;
        const QRectF arc(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
        p.drawArc(arc, -35 * 16, 70 * 16);
        p.drawArc(arc, 145 * 16, 70 * 16);
    }
}

// Where the parts of the tower lie in a view of this size.
struct Scene {
    double left = 0;
    double top = 0;
    std::array<std::optional<QRectF>, kUnitCount> bodies{};
    QRectF base;
};

Scene sceneFor(QSize size, const std::array<bool, kUnitCount>& mounted) {
    Scene scene;
    const auto mountedCount = static_cast<int>(std::count(mounted.begin(), mounted.end(), true));
    const int stackHeight = kCapHeight + mountedCount * kUnitPitch + kBaseHeight;
    scene.left = std::max<double>(kBaseOverhang, (size.width() - kTowerWidth) / 2.0);
    scene.top = std::max<double>(kMargin, (size.height() - stackHeight) / 2.0);
    double y = scene.top + kCapHeight;
    for (std::size_t unit = 0; unit < kUnitCount; ++unit) {
        if (mounted[unit]) {
            scene.bodies[unit] =
                QRectF(scene.left + 3, y + kRingHeight, kTowerWidth - 6, kUnitHeight);
            y += kUnitPitch;
        }
    }
    scene.base =
        QRectF(scene.left - kBaseOverhang, y, kTowerWidth + 2 * kBaseOverhang, kBaseHeight);
    return scene;
}

QString captionOf(std::size_t unit, std::uint8_t code) {
    return QStringLiteral("%1\n%2").arg(
        QString::fromUtf8(kColorWords[unit].data(),
                          static_cast<qsizetype>(kColorWords[unit].size())),
        QString::fromStdString(describeLight(code)));
}

}  // namespace

TowerView::TowerView(const TowerServer& server, QWidget* parent)
    : QWidget(parent), server_(server) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TowerView::setMounted(const std::array<bool, kUnitCount>& mounted) {
    mounted_ = mounted;
    layOut();
    updateGeometry();
    update();
}

TowerView::Shown TowerView::now() const {
    return server_.Timeline().LookAt(server_.NowMs());
}

// Cuts the view into bands: from the top to halfway between the first two
// units, on between each pair of units, and the base from half a unit below
// the lowest unit's centre to the bottom. The old pictures no longer fit.
void TowerView::layOut() {
    const Scene scene = sceneFor(size(), mounted_);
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

int TowerView::lookIndex(const Band& band, const Shown& shown) const {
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

const QPixmap& TowerView::picture(Band& band, int look) {
    QPixmap& made = band.looks.at(static_cast<std::size_t>(look));
    if (!made.isNull()) {
        return made;
    }
    Shown shown;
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
    made = QPixmap(QSize(static_cast<int>(std::ceil(band.area.width() * ratio)),
                         static_cast<int>(std::ceil(band.area.height() * ratio))));
    made.setDevicePixelRatio(ratio);
    QPainter p(&made);
    p.translate(-band.area.topLeft());
    paintTower(p, size(), mounted_, shown);
    paintCaptions(p, size(), mounted_, server_.state().lights(), font(), QRegion(band.area));
    return made;
}

void TowerView::refresh() {
    const Shown next = now();
    QRect changed;
    for (const Band& band : bands_) {
        if (band.shownLook != lookIndex(band, next)) {
            changed |= band.area;
        }
    }
    if (!changed.isEmpty()) {
        update(changed);
    }
}

QSize TowerView::sizeHint() const {
    return {kTowerWidth + 2 * kBaseOverhang + 2 * kMargin,
            kCapHeight + static_cast<int>(kUnitCount) * kUnitPitch + kBaseHeight + 2 * kMargin};
}

QSize TowerView::minimumSizeHint() const {
    return sizeHint();
}

void TowerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

void TowerView::paintTower(QPainter& p, QSize size, const std::array<bool, kUnitCount>& mounted,
                           const Shown& shown) {
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient backdrop(0, 0, 0, size.height());
    backdrop.setColorAt(0.0, QColor(48, 52, 58));
    backdrop.setColorAt(1.0, QColor(24, 26, 30));
    p.fillRect(QRect(QPoint(0, 0), size), backdrop);

    const Scene scene = sceneFor(size, mounted);
    // Every glow first, so none veils a neighbouring unit.
    for (std::size_t unit = 0; unit < kUnitCount; ++unit) {
        if (scene.bodies[unit] && shown.lit[unit]) {
            paintGlow(p, *scene.bodies[unit], unitLook(unit));
        }
    }

    // The cap on top of the highest unit.
    const double left = scene.left;
    p.setPen(QPen(QColor(10, 10, 10), 1.0));
    QLinearGradient capShade(left, 0, left + kTowerWidth, 0);
    capShade.setColorAt(0.0, QColor(35, 35, 38));
    capShade.setColorAt(0.4, QColor(95, 96, 100));
    capShade.setColorAt(1.0, QColor(30, 30, 32));
    p.setBrush(capShade);
    p.drawRoundedRect(QRectF(left + 6, scene.top, kTowerWidth - 12, kCapHeight + 8), 10, 10);

    for (std::size_t unit = 0; unit < kUnitCount; ++unit) {
        if (const std::optional<QRectF>& body = scene.bodies[unit]) {
            paintRing(p, QRectF(left, body->top() - kRingHeight, kTowerWidth, kRingHeight));
            paintUnit(p, *body, unitLook(unit), shown.lit[unit]);
        }
    }
    paintBase(p, scene.base, shown.sounding, shown.toneB);
}

void TowerView::paintEvent(QPaintEvent* event) {
    const qreal ratio = devicePixelRatioF();
    if (ratio != preparedRatio_) {
        preparedRatio_ = ratio;
        layOut();
    }
    const Shown current = now();
    const QRegion& region = event->region();
    QPainter p(this);
    for (Band& band : bands_) {
        if (band.area.isEmpty() || !region.intersects(band.area)) {
            continue;
        }
        // A unit's caption is part of its band's pictures: a new pattern
        // makes them anew.
        if (!band.isBase && band.units[1]) {
            const std::uint8_t code = server_.state().lights()[*band.units[1]];
            if (code != band.captionCode) {
                band.looks = {};
                band.captionCode = code;
            }
        }
        const int look = lookIndex(band, current);
        p.drawPixmap(band.area.topLeft(), picture(band, look));
        // A band only partly repainted shows two looks at once.
        if (region.intersected(band.area) == QRegion(band.area)) {
            band.shownLook = look;
        } else {
            band.shownLook.reset();
        }
    }
}

void TowerView::paintCaptions(QPainter& p, QSize size, const std::array<bool, kUnitCount>& mounted,
                              const std::array<std::uint8_t, kUnitCount>& codes, const QFont& font,
                              const QRegion& where) {
    const Scene scene = sceneFor(size, mounted);
    p.setFont(QFont(font.family(), 10));
    for (std::size_t unit = 0; unit < kUnitCount; ++unit) {
        const std::optional<QRectF>& body = scene.bodies[unit];
        if (body && where.intersects(body->toAlignedRect())) {
            p.setPen(codes[unit] == 0 ? QColor(190, 194, 200) : QColor(250, 250, 252));
            p.drawText(plateOf(*body), Qt::AlignCenter, captionOf(unit, codes[unit]));
        }
    }
}

}  // namespace qv::tower
