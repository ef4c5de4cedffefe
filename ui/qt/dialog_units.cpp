/*
 * Measures one run of letters and the line height in a font, and turns the two into dialog base
 * units.
 */
#include "ui/qt/dialog_units.h"

#include <QFontMetrics>
#include <QString>

namespace qv::ui {

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(QString::fromLatin1(
        kBaseUnitLetters.data(), static_cast<qsizetype>(kBaseUnitLetters.size())));
    return BaseUnitsFromMetrics(letters, metrics.height());
}

}  // namespace qv::ui
