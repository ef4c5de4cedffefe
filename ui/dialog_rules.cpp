/*
 * Answers questions about a dialog from its template and plain numbers, keeping no state between
 * calls. Radio groups are runs of neighbouring controls, so the order of the template's list
 * decides them. Slider moves stay within the range, and a slider range whose maximum lies below
 * its minimum counts as holding the minimum alone.
 */
#include "ui/dialog_rules.h"

#include <algorithm>
#include <charconv>

#include "ui/window.h"

namespace qv::ui {

namespace {

bool IsRadio(const ControlTemplate& c) {
    return c.kind == ControlKind::RadioButton;
}

bool OpensGroup(const ControlTemplate& c) {
    return (c.flags & style::kGroup) != 0;
}

std::optional<std::size_t> IndexOf(const DialogTemplate& tpl, ControlId id) {
    for (std::size_t i = 0; i < tpl.controls.size(); ++i) {
        if (tpl.controls[i].id == id) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::size_t> RadioGroupFrom(const DialogTemplate& tpl, ControlId first) {
    std::vector<std::size_t> group;
    const std::optional<std::size_t> start = IndexOf(tpl, first);
    if (!start) {
        return group;
    }
    for (std::size_t i = *start; i < tpl.controls.size(); ++i) {
        const ControlTemplate& c = tpl.controls[i];
        // The first button may carry the group flag itself, so the flag ends the run only once the
        // group has a member.
        if (!IsRadio(c) || (OpensGroup(c) && !group.empty())) {
            break;
        }
        group.push_back(i);
    }
    return group;
}

ControlId RadioGroupStart(const DialogTemplate& tpl, ControlId member) {
    for (const std::vector<std::size_t>& group : RadioGroups(tpl)) {
        for (std::size_t i : group) {
            if (tpl.controls[i].id == member) {
                return tpl.controls[group.front()].id;
            }
        }
    }
    // An id outside the radio groups comes back unchanged.
    return member;
}

std::vector<std::vector<std::size_t>> RadioGroups(const DialogTemplate& tpl) {
    std::vector<std::vector<std::size_t>> groups;
    bool previousWasRadio = false;
    for (std::size_t i = 0; i < tpl.controls.size(); ++i) {
        const ControlTemplate& c = tpl.controls[i];
        if (IsRadio(c)) {
            // A radio button after another kind of control starts a group even without the flag:
            // radio, radio, label, radio gives {0, 1} and {3}.
            if (!previousWasRadio || OpensGroup(c)) {
                groups.emplace_back();
            }
            groups.back().push_back(i);
        }
        previousWasRadio = IsRadio(c);
    }
    return groups;
}

std::optional<std::size_t> SpinPartner(const DialogTemplate& tpl, std::size_t spin) {
    // Index 0 has no control before it, and spin - 1 would wrap around in the unsigned type.
    if (spin == 0 || spin >= tpl.controls.size()) {
        return std::nullopt;
    }
    const ControlTemplate& c = tpl.controls[spin];
    if (c.kind != ControlKind::Spin || (c.flags & style::kAutoBuddy) == 0 ||
        tpl.controls[spin - 1].kind != ControlKind::Edit) {
        return std::nullopt;
    }
    return spin - 1;
}

int ClampToRange(int position, int minimum, int maximum) {
    // std::clamp needs its low bound not above its high one, so an inverted range is raised first:
    // 5 in 10..3 gives 10.
    return std::clamp(position, minimum, std::max(minimum, maximum));
}

std::optional<int> ParseSpinText(std::string_view text, int minimum, int maximum) {
    // No sign, no blanks: only what a digits-only box can hold.
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
        return std::nullopt;
    }
    int typed = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, typed);
    // A number too large for int sets the error and is refused, not cut short. Leading zeros pass:
    // "007" in 1..10 gives 7.
    if (error != std::errc{} || stop != end || typed < minimum || typed > maximum) {
        return std::nullopt;
    }
    return typed;
}

int SliderPageSize(int minimum, int maximum) {
    // 0..100 pages by 20; 0..3 divides to 0, and a page of 0 would never move.
    return std::max(1, (std::max(minimum, maximum) - minimum) / 5);
}

int SliderMoved(SliderMove move, int position, int minimum, int maximum, int toward) {
    switch (move) {
        case SliderMove::LineDown:
            return ClampToRange(position - 1, minimum, maximum);
        case SliderMove::LineUp:
            return ClampToRange(position + 1, minimum, maximum);
        case SliderMove::PageToward: {
            const int page = SliderPageSize(minimum, maximum);
            // The step is a whole page even when the click is nearer: from 50 in 0..100, a click
            // at 55 goes to 70.
            const int step = toward > position ? page : toward < position ? -page : 0;
            return ClampToRange(position + step, minimum, maximum);
        }
        case SliderMove::Home:
            return minimum;
        case SliderMove::End:
            return std::max(minimum, maximum);
    }
    return position;
}

ControlId DialogKeyTarget(const DialogTemplate& tpl, Key key, ControlId focused) {
    if (key == Key::Escape) {
        return kResultCancel;
    }
    // Focus on any other kind of control, or on none, falls through to the first control flagged
    // as default.
    if (const ControlTemplate* c = tpl.Find(focused);
        c != nullptr && c->kind == ControlKind::PushButton) {
        return c->id;
    }
    for (const ControlTemplate& c : tpl.controls) {
        if ((c.flags & style::kDefault) != 0) {
            return c.id;
        }
    }
    return kNoControl;
}

}  // namespace qv::ui
