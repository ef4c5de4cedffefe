// The real main window on Qt: whatever the font, every control stays inside
// the window, and the pattern radios stay on the white panels behind them,
// clear of their rounded corners.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>

#include <functional>
#include <string>

#include "panel/main_panel.h"
#include "res/main_dialog_ids.h"
#include "res/main_dialog_template.h"
#include "support/recording_device.h"
#include "support/temp_dir.h"
#include "ui/qt/dialog_units.h"
#include "ui/qt/qt_backend.h"
#include "ui/qt/qt_window.h"

namespace qv::ui {
namespace {

// Runs the main window and calls `check` once it is up, then closes it.
void WithMainWindow(const std::function<void(QtWindow&)>& check) {
    qv::test::TempDir dir;
    qv::test::RecordingDevice device;
    MainPanel dlg(device, UserDirs{dir.Path().string(), ""});
    QtBackend backend;
    bool checked = false;
    QTimer::singleShot(0, [&] {
        auto* window = dynamic_cast<QtWindow*>(QApplication::activeModalWidget());
        if (window == nullptr) {
            ADD_FAILURE() << "no main window";
            return;
        }
        check(*window);
        checked = true;
        window->EndDialog(kResultOk);
    });
    backend.RunModal(dlg, nullptr);
    EXPECT_TRUE(checked);
}

// True when the backdrop's own picture is white (not the black around its
// rounded corners) at `point`, in the window's coordinates.
bool OnPanel(const QLabel& backdrop, const QImage& image, QPoint point) {
    const QPoint inside = point - backdrop.pos();
    const qreal ratio = image.devicePixelRatio();
    const QPoint pixel(static_cast<int>(inside.x() * ratio), static_cast<int>(inside.y() * ratio));
    return image.rect().contains(pixel) && qGray(image.pixel(pixel)) >= 128;
}

enum class Texts { Whole, MayBeCut };

void ExpectControlsOnTheirBackdrops(QtWindow& w, const std::string& font, Texts texts) {
    const QRect client = w.rect();
    int onPanels = 0;
    for (const ControlTemplate& tpl : res::kMainDialogTemplate.controls) {
        const QWidget* widget = w.Widget(tpl.id);
        ASSERT_NE(widget, nullptr);
        if (widget->isVisible()) {
            EXPECT_TRUE(client.contains(widget->geometry()))
                << font << ": control " << tpl.id << " leaves the window";
        }
        if (tpl.kind != ControlKind::RadioButton) {
            continue;
        }
        for (ControlId id : {res::kLightBackdrop, res::kBuzzerBackdrop}) {
            const auto& backdrop = dynamic_cast<const QLabel&>(*w.Widget(id));
            const QRect g = widget->geometry();
            if (!backdrop.geometry().contains(g.topLeft())) {
                continue;
            }
            ++onPanels;
            const QImage image = backdrop.pixmap().toImage();
            for (const QPoint corner :
                 {g.topLeft(), g.topRight(), g.bottomLeft(), g.bottomRight()}) {
                EXPECT_TRUE(OnPanel(backdrop, image, corner))
                    << font << ": radio " << tpl.id << " '" << tpl.text << "' leaves its panel at ("
                    << corner.x() << ", " << corner.y() << ")";
            }
            if (texts == Texts::Whole) {
                const QStyle& style = *widget->style();
                const int shown =
                    style.pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, widget) +
                    style.pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, widget) +
                    widget->fontMetrics()
                        .boundingRect(dynamic_cast<const QRadioButton&>(*widget).text())
                        .right();
                EXPECT_GE(g.width(), shown)
                    << font << ": radio " << tpl.id << " '" << tpl.text << "' is cut short";
            }
        }
    }
    EXPECT_EQ(onPanels, 10) << font << ": every pattern radio sits on a panel";
}

TEST(MainWindowGeometry, ControlsStayOnTheirBackdropsAtTheDefaultFont) {
    WithMainWindow(
        [](QtWindow& w) { ExpectControlsOnTheirBackdrops(w, "default font", Texts::Whole); });
}

TEST(MainWindowGeometry, ControlsStayOnTheirBackdropsAtAWideFont) {
    // Where the template's font is missing, a much wider one stands in. (Qt
    // keeps a font it has once resolved, so this holds only in a process that
    // has not drawn the window yet, as under ctest.)
    const QString family = QString::fromUtf8(res::kMainDialogTemplate.fontFamily.data(),
                                             res::kMainDialogTemplate.fontFamily.size());
    const QString wide = QStringLiteral("DejaVu Serif");
    QFont::insertSubstitution(family, wide);
    const int usual = BaseUnitsOf(QFont(QStringLiteral("DejaVu Sans"), 16)).x;
    WithMainWindow([&](QtWindow& w) {
        if (w.BaseUnits().x <= usual) {
            GTEST_SKIP() << wide.toStdString() << " does not stand in for " << family.toStdString();
        }
        // A wider font may leave too little room for a whole text; the
        // panels still hold the controls.
        ExpectControlsOnTheirBackdrops(w, wide.toStdString(), Texts::MayBeCut);
    });
    QFont::removeSubstitutions(family);
}

}  // namespace
}  // namespace qv::ui
