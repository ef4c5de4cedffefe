#include "ui/qt/artwork.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

#include "ui/dialog_template.h"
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

// Start-up loads some twenty bitmaps; they are drawn side by side on the
// worker threads while the window goes on setting itself up.
Image RenderBitmap(int resource, int width, int height, double devicePixelRatio) {
    QString path = BitmapPath(resource);
    if (width <= 0 || height <= 0 || !QFile::exists(path)) {
        return {};
    }
    const QSize pixels(qRound(width * devicePixelRatio), qRound(height * devicePixelRatio));
    QFuture<QImage> drawing = QtConcurrent::run([path = std::move(path), pixels, devicePixelRatio] {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QSvgRenderer renderer(path);
        renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
        {
            QPainter painter(&image);
            renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
        }
        image.setDevicePixelRatio(devicePixelRatio);
        return image;
    });
    return Image(resource, width, height, std::make_shared<QtPixels>(std::move(drawing)));
}

Image RenderIcon(int resource, double devicePixelRatio) {
    const QString path = IconPath(resource);
    if (!QFile::exists(path)) {
        return {};
    }
    QIcon icon(path);
    constexpr int kSize = kStandardIconSize;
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
