// The Qt side of an Image: the rendered pixmap, and for icons the scalable icon.
// A bitmap may still be drawing on a worker thread; its first use on the
// window's thread waits for it, and every later use gets the same pixmap.
#pragma once

#include <QFuture>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <utility>

#include "ui/image.h"

namespace qv::ui {

class QtPixels final : public Image::Pixels {
  public:
    QtPixels(QPixmap pixmap, QIcon icon) : icon(std::move(icon)), pixmap_(std::move(pixmap)) {}
    explicit QtPixels(QFuture<QImage> drawing) : drawing_(std::move(drawing)) {}

    // Only on the window's thread.
    const QPixmap& Pixmap() const {
        if (drawing_.isValid()) {
            pixmap_ = QPixmap::fromImage(drawing_.result());
            drawing_ = {};
        }
        return pixmap_;
    }

    const QIcon icon;

  private:
    mutable QFuture<QImage> drawing_;
    mutable QPixmap pixmap_;
};

}  // namespace qv::ui
