// The base units of a Qt font.
#pragma once

#include <QFont>

#include "ui/dialog_units.h"

namespace qv::ui {

DialogBaseUnits BaseUnitsOf(const QFont& font);

}  // namespace qv::ui
