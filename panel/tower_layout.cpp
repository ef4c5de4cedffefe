// Lays the tower out from the settings: cap, one picture per LED unit, the base
// with the buzzer, and the role of each slot button beside them.
#include "panel/tower_layout.h"

#include "panel/button_tips.h"
#include "panel/main_panel.h"
#include "res/main_dialog_ids.h"

namespace qv {

namespace {

std::size_t At(int index) {
    return static_cast<std::size_t>(index);
}

}  // namespace

void MainPanel::ShowSlot(int slot, bool visible) {
    Wnd().ShowControl(res::kSlotButtonIds[At(slot)], visible);
    Wnd().ShowControl(res::kSlotMarkIds[At(slot)], visible);
}

void MainPanel::ApplyTowerLayout() {
    ui::Window& wnd = Wnd();
    const TowerLayout layout = TowerLayout::For(settings_.tierColors);
    slotRole_ = layout.slotRole;
    for (int p = 0; p < kTowerPositions; ++p) {
        const TowerPicture shows = layout.pictures[At(p)];
        // Position 0 keeps the cap it was given once at start-up; the unit
        // pictures come with the slot images, the base with its buzzer.
        if (shows == TowerPicture::Cap && p != 0) {
            wnd.SetPicture(res::kTowerPictureIds[At(p)], pictures_.cap);
        }
        if (shows != TowerPicture::Base) {
            wnd.ShowControl(res::kTowerPictureIds[At(p)], shows != TowerPicture::Hidden);
        }
    }
    for (int k = 0; k < kSlots; ++k) {
        ShowSlot(k, slotRole_[At(k)] != kRoleNone);
    }
    PlaceBase(layout.basePosition);

    animation_.Stop(wnd);
    commands_.Reset();
    ResetSlotImages();
}

void MainPanel::ApplySettings(const PanelSettings& data) {
    settings_ = data;
    ApplyTowerLayout();
}

void MainPanel::PlaceBase(int n) {
    ui::Window& wnd = Wnd();
    wnd.SetPicture(res::kTowerPictureIds[At(n)], pictures_.base);
    wnd.ShowControl(res::kTowerPictureIds[At(n)], true);
    wnd.SetButtonImage(res::kSlotButtonIds[At(n - 1)], pictures_.buzzerStart);
    wnd.SetControlTip(res::kSlotButtonIds[At(n - 1)], kStartBuzzerTip);
    wnd.SetButtonImage(res::kSlotButtonIds[At(n)], pictures_.countedBuzz);
    wnd.SetControlTip(res::kSlotButtonIds[At(n)], CountedBuzzTip(settings_.buzzerCount));
}

void MainPanel::ResetSlotImages() {
    for (int k = 0; k < kSlots - 1; ++k) {
        const std::uint8_t color = roleToColor[slotRole_[At(k)]];
        if (color <= kMaxColor) {
            Wnd().SetPicture(res::kTowerPictureIds[At(k + 1)], pictures_.units[color].unlit);
            Wnd().SetButtonImage(res::kSlotButtonIds[At(k)], pictures_.switchOn);
            Wnd().SetControlTip(res::kSlotButtonIds[At(k)], LedButtonTip(color, false));
        }
    }
}

}  // namespace qv
