// The widgets of template controls: what each kind becomes, and how a
// dialog's colors paint it. Geometry and signals are the window's business.
#pragma once

#include <QButtonGroup>
#include <QLineEdit>
#include <QPixmap>
#include <QString>
#include <QValidator>
#include <QWidget>

#include <memory>
#include <string_view>
#include <vector>

#include "ui/dialog.h"
#include "ui/dialog_template.h"

namespace qv::ui {

struct QtControl {
    const ControlTemplate* tpl = nullptr;
    std::unique_ptr<QWidget> widget;
    std::unique_ptr<QValidator> validator;     // digits-only edits
    std::unique_ptr<QButtonGroup> radioGroup;  // on the first button of a radio group
    std::vector<QPixmap> listImages;           // cells of a list with pictures
    // The template's own image, drawn at the first show unless the dialog has
    // given the control another one by then.
    bool templateImagePending = false;
};

// Our UTF-8 text as Qt's string.
inline QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Whether the template gives the control the style `flag` (style::k...).
inline bool HasStyle(const ControlTemplate& tpl, unsigned flag) {
    return (tpl.flags & flag) != 0;
}

// A spin control shows its number in `spinPartner` (may be null).
QtControl MakeControl(const ControlTemplate& tpl, QWidget& parent, QLineEdit* spinPartner);

// Paints the dialog's background.
void PaintDialog(QWidget& dialog, Brush brush);
// Paints a control as the dialog's statics brush asks: static kinds on the
// brush, the others in the default look whatever the dialog's background.
void PaintControl(QWidget& control, const ControlTemplate& tpl, const CtlColors& colors);

}  // namespace qv::ui
