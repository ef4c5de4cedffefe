#include "ui/headless/headless_backend.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <utility>

namespace qv::ui {

namespace {

ShownImage Shown(const Image& image) {
    return ShownImage{image.Resource(), image.Width(), image.Height()};
}

}  // namespace

HeadlessWindow::HeadlessWindow(HeadlessBackend& backend, Dialog& dialog, HeadlessWindow* owner)
    : backend_(backend), dialog_(dialog), owner_(owner), caption_(dialog.Template().caption) {
    for (const ControlTemplate& tpl : dialog.Template().controls) {
        ControlState state;
        state.tpl = &tpl;
        state.rect =
            Rect{DialogUnitsToPixelsX(tpl.rect.x), DialogUnitsToPixelsY(tpl.rect.y),
                 DialogUnitsToPixelsX(tpl.rect.width), DialogUnitsToPixelsY(tpl.rect.height)};
        state.text = tpl.text;
        for (std::string_view item : tpl.items) {
            state.items.emplace_back(item);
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

std::vector<ControlState*> HeadlessWindow::RadioGroup(ControlId first) {
    std::vector<ControlState*> group;
    auto it = std::find_if(controls_.begin(), controls_.end(),
                           [first](const ControlState& c) { return c.tpl->id == first; });
    for (; it != controls_.end(); ++it) {
        const bool opensGroup = (it->tpl->flags & style::kGroup) != 0;
        if (it->tpl->kind != ControlKind::RadioButton || (opensGroup && !group.empty())) {
            break;
        }
        group.push_back(&*it);
    }
    return group;
}

ControlId HeadlessWindow::RadioGroupStart(ControlId member) const {
    ControlId start = member;
    for (const ControlState& c : controls_) {
        if (c.tpl->kind == ControlKind::RadioButton && (c.tpl->flags & style::kGroup) != 0) {
            start = c.tpl->id;
        }
        if (c.tpl->id == member) {
            break;
        }
    }
    return start;
}

ControlState* HeadlessWindow::SpinPartner(ControlId spin) {
    auto it = std::find_if(controls_.begin(), controls_.end(),
                           [spin](const ControlState& c) { return c.tpl->id == spin; });
    if (it == controls_.end() || it == controls_.begin()) {
        return nullptr;
    }
    --it;
    return it->tpl->kind == ControlKind::Edit ? &*it : nullptr;
}

// --- what a user does ---

void HeadlessWindow::Click(ControlId id) {
    ControlState& c = Get(id);
    if (!enabled_ || !c.visible || !c.enabled) {
        return;  // a hidden or disabled control cannot be pressed
    }
    if (c.tpl->kind == ControlKind::RadioButton) {
        for (ControlState* member : RadioGroup(RadioGroupStart(id))) {
            member->checked = member == &c;
        }
    }
    dialog_.OnCommand(id, Notification::Clicked);
}

void HeadlessWindow::SelectItem(ControlId id, int index) {
    ControlState& c = Get(id);
    if (!enabled_ || !c.enabled || index < 0 || index >= static_cast<int>(c.items.size())) {
        return;
    }
    c.selection = index;
    dialog_.OnCommand(id, Notification::SelectionChanged);
}

void HeadlessWindow::MoveSlider(ControlId id, int position) {
    ControlState& c = Get(id);
    if (!enabled_ || !c.enabled) {
        return;
    }
    SliderSetPosition(id, position);
}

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
    if (!enabled_ || !dialog_.WantsDialogKey(key)) {
        return;
    }
    if (key == Key::Escape) {
        dialog_.OnCommand(kResultCancel, Notification::Clicked);
        return;
    }
    for (const ControlState& c : controls_) {
        if ((c.tpl->flags & style::kDefault) != 0) {
            dialog_.OnCommand(c.tpl->id, Notification::Clicked);
            return;
        }
    }
}

void HeadlessWindow::Close() {
    if (enabled_) {
        dialog_.OnClose();
    }
}

// --- the window ---

void HeadlessWindow::SetIcon(const Image& icon) {
    icon_ = Shown(icon);
}

int HeadlessWindow::DialogUnitsToPixelsX(int units) const {
    return units * backend_.baseX_ / 4;
}

int HeadlessWindow::DialogUnitsToPixelsY(int units) const {
    return units * backend_.baseY_ / 8;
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
    if (!image.IsNull()) {
        c.rect.width = image.Width();
        c.rect.height = image.Height();
    }
}

void HeadlessWindow::SetButtonImage(ControlId id, const Image& image) {
    ControlState& c = Get(id);
    c.image = Shown(image);
    ++c.imageSets;
}

void HeadlessWindow::SetButtonIcon(ControlId id, const Image& icon) {
    Get(id).icon = Shown(icon);
}

int HeadlessWindow::GetRadioGroup(ControlId first) const {
    int index = 0;
    // const-friendly walk of the same group as RadioGroup().
    bool inGroup = false;
    for (const ControlState& c : controls_) {
        if (!inGroup) {
            inGroup = c.tpl->id == first;
            if (!inGroup) {
                continue;
            }
        } else if (c.tpl->kind != ControlKind::RadioButton || (c.tpl->flags & style::kGroup) != 0) {
            break;
        }
        if (c.checked) {
            return index;
        }
        ++index;
    }
    return -1;
}

void HeadlessWindow::SetRadioGroup(ControlId first, int index) {
    int i = 0;
    for (ControlState* member : RadioGroup(first)) {
        member->checked = i++ == index;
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

void HeadlessWindow::ListSetSelection(ControlId id, int index) {
    ControlState& c = Get(id);
    c.selection = index >= 0 && index < static_cast<int>(c.items.size()) ? index : -1;
}

void HeadlessWindow::SliderSetTicFrequency(ControlId id, int frequency) {
    Get(id).ticFrequency = frequency;
}

void HeadlessWindow::SliderSetRange(ControlId id, int minimum, int maximum) {
    ControlState& c = Get(id);
    c.rangeMin = minimum;
    c.rangeMax = maximum;
    c.position = std::clamp(c.position, minimum, std::max(minimum, maximum));
}

void HeadlessWindow::SliderSetPosition(ControlId id, int position) {
    ControlState& c = Get(id);
    c.position = std::clamp(position, c.rangeMin, std::max(c.rangeMin, c.rangeMax));
    // A slider that moves is drawn again, which the dialog hears of.
    dialog_.OnCommand(id, Notification::Drawn);
}

int HeadlessWindow::SliderGetPosition(ControlId id) const {
    return Control(id).position;
}

void HeadlessWindow::SpinSetRange(ControlId id, int minimum, int maximum) {
    ControlState& c = Get(id);
    c.rangeMin = minimum;
    c.rangeMax = maximum;
}

void HeadlessWindow::SpinSetPosition(ControlId id, int position) {
    ControlState& c = Get(id);
    c.position = std::clamp(position, c.rangeMin, std::max(c.rangeMin, c.rangeMax));
    if (ControlState* partner = SpinPartner(id)) {
        partner->text = std::to_string(c.position);
    }
}

int HeadlessWindow::SpinGetPosition(ControlId id) {
    ControlState& c = Get(id);
    // The spin control takes over a valid number from its partner box; an empty
    // box or a number out of range leaves the last valid position.
    if (const ControlState* partner = SpinPartner(id)) {
        int typed = 0;
        const std::string& t = partner->text;
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), typed);
        if (ec == std::errc{} && end == t.data() + t.size() && typed >= c.rangeMin &&
            typed <= c.rangeMax) {
            c.position = typed;
        }
    }
    return c.position;
}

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
    const int answer = backend_.boxAnswers_.front();
    backend_.boxAnswers_.pop_front();
    return answer;
}

int HeadlessWindow::RunModal(Dialog& child) {
    return backend_.RunModal(child, this);
}

// --- the backend ---

HeadlessWindow& HeadlessBackend::Open(Dialog& dialog, HeadlessWindow* owner) {
    windows_.push_back(std::make_unique<HeadlessWindow>(*this, dialog, owner));
    HeadlessWindow& window = *windows_.back();
    dialog.Attach(&window);
    window.visible_ = true;
    dialog.OnInitDialog();
    // Sliders are drawn when the window first shows.
    for (const ControlState& c : window.controls_) {
        if (c.tpl->kind == ControlKind::Slider) {
            dialog.OnCommand(c.tpl->id, Notification::Drawn);
        }
    }
    return window;
}

void HeadlessBackend::Destroy(HeadlessWindow& window) {
    window.dialog_.OnDestroy();
    window.dialog_.Attach(nullptr);
    std::erase_if(windows_, [&window](const auto& w) { return w.get() == &window; });
}

void HeadlessBackend::ShowStartupError(std::string_view text, std::string_view caption) {
    boxes_.push_back(MessageBoxRecord{std::string(text), std::string(caption), MessageIcon::Error});
}

int HeadlessBackend::RunModal(Dialog& dialog, Window* ownerWindow) {
    // Every window of this backend is a HeadlessWindow.
    auto* owner = static_cast<HeadlessWindow*>(ownerWindow);
    if (owner != nullptr) {
        owner->SetEnabledByOwner(false);
    }
    HeadlessWindow& window = Open(dialog, owner);
    if (!modalScripts_.empty()) {
        ModalScript script = std::move(modalScripts_.front());
        modalScripts_.pop_front();
        script(window);
    }
    if (!window.Result()) {
        window.Close();
    }
    const int result = window.Result().value_or(kResultCancel);
    Destroy(window);
    if (owner != nullptr) {
        owner->SetEnabledByOwner(true);
    }
    return result;
}

}  // namespace qv::ui
