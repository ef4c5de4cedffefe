// The Qt side of an Image: the rendered pixmap, and for icons the scalable icon.
#pragma once

#include <QIcon>
#include <QPixmap>

#include <utility>

#include "ui/image.h"

namespace qv::ui {

struct QtPixels final : Image::Pixels {
    QtPixels(QPixmap p, QIcon i) : pixmap(std::move(p)), icon(std::move(i)) {}
    const QPixmap pixmap;
    const QIcon icon;
};

}  // namespace qv::ui
