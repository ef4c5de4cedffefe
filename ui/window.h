// The window layer: every operation the dialogs ask of a window. The panel and
// the configuration dialog talk only to this interface; the Qt backend realizes
// it with widgets, the headless backend in memory for the tests.
#pragma once

#include <string>
#include <string_view>

#include "ui/dialog_template.h"
#include "ui/image.h"

namespace qv::ui {

class Dialog;

enum class MessageIcon { Error };

// Results of modal runs and message boxes.
inline constexpr int kResultOk = 1;
inline constexpr int kResultCancel = 2;

class Window {
  public:
    virtual ~Window() = default;

    // The window itself.
    virtual void ShowWindow(bool visible) = 0;
    virtual void SetIcon(const Image& icon) = 0;
    virtual std::string GetWindowText() const = 0;
    virtual void SetWindowText(std::string_view text) = 0;
    virtual void FocusWindow() = 0;
    // Dialog units to pixels, from the window's own font.
    virtual int DialogUnitsToPixelsX(int units) const = 0;
    virtual int DialogUnitsToPixelsY(int units) const = 0;

    // Any control.
    virtual bool HasControl(ControlId id) const = 0;
    virtual void ShowControl(ControlId id, bool visible) = 0;
    virtual void EnableControl(ControlId id, bool enabled) = 0;
    virtual void SetControlText(ControlId id, std::string_view text) = 0;
    // What a control does or shows, as a tooltip and for screen readers: a
    // control that shows only a picture takes it as its name, one that shows
    // its own text (a radio button) keeps that as its name and takes the tip
    // as its description.
    virtual void SetControlTip(ControlId id, std::string_view tip) = 0;

    // Pictures and buttons. A picture control takes the size of its image and
    // keeps its top-left corner.
    virtual void SetPicture(ControlId id, const Image& image) = 0;
    virtual void SetButtonImage(ControlId id, const Image& image) = 0;
    virtual void SetButtonIcon(ControlId id, const Image& icon) = 0;

    // Radio groups, named by their first button: the 0-based index of the
    // checked button, -1 when none is checked.
    virtual int GetRadioGroup(ControlId first) const = 0;
    virtual void SetRadioGroup(ControlId first, int index) = 0;

    // Drop-down lists. A selection of -1, or of an index without an item,
    // leaves the list without a selection.
    virtual void ListAddItem(ControlId id, std::string_view text, int imageIndex) = 0;
    virtual void ListSetImages(ControlId id, const Image& strip, int cellWidth, int cellHeight) = 0;
    virtual int ListGetSelection(ControlId id) const = 0;
    virtual void ListSetSelection(ControlId id, int index) = 0;

    // Sliders.
    virtual void SliderSetTicFrequency(ControlId id, int frequency) = 0;
    virtual void SliderSetRange(ControlId id, int minimum, int maximum) = 0;
    virtual void SliderSetPosition(ControlId id, int position) = 0;
    virtual int SliderGetPosition(ControlId id) const = 0;

    // Spin control with its partner text box.
    virtual void SpinSetRange(ControlId id, int minimum, int maximum) = 0;
    virtual void SpinSetPosition(ControlId id, int position) = 0;
    virtual int SpinGetPosition(ControlId id) = 0;

    // Window timers. Starting a running timer restarts it with the new period.
    // Returns the timer id (non-zero) on success.
    virtual int SetTimer(int id, int milliseconds) = 0;
    virtual void KillTimer(int id) = 0;

    // Resources.
    virtual Image LoadBitmap(int resource, int width, int height) = 0;
    virtual Image LoadBitmap(int resource) = 0;  // at its own size
    virtual Image LoadIcon(int resource) = 0;

    // Modal interaction.
    virtual int MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) = 0;
    virtual int RunModal(Dialog& child) = 0;
    virtual void EndDialog(int result) = 0;
};

}  // namespace qv::ui
