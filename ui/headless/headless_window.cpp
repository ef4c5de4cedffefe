// One dialog's window in memory: its controls, what a user does, and the
// window layer's calls.
#include "ui/headless/headless_window.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "ui/dialog_rules.h"
#include "ui/headless/headless_backend.h"

namespace qv::ui {

namespace {

// Reduces an image to its resource number and size, which is what the window records of it.
ShownImage Shown(const Image& image) {
    return ShownImage{image.Resource(), image.Width(), image.Height()};
}

}  // namespace

// Builds one ControlState for each template control, in template order. The radio and spin code
// depends on that order, since it uses template indexes directly on controls_.
HeadlessWindow::HeadlessWindow(HeadlessBackend& backend, Dialog& dialog)
    : backend_(backend), dialog_(dialog), caption_(dialog.Template().caption) {
    for (const ControlTemplate& tpl : dialog.Template().controls) {
        ControlState state;
        // Points into the template's own list, so the template has to outlive the window.
        state.tpl = &tpl;
        // With the backend's default base units of 6 and 13, 10 units across make 15 pixels and 8
        // units down make 13.
        state.rect =
            Rect{DialogUnitsToPixelsX(tpl.rect.x), DialogUnitsToPixelsY(tpl.rect.y),
                 DialogUnitsToPixelsX(tpl.rect.width), DialogUnitsToPixelsY(tpl.rect.height)};
        state.text = tpl.text;
        for (std::string_view item : tpl.items) {
            state.items.emplace_back(item);
            // Template items come without a picture, recorded as -1; items and itemImages must
            // grow together so that one index fits both.
            state.itemImages.push_back(-1);
        }
        if (const ArtworkSize* size = dialog.Template().FindArtwork(tpl.image)) {
            // A picture control takes the size of the bitmap its template names.
            state.image = ShownImage{tpl.image, size->width, size->height};
            if (tpl.kind == ControlKind::Picture) {
                state.rect.width = size->width;
                state.rect.height = size->height;
            }
        }
        controls_.push_back(std::move(state));
    }
}

HeadlessWindow::~HeadlessWindow() {
    // Takes this window's timers off the clock it shares with the backend's other windows. The
    // backend declares clock_ before windows_, so when the backend itself goes, the windows are
    // destroyed first and the clock is still there.
    backend_.clock_.Forget(*this);
}

ControlState* HeadlessWindow::Find(ControlId id) {
    auto it = std::find_if(controls_.begin(), controls_.end(),
                           [id](const ControlState& c) { return c.tpl->id == id; });
    return it == controls_.end() ? nullptr : &*it;
}

const ControlState* HeadlessWindow::Find(ControlId id) const {
    auto it = std::find_if(controls_.begin(), controls_.end(),
                           [id](const ControlState& c) { return c.tpl->id == id; });
    return it == controls_.end() ? nullptr : &*it;
}

// Throws on an unknown id, so a wrong id in a test or a dialog shows at once instead of passing as
// a call without effect.
ControlState& HeadlessWindow::Get(ControlId id) {
    ControlState* c = Find(id);
    if (c == nullptr) {
        throw std::out_of_range("no control " + std::to_string(id));
    }
    return *c;
}

const ControlState& HeadlessWindow::Control(ControlId id) const {
    const ControlState* c = Find(id);
    if (c == nullptr) {
        throw std::out_of_range("no control " + std::to_string(id));
    }
    return *c;
}

bool HeadlessWindow::TimerRunning(int id) const {
    return backend_.clock_.IsRunning(*this, id);
}

std::int64_t HeadlessWindow::TimerDueIn(int id) const {
    return backend_.clock_.DueIn(*this, id);
}

// Turns the control's id into its index, which is what ui::SpinPartner works on. Null when the id
// is unknown or the spin has no edit paired with it.
ControlState* HeadlessWindow::SpinPartner(ControlId spin) {
    auto it = std::find_if(controls_.begin(), controls_.end(),
                           [spin](const ControlState& c) { return c.tpl->id == spin; });
    if (it == controls_.end()) {
        return nullptr;
    }
    const std::optional<std::size_t> partner =
        ui::SpinPartner(dialog_.Template(), static_cast<std::size_t>(it - controls_.begin()));
    return partner ? &controls_[*partner] : nullptr;
}

// --- what a user does ---

void HeadlessWindow::Click(ControlId id) {
    ControlState& c = Get(id);
    if (!enabled_ || !c.visible || !c.enabled) {
        return;  // a hidden or disabled control cannot be pressed
    }
    // RadioGroupStart leads from any member to the group's first button, so the whole group is
    // updated whichever button was pressed. This comes before the notification, so a handler that
    // calls UpdateData(true) reads the new choice.
    if (c.tpl->kind == ControlKind::RadioButton) {
        for (std::size_t i :
             RadioGroupFrom(dialog_.Template(), RadioGroupStart(dialog_.Template(), id))) {
            controls_[i].checked = &controls_[i] == &c;
        }
    }
    if ((c.tpl->flags & style::kTabStop) != 0 || c.tpl->kind == ControlKind::RadioButton) {
        focus_ = id;  // a click takes the focus to what it presses
    }
    dialog_.OnCommand(id, Notification::Clicked);
}

// Notifies even when the item was already selected. An index outside the list is ignored and keeps
// the old selection, whereas ListSetSelection clears it.
void HeadlessWindow::SelectItem(ControlId id, int index) {
    ControlState& c = Get(id);
    if (!enabled_ || !c.enabled || index < 0 || index >= static_cast<int>(c.items.size())) {
        return;
    }
    c.selection = index;
    dialog_.OnCommand(id, Notification::SelectionChanged);
}

// Puts the slider straight at a position and leaves the focus alone; the overload taking a
// SliderMove moves the focus too.
void HeadlessWindow::MoveSlider(ControlId id, int position) {
    ControlState& c = Get(id);
    if (!enabled_ || !c.enabled) {
        return;
    }
    UserMovesSlider(c, position);
}

void HeadlessWindow::MoveSlider(ControlId id, SliderMove move, int toward) {
    ControlState& c = Get(id);
    if (!enabled_ || !c.enabled) {
        return;
    }
    focus_ = id;
    // The current position is the starting point: from 50 in 0..100, PageToward with 80 asks for
    // 70.
    UserMovesSlider(c, SliderMoved(move, c.position, c.rangeMin, c.rangeMax, toward));
}

void HeadlessWindow::UserMovesSlider(ControlState& slider, int position) {
    // Clamped before the comparison, so pushing past the end counts as no move: at 10 in 0..10, a
    // request for 15 sends nothing.
    const int moved = ClampToRange(position, slider.rangeMin, slider.rangeMax);
    if (moved == slider.position) {
        return;  // a move that goes nowhere draws nothing
    }
    slider.position = moved;
    // Sent after the position is stored, so a handler calling SliderGetPosition gets the new
    // value.
    dialog_.OnCommand(slider.tpl->id, Notification::Drawn);
}

// A control that is hidden or disabled leaves the focus where it was. PressKey passes focus_ on,
// so this also decides which button Enter presses.
void HeadlessWindow::Focus(ControlId id) {
    const ControlState& c = Get(id);
    if (enabled_ && c.visible && c.enabled) {
        focus_ = id;
    }
}

// Replaces the whole text instead of adding to it; "1a2" in a digits-only box becomes "12". The
// dialog is not notified: a paired spin takes the text over when SpinGetPosition is called.
void HeadlessWindow::TypeText(ControlId id, std::string_view text) {
    ControlState& c = Get(id);
    std::string accepted;
    for (char ch : text) {
        // A digits-only box refuses every other character.
        if ((c.tpl->flags & style::kDigitsOnly) == 0 || (ch >= '0' && ch <= '9')) {
            accepted.push_back(ch);
        }
    }
    c.text = std::move(accepted);
}

void HeadlessWindow::PressKey(Key key) {
    if (enabled_) {
        dialog_.OnDialogKey(key, focus_);
    }
}

// Goes through OnClose, which cancels the dialog unless the dialog overrides it.
void HeadlessWindow::Close() {
    if (enabled_) {
        dialog_.OnClose();
    }
}

// --- the window ---

void HeadlessWindow::SetIcon(const Image& icon) {
    icon_ = Shown(icon);
}

// Multiplies before it divides, so the fraction is dropped only at the end: 5 units at a base of 6
// give 30 / 4 = 7 pixels.
int HeadlessWindow::DialogUnitsToPixelsX(int units) const {
    return backend_.units_.ToPixelsX(units);
}

int HeadlessWindow::DialogUnitsToPixelsY(int units) const {
    return backend_.units_.ToPixelsY(units);
}

void HeadlessWindow::ShowControl(ControlId id, bool visible) {
    Get(id).visible = visible;
}

void HeadlessWindow::EnableControl(ControlId id, bool enabled) {
    Get(id).enabled = enabled;
}

void HeadlessWindow::SetControlText(ControlId id, std::string_view text) {
    Get(id).text = text;
}

void HeadlessWindow::SetPicture(ControlId id, const Image& image) {
    ControlState& c = Get(id);
    c.image = Shown(image);
    ++c.imageSets;
    // A null image is still recorded and counted, but the control keeps its last size instead of
    // shrinking to nothing.
    if (!image.IsNull()) {
        c.rect.width = image.Width();
        c.rect.height = image.Height();
    }
}

// The button keeps its rectangle whatever the image's size, unlike a picture control.
void HeadlessWindow::SetButtonImage(ControlId id, const Image& image) {
    ControlState& c = Get(id);
    c.image = Shown(image);
    ++c.imageSets;
}

void HeadlessWindow::SetButtonIcon(ControlId id, const Image& icon) {
    Get(id).icon = Shown(icon);
}

// Gives the checked button's place within the group, not its id or template index; -1 when none is
// checked or `first` starts no group.
int HeadlessWindow::GetRadioGroup(ControlId first) const {
    int index = 0;
    for (std::size_t i : RadioGroupFrom(dialog_.Template(), first)) {
        if (controls_[i].checked) {
            return index;
        }
        ++index;
    }
    return -1;
}

// An index outside the group unchecks all its buttons, so a -1 read by GetRadioGroup can be
// written back. No click is reported, so UpdateData(false) can fill the controls without setting
// off handlers.
void HeadlessWindow::SetRadioGroup(ControlId first, int index) {
    int position = 0;
    for (std::size_t i : RadioGroupFrom(dialog_.Template(), first)) {
        // Compares first and counts on afterwards: index 1 in a group of three gives false, true,
        // false.
        controls_[i].checked = position++ == index;
    }
}

void HeadlessWindow::ListAddItem(ControlId id, std::string_view text, int imageIndex) {
    ControlState& c = Get(id);
    c.items.emplace_back(text);
    c.itemImages.push_back(imageIndex);
}

void HeadlessWindow::ListSetImages(ControlId id, const Image& strip, int, int) {
    Get(id).imageStrip = Shown(strip);
}

int HeadlessWindow::ListGetSelection(ControlId id) const {
    return Control(id).selection;
}

// An index outside the list clears the selection to -1. The dialog is not told; SelectionChanged
// comes from SelectItem.
void HeadlessWindow::ListSetSelection(ControlId id, int index) {
    ControlState& c = Get(id);
    c.selection = index >= 0 && index < static_cast<int>(c.items.size()) ? index : -1;
}

void HeadlessWindow::SliderSetTicFrequency(ControlId id, int frequency) {
    Get(id).ticFrequency = frequency;
}

// Pulls the position into the new range without reporting Drawn: 50 becomes 10 under 0..10.
void HeadlessWindow::SliderSetRange(ControlId id, int minimum, int maximum) {
    ControlState& c = Get(id);
    c.rangeMin = minimum;
    c.rangeMax = maximum;
    c.position = ClampToRange(c.position, minimum, maximum);
}

// Clamps to the range in force now, so the range has to be set first. Drawn is sent even when the
// position stays the same, so a handler that sets this slider again on Drawn would call itself.
void HeadlessWindow::SliderSetPosition(ControlId id, int position) {
    ControlState& c = Get(id);
    c.position = ClampToRange(position, c.rangeMin, c.rangeMax);
    // A slider that moves is drawn again, which the dialog hears of.
    dialog_.OnCommand(id, Notification::Drawn);
}

int HeadlessWindow::SliderGetPosition(ControlId id) const {
    return Control(id).position;
}

// Stores the limits alone; the position and the partner's text stay as they are until a later
// call.
void HeadlessWindow::SpinSetRange(ControlId id, int minimum, int maximum) {
    ControlState& c = Get(id);
    c.rangeMin = minimum;
    c.rangeMax = maximum;
}

// The partner box shows the clamped value, not the requested one: 150 in 0..100 writes "100".
void HeadlessWindow::SpinSetPosition(ControlId id, int position) {
    ControlState& c = Get(id);
    c.position = ClampToRange(position, c.rangeMin, c.rangeMax);
    if (ControlState* partner = SpinPartner(id)) {
        partner->text = std::to_string(c.position);
    }
}

// Not const, because a valid number becomes the new last position. With 7 stored and a range of
// 1..10, the text "12" returns 7, while "9" returns 9 and keeps it.
int HeadlessWindow::SpinGetPosition(ControlId id) {
    ControlState& c = Get(id);
    // The spin control takes over a valid number from its partner box; an empty
    // box or a number out of range leaves the last valid position.
    if (const ControlState* partner = SpinPartner(id)) {
        c.position = ParseSpinText(partner->text, c.rangeMin, c.rangeMax).value_or(c.position);
    }
    return c.position;
}

// Nothing waits here: time is the backend's virtual clock, which moves on through Advance. The
// window is passed along with the id to tell whose timer it is.
int HeadlessWindow::SetTimer(int id, int milliseconds) {
    backend_.clock_.Start(*this, id, milliseconds);
    return id;
}

void HeadlessWindow::KillTimer(int id) {
    backend_.clock_.Stop(*this, id);
}

void HeadlessWindow::OnTimerTick(int id) {
    dialog_.OnTimer(id);
}

Image HeadlessWindow::LoadBitmap(int resource, int width, int height) {
    return Image(resource, width, height);
}

// Looks the size up in the template's artwork list; a resource not listed there gives a default
// Image, where the overload above takes the caller's size as given.
Image HeadlessWindow::LoadBitmap(int resource) {
    const ArtworkSize* size = dialog_.Template().FindArtwork(resource);
    return size == nullptr ? Image{} : Image(resource, size->width, size->height);
}

Image HeadlessWindow::LoadIcon(int resource) {
    return Image(resource, kStandardIconSize, kStandardIconSize);
}

int HeadlessWindow::MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) {
    backend_.boxes_.push_back(MessageBoxRecord{std::string(text), std::string(caption), icon});
    if (backend_.boxAnswers_.empty()) {
        return kResultOk;
    }
    // Taken off the queue, so the next box gets the next answer. The queue belongs to the backend
    // and is shared by its windows.
    const int answer = backend_.boxAnswers_.front();
    backend_.boxAnswers_.pop_front();
    return answer;
}

// Passes this window as the owner, which the backend disables before the child opens and enables
// again after it is dropped.
int HeadlessWindow::RunModal(Dialog& child) {
    return backend_.RunModal(child, this);
}

void HeadlessWindow::RunLoop() {
    // The loop is the next queued script; one that leaves the dialog open
    // ends with the close box.
    if (!backend_.modalScripts_.empty()) {
        // Moved out and popped before it runs, because a script may open a nested modal run, which
        // takes its own script from the front of the same queue.
        HeadlessBackend::ModalScript script = std::move(backend_.modalScripts_.front());
        backend_.modalScripts_.pop_front();
        script(*this);
    }
    // A script may have ended the dialog already, and closing it again would run OnClose a second
    // time.
    if (!Ended()) {
        Close();
    }
}

// Template order decides. With no match the focus is kNoControl, and Enter then goes to the
// default button.
ControlId HeadlessWindow::FirstTabStop() const {
    for (const ControlState& c : controls_) {
        if ((c.tpl->flags & style::kTabStop) != 0 && c.visible && c.enabled) {
            return c.tpl->id;
        }
    }
    return kNoControl;
}

}  // namespace qv::ui
