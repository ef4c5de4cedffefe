#include "ui/qt/artwork.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <memory>

#include "res/artwork_sizes.h"
#include "ui/qt/qt_pixels.h"

namespace qv::ui {

namespace {

constexpr QRgb kOpaqueBlack = 0xff000000;

QString BitmapPath(int resource) {
    return QStringLiteral(":/art/bitmap_%1.svg").arg(resource);
}
QString IconPath(int resource) {
    return QStringLiteral(":/art/icon_%1.svg").arg(resource);
}

}  // namespace

Image RenderBitmap(int resource, int width, int height, double devicePixelRatio) {
    const QString path = BitmapPath(resource);
    if (width <= 0 || height <= 0 || !QFile::exists(path)) {
        return {};
    }
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) {
        return {};
    }
    renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
    QPixmap pixmap(qRound(width * devicePixelRatio), qRound(height * devicePixelRatio));
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        renderer.render(&painter, QRectF(0, 0, pixmap.width(), pixmap.height()));
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return Image(resource, width, height, std::make_shared<QtPixels>(std::move(pixmap), QIcon()));
}

Image RenderBitmap(int resource, double devicePixelRatio) {
    const res::ArtworkSize* size = res::FindArtworkSize(resource);
    return size == nullptr ? Image{}
                           : RenderBitmap(resource, size->width, size->height, devicePixelRatio);
}

Image RenderIcon(int resource, double devicePixelRatio) {
    const QString path = IconPath(resource);
    if (!QFile::exists(path)) {
        return {};
    }
    QIcon icon(path);
    constexpr int kSize = res::kStandardIconSize;
    QPixmap pixmap = icon.pixmap(QSize(kSize, kSize), devicePixelRatio);
    if (pixmap.isNull()) {
        return {};
    }
    return Image(resource, kSize, kSize,
                 std::make_shared<QtPixels>(std::move(pixmap), std::move(icon)));
}

std::vector<QPixmap> CutCells(const QPixmap& strip, int cellWidth, int cellHeight) {
    std::vector<QPixmap> cells;
    if (strip.isNull() || cellWidth <= 0 || cellHeight <= 0) {
        return cells;
    }
    const double dpr = strip.devicePixelRatio();
    const QSizeF logical = strip.deviceIndependentSize();
    const int columns = static_cast<int>(logical.width()) / cellWidth;
    const int rows = static_cast<int>(logical.height()) / cellHeight;
    const QImage image = strip.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QRect source(qRound(column * cellWidth * dpr), qRound(row * cellHeight * dpr),
                               qRound(cellWidth * dpr), qRound(cellHeight * dpr));
            QImage cell = image.copy(source);
            for (int y = 0; y < cell.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(cell.scanLine(y));
                for (int x = 0; x < cell.width(); ++x) {
                    if (line[x] == kOpaqueBlack) {
                        line[x] = 0;
                    }
                }
            }
            QPixmap pixmap = QPixmap::fromImage(std::move(cell));
            pixmap.setDevicePixelRatio(dpr);
            cells.push_back(std::move(pixmap));
        }
    }
    return cells;
}

}  // namespace qv::ui
