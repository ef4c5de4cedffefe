// The Qt side of an Image: the pixmap at its final size, and for icons an
// icon made of it. Both are made at their first use on the window's thread,
// so a picture that is never shown costs nothing.
#pragma once

#include <QIcon>
#include <QPixmap>

#include <functional>
#include <utility>

#include "ui/image.h"

namespace qv::ui {

class QtPixels final : public Image::Pixels {
  public:
    // `isIcon`: the picture stands for a scalable icon.
    QtPixels(std::function<QPixmap()> draw, bool isIcon)
        : draw_(std::move(draw)), isIcon_(isIcon) {}

    // Only on the window's thread.
    const QPixmap& Pixmap() const {
        if (draw_) {
            pixmap_ = std::exchange(draw_, nullptr)();
        }
        return pixmap_;
    }
    // Null for a bitmap.
    QIcon Icon() const { return isIcon_ ? QIcon(Pixmap()) : QIcon(); }

  private:
    mutable std::function<QPixmap()> draw_;
    mutable QPixmap pixmap_;
    bool isIcon_;
};

}  // namespace qv::ui
