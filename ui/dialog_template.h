// Dialog templates as data: the controls of a window, their kinds, texts and
// positions in dialog units. Both window backends build their windows from these.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qv::ui {

using ControlId = int;

// Stands for "no control" where an operation takes an optional control.
inline constexpr ControlId kNoControl = 0;

enum class ControlKind : std::uint8_t {
    Picture,
    PushButton,
    RadioButton,
    Label,
    GroupBox,
    ComboBox,    // drop-down list of texts
    ComboBoxEx,  // drop-down list of texts with pictures
    Slider,
    Edit,
    Spin,
};

// Style flags of a control, as far as the backends need them.
namespace style {
inline constexpr unsigned kTabStop = 1U << 0;
inline constexpr unsigned kGroup = 1U << 1;     // opens a group (radio buttons, tab order)
inline constexpr unsigned kBitmap = 1U << 2;    // push button showing a bitmap instead of text
inline constexpr unsigned kIcon = 1U << 3;      // push button showing an icon instead of text
inline constexpr unsigned kDefault = 1U << 4;   // the default push button (Enter)
inline constexpr unsigned kRealSize = 1U << 5;  // picture keeps the image's own size
inline constexpr unsigned kRightAlign = 1U << 6;
inline constexpr unsigned kReadOnly = 1U << 7;
inline constexpr unsigned kDigitsOnly = 1U << 8;
inline constexpr unsigned kBorder = 1U << 9;
inline constexpr unsigned kVScroll = 1U << 10;
inline constexpr unsigned kTicksBoth = 1U << 11;  // slider with tick marks on both sides
inline constexpr unsigned kAutoBuddy = 1U << 12;  // spin control paired with the edit before it
}  // namespace style

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// Native pixel size of one picture the dialog uses, and the radius of its
// rounded corners (0 for square ones) in the same pixels.
struct ArtworkSize {
    int resource;
    int width;
    int height;
    int cornerRadius = 0;
};

inline constexpr int kStandardIconSize = 32;

struct ControlTemplate {
    ControlId id;
    ControlKind kind;
    std::string_view text;
    int image;  // resource number of the first image, 0 for none
    Rect rect;  // dialog units
    unsigned flags;
    std::span<const std::string_view> items{};  // initial items of a drop-down list
};

struct DialogTemplate {
    int id;
    std::string_view caption;
    int width;  // dialog units
    int height;
    std::string_view fontFamily;
    int fontPointSize;
    bool minimizeBox;
    std::span<const ControlTemplate> controls;
    std::span<const ArtworkSize> artwork{};  // the sizes of the pictures it may show

    constexpr const ControlTemplate* Find(ControlId control) const {
        for (const ControlTemplate& c : controls) {
            if (c.id == control) {
                return &c;
            }
        }
        return nullptr;
    }

    constexpr const ArtworkSize* FindArtwork(int resource) const {
        for (const ArtworkSize& a : artwork) {
            if (a.resource == resource) {
                return &a;
            }
        }
        return nullptr;
    }
};

}  // namespace qv::ui
