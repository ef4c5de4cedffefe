// Draws the tower as it stands on the desk: the mounted units stacked on the
// base under their cap, each lit or dark, the glow a lit unit throws on its
// neighbours, each unit's colour and pattern written on its lens, and the
// buzzer's grille with sound waves while it sounds. Knows nothing of widgets:
// the view paints with it, and the tests draw the whole picture with it.
#pragma once

#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QRegion>
#include <QSize>

#include <array>
#include <cstdint>
#include <optional>

#include "tower/model/tower_state.h"
#include "tower/model/tower_timeline.h"

namespace qv::tower {

inline constexpr int kUnitHeight = 62;
inline constexpr int kRingHeight = 6;
// From one unit's top to the next one's.
inline constexpr int kUnitPitch = kUnitHeight + kRingHeight;

// Where the parts of the tower lie in a picture of some size.
struct TowerScene {
    double left = 0;
    double top = 0;
    std::array<std::optional<QRectF>, kUnitCount> bodies{};
    QRectF base;
};

TowerScene SceneFor(QSize size, const std::array<bool, kUnitCount>& mounted);
// Room for all five units with a margin all round.
QSize TowerSizeHint();
// The picture without the captions.
void PaintTower(QPainter& p, QSize size, const std::array<bool, kUnitCount>& mounted,
                const TowerLook& shown);
// Each mounted unit's colour and pattern on its lens, where it meets `where`.
void PaintCaptions(QPainter& p, QSize size, const std::array<bool, kUnitCount>& mounted,
                   const std::array<std::uint8_t, kUnitCount>& codes, const QFont& font,
                   const QRegion& where);

}  // namespace qv::tower
