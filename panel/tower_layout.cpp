// Lays the tower out from the settings: cap, one picture per LED unit, the base
// with the buzzer, and the role of each slot button beside them.
#include "panel/button_tips.h"
#include "panel/signal_tower_dlg.h"

namespace qv {

namespace {

// With one to three units the tower starts one position down, under a cap on
// position 1; with none, four or five it starts at the top, under the cap of
// position 0.
constexpr int FirstUnitSlot(int tierCount) {
    return tierCount >= 1 && tierCount <= 3 ? 1 : 0;
}

// The base stands right under the lowest unit.
constexpr int BasePosition(int tierCount) {
    return FirstUnitSlot(tierCount) + tierCount + 1;
}

static_assert(BasePosition(0) == 1 && BasePosition(1) == 3 && BasePosition(2) == 4 &&
              BasePosition(3) == 5 && BasePosition(4) == 5 && BasePosition(5) == 6);

std::size_t At(int index) {
    return static_cast<std::size_t>(index);
}

}  // namespace

void CSignalTowerUsbTestDlg::ShowSlot(int slot, bool visible) {
    Wnd().ShowControl(kSlotButtonIds[At(slot)], visible);
    Wnd().ShowControl(kSlotMarkIds[At(slot)], visible);
}

void CSignalTowerUsbTestDlg::ApplyTowerLayout() {
    ui::Window& wnd = Wnd();
    const int tierCount = TierCount(initData.tierColors);
    const int firstSlot = FirstUnitSlot(tierCount);

    for (int i = 0; i < tierCount; ++i) {
        const int slot = firstSlot + i;
        slotRole[At(slot)] = colorToRole[initData.tierColors[At(i)]];
        ShowSlot(slot, slotRole[At(slot)] != kRoleNone);
        wnd.ShowControl(kTowerPictureIds[At(slot + 1)], true);
    }
    if (firstSlot == 1) {
        wnd.ShowControl(kTowerPictureIds[0], false);
        wnd.SetPicture(kTowerPictureIds[1], capImage);
        wnd.ShowControl(kTowerPictureIds[1], true);
        slotRole[0] = kRoleNone;
        ShowSlot(0, false);
    } else {
        wnd.ShowControl(kTowerPictureIds[0], true);
    }
    PlaceBase(BasePosition(tierCount));

    buzzerIdle = 1;
    for (int id : {kCycleTimer, kStepTimer, kFlashTimer, kShortFlashTimer}) {
        wnd.KillTimer(id);
    }
    lightTimerOn = 0;
    ledState.fill(0);
    CallWithReconnect(device_, deviceStatus, [](TowerDevice& d) { return d.Reset(); });
    ResetSlotImages();
}

void CSignalTowerUsbTestDlg::ApplySettings(const InitData& data) {
    initData = data;
    ApplyTowerLayout();
}

void CSignalTowerUsbTestDlg::PlaceBase(int n) {
    ui::Window& wnd = Wnd();
    wnd.SetPicture(kTowerPictureIds[At(n)], baseImage);
    wnd.ShowControl(kTowerPictureIds[At(n)], true);
    for (int k = n + 1; k < kTowerPositions; ++k) {
        wnd.ShowControl(kTowerPictureIds[At(k)], false);
    }
    wnd.SetButtonImage(kSlotButtonIds[At(n - 1)], buzzerStartImage);
    wnd.SetControlTip(kSlotButtonIds[At(n - 1)], kStartBuzzerTip);
    wnd.SetButtonImage(kSlotButtonIds[At(n)], countedBuzzImage);
    wnd.SetControlTip(kSlotButtonIds[At(n)], CountedBuzzTip(initData.buzzerCount));
    slotRole[At(n - 1)] = kRoleBuzzer;
    ShowSlot(n - 1, true);
    slotRole[At(n)] = kRoleCountedBuzz;
    ShowSlot(n, true);
    for (int k = n + 1; k < kSlots; ++k) {
        slotRole[At(k)] = kRoleNone;
        ShowSlot(k, false);
    }
}

void CSignalTowerUsbTestDlg::ResetSlotImages() {
    buzzerIdle = 1;
    for (int k = 0; k < kSlots - 1; ++k) {
        const std::uint8_t color = roleToColor[slotRole[At(k)]];
        if (color <= kMaxColor) {
            Wnd().SetPicture(kTowerPictureIds[At(k + 1)], unitImages[color].unlit);
            Wnd().SetButtonImage(kSlotButtonIds[At(k)], switchOnImage);
            Wnd().SetControlTip(kSlotButtonIds[At(k)], LedButtonTip(color, false));
        }
    }
}

}  // namespace qv
