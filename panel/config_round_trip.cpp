// The cfg button: the configuration dialog's round trip.
#include "config/config_dialog.h"
#include "device/pitch_table.h"
#include "panel/main_panel.h"

namespace qv {

int MainPanel::ReopenDevice() {
    return commands_.Open();
}

// The dialog works on copies; only OK changes the settings and lays the tower
// out again.
void MainPanel::OnCfgButton() {
    ConfigDialog dlg([this] { return ReopenDevice(); });
    // The tower ends at the first tier without a unit; the tiers below it keep
    // the dialog's own defaults.
    const int count = TierCount(settings_.tierColors);
    for (int t = 0; t < count; ++t) {
        dlg.tierColors[static_cast<std::size_t>(t)] =
            settings_.tierColors[static_cast<std::size_t>(t)];
    }
    dlg.tierCount = count;
    dlg.SetBuzzerSettings(settings_.pitchA, settings_.pitchB, settings_.buzzerCount);
    dlg.shownStatus = commands_.Status();
    if (Wnd().RunModal(dlg) != ui::kResultOk) {
        return;
    }
    PanelSettings data = settings_;
    dlg.GetTierColors(data.tierColors);
    data.pitchA = PitchPositionToCode(dlg.pitchPosA);
    data.pitchB = PitchPositionToCode(dlg.pitchPosB);
    data.buzzerCount = dlg.buzzerCount;
    ApplySettings(data);
}

}  // namespace qv
