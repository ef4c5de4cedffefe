// Lists, sliders, edits with their spin arrows, labels and frames on Qt, with
// the same behavior the headless backend keeps in memory.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <array>
#include <string>
#include <string_view>

#include "res/artwork_sizes.h"
#include "res/resource_ids.h"
#include "ui/qt/qt_test_support.h"
#include "ui/qt/spin_arrows.h"

namespace qv::ui::test {
namespace {

namespace s = style;

// The controls of the test dialog.
constexpr ControlId kCountBox = 10;
constexpr ControlId kCountSpin = 11;
constexpr ControlId kColorList = 20;
constexpr ControlId kCountList = 21;
constexpr ControlId kSlider = 30;
constexpr ControlId kFrame = 40;
constexpr ControlId kRightLabel = 41;
constexpr ControlId kStatusBox = 42;

// The count list gets its items from the template and starts with three; the color list starts
// empty and is filled by the tests.
constexpr std::array<std::string_view, 3> kCounts{"1", "2", "3"};

// Positions and sizes are in dialog units. The frame comes first although it encloses other
// controls, which lets the statics test check that it still lies behind them. The spin directly
// follows its edit box, and the place given for it (x = 52) is not where it ends up: it moves onto
// the right end of that box.
constexpr std::array kControls{
    ControlTemplate{kFrame, ControlKind::GroupBox, "Frame", 0, {4, 4, 150, 100}, 0},
    ControlTemplate{kCountBox,
                    ControlKind::Edit,
                    "",
                    0,
                    {10, 20, 40, 14},
                    s::kDigitsOnly | s::kBorder | s::kTabStop},
    ControlTemplate{kCountSpin, ControlKind::Spin, "", 0, {52, 20, 6, 14}, s::kAutoBuddy},
    ControlTemplate{kColorList, ControlKind::ComboBoxEx, "", 0, {10, 40, 40, 80}, s::kTabStop},
    ControlTemplate{
        kCountList, ControlKind::ComboBox, "", 0, {60, 40, 40, 60}, s::kTabStop, kCounts},
    ControlTemplate{
        kSlider, ControlKind::Slider, "", 0, {10, 60, 80, 16}, s::kTicksBoth | s::kTabStop},
    ControlTemplate{kRightLabel, ControlKind::Label, "Right", 0, {10, 80, 60, 8}, s::kRightAlign},
    ControlTemplate{kStatusBox, ControlKind::Edit, "status", 0, {80, 80, 40, 14}, s::kReadOnly},
    ControlTemplate{
        kOk, ControlKind::PushButton, "OK", 0, {10, 110, 40, 14}, s::kDefault | s::kTabStop},
    ControlTemplate{kCancel, ControlKind::PushButton, "Cancel", 0, {60, 110, 40, 14}, s::kTabStop},
};
constexpr DialogTemplate kTemplate{1,         "Controls",        170, 130, "Tahoma", 10, false,
                                   kControls, res::kArtworkSizes};
constexpr CtlColors kWhiteDialog{Brush::White, Brush::White};

int CountOf(const std::vector<Command>& commands, Command wanted) {
    return static_cast<int>(std::count(commands.begin(), commands.end(), wanted));
}

// Sends real key presses, so the box's own filter sees each character, which setting the text from
// code would bypass. The box is empty for a moment in between; that is no valid number and leaves
// the spin's position alone.
void Retype(QLineEdit& edit, const QString& text) {
    edit.clear();
    QTest::keyClicks(&edit, text);
}

TEST(QtSpin, ArrowsSitOnTheRightEndOfTheirPartnerBox) {
    QtBackend backend;
    ScriptedDialog dlg(kTemplate, kWhiteDialog);
    RunScripted(backend, dlg, [](QtWindow& w) {
        const DialogBaseUnits& u = w.BaseUnits();
        const QRect edit = w.Widget(kCountBox)->geometry();
        const QRect arrows = w.Widget(kCountSpin)->geometry();
        EXPECT_EQ(edit.topLeft(), QPoint(u.ToPixelsX(10), u.ToPixelsY(20)));
        // The box and its arrows together fill the width the template gives the box alone, 40
        // units from x = 10. The 1 is taken off because QRect::right() is the last pixel inside,
        // left + width - 1. The next check shows that the box was narrowed to make room, with
        // neither gap nor overlap.
        EXPECT_EQ(arrows.right(), u.ToPixelsX(10) + u.ToPixelsX(40) - 1);
        EXPECT_EQ(arrows.left(), edit.right() + 1);
        EXPECT_EQ(arrows.height(), edit.height());
        // Without a focus policy the arrows stay out of the tab order, and a click on them leaves
        // the focus where it was.
        EXPECT_EQ(w.Widget(kCountSpin)->focusPolicy(), Qt::NoFocus);
    });
}

TEST(QtSpin, TheBoxCountsOnlyAsANumberWithinTheRange) {
    QtBackend backend;
    ScriptedDialog dlg(kTemplate, kWhiteDialog);
    RunScripted(backend, dlg, [](QtWindow& w) {
        // The cast to a reference throws if the widget is of another type, so a wrong kind of
        // control fails the test at once.
        auto& edit = dynamic_cast<QLineEdit&>(*w.Widget(kCountBox));
        w.SpinSetRange(kCountSpin, 1, 15);
        w.SpinSetPosition(kCountSpin, 7);
        EXPECT_EQ(edit.text(), QStringLiteral("7"));
        struct Case {
            const char* typed;
            int position;  // read after typing
        };
        // Each row starts from the position the row before left.
        for (const Case& c : {Case{"20", 7}, Case{"12", 12}, Case{"", 12}, Case{"0", 12},
                              Case{"15", 15}, Case{"1", 1}, Case{"1a2", 12}}) {
            // Only the finished text counts: typing 20 passes through 2, which is in range, yet
            // the position stays 7. After that 12 is taken, the empty text and 0 keep it, 15 and 1
            // show that both ends belong to the range, and "1a2" arrives as 12.
            Retype(edit, QString::fromUtf8(c.typed));
            EXPECT_EQ(w.SpinGetPosition(kCountSpin), c.position) << "typed " << c.typed;
        }
        // Digits only: the letter never got in.
        EXPECT_EQ(edit.text(), QStringLiteral("12"));
        // Programmed positions are clamped and shown.
        w.SpinSetPosition(kCountSpin, 99);
        EXPECT_EQ(edit.text(), QStringLiteral("15"));
        w.SpinSetPosition(kCountSpin, -5);
        EXPECT_EQ(w.SpinGetPosition(kCountSpin), 1);
        EXPECT_EQ(edit.text(), QStringLiteral("1"));
    });
}

TEST(QtSpin, ArrowsAndArrowKeysStepWithinTheRangeWithoutWrapping) {
    QtBackend backend;
    ScriptedDialog dlg(kTemplate, kWhiteDialog);
    RunScripted(backend, dlg, [](QtWindow& w) {
        auto& edit = dynamic_cast<QLineEdit&>(*w.Widget(kCountBox));
        auto& arrows = dynamic_cast<SpinArrows&>(*w.Widget(kCountSpin));
        w.SpinSetRange(kCountSpin, 1, 15);
        w.SpinSetPosition(kCountSpin, 14);
        // From 14 the first press reaches the upper end and the second must stay there, not wrap
        // round to 1.
        QTest::keyClick(&edit, Qt::Key_Up);
        EXPECT_EQ(edit.text(), QStringLiteral("15"));
        QTest::keyClick(&edit, Qt::Key_Up);
        EXPECT_EQ(edit.text(), QStringLiteral("15"));
        QTest::mouseClick(&arrows.DownArrow(), Qt::LeftButton);
        EXPECT_EQ(w.SpinGetPosition(kCountSpin), 14);
        // A step starts from a valid number typed into the box...
        Retype(edit, QStringLiteral("3"));
        QTest::keyClick(&edit, Qt::Key_Down);
        EXPECT_EQ(edit.text(), QStringLiteral("2"));
        // The first click goes from 2 to 1, the lower end; the second must change nothing.
        QTest::mouseClick(&arrows.DownArrow(), Qt::LeftButton);
        QTest::mouseClick(&arrows.DownArrow(), Qt::LeftButton);
        EXPECT_EQ(edit.text(), QStringLiteral("1"));
        // ...and from the last valid position otherwise.
        Retype(edit, QStringLiteral("40"));
        // 40 is out of range, and the 4 typed on the way to it does not count either. The step
        // starts from 1, where the clicks above ended, and gives 2.
        QTest::mouseClick(&arrows.UpArrow(), Qt::LeftButton);
        EXPECT_EQ(edit.text(), QStringLiteral("2"));
    });
}

TEST(QtList, SelectionIsAnItemIndexOrNone) {
    QtBackend backend;
    ScriptedDialog dlg(kTemplate, kWhiteDialog);
    RunScripted(backend, dlg, [](QtWindow& w) {
        auto& counts = dynamic_cast<QComboBox&>(*w.Widget(kCountList));
        EXPECT_EQ(counts.count(), 3);
        EXPECT_EQ(w.ListGetSelection(kCountList), -1);
        // Three items make 0 to 2 valid. Valid and invalid values alternate, so each expected -1
        // has to clear a selection that was really there, and 3 is the first index past the end.
        for (const auto& [set, got] : std::array<std::pair<int, int>, 6>{
                 {{2, 2}, {3, -1}, {0, 0}, {-1, -1}, {1, 1}, {-7, -1}}}) {
            w.ListSetSelection(kCountList, set);
            EXPECT_EQ(w.ListGetSelection(kCountList), got) << "set " << set;
        }
        // Items added to a list without a selection leave it without one.
        w.ListAddItem(kColorList, "Red", 0);
        // QComboBox by itself selects the first item added to an empty box, so having no selection
        // afterwards takes extra work in the window layer.
        w.ListAddItem(kColorList, "Yellow", 1);
        EXPECT_EQ(w.ListGetSelection(kColorList), -1);
        w.ListSetSelection(kColorList, 1);
        w.ListAddItem(kColorList, "Green", 2);
        EXPECT_EQ(w.ListGetSelection(kColorList), 1);
    });
}

TEST(QtList, ItemPicturesAreCutFromAStripWithBlackTransparent) {
    QtBackend backend;
    ScriptedDialog dlg(kTemplate, kWhiteDialog);
    RunScripted(backend, dlg, [](QtWindow& w) {
        auto& colors = dynamic_cast<QComboBox&>(*w.Widget(kColorList));
        w.ListAddItem(kColorList, "before", 1);  // gets its picture once there are some
        // Cuts the strip into cells of 36 x 36 pixels. An item's picture number is separate from
        // its place in the list: item 0 uses picture 1, yellow, and item 1 uses picture 0, red.
        // The numbers -1 and 9 have no cell and leave the item without an icon.
        w.ListSetImages(kColorList, w.LoadBitmap(res::kColorStripBitmap), 36, 36);
        w.ListAddItem(kColorList, "Red", 0);
        w.ListAddItem(kColorList, "none", -1);
        w.ListAddItem(kColorList, "past the strip", 9);
        EXPECT_EQ(colors.iconSize(), QSize(36, 36));
        ASSERT_EQ(colors.count(), 4);
        EXPECT_FALSE(colors.itemIcon(0).isNull());
        EXPECT_TRUE(colors.itemIcon(2).isNull());
        EXPECT_TRUE(colors.itemIcon(3).isNull());
        // Asked for at a ratio of 1, so that pixel (18, 18) is the middle of the cell whatever the
        // screen's scale.
        const QImage red = colors.itemIcon(1).pixmap(QSize(36, 36), 1.0).toImage();
        EXPECT_EQ(red.pixelColor(0, 0).alpha(), 0);  // the strip's black
        EXPECT_EQ(red.pixelColor(18, 18), QColor(Qt::red));
        const QImage yellow = colors.itemIcon(0).pixmap(QSize(36, 36), 1.0).toImage();
        EXPECT_EQ(yellow.pixelColor(18, 18), QColor(Qt::yellow));
    });
}

TEST(QtList, OnlyAUsersPickReportsASelectionChange) {
    QtBackend backend;
    ScriptedDialog dlg(kTemplate, kWhiteDialog);
    RunScripted(backend, dlg, [&dlg](QtWindow& w) {
        // Setting the selection from code is silent, so a handler that sets a list does not get a
        // change reported back to it. The Down key then moves from 0 to 1 and reports exactly
        // once.
        w.ListSetSelection(kCountList, 0);
        EXPECT_EQ(CountOf(dlg.commands, {kCountList, Notification::SelectionChanged}), 0);
        QTest::keyClick(w.Widget(kCountList), Qt::Key_Down);
        EXPECT_EQ(w.ListGetSelection(kCountList), 1);
        EXPECT_EQ(CountOf(dlg.commands, {kCountList, Notification::SelectionChanged}), 1);
    });
}

TEST(QtSlider, EveryMoveAndTheFirstShowAreReportedAsDrawn) {
    QtBackend backend;
    ScriptedDialog dlg(kTemplate, kWhiteDialog);
    RunScripted(backend, dlg, [&dlg](QtWindow& w) {
        const Command drawn{kSlider, Notification::Drawn};
        EXPECT_EQ(CountOf(dlg.commands, drawn), 1);  // shown once
        auto& slider = dynamic_cast<QSlider&>(*w.Widget(kSlider));
        EXPECT_EQ(slider.orientation(), Qt::Horizontal);
        EXPECT_EQ(slider.tickPosition(), QSlider::TicksBothSides);
        w.SliderSetRange(kSlider, 0, 10);
        w.SliderSetTicFrequency(kSlider, 2);
        EXPECT_EQ(slider.tickInterval(), 2);
        // The new range still contains the slider's position, so nothing moved, and neither the
        // range nor the tick spacing adds a report.
        EXPECT_EQ(CountOf(dlg.commands, drawn), 1);
        w.SliderSetPosition(kSlider, 4);
        EXPECT_EQ(w.SliderGetPosition(kSlider), 4);
        EXPECT_EQ(CountOf(dlg.commands, drawn), 2);
        w.SliderSetPosition(kSlider, 50);
        // 50 is clamped to 10. That is still a move away from 4, so it counts as one more report.
        EXPECT_EQ(w.SliderGetPosition(kSlider), 10);
        EXPECT_EQ(CountOf(dlg.commands, drawn), 3);
        // The user's move.
        QTest::keyClick(&slider, Qt::Key_Left);
        // A key moves the slider by one position, from 10 to 9, although the ticks stand two
        // apart.
        EXPECT_EQ(w.SliderGetPosition(kSlider), 9);
        EXPECT_EQ(CountOf(dlg.commands, drawn), 4);
    });
}

TEST(QtStatics, LabelsAlignFramesLieBehindAndReadOnlyBoxesTakeTheStaticsBrush) {
    QtBackend backend;
    // The two brushes differ here, unlike in the other tests, so a read-only box that took the
    // dialog's brush would turn out black and fail the check below.
    ScriptedDialog dlg(kTemplate, CtlColors{Brush::Black, Brush::White});
    RunScripted(backend, dlg, [](QtWindow& w) {
        EXPECT_TRUE(
            dynamic_cast<QLabel&>(*w.Widget(kRightLabel)).alignment().testFlag(Qt::AlignRight));
        // The frame was created first, yet every control inside is on top.
        const QPoint inside = w.Widget(kRightLabel)->geometry().center();
        EXPECT_EQ(w.childAt(inside), w.Widget(kRightLabel));
        EXPECT_EQ(dynamic_cast<QGroupBox&>(*w.Widget(kFrame)).title(), QStringLiteral("Frame"));
        auto& status = dynamic_cast<QLineEdit&>(*w.Widget(kStatusBox));
        EXPECT_TRUE(status.isReadOnly());
        EXPECT_FALSE(status.hasFrame());
        EXPECT_EQ(status.palette().color(QPalette::Base), QColor(Qt::white));
        // The count box has kBorder in the template and the status box does not; the frame follows
        // that flag.
        EXPECT_TRUE(dynamic_cast<QLineEdit&>(*w.Widget(kCountBox)).hasFrame());
        w.SetControlText(kStatusBox, "connected");
        EXPECT_EQ(status.text(), QStringLiteral("connected"));
        w.EnableControl(kOk, false);
        EXPECT_FALSE(w.Widget(kOk)->isEnabled());
        w.ShowControl(kRightLabel, false);
        // isHidden() reports that the control itself was hidden, while isVisible() would also be
        // false if only its window were not shown.
        EXPECT_TRUE(w.Widget(kRightLabel)->isHidden());
    });
}

}  // namespace
}  // namespace qv::ui::test
