/*
 * Draws the tower from the server's state at the moment of each paint: glows first, then the cap,
 * the rings and lenses with their captions, and the base with its grille. now() turns codes and
 * elapsed times into on and off flags for both paintEvent() and refresh(). paintEvent() also
 * records where each part lies and what it showed; refresh() compares a new sample with that
 * record and queues repaints of the areas that differ. Those areas are empty until the first
 * paint.
 */
#include "tower/tower_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <optional>

#include "tower/describe.h"
#include "tower/patterns.h"
#include "tower/tower_server.h"

namespace qv::tower {

namespace {

struct UnitLook {
    QColor lit;
    QColor dark;
};

// One row per unit, top of the stack first: red, green and blue when lit, then the same three when
// dark. The row order must match the unit index used for the server's lights.
constexpr std::array<std::array<int, 6>, kUnitCount> kUnitRgb{{
    {235, 35, 35, 95, 35, 35},       // red
    {255, 200, 0, 100, 85, 25},      // yellow
    {40, 215, 70, 30, 80, 40},       // green
    {40, 120, 255, 30, 45, 95},      // blue
    {250, 252, 255, 135, 140, 148},  // clear
}};

UnitLook lookOf(std::size_t unit) {
    const auto& c = kUnitRgb.at(unit);
    return {QColor(c[0], c[1], c[2]), QColor(c[3], c[4], c[5])};
}

constexpr int kUnitHeight = 62;
constexpr int kCapHeight = 20;
constexpr int kRingHeight = 6;
constexpr int kBaseHeight = 78;
constexpr int kTowerWidth = 120;
constexpr int kMargin = 24;
constexpr int kCaptionWidth = 150;

// Where a unit's glow reaches: repainting this covers every change of the
// unit going on or off.
QRect glowArea(const QRectF& body) {
    // Half extents, two pixels more than the ellipse in paintGlow() to take in its soft edge: a
    // lens of 114 by 62 gives 110.3 by 70.2. Change the factors in both places together, or a
    // light going off can leave part of its halo behind.
    const QPointF reach(body.width() * 0.95 + 2, body.height() * 1.1 + 2);
    return QRectF(body.center() - reach, body.center() + reach).toAlignedRect();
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
    p.drawEllipse(body.center(), body.width() * 0.95, body.height() * 1.1);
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
    // One rib every 12 pixels, ending before the last 6: a lens 114 wide gets eight, at 12 to 96.
    for (double x = body.left() + 12; x < body.right() - 6; x += 12) {
        p.drawLine(QPointF(x, body.top() + 6), QPointF(x, body.bottom() - 6));
    }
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
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: this
        // arc spans -35 to 35 degrees on the right, the next 145 to 215 on the left.
        p.drawArc(arc, -35 * 16, 70 * 16);
        p.drawArc(arc, 145 * 16, 70 * 16);
    }
}

}  // namespace

TowerView::TowerView(const TowerServer& server, QWidget* parent)
    : QWidget(parent), server_(server) {
    // Qt no longer clears the background before a paint, so paintEvent() has to cover every pixel
    // itself; its backdrop fill does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Repaints the whole widget, since the stack is centred by its height: taking away one unit
// shortens it by 68 pixels and, where there is room, moves its top down by 34.
void TowerView::setMounted(const std::array<bool, kUnitCount>& mounted) {
    mounted_ = mounted;
    updateGeometry();
    update();
}

TowerView::Shown TowerView::now() const {
    Shown shown;
    const TowerState& state = server_.state();
    for (std::size_t unit = 0; unit < kUnitCount; ++unit) {
        shown.lit[unit] = lightIsOn(state.lights()[unit], server_.lightElapsedMs(unit));
    }
    const BuzzerSetting& buzzer = state.buzzer();
    // Code 0 is silence and patterns are numbered from 1, hence the index minus one below. A code
    // above the maximum stays silent too instead of indexing past the table.
    if (buzzer.code != 0 && buzzer.code <= kMaxBuzzerCode) {
        const long long elapsed = server_.buzzerElapsedMs();
        const Pulse* pulse = activePulse(kBuzzerPatterns[buzzer.code - 1u], elapsed);
        // An empty result is treated as one repeat left, so the buzzer keeps sounding; a count
        // that has reached 0 silences it even within a pulse.
        const std::optional<int> left = buzzerRepeatsLeft(buzzer.code, buzzer.count, elapsed);
        const std::uint8_t pitch = pulse != nullptr && pulse->toneB ? buzzer.pitchB : buzzer.pitchA;
        shown.sounding = pulse != nullptr && left.value_or(1) > 0 && pitch != kPitchOffCode;
        shown.toneB = pulse != nullptr && pulse->toneB;
    }
    return shown;
}

// Leaves shown_ alone: update() only queues a paint, and paintEvent() writes the record when it
// runs, so a difference found here is found again until then.
void TowerView::refresh() {
    const Shown next = now();
    for (std::size_t unit = 0; unit < kUnitCount; ++unit) {
        if (next.lit[unit] != shown_.lit[unit]) {
            update(unitAreas_[unit]);
        }
    }
    if (next.sounding != shown_.sounding || next.toneB != shown_.toneB) {
        update(buzzerArea_);
    }
}

// Leaves room for all units, mounted or not, so the hint stays the same when units come and go.
// With five units it is 338 wide and 20 + 5 * 68 + 78 + 48 = 486 high.
QSize TowerView::sizeHint() const {
    return {kTowerWidth + 2 * kMargin + kCaptionWidth + 20,
            kCapHeight + static_cast<int>(kUnitCount) * (kUnitHeight + kRingHeight) + kBaseHeight +
                2 * kMargin};
}

QSize TowerView::minimumSizeHint() const {
    return sizeHint();
}

void TowerView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Spans the whole widget, not just the part being repainted, so a partial paint matches the
    // pixels around it.
    QLinearGradient backdrop(0, 0, 0, height());
    backdrop.setColorAt(0.0, QColor(48, 52, 58));
    backdrop.setColorAt(1.0, QColor(24, 26, 30));
    p.fillRect(rect(), backdrop);

    const auto mountedCount = static_cast<int>(std::count(mounted_.begin(), mounted_.end(), true));
    const int stackHeight = kCapHeight + mountedCount * (kUnitHeight + kRingHeight) + kBaseHeight;
    const double left =
        std::max<double>(kMargin + 20, (width() - kTowerWidth - kCaptionWidth) / 2.0);
    const double top = std::max<double>(kMargin, (height() - stackHeight) / 2.0);

    // Where each mounted unit's lens sits, top to bottom.
    const TowerState& state = server_.state();
    // Sampled once, so that glow, lens and the record kept at the end agree even if a pattern
    // flips during the paint.
    const Shown current = now();
    std::array<std::optional<QRectF>, kUnitCount> bodies{};
    const std::array<bool, kUnitCount>& lit = current.lit;
    double y = top + kCapHeight;
    for (std::size_t unit = 0; unit < kUnitCount; ++unit) {
        if (!mounted_[unit]) {
            continue;
        }
        bodies[unit] = QRectF(left + 3, y + kRingHeight, kTowerWidth - 6, kUnitHeight);
        unitAreas_[unit] = glowArea(*bodies[unit]);
        y += kRingHeight + kUnitHeight;
        if (lit[unit]) {
            paintGlow(p, *bodies[unit], lookOf(unit));
        }
    }

    // The cap on top of the highest unit.
    p.setPen(QPen(QColor(10, 10, 10), 1.0));
    QLinearGradient capShade(left, 0, left + kTowerWidth, 0);
    capShade.setColorAt(0.0, QColor(35, 35, 38));
    capShade.setColorAt(0.4, QColor(95, 96, 100));
    capShade.setColorAt(1.0, QColor(30, 30, 32));
    p.setBrush(capShade);
    // Eight pixels taller than its slot; the first ring and lens, or the base when nothing is
    // mounted, are painted over the excess and leave no gap.
    p.drawRoundedRect(QRectF(left + 6, top, kTowerWidth - 12, kCapHeight + 8), 10, 10);

    p.setFont(QFont(font().family(), 10));
    for (std::size_t unit = 0; unit < kUnitCount; ++unit) {
        if (!bodies[unit]) {
            continue;
        }
        const QRectF& body = *bodies[unit];
        paintRing(p, QRectF(left, body.top() - kRingHeight, kTowerWidth, kRingHeight));
        paintUnit(p, body, lookOf(unit), lit[unit]);

        const std::uint8_t code = state.lights()[unit];
        const QString caption = QStringLiteral("%1  %2").arg(
            QString::fromUtf8(kColorWords[unit].data(),
                              static_cast<qsizetype>(kColorWords[unit].size())),
            QString::fromStdString(describeLight(code)));
        // Goes by the code and not by lit, so the caption of a blinking light keeps a steady
        // colour.
        p.setPen(code == 0 ? QColor(140, 145, 150) : QColor(230, 232, 235));
        p.drawText(QRectF(left + kTowerWidth + 16, body.top(), kCaptionWidth - 16, kUnitHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, caption);
    }

    // y has passed the last lens, so the base stands right beneath it, or beneath the cap when no
    // unit is mounted.
    const QRectF base(left - 14, y, kTowerWidth + 28, kBaseHeight);
    // The base and the waves either side of its grille.
    buzzerArea_ = base.adjusted(-20, -60, 20, 0).toAlignedRect();
    paintBase(p, base, current.sounding, current.toneB);

    // Only what this paint reached is now on screen.
    const QRegion& painted = event->region();
    for (std::size_t unit = 0; unit < kUnitCount; ++unit) {
        if (painted.intersects(unitAreas_[unit])) {
            shown_.lit[unit] = current.lit[unit];
        }
    }
    if (painted.intersects(buzzerArea_)) {
        shown_.sounding = current.sounding;
        shown_.toneB = current.toneB;
    }
}

}  // namespace qv::tower
