/*
 * Saves drawn pictures as files and gives them back only if they pass a chain of checks. Key
 * digests what a picture is drawn from, PathOf turns that digest into a file name, and the header
 * repeats it. Store writes header, color table and pixels in that order, and Find reads them in
 * the same order. Both give up quietly: Find returns nothing and Store leaves without a report.
 */
#include "ui/qt/startup/artwork_cache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "ui/qt/startup/compact_image.h"

namespace qv::ui {

namespace {

// Bump when the file layout or the way pictures are drawn changes.
constexpr char kMagic[8] = {'Q', 'V', 'A', 'R', 'T', '\0', '\0', '\3'};
// The forms a picture is kept in (see CompactImage); an indexed one has its
// table of colors between the header and the pixels.
constexpr std::array kFormats{QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888,
                              QImage::Format_Indexed8};

// Written and read as raw memory, so the order and size of the fields are the file format. They
// leave no gaps: 8 + 20 + 5 * 4 = 48 bytes put the checksum on an 8-byte boundary, 56 bytes in
// all.
struct Header {
    char magic[8];
    char key[20];  // the file's own name, so a renamed file is refused
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t bytesPerLine;
    std::uint32_t format;
    std::uint32_t colors;    // entries of the table of an indexed picture, else 0
    std::uint64_t checksum;  // of the table and the pixels
};

// Tested on the plain number, before Find casts it to a QImage::Format.
bool Known(std::uint32_t format) {
    return std::any_of(kFormats.begin(), kFormats.end(), [format](QImage::Format f) {
        return static_cast<std::uint32_t>(f) == format;
    });
}

// A fast digest of the size, the table and the pixels: enough to tell a
// truncated or damaged file.
std::uint64_t Checksum(const Header& header, const QList<QRgb>& table, const uchar* data,
                       std::size_t size) {
    constexpr std::uint64_t kPrime = 0x100000001b3ULL;
    std::uint64_t hash = 0xcbf29ce484222325ULL ^ size;
    // Two 32-bit fields fill one word, one in each half, so 16 by 32 and 32 by 16 hash
    // differently.
    hash = (hash ^ ((std::uint64_t{header.width} << 32) | header.height)) * kPrime;
    hash = (hash ^ ((std::uint64_t{header.format} << 32) | header.colors)) * kPrime;
    for (const QRgb color : table) {
        hash = (hash ^ color) * kPrime;
    }
    std::size_t i = 0;
    // Takes eight bytes a round and the rest singly: 20 bytes make two words and four single
    // bytes. memcpy avoids relying on the alignment of the data.
    for (; i + sizeof(std::uint64_t) <= size; i += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, data + i, sizeof word);
        hash = (hash ^ word) * kPrime;
        // Multiplying carries changes only towards the high bits; this folds them back into the
        // low ones.
        hash ^= hash >> 29;
    }
    for (; i < size; ++i) {
        hash = (hash ^ data[i]) * kPrime;
    }
    return hash;
}

}  // namespace

ArtworkCache::ArtworkCache() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!base.isEmpty()) {
        folder_ = base + QStringLiteral("/qvusb-demo/artwork");
    }
}

// SHA-1 gives 20 bytes, the size of Header::key. The magic is part of the digest, so bumping it
// also changes the file names, and files of the former layout are no longer looked up.
QByteArray ArtworkCache::Key(const QByteArray& source, QSize pixels, int variant) {
    QCryptographicHash digest(QCryptographicHash::Sha1);
    digest.addData(QByteArrayView(kMagic, sizeof kMagic));
    const std::int32_t numbers[] = {pixels.width(), pixels.height(), variant};
    digest.addData(QByteArrayView(reinterpret_cast<const char*>(numbers), sizeof numbers));
    digest.addData(source);
    return digest.result();
}

QString ArtworkCache::PathOf(const QByteArray& key) const {
    return folder_ + QLatin1Char('/') + QString::fromLatin1(key.toHex()) + QStringLiteral(".art");
}

std::optional<QImage> ArtworkCache::Find(const QByteArray& key) const {
    // Bounds each side to 16384 pixels, which keeps the 32-bit line arithmetic below from
    // overflowing.
    constexpr std::uint32_t kLargest = 1 << 14;
    if (folder_.isEmpty() || key.size() != sizeof(Header::key)) {
        return std::nullopt;
    }
    QFile file(PathOf(key));
    Header header{};
    if (!file.open(QIODevice::ReadOnly) ||
        file.read(reinterpret_cast<char*>(&header), sizeof header) != sizeof header ||
        std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 ||
        std::memcmp(header.key, key.constData(), sizeof header.key) != 0 || !Known(header.format) ||
        header.width == 0 || header.height == 0 || header.width > kLargest ||
        header.height > kLargest) {
        return std::nullopt;
    }
    const auto format = static_cast<QImage::Format>(header.format);
    const bool indexed = format == QImage::Format_Indexed8;
    // Lines padded to 32 bits, as QImage keeps them.
    const auto bitsPerPixel =
        static_cast<std::uint32_t>(QImage::toPixelFormat(format).bitsPerPixel());
    // Rounds up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // units, so 16 bytes.
    const std::uint32_t bytesPerLine = (header.width * bitsPerPixel + 31) / 32 * 4;
    const qint64 tableSize = qint64{header.colors} * qint64{sizeof(QRgb)};
    const qint64 size = qint64{bytesPerLine} * header.height;
    // An indexed picture must have a table within the limit, the other forms none. The file size
    // must match exactly, so a short file or one with extra bytes is refused before the image is
    // allocated.
    if ((indexed ? header.colors == 0 || header.colors > std::uint32_t{kMostIndexedColors}
                 : header.colors != 0) ||
        header.bytesPerLine != bytesPerLine ||
        file.size() != qint64{sizeof header} + tableSize + size) {
        return std::nullopt;
    }
    QImage image(static_cast<int>(header.width), static_cast<int>(header.height), format);
    // The pixels are read straight into the image's buffer, so its layout must be the one computed
    // above. A failed allocation shows up as a null image.
    if (image.isNull() || image.bytesPerLine() != static_cast<qsizetype>(bytesPerLine) ||
        image.sizeInBytes() != size) {
        return std::nullopt;
    }
    QList<QRgb> table(header.colors);
    // The table comes before the pixels in the file. For a form without colors it is empty and
    // this read asks for zero bytes.
    if (file.read(reinterpret_cast<char*>(table.data()), tableSize) != tableSize ||
        file.read(reinterpret_cast<char*>(image.bits()), size) != size ||
        Checksum(header, table, image.constBits(), static_cast<std::size_t>(size)) !=
            header.checksum) {
        return std::nullopt;
    }
    if (indexed) {
        // An index past the table would make Qt read past it.
        for (int y = 0; y < image.height(); ++y) {
            const uchar* line = image.constScanLine(y);
            // Looks at the width only, not at the padding that ends a line.
            if (*std::max_element(line, line + image.width()) >= header.colors) {
                return std::nullopt;
            }
        }
        image.setColorTable(table);
    }
    return image;
}

// A picture whose form, table or key size Find would refuse is turned away before the folder is
// created.
void ArtworkCache::Store(const QByteArray& key, const QImage& image) const {
    const QList<QRgb> table = image.colorTable();
    const bool tableFits = image.format() == QImage::Format_Indexed8
                               ? !table.isEmpty() && table.size() <= kMostIndexedColors
                               : table.isEmpty();
    if (folder_.isEmpty() || image.isNull() || !Known(static_cast<std::uint32_t>(image.format())) ||
        !tableFits || key.size() != sizeof(Header::key) || !QDir().mkpath(folder_)) {
        return;
    }
    Header header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    std::memcpy(header.key, key.constData(), sizeof header.key);
    header.width = static_cast<std::uint32_t>(image.width());
    header.height = static_cast<std::uint32_t>(image.height());
    header.bytesPerLine = static_cast<std::uint32_t>(image.bytesPerLine());
    header.format = static_cast<std::uint32_t>(image.format());
    header.colors = static_cast<std::uint32_t>(table.size());
    const auto size = static_cast<std::size_t>(image.sizeInBytes());
    // Comes after the other fields are set, because Checksum mixes in the width, height, format
    // and color count from the header.
    header.checksum = Checksum(header, table, image.constBits(), size);
    // Written whole under a temporary name, then renamed: a reader sees the
    // old file, the new one, or none.
    QSaveFile file(PathOf(key));
    if (!file.open(QIODevice::WriteOnly)) {
        return;
    }
    file.write(reinterpret_cast<const char*>(&header), sizeof header);
    file.write(reinterpret_cast<const char*>(table.constData()),
               static_cast<qint64>(table.size() * qsizetype{sizeof(QRgb)}));
    file.write(reinterpret_cast<const char*>(image.constBits()), static_cast<qint64>(size));
    // The writes above go unchecked because QSaveFile remembers a failed write; commit then drops
    // the temporary file and leaves the former one in place.
    file.commit();
}

}  // namespace qv::ui
