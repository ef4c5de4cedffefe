// The tower column on screen: the cap, one picture per LED unit, the base with
// the buzzer, and the slot buttons beside them with the role of each.
#pragma once

#include <array>
#include <cstdint>

#include "panel/panel_pictures.h"
#include "panel/panel_tables.h"
#include "settings/panel_settings.h"
#include "ui/window.h"

namespace qv {

class TowerView {
  public:
    // The pictures outlive the view.
    explicit TowerView(const PanelPictures& pictures) : pictures_(pictures) {}

    // Lays the tower out for the settings' tier colors and gives every slot
    // its role.
    void Show(ui::Window& wnd, const PanelSettings& settings);
    // Every unit unlit, with its button ready to switch it on.
    void ShowAllOff(ui::Window& wnd) const;

    // What slot button k does (kRoleNone, a unit's role, the buzzer's).
    const std::array<std::uint8_t, kSlots>& SlotRoles() const { return slotRoles_; }

  private:
    void PlaceBase(ui::Window& wnd, int n, std::uint8_t buzzerCount) const;

    const PanelPictures& pictures_;
    std::array<std::uint8_t, kSlots> slotRoles_{};
};

}  // namespace qv
