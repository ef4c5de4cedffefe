// Under a dark desktop palette the program's own colors stay legible: radio
// buttons on the main window's white panels and the white configuration
// dialog's lists and buttons are drawn light, with dark text, not in the dark
// desktop colors mixed with the white the dialogs ask for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>

#include <memory>

#include "res/config_dialog_ids.h"
#include "res/config_dialog_template.h"
#include "res/main_dialog_ids.h"
#include "res/main_dialog_template.h"
#include "ui/qt/qt_test_support.h"

namespace qv::ui::test {
namespace {

constexpr int kLight = 200;
constexpr int kDark = 100;

QPalette DarkFusionPalette() {
    QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(0x19, 0x19, 0x19));
    dark.setColor(QPalette::AlternateBase, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    return dark;
}

// The Fusion style with a dark palette for one test, as a desktop theme would
// set them; the application's own come back afterwards.
class DarkDesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        styleName_ = QApplication::style()->name();
        palette_ = QApplication::palette();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(DarkFusionPalette());
    }
    void TearDown() override {
        QApplication::setStyle(QStyleFactory::create(styleName_));
        QApplication::setPalette(palette_);
    }

  private:
    QString styleName_;
    QPalette palette_;
};

int LightnessAt(const QImage& image, QPoint logical) {
    const double dpr = image.devicePixelRatio();
    return image.pixelColor(qRound(logical.x() * dpr), qRound(logical.y() * dpr)).lightness();
}

// The middle of the round indicator, where a checked button has its dot.
QPoint IndicatorCenter(const QRadioButton& radio) {
    QStyleOptionButton option;
    option.initFrom(&radio);
    return radio.style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, &radio).center();
}

TEST_F(DarkDesktop, RadiosOnTheWhitePanelsAreDrawnLightWithADarkDotAndText) {
    QtBackend backend;
    ScriptedDialog dlg(res::kMainDialogTemplate, CtlColors{Brush::Black, Brush::White});
    RunScripted(backend, dlg, [](QtWindow& w) {
        w.SetRadioGroup(res::kStaticRadio, 1);  // "LED pt1" checked, "Static" not
        for (ControlId id : {res::kStaticRadio, res::kLedPt1Radio, res::kContinuousRadio}) {
            const auto& radio = dynamic_cast<const QRadioButton&>(*w.Widget(id));
            const QPalette& palette = radio.palette();
            EXPECT_EQ(palette.color(QPalette::Window), QColor(Qt::white)) << id;
            EXPECT_LT(palette.color(QPalette::WindowText).lightness(), kDark) << id;
            EXPECT_GT(palette.color(QPalette::Base).lightness(), kLight) << id;
            EXPECT_LT(palette.color(QPalette::Text).lightness(), kDark) << id;
            EXPECT_GT(palette.color(QPalette::Button).lightness(), kLight) << id;
        }
        auto& unchecked = dynamic_cast<QRadioButton&>(*w.Widget(res::kStaticRadio));
        auto& checked = dynamic_cast<QRadioButton&>(*w.Widget(res::kLedPt1Radio));
        EXPECT_GT(LightnessAt(unchecked.grab().toImage(), IndicatorCenter(unchecked)), kLight);
        EXPECT_LT(LightnessAt(checked.grab().toImage(), IndicatorCenter(checked)), kDark);
        // The panel behind the text stays white.
        const QImage shot = unchecked.grab().toImage();
        EXPECT_GT(LightnessAt(shot, QPoint(unchecked.width() - 2, unchecked.height() / 2)), 250);
    });
}

TEST_F(DarkDesktop, TheWhiteDialogsListsAndButtonsAreDrawnLightWithDarkText) {
    QtBackend backend;
    ScriptedDialog dlg(res::kConfigDialogTemplate, CtlColors{Brush::White, Brush::White});
    RunScripted(backend, dlg, [](QtWindow& w) {
        w.ListSetSelection(res::kTierCountList, 0);
        for (ControlId id : {res::kTierCountList, res::kColorList1, res::kOkButton}) {
            const QPalette& palette = w.Widget(id)->palette();
            for (QPalette::ColorRole role : {QPalette::Button, QPalette::Base, QPalette::Window}) {
                EXPECT_GT(palette.color(role).lightness(), kLight) << id << " role " << role;
            }
            for (QPalette::ColorRole role :
                 {QPalette::ButtonText, QPalette::Text, QPalette::WindowText}) {
                EXPECT_LT(palette.color(role).lightness(), kDark) << id << " role " << role;
            }
        }
        // Painted: a light box with some dark text in it.
        for (ControlId id : {res::kTierCountList, res::kOkButton}) {
            const QImage shot = w.Widget(id)->grab().toImage();
            int light = 0;
            int dark = 0;
            for (int y = 0; y < shot.height(); ++y) {
                for (int x = 0; x < shot.width(); ++x) {
                    const int lightness = shot.pixelColor(x, y).lightness();
                    light += lightness > kLight ? 1 : 0;
                    dark += lightness < kDark ? 1 : 0;
                }
            }
            const int pixels = shot.width() * shot.height();
            EXPECT_GT(light, pixels / 2) << id;
            EXPECT_GT(dark, 0) << id;
        }
    });
}

}  // namespace
}  // namespace qv::ui::test
