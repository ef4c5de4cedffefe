// The on-screen mirror of the light patterns: every blinking unit follows one
// shared one-second cycle, driven by four window timers that only hand prepared
// pictures to the tier controls.
//
//   t (ms)   0    80   100  250  330  500  600  750  1000
//   LED pt1  lit            off       lit       off  lit
//   LED pt2  lit                      off            lit
//   LED pt3  lit  off       lit  off                 lit
//   LED pt4  lit       off            lit  off       lit
#include "device/device_codes.h"
#include "panel/button_tips.h"
#include "panel/signal_tower_dlg.h"

namespace qv {

namespace {

constexpr int kCyclePeriod = 1000;
constexpr int kStepPeriod = 250;
constexpr int kFlashShort = 80;
constexpr int kFlashGap = 170;
constexpr int kShortFlashPeriod = 100;

constexpr std::uint8_t Code(LightCode code) {
    return static_cast<std::uint8_t>(code);
}
constexpr std::uint8_t kSteady = Code(LightCode::Steady);
constexpr std::uint8_t kPt1 = Code(LightCode::Pattern1);
constexpr std::uint8_t kPt2 = Code(LightCode::Pattern2);
constexpr std::uint8_t kPt3 = Code(LightCode::Pattern3);
constexpr std::uint8_t kPt4 = Code(LightCode::Pattern4);

constexpr bool IsBlinking(std::uint8_t state) {
    return state >= kPt1 && state <= kPt4;
}

}  // namespace

// The display counter of a blinking state (2 to 5).
std::uint8_t CSignalTowerUsbTestDlg::CounterOf(std::uint8_t state) const {
    switch (state) {
        case kPt1:
            return pt1Count;
        case kPt2:
            return pt2Count;
        case kPt3:
            return pt3Count;
        default:
            return pt4Count;
    }
}

void CSignalTowerUsbTestDlg::SetTierPicture(ui::ControlId picture, std::uint8_t color, bool lit) {
    if (picture == ui::kNoControl || color > kMaxColor) {
        return;
    }
    Wnd().SetPicture(picture, lit ? unitImages[color].lit : unitImages[color].unlit);
}

// Draws every unit in `state` by its pattern's counter: lit while it is even.
void CSignalTowerUsbTestDlg::ShowUnitsInState(std::uint8_t state) {
    const bool lit = CounterOf(state) % 2 == 0;
    for (std::size_t k = 0; k < kSlots - 1; ++k) {
        const std::uint8_t color = roleToColor[slotRole[k]];
        if (color <= kMaxColor && ledState[color] == state) {
            SetTierPicture(kTowerPictureIds[k + 1], color, lit);
        }
    }
}

void CSignalTowerUsbTestDlg::ShowLedState(std::uint8_t color, ui::ControlId picture,
                                          ui::ControlId button) {
    if (color > kMaxColor) {
        return;
    }
    const std::uint8_t state = ledState[color];
    if (button != ui::kNoControl) {
        Wnd().SetButtonImage(button, state != 0 ? switchOffImage : switchOnImage);
        Wnd().SetControlTip(button, LedButtonTip(color, state != 0));
    }
    if (state == 0) {
        SetTierPicture(picture, color, false);
        for (std::uint8_t s : ledState) {
            if (IsBlinking(s)) {
                return;  // the cycle goes on for the others
            }
        }
        // Timers 2 to 4 run out within this cycle and change nothing on screen.
        Wnd().KillTimer(kCycleTimer);
        lightTimerOn = 0;
    } else if (state == kSteady) {
        SetTierPicture(picture, color, true);
    } else if (IsBlinking(state)) {
        ShowUnitsInState(state);
        if (lightTimerOn == 0) {
            blinkPhase = 0;
            StepBlinkPhase();
            Wnd().SetTimer(kStepTimer, kStepPeriod);
            lightTimerOn = Wnd().SetTimer(kCycleTimer, kCyclePeriod);
        }
    }
}

void CSignalTowerUsbTestDlg::OnTimer(int id) {
    switch (id) {
        case kCycleTimer:
            blinkPhase = 0;
            StepBlinkPhase();
            Wnd().SetTimer(kStepTimer, kStepPeriod);
            break;
        case kStepTimer:
            ++blinkPhase;
            StepBlinkPhase();
            break;
        case kFlashTimer:
            ++pt3Count;
            ShowUnitsInState(kPt3);
            RescheduleFlashTimer();
            break;
        case kShortFlashTimer:
            ++pt4Count;
            ShowUnitsInState(kPt4);
            if (pt4Count == 0 || pt4Count == 2) {
                Wnd().SetTimer(kShortFlashTimer, kShortFlashPeriod);
            } else {
                Wnd().KillTimer(kShortFlashTimer);
            }
            break;
        default:
            break;
    }
}

void CSignalTowerUsbTestDlg::StepBlinkPhase() {
    switch (blinkPhase) {
        case 0:
            pt1Count = pt2Count = pt3Count = pt4Count = 0;
            Wnd().SetTimer(kFlashTimer, kFlashShort);
            Wnd().SetTimer(kShortFlashTimer, kShortFlashPeriod);
            for (std::uint8_t s = kPt1; s <= kPt4; ++s) {
                ShowUnitsInState(s);
            }
            break;
        case 1:
            ++pt1Count;
            ShowUnitsInState(kPt1);
            break;
        case 2:
            ++pt4Count;
            ++pt1Count;
            ++pt2Count;
            if (pt4Count == 0 || pt4Count == 2) {
                Wnd().SetTimer(kShortFlashTimer, kShortFlashPeriod);
            } else {
                Wnd().KillTimer(kShortFlashTimer);
            }
            ShowUnitsInState(kPt1);
            ShowUnitsInState(kPt2);
            ShowUnitsInState(kPt4);
            break;
        default:
            Wnd().KillTimer(kStepTimer);
            ++pt1Count;
            ShowUnitsInState(kPt1);
            break;
    }
}

void CSignalTowerUsbTestDlg::RescheduleFlashTimer() {
    if (pt3Count == 0 || pt3Count == 2) {
        Wnd().SetTimer(kFlashTimer, kFlashShort);
    } else if (pt3Count == 1) {
        Wnd().SetTimer(kFlashTimer, kFlashGap);
    } else {
        Wnd().KillTimer(kFlashTimer);
    }
}

}  // namespace qv
