// A configuration dialog opened again is drawn from the pictures Qt's style
// and icons cached for the first one: it adds nothing to the pixmap cache, so
// round trips do not fill it toward its limit.
#include <gtest/gtest.h>

// Declares QPixmapCache::totalUsed(), which QtGui exports for tests.
#define Q_TEST_QPIXMAPCACHE
#include <QAbstractButton>
#include <QApplication>
#include <QPixmap>
#include <QPixmapCache>
#include <QTimer>

#include "config/config_dialog.h"
#include "ui/qt/qt_backend.h"
#include "ui/qt/qt_window.h"
#include "ui/qt/shared_palette.h"

namespace qv::ui::test {
namespace {

struct CacheFill {
    int used = 0;      // totalUsed()
    int headroom = 0;  // small pictures that fit before totalUsed() steps up
};

// totalUsed() moves in coarse steps (about a thousand small pictures on Qt
// 6.4), so it alone misses a dialog's worth of entries; how many small
// pictures it takes to reach the next step tells the rest.
CacheFill Fill() {
    constexpr int kMaxFillers = 4096;
    CacheFill fill{QPixmapCache::totalUsed(), 0};
    QPixmap filler(4, 4);
    filler.fill(Qt::red);
    while (QPixmapCache::totalUsed() == fill.used && fill.headroom < kMaxFillers) {
        QPixmapCache::insert(QStringLiteral("qv-test-filler-%1").arg(fill.headroom++), filler);
    }
    for (int i = 0; i < fill.headroom; ++i) {
        QPixmapCache::remove(QStringLiteral("qv-test-filler-%1").arg(i));
    }
    return fill;
}

// Opens a configuration dialog, draws it whole once it runs, and confirms it
// with its OK button; returns how full the pixmap cache was while it was open.
CacheFill OpenDrawAndConfirm(QtBackend& backend) {
    ConfigDialog dlg;
    dlg.tierCount = 5;  // every color list shows a picture
    CacheFill fill;
    QTimer::singleShot(0, [&dlg, &fill] {
        auto& window = dynamic_cast<QtWindow&>(dlg.Wnd());
        window.grab();
        fill = Fill();
        static_cast<QAbstractButton*>(window.Widget(kResultOk))->click();
    });
    EXPECT_EQ(backend.RunModal(dlg, nullptr), kResultOk);
    return fill;
}

TEST(QtStyleCache, ASecondConfigurationDialogAddsNothingToThePixmapCache) {
    QtBackend backend;
    const CacheFill first = OpenDrawAndConfirm(backend);
    ASSERT_GT(first.headroom, 0);
    const CacheFill second = OpenDrawAndConfirm(backend);
    EXPECT_EQ(second.used, first.used);
    EXPECT_EQ(second.headroom, first.headroom) << "entries added by the second dialog";
}

TEST(QtStyleCache, PalettesWithTheSameColorsAndGroupAreHandedOnAsOneObject) {
    QPalette white = QApplication::palette();
    white.setColor(QPalette::Window, Qt::white);
    QPalette sameColors = QApplication::palette();
    sameColors.setColor(QPalette::Window, Qt::white);
    ASSERT_NE(white.cacheKey(), sameColors.cacheKey());
    const qint64 shared = SharedPalette(white).cacheKey();
    EXPECT_EQ(SharedPalette(sameColors).cacheKey(), shared);
    EXPECT_EQ(SharedPalette(white), white);

    QPalette black = sameColors;
    black.setColor(QPalette::Window, Qt::black);
    QPalette inactive = sameColors;
    inactive.setCurrentColorGroup(QPalette::Inactive);
    for (const QPalette& other : {black, inactive}) {
        EXPECT_NE(SharedPalette(other).cacheKey(), shared);
        EXPECT_EQ(SharedPalette(other), other);
        EXPECT_EQ(SharedPalette(other).currentColorGroup(), other.currentColorGroup());
    }
}

}  // namespace
}  // namespace qv::ui::test
