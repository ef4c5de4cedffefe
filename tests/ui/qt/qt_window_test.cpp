// The main window's template realized on Qt: geometry from the dialog font,
// pictures, radio groups, colors and focus.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <array>
#include <string>

#include "res/main_dialog_ids.h"
#include "res/main_dialog_template.h"
#include "res/resource_ids.h"
#include "ui/qt/qt_pixels.h"
#include "ui/qt/qt_test_support.h"

namespace qv::ui::test {
namespace {

using res::kMainDialogTemplate;

// The main window's colors: a black window with white statics.
constexpr CtlColors kBlackWindow{Brush::Black, Brush::White};

// Gives the expected rectangle in Qt's own type, so that it compares directly with a widget's
// geometry().
QRect Converted(const DialogBaseUnits& u, const Rect& r) {
    const Rect px = u.ToPixels(r);
    return QRect(px.x, px.y, px.width, px.height);
}

TEST(QtWindowGeometry, DialogUnitsComeFromTheDialogFontAndSizeTheClientArea) {
    QtBackend backend;
    ScriptedDialog dlg(kMainDialogTemplate, kBlackWindow);
    RunScripted(backend, dlg, [](QtWindow& w) {
        // The expected units are measured here from a font built by hand rather than read from
        // BaseUnits(), so a wrong measurement inside the window cannot agree with itself.
        const QFont font(QStringLiteral("Tahoma"), 16);
        const QFontMetrics metrics(font);
        const int letters = metrics.horizontalAdvance(
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        // The average width of the 52 letters, rounded to the nearest pixel in integer arithmetic.
        // If they measure 546 pixels, 546 / 26 is 21, plus 1 is 22, and half of that is 11, where
        // the exact average is 10.5.
        const int baseX = (letters / 26 + 1) / 2;
        const int baseY = metrics.height();
        std::cout << "dialog font: " << QFontInfo(w.font()).family().toStdString() << " "
                  << QFontInfo(w.font()).pointSize() << " pt, base units " << baseX << " x "
                  << baseY << "\n";
        // With a base unit of 0 each expected width below would be 0 as well and the comparisons
        // would prove little, so the script stops here. ASSERT leaves only this lambda, not the
        // whole test.
        ASSERT_GT(baseX, 0);
        EXPECT_EQ(w.font().family(), QStringLiteral("Tahoma"));
        // Conversion truncates each value on its own.
        for (int units : {0, 1, 3, 4, 7, 254}) {
            // Converted parts therefore need not add up: with a base of 11, 1 unit gives 11 / 4 =
            // 2 pixels and 3 units give 33 / 4 = 8, yet 4 units give 11 and not 10.
            EXPECT_EQ(w.DialogUnitsToPixelsX(units), units * baseX / 4) << units;
            EXPECT_EQ(w.DialogUnitsToPixelsY(units), units * baseY / 8) << units;
        }
        const QSize client(254 * baseX / 4, 199 * baseY / 8);
        // QWidget::size() leaves out the window frame, so the template's 254 x 199 units describe
        // the client area alone.
        EXPECT_EQ(w.size(), client);
        // Equal minimum and maximum sizes pin the window: the user cannot resize it, which is also
        // why it offers no maximize button below.
        EXPECT_EQ(w.minimumSize(), client);
        EXPECT_EQ(w.maximumSize(), client);
        EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    });
}

TEST(QtWindowGeometry, ControlsSitAtTheirConvertedTemplateRects) {
    QtBackend backend;
    ScriptedDialog dlg(kMainDialogTemplate, kBlackWindow);
    RunScripted(backend, dlg, [](QtWindow& w) {
        const DialogBaseUnits& u = w.BaseUnits();
        for (ControlId id : {res::kSlot1Button, res::kSlot7Button, res::kCfgButton}) {
            // These buttons must match their converted template rectangle exactly, position and
            // size alike, unlike the radio buttons and pictures that follow.
            EXPECT_EQ(w.Widget(id)->geometry(), Converted(u, kMainDialogTemplate.Find(id)->rect))
                << id;
        }
        // A radio button keeps its left side and its middle but is no larger
        // than what it shows.
        for (ControlId id : {res::kStaticRadio, res::kContinuousRadio}) {
            const QRect r = Converted(u, kMainDialogTemplate.Find(id)->rect);
            const QRect g = w.Widget(id)->geometry();
            const QSize shown = w.Widget(id)->sizeHint();
            EXPECT_EQ(g.left(), r.left()) << id;
            // QRect::center() works in whole pixels, so two rectangles centered on the same line
            // can report middles one pixel apart when one height is odd and the other even.
            EXPECT_LE(std::abs(g.center().y() - r.center().y()), 1) << id;
            EXPECT_LE(g.height(), r.height()) << id;
            // The lower bound keeps the shrinking honest: a button may be lower than its template
            // rectangle, but never so low that a line of its text is cut off.
            EXPECT_GE(g.height(), w.Widget(id)->fontMetrics().height()) << id;
            // The narrower of the two limits counts: a short label must not keep the full template
            // width, and a long one must not grow beyond it.
            EXPECT_LE(g.width(), std::min(r.width(), shown.width())) << id;
        }
        // A template picture shows its image at the image's own size.
        const QRect backdrop = w.Widget(res::kLightBackdrop)->geometry();
        // Only the corner is converted from dialog units, hence the zero width and height. The
        // size checked next is in plain pixels and does not change with the dialog font.
        EXPECT_EQ(backdrop.topLeft(), Converted(u, {12, 36, 0, 0}).topLeft());
        EXPECT_EQ(backdrop.size(), QSize(180, 270));
        EXPECT_EQ(w.Widget(res::kSlot1Mark)->size(), QSize(24, 72));
        EXPECT_EQ(w.Widget(9999), nullptr);
        EXPECT_FALSE(w.HasControl(9999));
        // A control the template lacks is skipped, not a crash.
        w.ShowControl(9999, false);
        EXPECT_EQ(w.SliderGetPosition(9999), 0);
    });
}

TEST(QtWindowPictures, APictureTakesItsImageSizeAndKeepsItsTopLeft) {
    QtBackend backend;
    ScriptedDialog dlg(kMainDialogTemplate, kBlackWindow);
    RunScripted(backend, dlg, [](QtWindow& w) {
        // The cast to a reference throws if the widget is of another kind, so it also checks that
        // the picture is realized as a QLabel.
        auto& picture = dynamic_cast<QLabel&>(*w.Widget(res::kLightBackdrop));
        const QPoint topLeft = picture.pos();
        const Image image = w.LoadBitmap(res::kBackdropBitmap, 50, 80);
        w.SetPicture(res::kLightBackdrop, image);
        EXPECT_EQ(picture.geometry(), QRect(topLeft, QSize(50, 80)));
        // The device-independent size is compared because on a scaled screen the pixmap itself
        // holds more pixels than 50 x 80.
        EXPECT_EQ(picture.pixmap().deviceIndependentSize(), QSizeF(50, 80));
        // Without an image the picture is blank and keeps its place.
        w.SetPicture(res::kLightBackdrop, Image{});
        EXPECT_TRUE(picture.pixmap().isNull());
        EXPECT_EQ(picture.geometry(), QRect(topLeft, QSize(50, 80)));
        // A picture for another kind of control is refused and changes nothing.
        const QIcon before = dynamic_cast<QPushButton&>(*w.Widget(res::kSlot1Button)).icon();
        w.SetPicture(res::kSlot1Button, image);
        // QIcon has no equality operator. Copies of one icon share their cache key, so an equal
        // key shows that the button's icon was not replaced.
        EXPECT_EQ(dynamic_cast<QPushButton&>(*w.Widget(res::kSlot1Button)).icon().cacheKey(),
                  before.cacheKey());
    });
}

TEST(QtWindowPictures, BitmapsAndIconsLoadFromTheArtwork) {
    QtBackend backend;
    ScriptedDialog dlg(kMainDialogTemplate, kBlackWindow);
    RunScripted(backend, dlg, [](QtWindow& w) {
        const Image stretched = w.LoadBitmap(res::kCapBitmap, 70, 20);
        EXPECT_EQ(stretched.Resource(), 143);
        EXPECT_EQ(stretched.Width(), 70);
        EXPECT_EQ(stretched.Height(), 20);
        // Rendered for the screen's pixels, shown at the logical size.
        const QPixmap& pixmap = stretched.PixelsAs<QtPixels>()->Pixmap();
        // At a device pixel ratio of 2, for example, the 70 x 20 bitmap holds 140 x 40 pixels, and
        // dividing by the ratio gives back the logical size on the next line.
        EXPECT_EQ(pixmap.size(), (QSizeF(70, 20) * w.devicePixelRatioF()).toSize());
        EXPECT_EQ(pixmap.deviceIndependentSize(), QSizeF(70, 20));
        // Without a requested size the bitmap comes at its own dimensions.
        const Image native = w.LoadBitmap(res::kLabelBitmap);
        EXPECT_EQ(native.Width(), 358);
        EXPECT_EQ(native.Height(), 89);
        const Image icon = w.LoadIcon(res::kCfgIcon);
        EXPECT_FALSE(icon.IsNull());
        EXPECT_EQ(icon.Width(), 32);
        // Missing artwork gives null images.
        EXPECT_TRUE(w.LoadBitmap(9999, 10, 10).IsNull());
        EXPECT_TRUE(w.LoadBitmap(9999).IsNull());
        EXPECT_TRUE(w.LoadIcon(9999).IsNull());
        // The artwork exists here, but a width of zero leaves nothing to draw, so the result is
        // null just as for a missing resource.
        EXPECT_TRUE(w.LoadBitmap(res::kCapBitmap, 0, 10).IsNull());

        // A bitmap button shows the picture instead of its text, which stays
        // its accessible name.
        auto& slot = dynamic_cast<QPushButton&>(*w.Widget(res::kSlot1Button));
        EXPECT_TRUE(slot.text().isEmpty());
        EXPECT_EQ(slot.accessibleName(), QStringLiteral("1"));
        w.SetButtonImage(res::kSlot1Button, w.LoadBitmap(res::kSwitchOnBitmap, 36, 36));
        EXPECT_TRUE(slot.text().isEmpty());
        EXPECT_FALSE(slot.icon().isNull());
        // The icon size has to follow the image, since QPushButton would otherwise scale the
        // picture down to the style's default icon size.
        EXPECT_EQ(slot.iconSize(), QSize(36, 36));
        auto& cfg = dynamic_cast<QPushButton&>(*w.Widget(res::kCfgButton));
        EXPECT_EQ(cfg.accessibleName(), QStringLiteral("cfg"));
        w.SetButtonIcon(res::kCfgButton, icon);
        EXPECT_TRUE(cfg.text().isEmpty());
        EXPECT_EQ(cfg.iconSize(), QSize(32, 32));
        w.SetIcon(icon);
        EXPECT_FALSE(w.windowIcon().isNull());
    });
}

TEST(QtWindowRadioGroups, GroupsRunToTheNextGroupAndMayHaveNoneChecked) {
    QtBackend backend;
    ScriptedDialog dlg(kMainDialogTemplate, kBlackWindow);
    RunScripted(backend, dlg, [&dlg](QtWindow& w) {
        // -1 means that no button of the group is checked, which is how the group starts out here.
        EXPECT_EQ(w.GetRadioGroup(res::kStaticRadio), -1);
        // The index counts from 0 at the group's first button, so 2 is the third one,
        // kLedPt2Radio, as checked below. A group is named by its first button.
        w.SetRadioGroup(res::kStaticRadio, 2);
        w.SetRadioGroup(res::kBuzzerPt1Radio, 4);
        EXPECT_EQ(w.GetRadioGroup(res::kStaticRadio), 2);
        EXPECT_EQ(w.GetRadioGroup(res::kBuzzerPt1Radio), 4);
        EXPECT_TRUE(dynamic_cast<QRadioButton&>(*w.Widget(res::kLedPt2Radio)).isChecked());

        // A click checks one button of its own group only, and is reported.
        QTest::mouseClick(w.Widget(res::kLedPt1Radio), Qt::LeftButton);
        // Index 1 replaces index 2 in the clicked group, while the buzzer group keeps its 4: the
        // two are exclusive separately although they share one window.
        EXPECT_EQ(w.GetRadioGroup(res::kStaticRadio), 1);
        EXPECT_EQ(w.GetRadioGroup(res::kBuzzerPt1Radio), 4);
        EXPECT_EQ(dlg.commands.back(), (Command{res::kLedPt1Radio, Notification::Clicked}));

        // Qt ignores an attempt to uncheck the checked button of an exclusive group, so clearing
        // one takes more than a plain setChecked(false).
        w.SetRadioGroup(res::kStaticRadio, -1);
        EXPECT_EQ(w.GetRadioGroup(res::kStaticRadio), -1);
        for (ControlId id : {res::kStaticRadio, res::kLedPt1Radio, res::kLedPt2Radio,
                             res::kLedPt3Radio, res::kLedPt4Radio}) {
            // The widgets are asked directly as well, because a group that merely reported -1
            // could still show a checked button.
            EXPECT_FALSE(dynamic_cast<QRadioButton&>(*w.Widget(id)).isChecked()) << id;
        }
        // An index past the group checks none, too.
        w.SetRadioGroup(res::kBuzzerPt1Radio, 5);
        // The group's last index is 4, which was checked until now, so the out-of-range index must
        // also clear the old choice rather than leave it standing.
        EXPECT_EQ(w.GetRadioGroup(res::kBuzzerPt1Radio), -1);
        // And the group still works exclusively afterwards.
        QTest::mouseClick(w.Widget(res::kBuzzerPt2Radio), Qt::LeftButton);
        // The second click has to uncheck the button chosen by the first, which fails if
        // exclusivity was lifted to clear the group and not restored.
        QTest::mouseClick(w.Widget(res::kContinuousRadio), Qt::LeftButton);
        EXPECT_EQ(w.GetRadioGroup(res::kBuzzerPt1Radio), 4);
        EXPECT_FALSE(dynamic_cast<QRadioButton&>(*w.Widget(res::kBuzzerPt2Radio)).isChecked());
    });
}

TEST(QtWindowColors, ABlackDialogHasWhiteStaticsAndDefaultButtons) {
    QtBackend backend;
    ScriptedDialog dlg(kMainDialogTemplate, kBlackWindow);
    RunScripted(backend, dlg, [](QtWindow& w) {
        const QImage shot = w.grab().toImage();
        // The shot counts device pixels.
        const auto pixel = [&shot](int x, int y) {
            // Widget coordinates are logical, so they are scaled first: at a ratio of 1.5, x = 10
            // is read from column 15 of the image.
            const double dpr = shot.devicePixelRatio();
            return shot.pixelColor(qRound(x * dpr), qRound(y * dpr));
        };
        const DialogBaseUnits& u = w.BaseUnits();
        // An empty spot of the window, and the far right of a radio button.
        EXPECT_EQ(pixel(u.ToPixelsX(2), u.ToPixelsY(2)), QColor(Qt::black));
        const QRect radio = w.Widget(res::kContinuousRadio)->geometry();
        // The spot lies just inside the button's right edge, away from the indicator on the left,
        // so it shows the background brush.
        EXPECT_EQ(pixel(radio.right() - 1, radio.center().y()), QColor(Qt::white));
        EXPECT_EQ(w.Widget(res::kContinuousRadio)->palette().color(QPalette::WindowText),
                  QColor(Qt::black));
        // Push buttons look as they would anywhere else.
        EXPECT_EQ(w.Widget(res::kSlot1Button)->palette().color(QPalette::Window),
                  QApplication::palette(w.Widget(res::kSlot1Button)).color(QPalette::Window));
    });
}

TEST(QtWindowFocus, TabStopsFollowTemplateOrderAndOtherControlsTakeClicksOnly) {
    QtBackend backend;
    ScriptedDialog dlg(kMainDialogTemplate, kBlackWindow);
    RunScripted(backend, dlg, [](QtWindow& w) {
        // The chain is a ring; one round is enough.
        std::vector<QWidget*> chain;
        // The walk starts at the first expected tab stop and not at the window, so the collected
        // order can be compared index by index. The test comes at the end of the loop because the
        // start is also the finish.
        QWidget* next = w.Widget(res::kSlot1Button);
        do {
            // The ring links widgets whatever their focus policy. Only StrongFocus, which accepts
            // both Tab and clicks, marks a tab stop here.
            if (next->focusPolicy() == Qt::StrongFocus) {
                chain.push_back(next);
            }
            next = next->nextInFocusChain();
        } while (next != w.Widget(res::kSlot1Button));
        // This must be an ASSERT, because the loop below indexes the chain by the expected eight
        // positions.
        ASSERT_EQ(chain.size(), 8U);
        const std::array<ControlId, 8> expected{
            res::kSlot1Button, res::kSlot2Button, res::kSlot3Button, res::kSlot4Button,
            res::kSlot5Button, res::kSlot6Button, res::kSlot7Button, res::kCfgButton};
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(chain[i], w.Widget(expected[i])) << i;
        }
        EXPECT_EQ(w.Widget(res::kStaticRadio)->focusPolicy(), Qt::ClickFocus);
        EXPECT_EQ(w.Widget(res::kLightBackdrop)->focusPolicy(), Qt::NoFocus);
    });
}

TEST(QtWindowFocus, AnInitThatDeclinesFocusLeavesItOnTheWindow) {
    QtBackend backend;
    ScriptedDialog dlg(kMainDialogTemplate, kBlackWindow);
    // Set before the run, since the answer is needed while the dialog is being initialized.
    // Returning false declines the initial focus, so no control may have received it.
    dlg.onInit = [] { return false; };
    RunScripted(backend, dlg, [](QtWindow& w) { EXPECT_EQ(w.focusWidget(), &w); });
}

TEST(QtWindowText, CaptionAndControlTextsRoundTrip) {
    QtBackend backend;
    ScriptedDialog dlg(kMainDialogTemplate, kBlackWindow);
    RunScripted(backend, dlg, [](QtWindow& w) {
        EXPECT_EQ(w.GetWindowText(), "QV-USB Demo App");
        w.SetWindowText(w.GetWindowText() + " ver. 1.0.0");
        // The new caption is read back through Qt's own title, so the setter is checked against
        // the real window and not only against its matching getter.
        EXPECT_EQ(w.windowTitle(), QStringLiteral("QV-USB Demo App ver. 1.0.0"));
        w.SetControlText(res::kStaticRadio, "Still");
        EXPECT_EQ(dynamic_cast<QRadioButton&>(*w.Widget(res::kStaticRadio)).text(),
                  QStringLiteral("Still"));
        // A button showing a picture keeps showing it.
        w.SetControlText(res::kSlot1Button, "one");
        EXPECT_TRUE(dynamic_cast<QPushButton&>(*w.Widget(res::kSlot1Button)).text().isEmpty());
    });
}

}  // namespace
}  // namespace qv::ui::test
