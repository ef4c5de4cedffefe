// The base of every dialog: its template, its window while it exists, and the
// handlers that the window backends call.
#pragma once

#include "ui/dialog_rules.h"
#include "ui/dialog_template.h"
#include "ui/window.h"

namespace qv::ui {

enum class Notification { Clicked, SelectionChanged, Drawn };

// How a dialog wants its background and its static controls (labels, pictures,
// radio and check buttons, group boxes, read-only boxes, sliders) painted.
enum class Brush { Default, White, Black };
struct CtlColors {
    Brush dialog = Brush::Default;
    Brush statics = Brush::Default;
};

// Moves values between members and controls; save = from the controls.
class DataExchange {
  public:
    DataExchange(Window& window, bool save) : window_(window), save_(save) {}
    void Radio(ControlId first, int& value);

  private:
    Window& window_;
    bool save_;
};

class Dialog {
  public:
    explicit Dialog(const DialogTemplate& dialogTemplate) : template_(dialogTemplate) {}
    virtual ~Dialog() = default;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    const DialogTemplate& Template() const { return template_; }
    bool HasWindow() const { return window_ != nullptr; }
    Window& Wnd() const { return *window_; }

    // Runs the members through DoDataExchange; save = read the controls.
    void UpdateData(bool save);

    // Called by the window backends.
    void Attach(Window* window) { window_ = window; }
    // Returns false when no control should get the initial focus.
    virtual bool OnInitDialog();
    virtual void OnCommand(ControlId id, Notification code);
    virtual void OnTimer(int /*id*/) {}
    virtual void OnClose() { OnCancel(); }
    virtual void OnDestroy() {}
    // True when the dialog's own keyboard handling may act on the key
    // (Enter = the focused or else the default button, Escape = Cancel).
    virtual bool WantsDialogKey(Key /*key*/) const { return true; }
    // Enter or Escape reached the window with `focused` holding the focus.
    void OnDialogKey(Key key, ControlId focused);
    // The window shows for the first time: sliders report they are drawn.
    void NotifyFirstDraw();
    virtual CtlColors OnCtlColor() const { return {}; }

  protected:
    virtual void DoDataExchange(DataExchange& /*dx*/) {}
    virtual void OnOK() { EndDialog(kResultOk); }
    virtual void OnCancel() { EndDialog(kResultCancel); }
    void EndDialog(int result) { window_->EndDialog(result); }

  private:
    const DialogTemplate& template_;
    Window* window_ = nullptr;
};

// A backend's window as a modal run needs it.
class ModalWindow {
  public:
    virtual Window& AsWindow() = 0;
    // The dialog set no focus of its own: leave it on the window.
    virtual void KeepFocusOnWindow() = 0;
    virtual bool Ended() const = 0;
    // Runs until the dialog ends.
    virtual void RunLoop() = 0;
    // The result the dialog ended with, Cancel when it never did.
    virtual int ModalResult() const = 0;

  protected:
    ~ModalWindow() = default;
};

// The steps every backend takes, in this order: attach the window, initialize
// (which exchanges data into the controls), first draw; then, for a modal
// run, the loop unless the dialog already ended during initialization; at the
// end destroy and detach.
void OpenDialog(Dialog& dialog, ModalWindow& window);
void CloseDialog(Dialog& dialog);
int RunModalSteps(Dialog& dialog, ModalWindow& window);

}  // namespace qv::ui
