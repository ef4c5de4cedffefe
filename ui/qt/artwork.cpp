#include "ui/qt/artwork.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "ui/dialog_template.h"
#include "ui/qt/qt_pixels.h"
#include "ui/qt/startup/artwork_cache.h"
#include "ui/qt/startup/artwork_prefetch.h"
#include "ui/qt/startup/compact_image.h"

namespace qv::ui {

namespace {

constexpr QRgb kOpaqueBlack = 0xff000000;
constexpr double kRatioScale = 1000.0;

// How a picture fills its pixels: bitmaps are stretched to the size asked
// for, icons keep their proportions as Qt's scalable icons do.
enum class Fit { Stretch = 1, KeepAspect = 2 };

QString BitmapPath(int resource) {
    return QStringLiteral(":/art/bitmap_%1.svg").arg(resource);
}
QString IconPath(int resource) {
    return QStringLiteral(":/art/icon_%1.svg").arg(resource);
}

// Drawn by Qt's SVG image plugin, which is loaded only when a picture is not
// in the disk cache yet; its renderer fills the size asked for.
QImage Draw(const QByteArray& svg, QSize pixels, Fit fit) {
    QBuffer source;
    source.setData(svg);
    QImageReader reader(&source, "svg");
    QSize size = pixels;
    if (fit == Fit::KeepAspect && !reader.size().isEmpty()) {
        size = reader.size().scaled(pixels, Qt::KeepAspectRatio);
    }
    reader.setScaledSize(size);
    QImage image = reader.read();
    if (image.isNull()) {
        return {};
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The picture from the disk cache, else drawn and kept there.
QPixmap Load(const QString& path, QSize pixels, double devicePixelRatio, Fit fit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray svg = file.readAll();
    const ArtworkCache cache;
    const QByteArray key = ArtworkCache::Key(svg, pixels, static_cast<int>(fit));
    std::optional<QImage> image;
    if (ArtworkPrefetch* prefetch = ArtworkPrefetch::Current()) {
        image = prefetch->Take(key);
    }
    if (!image) {
        image = cache.Find(key);
    }
    if (!image) {
        image = CompactImage(Draw(svg, pixels, fit));
        if (image->isNull()) {
            return {};
        }
        cache.Store(key, *image);
    }
    image->setDevicePixelRatio(devicePixelRatio);
    // Kept in its compact form: Qt paints from any form, and the pixmap takes
    // the image's pixels over rather than copying them.
    return QPixmap::fromImage(std::move(*image), Qt::NoFormatConversion);
}

// One set of pixels per picture, size and fit while any image holds them:
// seven arrows of one kind are drawn once.
std::shared_ptr<const QtPixels> Shared(const QString& path, QSize pixels, double devicePixelRatio,
                                       Fit fit) {
    using Key = std::tuple<QString, int, int, int, int>;
    static std::map<Key, std::weak_ptr<const QtPixels>> live;
    const Key key{path, pixels.width(), pixels.height(), qRound(devicePixelRatio * kRatioScale),
                  static_cast<int>(fit)};
    if (auto it = live.find(key); it != live.end()) {
        if (std::shared_ptr<const QtPixels> pixels = it->second.lock()) {
            return pixels;
        }
    }
    std::erase_if(live, [](const auto& entry) { return entry.second.expired(); });
    auto made = std::make_shared<const QtPixels>(
        [path, pixels, devicePixelRatio, fit] { return Load(path, pixels, devicePixelRatio, fit); },
        fit == Fit::KeepAspect);
    live[key] = made;
    if (fit == Fit::KeepAspect) {
        // Icons are few and small: they stay for the program's life, so a
        // dialog opened again paints the same pixmaps and Qt's caches of
        // them are hit rather than filled anew.
        static std::vector<std::shared_ptr<const QtPixels>> icons;
        icons.push_back(made);
    }
    return made;
}

// The sizes a window manager is offered when the icon names none.
constexpr std::array kWindowIconSizes{16, 32, 64, 128};

// One picture of a window's icon: the square size it was asked at, and the
// pixmap drawn in the artwork's proportions.
struct WindowIconPicture {
    QSize asked;
    QPixmap pixmap;
};

std::vector<WindowIconPicture> DrawWindowIcon(int resource) {
    std::vector<WindowIconPicture> pictures;
    for (int size : kWindowIconSizes) {
        const QSize asked(size, size);
        QPixmap pixmap = Load(IconPath(resource), asked, 1.0, Fit::KeepAspect);
        if (!pixmap.isNull()) {
            pictures.push_back({asked, std::move(pixmap)});
        }
    }
    return pictures;
}

QIcon IconOf(const std::vector<WindowIconPicture>& pictures) {
    QIcon icon;
    for (const WindowIconPicture& picture : pictures) {
        icon.addPixmap(picture.pixmap);
    }
    return icon;
}

// The size a picture of a window's icon was asked at, and drawn at.
struct IconSize {
    QSize asked;
    QSize drawn;
};

// A window's icon that holds no pixels: a window manager is handed the icon
// once per window, so each size is read from the artwork cache when asked for
// instead of staying in memory for the program's life. Where an icon of
// pixmaps would give one of its pictures as it is (that size, or the largest
// for a larger size), that picture alone is read; anything else is answered
// by the icon of all sizes, read for the call.
class WindowIconEngine final : public QIconEngine {
  public:
    WindowIconEngine(int resource, std::vector<IconSize> pictures)
        : resource_(resource), pictures_(std::move(pictures)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        if (const auto* whole = WholePicture(size, mode, state)) {
            return Load(IconPath(resource_), whole->asked, 1.0, Fit::KeepAspect);
        }
        return IconOf(DrawWindowIcon(resource_)).pixmap(size, 1.0, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        if (const auto* whole = WholePicture(size, mode, state)) {
            return whole->drawn;
        }
        return pixmap(size, mode, state).size();
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatio()
                                                         : qGuiApp->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        QList<QSize> sizes;
        if (mode == QIcon::Normal && state == QIcon::Off) {
            for (const auto& picture : pictures_) {
                sizes.push_back(picture.drawn);
            }
        }
        return sizes;
    }
    QIconEngine* clone() const override {
        // Qt's interface: the caller owns the copy.
        return std::make_unique<WindowIconEngine>(*this).release();
    }

  private:
    // The picture given unscaled for `size`: the one drawn at that size, or
    // the largest when it fits in `size`, as Qt picks among an icon's pixmaps.
    const IconSize* WholePicture(QSize size, QIcon::Mode mode, QIcon::State state) const {
        if (mode != QIcon::Normal || state != QIcon::Off || pictures_.empty()) {
            return nullptr;
        }
        const auto exact = std::find_if(pictures_.begin(), pictures_.end(),
                                        [size](const auto& p) { return p.drawn == size; });
        if (exact != pictures_.end()) {
            return &*exact;
        }
        const auto largest =
            std::max_element(pictures_.begin(), pictures_.end(), [](const auto& a, const auto& b) {
                return a.drawn.width() * a.drawn.height() < b.drawn.width() * b.drawn.height();
            });
        if (largest->drawn.width() <= size.width() && largest->drawn.height() <= size.height()) {
            return &*largest;
        }
        return nullptr;
    }

    int resource_;
    std::vector<IconSize> pictures_;  // in the order they were drawn
};

QSize DevicePixels(int width, int height, double devicePixelRatio) {
    return {qRound(width * devicePixelRatio), qRound(height * devicePixelRatio)};
}

}  // namespace

// Nothing is drawn here: a picture is read from the disk cache, or drawn, the
// first time it is shown.
Image RenderBitmap(int resource, int width, int height, double devicePixelRatio) {
    const QString path = BitmapPath(resource);
    if (width <= 0 || height <= 0 || !QFile::exists(path)) {
        return {};
    }
    return Image(resource, width, height,
                 Shared(path, DevicePixels(width, height, devicePixelRatio), devicePixelRatio,
                        Fit::Stretch));
}

Image RenderIcon(int resource, double devicePixelRatio) {
    const QString path = IconPath(resource);
    if (!QFile::exists(path)) {
        return {};
    }
    constexpr int kSize = kStandardIconSize;
    return Image(resource, kSize, kSize,
                 Shared(path, DevicePixels(kSize, kSize, devicePixelRatio), devicePixelRatio,
                        Fit::KeepAspect));
}

QIcon WindowIcon(int resource) {
    std::vector<IconSize> sizes;
    for (const WindowIconPicture& picture : DrawWindowIcon(resource)) {
        sizes.push_back({picture.asked, picture.pixmap.size()});
    }
    if (sizes.empty()) {
        return {};
    }
    // Qt's interface: the icon owns its engine.
    return QIcon(std::make_unique<WindowIconEngine>(resource, std::move(sizes)).release());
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
