// A dialog's window on Qt: a QDialog laid out from the dialog's template, with
// one widget per control, that reports clicks, picks, keys, timer ticks and
// the close box to its Dialog. Implements all of Window and ModalWindow:
//   - qt_window.cpp: building (through template_builder.h), the window's life
//     and events, the modal loop;
//   - qt_window_operations.cpp: the operations on the window and its controls,
//     timers, artwork, message boxes and nested dialogs.
#pragma once

#include <QDialog>
#include <QMessageBox>

#include <memory>
#include <optional>
#include <vector>

#include "ui/dialog.h"
#include "ui/qt/controls.h"
#include "ui/qt/dialog_units.h"
#include "ui/qt/window_timers.h"
#include "ui/window.h"

namespace qv::ui {

class QtBackend;

class QtWindow final : public QDialog, public Window, public ModalWindow {
  public:
    // A nested window (owner not null) is a child window of its owner's.
    QtWindow(QtBackend& backend, Dialog& dialog, QtWindow* owner);
    ~QtWindow() override;
    QtWindow(const QtWindow&) = delete;
    QtWindow& operator=(const QtWindow&) = delete;

    // ModalWindow.
    Window& AsWindow() override { return *this; }
    void KeepFocusOnWindow() override;
    bool Ended() const override { return result_.has_value(); }
    void RunLoop() override;
    int ModalResult() const override { return result_.value_or(kResultCancel); }

    // For the backend: ends an open message box; false when none is open.
    bool CloseMessageBox();

    // What tests look at: the widget of a control, null when there is none.
    QWidget* Widget(ControlId id) const;
    const DialogBaseUnits& BaseUnits() const { return units_; }

    // Window.
    void ShowWindow(bool visible) override;
    void SetIcon(const Image& icon) override;
    std::string GetWindowText() const override;
    void SetWindowText(std::string_view text) override;
    void FocusWindow() override;
    int DialogUnitsToPixelsX(int units) const override { return units_.ToPixelsX(units); }
    int DialogUnitsToPixelsY(int units) const override { return units_.ToPixelsY(units); }
    bool HasControl(ControlId id) const override { return Find(id) != nullptr; }
    void ShowControl(ControlId id, bool visible) override;
    void EnableControl(ControlId id, bool enabled) override;
    void SetControlText(ControlId id, std::string_view text) override;
    void SetPicture(ControlId id, const Image& image) override;
    void SetButtonImage(ControlId id, const Image& image) override;
    void SetButtonIcon(ControlId id, const Image& icon) override;
    void SetControlTip(ControlId id, std::string_view tip) override;
    int GetRadioGroup(ControlId first) const override;
    void SetRadioGroup(ControlId first, int index) override;
    void ListAddItem(ControlId id, std::string_view text, int imageIndex) override;
    void ListSetImages(ControlId id, const Image& strip, int cellWidth, int cellHeight) override;
    int ListGetSelection(ControlId id) const override;
    void ListSetSelection(ControlId id, int index) override;
    void SliderSetTicFrequency(ControlId id, int frequency) override;
    void SliderSetRange(ControlId id, int minimum, int maximum) override;
    void SliderSetPosition(ControlId id, int position) override;
    int SliderGetPosition(ControlId id) const override;
    void SpinSetRange(ControlId id, int minimum, int maximum) override;
    void SpinSetPosition(ControlId id, int position) override;
    int SpinGetPosition(ControlId id) override;
    int SetTimer(int id, int milliseconds) override;
    void KillTimer(int id) override;
    Image LoadBitmap(int resource, int width, int height) override;
    Image LoadBitmap(int resource) override;
    Image LoadIcon(int resource) override;
    int MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) override;
    int RunModal(Dialog& child) override;
    void EndDialog(int result) override;

    // Qt must not end the dialog behind the dialog's back.
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void Build();
    void Connect(const QtControl& control);
    void DrawPendingTemplateImages();
    // The control holding the keyboard focus, kNoControl for none.
    ControlId FocusedControl() const;
    void CentreOnScreen();
    // Draws the control's template image and gives it back.
    Image DrawTemplateImage(const QtControl& control);

    const QtControl* Find(ControlId id) const;
    QtControl* Find(ControlId id);
    // The one guard of the operations: the widget of control `id` when the
    // template has it and it is a W, else null.
    template <typename W>
    W* ControlAs(ControlId id) const;

    QtBackend& backend_;
    Dialog& dialog_;
    DialogBaseUnits units_;
    std::vector<QtControl> controls_;
    WindowTimers timers_;
    QMessageBox* messageBox_ = nullptr;  // while one is open
    std::optional<int> result_;
    // A window of its own (not nested) is centred, its frame included; the
    // frame's size is known only once the window manager has framed it.
    bool centreFramed_ = false;
    bool painted_ = false;
};

// A control the template lacks, or one of another kind, is a fault in the
// dialog's code; the operation is skipped with a warning rather than stopping
// the program from inside the event loop.
template <typename W>
W* QtWindow::ControlAs(ControlId id) const {
    if (const QtControl* control = Find(id)) {
        if (auto* widget = dynamic_cast<W*>(control->widget.get())) {
            return widget;
        }
    }
    qWarning("qvusb-demo: dialog %d has no such control %d", dialog_.Template().id, id);
    return nullptr;
}

}  // namespace qv::ui
