#include "tower/window/tower_painter.h"

#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

#include "tower/model/pattern_words.h"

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

UnitLook LookOf(std::size_t unit) {
    const auto& c = kUnitRgb.at(unit);
    return {QColor(c[0], c[1], c[2]), QColor(c[3], c[4], c[5])};
}

constexpr int kCapHeight = 20;
constexpr int kBaseHeight = 78;
constexpr int kTowerWidth = 120;
// Room above and below the stack, and beside the base.
constexpr int kMargin = 12;
constexpr int kBaseOverhang = 14;
// How far a lit unit's glow reaches up and down from its centre.
constexpr double kGlowReachY = kUnitHeight * 1.1;
// A band reaches half a unit above and below its unit's centre, so a glow
// touches only its own band and the two beside it; that is what lets a band
// have one look per light of those three units.
static_assert(kGlowReachY + 1 < 1.5 * kUnitPitch);

// The captions' plate on the lens, dark enough for light text on any lens,
// lit or dark.
QRectF PlateOf(const QRectF& body) {
    return body.adjusted(14, 10, -14, -10);
}

// The light a lit unit throws on its surroundings; painted before any unit
// so it never veils a neighbour.
void PaintGlow(QPainter& p, const QRectF& body, const UnitLook& look) {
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

void PaintUnit(QPainter& p, const QRectF& body, const UnitLook& look, bool lit) {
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
    p.drawRoundedRect(PlateOf(body), 5, 5);
}

void PaintRing(QPainter& p, const QRectF& ring) {
    QLinearGradient metal(ring.topLeft(), ring.topRight());
    metal.setColorAt(0.0, QColor(70, 72, 76));
    metal.setColorAt(0.4, QColor(170, 172, 178));
    metal.setColorAt(1.0, QColor(60, 62, 66));
    p.setPen(Qt::NoPen);
    p.setBrush(metal);
    p.drawRect(ring);
}

void PaintBase(QPainter& p, const QRectF& base, bool sounding, bool toneB) {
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

QString CaptionOf(std::size_t unit, std::uint8_t code) {
    return QStringLiteral("%1\n%2").arg(
        QString::fromUtf8(kColorWords[unit].data(),
                          static_cast<qsizetype>(kColorWords[unit].size())),
        QString::fromStdString(DescribeLight(code)));
}

}  // namespace

QSize TowerSizeHint() {
    return {kTowerWidth + 2 * kBaseOverhang + 2 * kMargin,
            kCapHeight + static_cast<int>(kUnitCount) * kUnitPitch + kBaseHeight + 2 * kMargin};
}

TowerScene SceneFor(QSize size, const std::array<bool, kUnitCount>& mounted) {
    TowerScene scene;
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

void PaintTower(QPainter& p, QSize size, const std::array<bool, kUnitCount>& mounted,
                const TowerLook& shown) {
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient backdrop(0, 0, 0, size.height());
    backdrop.setColorAt(0.0, QColor(48, 52, 58));
    backdrop.setColorAt(1.0, QColor(24, 26, 30));
    p.fillRect(QRect(QPoint(0, 0), size), backdrop);

    const TowerScene scene = SceneFor(size, mounted);
    // Every glow first, so none veils a neighbouring unit.
    for (std::size_t unit = 0; unit < kUnitCount; ++unit) {
        if (scene.bodies[unit] && shown.lit[unit]) {
            PaintGlow(p, *scene.bodies[unit], LookOf(unit));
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
            PaintRing(p, QRectF(left, body->top() - kRingHeight, kTowerWidth, kRingHeight));
            PaintUnit(p, *body, LookOf(unit), shown.lit[unit]);
        }
    }
    PaintBase(p, scene.base, shown.sounding, shown.toneB);
}

void PaintCaptions(QPainter& p, QSize size, const std::array<bool, kUnitCount>& mounted,
                   const std::array<std::uint8_t, kUnitCount>& codes, const QFont& font,
                   const QRegion& where) {
    const TowerScene scene = SceneFor(size, mounted);
    p.setFont(QFont(font.family(), 10));
    for (std::size_t unit = 0; unit < kUnitCount; ++unit) {
        const std::optional<QRectF>& body = scene.bodies[unit];
        if (body && where.intersects(body->toAlignedRect())) {
            p.setPen(codes[unit] == 0 ? QColor(190, 194, 200) : QColor(250, 250, 252));
            p.drawText(PlateOf(*body), Qt::AlignCenter, CaptionOf(unit, codes[unit]));
        }
    }
}

}  // namespace qv::tower
