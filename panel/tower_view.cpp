/*
 * Arranges the tower column for a set of tier colors and sets the pictures, button images and tips
 * that go with it. Show() asks TowerLayout what stands where, keeps the slot roles in slotRoles_,
 * shows or hides the controls and leaves the base to PlaceBase(). ShowAllOff() works from the kept
 * roles, so it needs a Show() before it and follows the layout of the latest one.
 */
#include "panel/tower_view.h"

#include "panel/button_tips.h"
#include "panel/tower_layout.h"
#include "res/main_dialog_ids.h"

namespace qv {

namespace {

std::size_t At(int index) {
    return static_cast<std::size_t>(index);
}

void ShowSlot(ui::Window& wnd, int slot, bool visible) {
    wnd.ShowControl(res::kSlotButtonIds[At(slot)], visible);
    wnd.ShowControl(res::kSlotMarkIds[At(slot)], visible);
}

}  // namespace

void TowerView::Show(ui::Window& wnd, const PanelSettings& settings) {
    const TowerLayout layout = TowerLayout::For(settings.tierColors);
    slotRoles_ = layout.slotRole;
    for (int p = 0; p < kTowerPositions; ++p) {
        const TowerPicture shows = layout.pictures[At(p)];
        // Position 0 keeps the cap it was given once at start-up; the unit
        // pictures come with the slot images, the base with its buzzer.
        if (shows == TowerPicture::Cap && p != 0) {
            wnd.SetPicture(res::kTowerPictureIds[At(p)], pictures_.cap);
        }
        // The base is left out because PlaceBase() makes its picture visible itself.
        if (shows != TowerPicture::Base) {
            wnd.ShowControl(res::kTowerPictureIds[At(p)], shows != TowerPicture::Hidden);
        }
    }
    for (int k = 0; k < kSlots; ++k) {
        ShowSlot(wnd, k, slotRoles_[At(k)] != kRoleNone);
    }
    PlaceBase(wnd, layout.basePosition, settings.buzzerCount);
}

// n is a tower position and must be at least 1, because slot n - 1 gets the start button; slot n
// gets the counted buzz. With n = 3 the base goes into kTowerPicture4, the start onto kSlot3Button
// and the counted buzz onto kSlot4Button.
void TowerView::PlaceBase(ui::Window& wnd, int n, std::uint8_t buzzerCount) const {
    wnd.SetPicture(res::kTowerPictureIds[At(n)], pictures_.base);
    wnd.ShowControl(res::kTowerPictureIds[At(n)], true);
    wnd.SetButtonImage(res::kSlotButtonIds[At(n - 1)], pictures_.buzzerStart);
    wnd.SetControlTip(res::kSlotButtonIds[At(n - 1)], kStartBuzzerTip);
    wnd.SetButtonImage(res::kSlotButtonIds[At(n)], pictures_.countedBuzz);
    wnd.SetControlTip(res::kSlotButtonIds[At(n)], CountedBuzzTip(buzzerCount));
}

void TowerView::ShowAllOff(ui::Window& wnd) const {
    // Stopping one slot early keeps k + 1 within the seven tower pictures.
    for (int k = 0; k < kSlots - 1; ++k) {
        const ColorIndex color = kRoleToColor[slotRoles_[At(k)]];
        if (IsUnitColor(color)) {
            wnd.SetPicture(res::kTowerPictureIds[At(k + 1)], pictures_.units[IndexOf(color)].unlit);
            wnd.SetButtonImage(res::kSlotButtonIds[At(k)], pictures_.switchOn);
            wnd.SetControlTip(res::kSlotButtonIds[At(k)], LedButtonTip(color, false));
        }
    }
}

}  // namespace qv
