// A dialog whose handlers tests script, and a modal run driven from inside its
// event loop.
#pragma once

#include <gtest/gtest.h>

#include <QTimer>

#include <functional>
#include <utility>
#include <vector>

#include "ui/dialog.h"
#include "ui/qt/qt_backend.h"
#include "ui/qt/qt_window.h"

namespace qv::ui::test {

// The OK and Cancel buttons of the test dialogs.
inline constexpr ControlId kOk = 1;
inline constexpr ControlId kCancel = 2;

struct Command {
    ControlId id;
    Notification code;
    friend bool operator==(const Command&, const Command&) = default;
};

class ScriptedDialog : public Dialog {
  public:
    explicit ScriptedDialog(const DialogTemplate& tpl, CtlColors colors = {})
        : Dialog(tpl), colors_(colors) {}

    bool OnInitDialog() override {
        Dialog::OnInitDialog();
        return onInit ? onInit() : true;
    }
    void OnCommand(ControlId id, Notification code) override {
        commands.push_back({id, code});
        Dialog::OnCommand(id, code);
    }
    void OnTimer(int id) override {
        ticks.push_back(id);
        if (onTimer) {
            onTimer(id);
        }
    }
    void OnClose() override {
        ++closes;
        if (closeEnds) {
            Dialog::OnClose();
        }
    }
    void OnDestroy() override { destroyed = true; }
    bool WantsDialogKey(Key /*key*/) const override { return wantsKeys; }
    CtlColors OnCtlColor() const override { return colors_; }

    using Dialog::EndDialog;
    QtWindow& Qt() const { return dynamic_cast<QtWindow&>(Wnd()); }

    std::function<bool()> onInit;
    std::function<void(int)> onTimer;
    bool wantsKeys = true;
    bool closeEnds = true;
    std::vector<Command> commands;
    std::vector<int> ticks;
    int closes = 0;
    bool destroyed = false;

  private:
    CtlColors colors_;
};

enum class AfterScript { End, LeaveOpen };

// Runs `dlg` modally and calls `script` from inside its event loop. Unless
// asked to leave it open, the dialog is ended with OK after the script; a
// watchdog ends a run that hangs, as a failure.
inline int RunScripted(QtBackend& backend, ScriptedDialog& dlg,
                       std::function<void(QtWindow&)> script, AfterScript after = AfterScript::End,
                       Window* owner = nullptr) {
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&dlg] {
        ADD_FAILURE() << "the modal run did not end";
        if (dlg.HasWindow()) {
            dlg.EndDialog(kResultCancel);
        }
    });
    watchdog.start(20000);
    QTimer::singleShot(0, &watchdog, [&dlg, &script, after] {
        if (!dlg.HasWindow()) {
            return;
        }
        script(dlg.Qt());
        if (after == AfterScript::End && dlg.HasWindow() && !dlg.Qt().Ended()) {
            dlg.EndDialog(kResultOk);
        }
    });
    return backend.RunModal(dlg, owner);
}

}  // namespace qv::ui::test
