// The rules of dialogs themselves, worked out from the template alone, so that
// every window backend behaves alike: which buttons form a radio group, which
// text box a spin control steps and how it reads it, what a slider's page is
// and where a user's move takes it, and which button Enter and Escape press.
// Controls are named by their index in the template's control list.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "ui/dialog_template.h"

namespace qv::ui {

enum class Key { Enter, Escape };

// The radio group that starts at `first`: that button and the radio buttons
// after it, up to the next other control or the next button that opens a
// group. Empty when `first` is not a radio button.
std::vector<std::size_t> RadioGroupFrom(const DialogTemplate& tpl, ControlId first);
// The first button of the group `member` belongs to.
ControlId RadioGroupStart(const DialogTemplate& tpl, ControlId member);
// Every radio group of the template, in template order.
std::vector<std::vector<std::size_t>> RadioGroups(const DialogTemplate& tpl);

// The text box a spin control steps: the edit right before it, when the spin
// is set to pair with it.
std::optional<std::size_t> SpinPartner(const DialogTemplate& tpl, std::size_t spin);
// A position within minimum..maximum; an empty range holds only its minimum.
int ClampToRange(int position, int minimum, int maximum);
// What the spin control takes from its partner's text: plain decimal digits
// within the range, else nothing (the last valid position stays).
std::optional<int> ParseSpinText(std::string_view text, int minimum, int maximum);

// A slider's page: a fifth of its range, at least one position.
int SliderPageSize(int minimum, int maximum);
enum class SliderMove {
    LineDown,    // left or up arrow: one position toward the minimum
    LineUp,      // right or down arrow: one position toward the maximum
    PageToward,  // a click on the groove: one page toward the clicked position
    Home,
    End,
};
int SliderMoved(SliderMove move, int position, int minimum, int maximum, int toward = 0);

// The control whose click a dialog key stands for, given the focused control
// (kNoControl for none): Escape is Cancel; Enter presses the focused push
// button, else the default one; kNoControl when the key presses nothing.
ControlId DialogKeyTarget(const DialogTemplate& tpl, Key key, ControlId focused);

}  // namespace qv::ui
