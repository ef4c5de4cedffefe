// Modal runs on Qt: keys, the close box, timers, nested dialogs, message boxes
// and shutdown on signals.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "panel/main_panel.h"
#include "res/main_dialog_ids.h"
#include "res/main_dialog_template.h"
#include "support/recording_device.h"
#include "support/temp_dir.h"
#include "ui/qt/qt_test_support.h"

namespace qv::ui::test {
namespace {

using res::kMainDialogTemplate;

// The buttons of the child dialog.
constexpr ControlId kApply = 7;

// Apply comes first but only OK carries the default style, so a press of Enter that lands on OK
// shows the default button was chosen, not merely the first one.
constexpr std::array kDialogControls{
    ControlTemplate{kApply, ControlKind::PushButton, "Apply", 0, {4, 4, 40, 14}, style::kTabStop},
    ControlTemplate{
        kOk, ControlKind::PushButton, "OK", 0, {4, 24, 40, 14}, style::kDefault | style::kTabStop},
    ControlTemplate{
        kCancel, ControlKind::PushButton, "Cancel", 0, {50, 24, 40, 14}, style::kTabStop},
};
constexpr DialogTemplate kDialog{2, "Child", 100, 50, "Tahoma", 10, false, kDialogControls};

TEST(QtKeys, EnterAndEscapeDoNothingWhereTheDialogDeclinesThem) {
    QtBackend backend;
    ScriptedDialog dlg(kMainDialogTemplate);
    // WantsDialogKey returns this flag for whatever key it is asked about, so the dialog turns
    // down Escape and Enter alike.
    dlg.wantsKeys = false;
    RunScripted(backend, dlg, [&dlg](QtWindow& w) {
        QWidget* slot = w.Widget(res::kSlot1Button);
        slot->setFocus();
        // Keys go both to the window itself and to a focused button, because Qt handles a key
        // first in the widget that receives it. Two targets times three keys make six presses, and
        // none may leave a command.
        for (QWidget* target : {static_cast<QWidget*>(&w), slot}) {
            for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
                QTest::keyClick(target, key);
            }
        }
        EXPECT_TRUE(dlg.commands.empty());
        EXPECT_FALSE(w.Ended());
        EXPECT_TRUE(w.isVisible());
        // Space still presses the focused button.
        QTest::keyClick(slot, Qt::Key_Space);
        // The list was empty before Space, so this single entry can only come from that one key.
        EXPECT_EQ(dlg.commands, (std::vector<Command>{{res::kSlot1Button, Notification::Clicked}}));
    });
}

// Each case runs its own ScriptedDialog, because commands and the destroyed flag pile up in the
// object and are not reset between runs.
TEST(QtKeys, EnterPressesTheFocusedOrElseTheDefaultButtonAndEscapeCancels) {
    QtBackend backend;
    ScriptedDialog focused(kDialog);
    RunScripted(backend, focused, [](QtWindow& w) {
        w.Widget(kCancel)->setFocus();  // a focused button takes Enter for itself
        QTest::keyClick(w.Widget(kCancel), Qt::Key_Return);
    });
    // Calling front() on an empty vector is undefined, so the test has to stop here if no command
    // arrived.
    ASSERT_FALSE(focused.commands.empty());
    EXPECT_EQ(focused.commands.front(), (Command{kCancel, Notification::Clicked}));

    ScriptedDialog enter(kDialog);
    // LeaveOpen matters here: with End, RunScripted would itself end the dialog with kResultOk,
    // and this check would pass even if Enter did nothing.
    EXPECT_EQ(RunScripted(
                  backend, enter,
                  [](QtWindow& w) {
                      w.setFocus();  // no button has the focus
                      QTest::keyClick(&w, Qt::Key_Return);
                  },
                  AfterScript::LeaveOpen),
              kResultOk);
    EXPECT_EQ(enter.commands, (std::vector<Command>{{kOk, Notification::Clicked}}));

    ScriptedDialog escape(kDialog);
    EXPECT_EQ(RunScripted(
                  backend, escape, [](QtWindow& w) { QTest::keyClick(&w, Qt::Key_Escape); },
                  AfterScript::LeaveOpen),
              kResultCancel);
    EXPECT_EQ(escape.commands, (std::vector<Command>{{kCancel, Notification::Clicked}}));
    EXPECT_TRUE(escape.destroyed);
    EXPECT_FALSE(escape.HasWindow());
}

TEST(QtCloseBox, ClosingAsksTheDialogWhichMayRefuse) {
    QtBackend backend;
    ScriptedDialog dlg(kDialog);
    // With closeEnds off, OnClose only counts the request and skips Dialog::OnClose, so the window
    // has to stay open and close() has to report false.
    dlg.closeEnds = false;
    const int result = RunScripted(
        backend, dlg,
        [&dlg](QtWindow& w) {
            EXPECT_FALSE(w.close());
            EXPECT_EQ(dlg.closes, 1);
            EXPECT_TRUE(w.isVisible());
            // The same window is asked again in the same run, which shows that a refused close
            // leaves it able to close later. The count then reaches 2.
            dlg.closeEnds = true;
            EXPECT_TRUE(w.close());
        },
        AfterScript::LeaveOpen);
    EXPECT_EQ(result, kResultCancel);
    EXPECT_EQ(dlg.closes, 2);
}

TEST(QtModal, ADialogEndedDuringItsInitializationDoesNotRun) {
    QtBackend backend;
    ScriptedDialog dlg(kDialog);
    dlg.onInit = [&dlg] {
        // This runs from OnInitDialog, before any event loop for the dialog. The 7 is just a
        // recognizable result that has to come back out of RunModal.
        dlg.EndDialog(7);
        return true;
    };
    EXPECT_EQ(backend.RunModal(dlg, nullptr), 7);
    EXPECT_TRUE(dlg.destroyed);
}

TEST(QtTimers, ARestartedTimerRunsAtItsNewPeriodUntilKilled) {
    QtBackend backend;
    ScriptedDialog dlg(kDialog);
    bool deadlinePassed = false;
    dlg.onTimer = [&dlg](int id) {
        // OnTimer appends to ticks before it calls this handler, so the size is already 3 during
        // the third tick. The timer is therefore killed from inside its own callback.
        if (id == 1 && dlg.ticks.size() == 3) {
            dlg.Wnd().KillTimer(1);
            // Long enough for a tick a killed timer should not give.
            QTimer::singleShot(200, &dlg.Qt(), [&dlg] { dlg.EndDialog(kResultOk); });
        }
    };
    RunScripted(
        backend, dlg,
        [&](QtWindow& w) {
            // Ten minutes is far beyond both the 10 second deadline below and the 20 second
            // watchdog. If the restart kept this period, no tick would come and the deadline would
            // end the run.
            EXPECT_EQ(w.SetTimer(1, 600000), 1);
            EXPECT_EQ(w.SetTimer(1, 20), 1);  // the long period is gone
            // The deadline is shorter than RunScripted's watchdog, so a missing tick shows up as
            // deadlinePassed. Tying the callback to the window makes Qt drop it if the window is
            // destroyed first.
            QTimer::singleShot(10000, &w, [&] {
                deadlinePassed = true;
                dlg.EndDialog(kResultCancel);
            });
        },
        AfterScript::LeaveOpen);
    EXPECT_FALSE(deadlinePassed);
    // At 20 ms a timer that was still alive would tick about ten more times in the 200 ms wait,
    // and a fourth entry would break this comparison.
    EXPECT_EQ(dlg.ticks, (std::vector<int>{1, 1, 1}));
}

TEST(QtModal, AnOwnersTimersKeepTickingWhileANestedDialogRuns) {
    QtBackend backend;
    ScriptedDialog owner(kMainDialogTemplate);
    ScriptedDialog child(kDialog);
    int ticksWhileNested = 0;
    owner.onTimer = [&](int) {
        // The owner's timer starts before the child is run, so ticks that arrive while the child
        // has no window are not counted.
        if (!child.HasWindow()) {
            return;
        }
        EXPECT_EQ(QApplication::activeModalWidget(), &child.Qt());
        if (++ticksWhileNested == 3) {
            child.EndDialog(kResultOk);
        }
    };
    int childResult = 0;
    RunScripted(backend, owner, [&](QtWindow& w) {
        w.SetTimer(5, 20);
        // This call blocks inside the owner's script until the child ends. The child's script does
        // not end it, so the run depends on the owner's ticks being delivered by the nested loop.
        childResult = RunScripted(
            backend, child, [&w](QtWindow& nested) { EXPECT_EQ(nested.parentWidget(), &w); },
            AfterScript::LeaveOpen, &w);
        w.KillTimer(5);
    });
    EXPECT_EQ(childResult, kResultOk);
    EXPECT_EQ(ticksWhileNested, 3);
    EXPECT_TRUE(child.destroyed);
}

TEST(QtMessageBox, AnErrorBoxIsModalWithOneOkButton) {
    QtBackend backend;
    ScriptedDialog dlg(kDialog);
    RunScripted(backend, dlg, [](QtWindow& w) {
        bool seen = false;
        // MessageBox does not return until the box is answered, so the inspection has to be queued
        // first and runs once the box's own loop handles events.
        QTimer::singleShot(0, &w, [&seen, &w] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen = true;
            EXPECT_EQ(box->parentWidget(), &w);
            EXPECT_EQ(box->icon(), QMessageBox::Critical);
            EXPECT_EQ(box->text(), QStringLiteral("Failure : Save init data."));
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Error"));
            EXPECT_EQ(box->buttons().size(), 1);
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        EXPECT_EQ(w.MessageBox("Failure : Save init data.", "Error", MessageIcon::Error),
                  kResultOk);
        EXPECT_TRUE(seen);
    });
}

TEST(QtSignals, ATerminationSignalEndsNestedDialogsThenClosesTheMainWindow) {
    QtBackend backend;
    // This has to come before the raise, since the default action of SIGTERM would terminate the
    // test process.
    backend.CloseOnSignals();
    ScriptedDialog main(kMainDialogTemplate);
    ScriptedDialog child(kDialog);
    child.closeEnds = false;  // even a dialog that ignores its close box ends
    int childResult = 0;
    bool mainClosedAfterChild = false;
    const int mainResult = RunScripted(
        backend, main,
        [&](QtWindow& w) {
            childResult = RunScripted(
                backend, child, [](QtWindow&) { std::raise(SIGTERM); }, AfterScript::LeaveOpen, &w);
            // Runs as soon as the nested run returns, while the main dialog's script is still
            // active. A close count of 0 together with a destroyed child proves the order: child
            // first, main window after.
            mainClosedAfterChild = main.closes == 0 && child.destroyed;
        },
        AfterScript::LeaveOpen);
    EXPECT_EQ(childResult, kResultCancel);
    EXPECT_EQ(child.closes, 1);
    EXPECT_TRUE(mainClosedAfterChild);
    EXPECT_EQ(main.closes, 1);
    EXPECT_EQ(mainResult, kResultCancel);
    EXPECT_TRUE(main.destroyed);
}

TEST(QtSignals, ATerminationSignalClosesTheStartUpErrorBox) {
    QtBackend backend;
    backend.CloseOnSignals();
    // Queued ahead of the call below, which blocks while the box is up. No dialog exists here, so
    // the signal has only the box to close.
    QTimer::singleShot(50, [] { std::raise(SIGTERM); });
    backend.ShowStartupError("The device library cannot be loaded", "Error");
    // Reaching this line is the check: the box's loop ended.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(QtPanel, TheMainWindowRunsAndShutsDownInOrder) {
    QtBackend backend;
    qv::test::TempDir dir;
    qv::test::RecordingDevice device;
    MainPanel panel(device, UserDirs{dir.Path().string(), ""});
    QTimer::singleShot(0, [&panel] {
        auto& w = dynamic_cast<QtWindow&>(panel.Wnd());
        EXPECT_TRUE(w.GetWindowText().ends_with(" ver. 1.0.0"));
        // The cap sits on top, as tall as a tier.
        EXPECT_EQ(w.Widget(res::kTowerPictureIds[0])->height(), w.DialogUnitsToPixelsY(24));
        // A picture button tells screen readers and the pointer what it does.
        const QWidget& red = *w.Widget(res::kSlotButtonIds[1]);
        EXPECT_EQ(red.accessibleName(), QStringLiteral("Switch red unit on"));
        EXPECT_EQ(red.toolTip(), red.accessibleName());
        w.close();
    });
    EXPECT_EQ(backend.RunModal(panel, nullptr), kResultCancel);
    const std::vector<std::string>& calls = device.Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SLT_Open()"), calls.end());
    // The index below subtracts 2 from an unsigned size, which would wrap around to a huge value
    // with fewer than two calls.
    ASSERT_GE(calls.size(), 2U);
    // Reset has to come directly before Close, and Close has to be the last call of all, so
    // anything sent to the device in between or afterwards fails the test.
    EXPECT_EQ(calls[calls.size() - 2], "SLT_Reset()");
    EXPECT_EQ(calls.back(), "SLT_Close()");
}

}  // namespace
}  // namespace qv::ui::test
