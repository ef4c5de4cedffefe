#include "ui/qt/startup/compact_image.h"

#include <QHash>
#include <QList>

namespace qv::ui {

namespace {

constexpr QImage::Format kPremultiplied = QImage::Format_ARGB32_Premultiplied;

// The picture as indices into its colors, or a null image when it has more
// than a table holds. The table is kept as Qt keeps one, unpremultiplied.
QImage Indexed(const QImage& image) {
    QHash<QRgb, uchar> index;
    QList<QRgb> table;
    QImage indexed(image.size(), QImage::Format_Indexed8);
    for (int y = 0; y < image.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* to = indexed.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            auto found = index.constFind(from[x]);
            if (found == index.cend()) {
                if (table.size() == kMostIndexedColors) {
                    return {};
                }
                found = index.insert(from[x], static_cast<uchar>(table.size()));
                table.push_back(qUnpremultiply(from[x]));
            }
            to[x] = *found;
        }
    }
    indexed.setColorTable(table);
    return indexed;
}

bool IsOpaque(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 0xff) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

QImage CompactImage(const QImage& image) {
    if (image.format() != kPremultiplied || image.isNull()) {
        return image;
    }
    QImage compact = Indexed(image);
    if (compact.isNull() && IsOpaque(image)) {
        compact = image.convertToFormat(QImage::Format_RGB888);
    }
    // Only a form that paints exactly the same is worth its saving.
    if (compact.isNull() || compact.convertToFormat(kPremultiplied) != image) {
        return image;
    }
    compact.setDevicePixelRatio(image.devicePixelRatio());
    return compact;
}

}  // namespace qv::ui
