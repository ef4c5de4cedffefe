// The cfg button: the configuration dialog's round trip.
#include "panel/signal_tower_dlg.h"

namespace qv {

void CSignalTowerUsbTestDlg::OnCfgButton() {}

}  // namespace qv
