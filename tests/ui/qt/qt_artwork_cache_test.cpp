// Rendered artwork kept on disk: a picture read back is the picture drawn,
// and a damaged, stale or foreign file is never used but drawn again. What
// one start used is read ahead by the next, and only that. Pictures are held
// in the smallest form that paints exactly the same pixels.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>

#include <filesystem>
#include <functional>

#include "res/resource_ids.h"
#include "support/temp_dir.h"
#include "ui/qt/artwork.h"
#include "ui/qt/qt_pixels.h"
#include "ui/qt/startup/artwork_cache.h"
#include "ui/qt/startup/artwork_prefetch.h"
#include "ui/qt/startup/compact_image.h"

namespace qv::ui::test {
namespace {

// Holds exactly two colors, a translucent 4 x 2 block on a transparent ground. The test of an
// index past the table counts on that number.
QImage Picture() {
    QImage image(QSize(7, 5), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(1, 1, 4, 2, QColor(200, 30, 60, 128));
    return image;
}

// More than 256 colors: 40 x 10 pixels, each of its own.
QImage Gradient(bool opaque) {
    // 40 x 10 gives 400 different colors, more than an 8-bit index can address. Red ends at 234
    // and green at 225, so neither wraps, while x * y reaches 351 and needs the remainder. The
    // translucent alpha runs from 40 to 235, so no pixel of that variant is opaque.
    QImage image(QSize(40, 10), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, qRgba(x * 6, y * 25, (x * y) % 256, opaque ? 255 : 40 + x * 5));
        }
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Only the size and format of the argument survive, since fill replaces every pixel. The result
// has two opaque colors in a format that could hold alpha, so its opacity shows only in the
// pixels.
QImage Opaque(QImage image) {
    image.fill(QColor(20, 40, 60));
    image.setPixelColor(2, 2, QColor(250, 250, 250));
    return image;
}

// The key is built from the source text, size and variant, not from the picture. Tests can
// therefore store any image under it, even the 40 x 10 gradient under a key made for 7 x 5.
QByteArray PictureKey(int variant = 1) {
    return ArtworkCache::Key("<svg/>", QSize(7, 5), variant);
}

// Gives a null string unless the folder holds exactly one file, and Edit then fails on opening it.
// Where a folder holds more, as in the prefetch test, the caller has to name the file itself.
QString OnlyFile(const QString& folder) {
    const QStringList files = QDir(folder).entryList(QDir::Files);
    return files.size() == 1 ? folder + QLatin1Char('/') + files.front() : QString();
}

// Reads the whole file, changes the bytes in memory and writes them back. Emptying the file first
// is what lets a change shorten it; otherwise the old tail would stay behind the new content. A
// failed open ends only this function, not the test that called it.
void Edit(const QString& path, const std::function<void(QByteArray&)>& change) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    change(bytes);
    file.resize(0);
    file.seek(0);
    file.write(bytes);
}

TEST(ArtworkCache, APictureComesBackAsItWasStored) {
    qv::test::TempDir dir;
    // Nothing here creates the folders a and b, so Store has to make the whole path, and the Find
    // before it must report a plain miss.
    const ArtworkCache cache(QString::fromStdString(dir.Path().string()) + "/a/b");
    EXPECT_FALSE(cache.Find(PictureKey()).has_value());
    cache.Store(PictureKey(), Picture());
    const std::optional<QImage> found = cache.Find(PictureKey());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, Picture());
    // Another size, drawing or source is another picture.
    EXPECT_FALSE(cache.Find(PictureKey(2)).has_value());
    // One added space is enough for a miss: the key follows the text of the source, not what it
    // draws.
    EXPECT_FALSE(cache.Find(ArtworkCache::Key("<svg />", QSize(7, 5), 1)).has_value());
    EXPECT_FALSE(cache.Find(ArtworkCache::Key("<svg/>", QSize(7, 6), 1)).has_value());
}

TEST(CompactImage, PaintsTheSamePixelsInTheSmallestForm) {
    struct Case {
        const char* what;
        QImage image;
        QImage::Format held;
    };
    // The row that is not premultiplied has just two colors and still keeps its format, so the
    // smaller forms are expected only for premultiplied pictures.
    const Case cases[] = {
        {"translucent, few colors", Picture(), QImage::Format_Indexed8},
        {"opaque, few colors", Opaque(Picture()), QImage::Format_Indexed8},
        {"opaque, many colors", Gradient(true), QImage::Format_RGB888},
        {"translucent, many colors", Gradient(false), QImage::Format_ARGB32_Premultiplied},
        {"not premultiplied", Picture().convertToFormat(QImage::Format_ARGB32),
         QImage::Format_ARGB32},
        {"empty", QImage(), QImage::Format_Invalid},
    };
    // Taken by value, because the ratio is set on the case's own image and the table is const. A
    // ratio of 2 makes a compact form that fell back to the default of 1 show up.
    for (Case c : cases) {
        c.image.setDevicePixelRatio(2.0);
        const QImage compact = CompactImage(c.image);
        EXPECT_EQ(compact.format(), c.held) << c.what;
        EXPECT_EQ(compact.convertToFormat(c.image.format()), c.image) << c.what;
        // A null image cannot hold a ratio and reports 1, so the check would fail for the empty
        // case.
        if (!c.image.isNull()) {
            EXPECT_EQ(compact.devicePixelRatio(), 2.0) << c.what;
        }
    }
}

TEST(ArtworkCache, EachFormComesBackAsItWasStored) {
    for (const QImage& picture :
         {CompactImage(Picture()), CompactImage(Gradient(true)), Gradient(false)}) {
        // A new folder for each form: all three use the same key, and a picture left from the
        // round before could otherwise answer for a failed Store.
        qv::test::TempDir dir;
        const ArtworkCache cache(QString::fromStdString(dir.Path().string()));
        cache.Store(PictureKey(), picture);
        const std::optional<QImage> found = cache.Find(PictureKey());
        ASSERT_TRUE(found.has_value()) << picture.format();
        EXPECT_EQ(found->format(), picture.format());
        EXPECT_EQ(found->colorTable(), picture.colorTable());
        EXPECT_EQ(*found, picture);
    }
}

TEST(ArtworkCache, AnIndexPastTheTableIsRefused) {
    qv::test::TempDir dir;
    const ArtworkCache cache(QString::fromStdString(dir.Path().string()));
    QImage picture = CompactImage(Picture());
    ASSERT_EQ(picture.colorCount(), 2);
    // The last pixel of the 7 x 5 picture. With two colors the valid indexes are 0 and 1, so 2 is
    // the first one past the table. It is set before storing, so the file is not altered
    // afterwards and the index itself has to be the reason for the miss.
    picture.scanLine(4)[6] = 2;
    cache.Store(PictureKey(), picture);
    EXPECT_FALSE(cache.Find(PictureKey()).has_value());
}

TEST(ArtworkCache, ADamagedOrForeignFileIsNeverUsed) {
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> change;
    };
    // The offsets are tied to the layout of the file and must move with it. A change must also
    // really alter its byte: XOR with a nonzero value does so whatever is there, while a fixed
    // value works only if it differs from the stored one, as 5 does from the widths 7 and 40 used
    // here.
    const Case cases[] = {
        {"a pixel changed",
         [](QByteArray& b) { b[b.size() - 3] = static_cast<char>(b[b.size() - 3] ^ 1); }},
        {"cut short", [](QByteArray& b) { b.chop(4); }},
        {"longer", [](QByteArray& b) { b.append("xxxx"); }},
        {"empty", [](QByteArray& b) { b.clear(); }},
        {"another width", [](QByteArray& b) { b[28] = 5; }},
        {"another layout", [](QByteArray& b) { b[7] = 9; }},
        {"another picture's name", [](QByteArray& b) { b[8] = static_cast<char>(b[8] ^ 0xff); }},
        {"another line length", [](QByteArray& b) { b[36] = static_cast<char>(b[36] ^ 4); }},
        {"another form", [](QByteArray& b) { b[40] = static_cast<char>(b[40] ^ 0x1f); }},
        {"another count of colors", [](QByteArray& b) { b[44] = static_cast<char>(b[44] ^ 1); }},
        {"the first color or pixel changed",
         [](QByteArray& b) { b[56] = static_cast<char>(b[56] ^ 1); }},
    };
    // In each form a picture is kept in.
    for (const QImage& picture :
         {Picture(), CompactImage(Picture()), CompactImage(Gradient(true))}) {
        for (const Case& c : cases) {
            // Each of the 33 runs (3 forms by 11 changes) gets its own folder, since OnlyFile
            // needs to find a single file there.
            qv::test::TempDir dir;
            const QString folder = QString::fromStdString(dir.Path().string());
            const ArtworkCache cache(folder);
            cache.Store(PictureKey(), picture);
            Edit(OnlyFile(folder), c.change);
            EXPECT_FALSE(cache.Find(PictureKey()).has_value())
                << c.what << ", form " << picture.format();
            // Stored again, it is good again.
            cache.Store(PictureKey(), picture);
            // Compares an optional with a picture, so a miss fails here too.
            EXPECT_EQ(cache.Find(PictureKey()), picture) << c.what;
        }
    }
}

TEST(ArtworkCache, AFolderThatCannotBeWrittenOnlyMeansDrawingEveryTime) {
    qv::test::TempDir dir;
    const QString blocker = QString::fromStdString((dir.Path() / "file").string());
    // A plain file stands where a folder is needed, so the path below it cannot be created, even
    // by a user whom folder permissions would not stop.
    QFile(blocker).open(QIODevice::WriteOnly);
    const ArtworkCache cache(blocker + "/cache");
    cache.Store(PictureKey(), Picture());
    EXPECT_FALSE(cache.Find(PictureKey()).has_value());
    EXPECT_FALSE(ArtworkCache(QString()).Find(PictureKey()).has_value());
}

// Differs from Picture in its last pixel only, enough to show when two keys get each other's
// picture.
QImage OtherPicture() {
    QImage image = Picture();
    image.setPixelColor(6, 4, QColor(10, 200, 10));
    return image;
}

TEST(ArtworkPrefetch, AStartGetsBackWhatTheLastOneUsedAndNothingElse) {
    qv::test::TempDir dir;
    const QString folder = QString::fromStdString(dir.Path().string());
    const ArtworkCache cache(folder);
    cache.Store(PictureKey(1), Picture());
    cache.Store(PictureKey(2), OtherPicture());
    {
        // The braces end one start before the next begins: Current gives this instance while it
        // lives and null afterwards, and the next constructor works from the list that Finish
        // left.
        ArtworkPrefetch first(cache);
        EXPECT_EQ(ArtworkPrefetch::Current(), &first);
        // Nothing listed yet: the window reads the cache itself.
        EXPECT_FALSE(first.Take(PictureKey(2)).has_value());
        EXPECT_FALSE(first.Take(PictureKey(1)).has_value());
        // Keys that were asked for go on the list even when Take had nothing to give: both calls
        // above missed, yet the second start has both pictures ready.
        first.Finish();
    }
    EXPECT_EQ(ArtworkPrefetch::Current(), nullptr);
    {
        ArtworkPrefetch second(cache);
        EXPECT_EQ(second.Take(PictureKey(1)), Picture());
        EXPECT_EQ(second.Take(PictureKey(2)), OtherPicture());
        EXPECT_FALSE(second.Take(PictureKey(2)).has_value());  // handed over once
        EXPECT_FALSE(second.Take(PictureKey(3)).has_value());  // not listed
        second.Finish();
        EXPECT_FALSE(second.Take(PictureKey(1)).has_value());  // the start is over
    }
    // The list now names keys 1, 2 and 3; a damaged picture is not handed
    // over, and one no longer in the cache is simply missing.
    Edit(folder + "/" + QString::fromLatin1(PictureKey(2).toHex()) + ".art",
         [](QByteArray& b) { b[b.size() - 1] = static_cast<char>(b[b.size() - 1] ^ 1); });
    ArtworkPrefetch third(cache);
    EXPECT_FALSE(third.Take(PictureKey(2)).has_value());
    EXPECT_FALSE(third.Take(PictureKey(3)).has_value());
    EXPECT_EQ(third.Take(PictureKey(1)), Picture());
}

TEST(ArtworkPrefetch, AListThatIsNotOneIsIgnored) {
    qv::test::TempDir dir;
    const QString folder = QString::fromStdString(dir.Path().string());
    const ArtworkCache cache(folder);
    cache.Store(PictureKey(), Picture());
    // The variants are a key with digits cut off, one with a digit too many, one with letters that
    // are not hex digits, and an overlong line without an end. The picture itself is in the cache,
    // so a miss cannot come from missing artwork.
    const QByteArray hex = PictureKey().toHex();
    for (const QByteArray& text :
         {QByteArray("not a list\n\0\xff"), hex.left(39) + "\n", hex + "0\n",
          "zz" + hex.mid(2) + "\n", QByteArray(100000, 'a')}) {
        QFile list(folder + "/startup");
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write(text);
        // Closed by hand, because the file object is still in scope when the prefetch reads the
        // list and buffered text might not be on disk yet.
        list.close();
        ArtworkPrefetch prefetch(cache);
        EXPECT_FALSE(prefetch.Take(PictureKey()).has_value()) << text.left(60).toStdString();
    }
}

// Through the window layer: the first start draws and keeps the picture; a
// later one reads it; a damaged file is drawn anew with the same pixels.
TEST(ArtworkCache, BitmapsAreTheSameDrawnReadOrRedrawn) {
    qv::test::TempDir dir;
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    // Set before the first draw, so that the pictures go to the temporary folder and the user's
    // own cache is neither read nor changed.
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(dir.Path().string()));
    const QString folder = QString::fromStdString(dir.Path().string()) + "/qvusb-demo/artwork";
    const auto draw = [] {
        const Image image = RenderBitmap(res::kCapBitmap, 50, 21, 2.0);
        return image.PixelsAs<QtPixels>()->Pixmap().toImage();
    };
    const QImage drawn = draw();
    ASSERT_FALSE(drawn.isNull());
    // 50 x 21 at a ratio of 2 is 100 x 42 device pixels.
    EXPECT_EQ(drawn.size(), QSize(100, 42));
    EXPECT_EQ(drawn.devicePixelRatio(), 2.0);
    // The pixmap holds the picture in its compact form, not converted back.
    EXPECT_NE(drawn.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(drawn.format(),
              CompactImage(drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied)).format());
    const QString file = OnlyFile(folder);
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(draw(), drawn);
    Edit(file, [](QByteArray& b) { b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 0x55); });
    EXPECT_EQ(draw(), drawn);
    EXPECT_EQ(draw(), drawn);  // and the file is good again
    // A variable that was not set is removed again, not left behind as an empty one.
    if (saved.isNull()) {
        qunsetenv("XDG_CACHE_HOME");
    } else {
        qputenv("XDG_CACHE_HOME", saved);
    }
}

// The window's icon reads its pictures when asked: it must answer every
// question as an icon holding the same pictures does.
TEST(WindowIcon, AnswersAsAnIconOfItsPictures) {
    const QIcon icon = WindowIcon(res::kAppIcon);
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    ASSERT_EQ(sizes, (QList<QSize>{{16, 16}, {32, 32}, {64, 64}, {128, 128}}));
    QIcon held;
    for (const QSize& size : sizes) {
        // The reference icon is filled from the tested icon's own pictures. The comparison is
        // therefore about which picture is chosen and how it is scaled for a size, mode or state,
        // not about the drawing.
        held.addPixmap(icon.pixmap(size, 1.0));
    }
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active}) {
        EXPECT_EQ(icon.availableSizes(mode), held.availableSizes(mode)) << mode;
        // Covers sizes that exist, sizes between two pictures (20 and 100), one above the largest
        // (256) and one that is not square.
        for (const QSize size : {QSize(16, 16), QSize(20, 20), QSize(64, 64), QSize(100, 100),
                                 QSize(128, 128), QSize(256, 256), QSize(300, 50)}) {
            EXPECT_EQ(icon.actualSize(size, mode), held.actualSize(size, mode)) << mode;
            EXPECT_EQ(icon.pixmap(size, 1.0, mode).toImage(),
                      held.pixmap(size, 1.0, mode).toImage())
                << mode << " " << size.width() << "x" << size.height();
        }
    }
    // The pictures were added for the Off state, the default of addPixmap, so asking for On tests
    // the fallback.
    EXPECT_EQ(icon.pixmap(QSize(64, 64), 1.0, QIcon::Normal, QIcon::On).toImage(),
              held.pixmap(QSize(64, 64), 1.0, QIcon::Normal, QIcon::On).toImage());
}

}  // namespace
}  // namespace qv::ui::test
