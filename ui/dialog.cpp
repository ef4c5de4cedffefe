/*
 * Carries a dialog from opening to closing and turns button clicks and dialog keys into calls of
 * its handlers. RunModalSteps opens the dialog, runs the window's loop and closes it again. The
 * window must be attached before initialization, because UpdateData and EndDialog go through it.
 * Enter and Escape become clicks, so they take the same OnCommand path as the mouse.
 */
#include "ui/dialog.h"

namespace qv::ui {

void DataExchange::Radio(ControlId first, int& value) {
    if (save_) {
        value = window_.GetRadioGroup(first);
    } else {
        window_.SetRadioGroup(first, value);
    }
}

void Dialog::UpdateData(bool save) {
    DataExchange dx(*window_, save);
    DoDataExchange(dx);
}

bool Dialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void Dialog::OnCommand(ControlId id, Notification code) {
    // SelectionChanged and Drawn stop here; a dialog that needs them has to override OnCommand.
    if (code != Notification::Clicked) {
        return;
    }
    if (id == kResultOk) {
        OnOK();
    } else if (id == kResultCancel) {
        OnCancel();
    }
}

void Dialog::OnDialogKey(Key key, ControlId focused) {
    if (!WantsDialogKey(key)) {
        return;
    }
    // Escape gives kResultCancel even when the template has no such control.
    if (const ControlId target = DialogKeyTarget(template_, key, focused); target != kNoControl) {
        OnCommand(target, Notification::Clicked);
    }
}

void Dialog::NotifyFirstDraw() {
    for (const ControlTemplate& c : template_.controls) {
        if (c.kind == ControlKind::Slider) {
            OnCommand(c.id, Notification::Drawn);
        }
    }
}

void OpenDialog(Dialog& dialog, ModalWindow& window) {
    dialog.Attach(&window.AsWindow());
    if (!dialog.OnInitDialog()) {
        window.KeepFocusOnWindow();
    }
    dialog.NotifyFirstDraw();
}

void CloseDialog(Dialog& dialog) {
    dialog.OnDestroy();
    dialog.Attach(nullptr);
}

int RunModalSteps(Dialog& dialog, ModalWindow& window) {
    OpenDialog(dialog, window);
    if (!window.Ended()) {
        window.RunLoop();
    }
    const int result = window.ModalResult();
    CloseDialog(dialog);
    return result;
}

}  // namespace qv::ui
