// One dialog's window in memory: each control's state in plain data, what a
// user does as calls a test makes, and the window layer's calls recorded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/dialog.h"
#include "ui/headless/virtual_clock.h"
#include "ui/window.h"

namespace qv::ui {

class HeadlessBackend;

struct ShownImage {
    int resource = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const ShownImage&, const ShownImage&) = default;
};

struct ControlState {
    const ControlTemplate* tpl = nullptr;
    bool visible = true;
    bool enabled = true;
    Rect rect;  // pixels
    ShownImage image;
    int imageSets = 0;  // how often an image was handed to the control
    ShownImage icon;
    std::string text;
    std::string tip;
    bool checked = false;  // radio buttons
    // Lists.
    std::vector<std::string> items;
    std::vector<int> itemImages;
    int selection = -1;
    ShownImage imageStrip;
    // Sliders and spin controls.
    int rangeMin = 0;
    int rangeMax = 100;
    int position = 0;
    int ticFrequency = 0;
};

class HeadlessWindow final : public Window, public ModalWindow, private TimerSink {
  public:
    HeadlessWindow(HeadlessBackend& backend, Dialog& dialog);
    ~HeadlessWindow() override;
    HeadlessWindow(const HeadlessWindow&) = delete;
    HeadlessWindow& operator=(const HeadlessWindow&) = delete;

    // What a test looks at.
    const ControlState& Control(ControlId id) const;
    bool Visible() const { return visible_; }
    bool Enabled() const { return enabled_; }
    const std::string& Caption() const { return caption_; }
    const ShownImage& Icon() const { return icon_; }
    bool TimerRunning(int id) const;
    std::int64_t TimerDueIn(int id) const;
    std::optional<int> Result() const { return result_; }
    Dialog& Owned() const { return dialog_; }
    bool FocusOnWindow() const { return focusOnWindow_; }
    // The control with the keyboard focus; kNoControl when the window has it.
    ControlId Focused() const { return focus_; }

    // What a user does.
    void Click(ControlId id);                     // a push button, or an automatic radio button
    void SelectItem(ControlId id, int index);     // pick a list item: selection change
    void MoveSlider(ControlId id, int position);  // drags the thumb
    void MoveSlider(ControlId id, SliderMove move, int toward = 0);  // keys, groove clicks
    void TypeText(ControlId id, std::string_view text);              // replaces an edit's text
    void Focus(ControlId id);  // a click or Tab that moves the focus to the control
    void PressKey(Key key);
    void Close();  // the close box

    // Window.
    void ShowWindow(bool visible) override { visible_ = visible; }
    void SetIcon(const Image& icon) override;
    std::string GetWindowText() const override { return caption_; }
    void SetWindowText(std::string_view text) override { caption_ = text; }
    void FocusWindow() override { focusOnWindow_ = true; }
    int DialogUnitsToPixelsX(int units) const override;
    int DialogUnitsToPixelsY(int units) const override;
    bool HasControl(ControlId id) const override { return Find(id) != nullptr; }
    void ShowControl(ControlId id, bool visible) override;
    void EnableControl(ControlId id, bool enabled) override;
    void SetControlText(ControlId id, std::string_view text) override;
    void SetControlTip(ControlId id, std::string_view tip) override { Get(id).tip = tip; }
    void SetPicture(ControlId id, const Image& image) override;
    void SetButtonImage(ControlId id, const Image& image) override;
    void SetButtonIcon(ControlId id, const Image& icon) override;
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
    void EndDialog(int result) override { result_ = result; }

    // ModalWindow.
    Window& AsWindow() override { return *this; }
    void KeepFocusOnWindow() override { focus_ = kNoControl; }
    bool Ended() const override { return result_.has_value(); }
    void RunLoop() override;
    int ModalResult() const override { return result_.value_or(kResultCancel); }

  private:
    friend class HeadlessBackend;
    void OnTimerTick(int id) override;
    ControlState* Find(ControlId id);
    const ControlState* Find(ControlId id) const;
    ControlState& Get(ControlId id);
    ControlState* SpinPartner(ControlId spin);
    ControlId FirstTabStop() const;
    // Where a user's move takes a slider: it is drawn again, as the dialog hears.
    void UserMovesSlider(ControlState& slider, int position);
    void SetEnabledByOwner(bool enabled) { enabled_ = enabled; }

    HeadlessBackend& backend_;
    Dialog& dialog_;
    std::vector<ControlState> controls_;
    std::string caption_;
    ShownImage icon_;
    bool visible_ = false;
    bool enabled_ = true;
    bool focusOnWindow_ = false;
    ControlId focus_ = kNoControl;
    std::optional<int> result_;
};

}  // namespace qv::ui
