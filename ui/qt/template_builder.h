// Building a dialog's window from its template. Implements, for QtWindow:
//   - the widget of every control, placed in dialog units and painted in the
//     dialog's colors, with its focus policy and place in the tab order;
//   - a spin control's arrows over the right end of their partner box;
//   - radio groups, and frames drawn behind what they surround;
//   - pictures sized from the artwork table, with the texts over them kept
//     within the panel the picture shows.
#pragma once

#include <QWidget>

#include <cstddef>
#include <vector>

#include "ui/dialog.h"
#include "ui/dialog_template.h"
#include "ui/qt/controls.h"
#include "ui/qt/dialog_units.h"

namespace qv::ui {

// The controls of `tpl` as children of `window`, in template order.
std::vector<QtControl> BuildControls(QWidget& window, const DialogTemplate& tpl,
                                     const DialogBaseUnits& units, const CtlColors& colors);

// Places again the texts drawn over `picture` (one of `controls`) after it
// took the size of the artwork `resource`.
void KeepTextsOnPicture(std::vector<QtControl>& controls, const DialogTemplate& tpl,
                        const DialogBaseUnits& units, const QtControl& picture, int resource);

}  // namespace qv::ui
