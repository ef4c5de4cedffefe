// The base of every dialog: its template, its window while it exists, and the
// handlers that the window backends call.
#pragma once

#include "ui/dialog_template.h"
#include "ui/window.h"

namespace qv::ui {

enum class Notification { Clicked, SelectionChanged, Drawn };
enum class Key { Enter, Escape };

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
    // (Enter = default button, Escape = Cancel).
    virtual bool WantsDialogKey(Key /*key*/) const { return true; }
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

}  // namespace qv::ui
