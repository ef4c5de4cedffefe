// The signals of the controls are the window's business (qt_window.cpp), and
// the template images are drawn at its first show.
#include "ui/qt/template_builder.h"

#include <QAbstractButton>
#include <QStyle>

#include <algorithm>
#include <optional>

#include "ui/dialog_rules.h"
#include "ui/fit_on_panel.h"

namespace qv::ui {

namespace {

Qt::FocusPolicy FocusFor(const ControlTemplate& tpl) {
    switch (tpl.kind) {
        case ControlKind::Picture:
        case ControlKind::Label:
        case ControlKind::GroupBox:
        case ControlKind::Spin:
            return Qt::NoFocus;
        default:
            return HasStyle(tpl, style::kTabStop) ? Qt::StrongFocus : Qt::ClickFocus;
    }
}

class Builder {
  public:
    Builder(std::vector<QtControl>& controls, const DialogTemplate& tpl,
            const DialogBaseUnits& units)
        : controls_(controls), tpl_(tpl), units_(units) {}

    void Build(QWidget& window, const CtlColors& colors) {
        controls_.reserve(tpl_.controls.size());
        for (const ControlTemplate& control : tpl_.controls) {
            QLineEdit* partner = nullptr;
            if (const std::optional<std::size_t> edit = SpinPartner(tpl_, controls_.size())) {
                partner = static_cast<QLineEdit*>(controls_[*edit].widget.get());
            }
            controls_.push_back(MakeControl(control, window, partner));
            controls_.back().widget->setFocusPolicy(FocusFor(control));
            PaintControl(*controls_.back().widget, control, colors);
            Place(controls_.size() - 1);
        }
        BuildRadioGroups();
        // Frames are drawn behind the controls they surround.
        for (const QtControl& control : controls_) {
            if (control.tpl->kind == ControlKind::GroupBox) {
                control.widget->lower();
            }
        }
        SetTabOrder();
        PlaceTemplateImages();
    }

    void KeepOnPicture(const QtControl& picture, int resource);

  private:
    void Place(std::size_t index);
    void BuildRadioGroups();
    void SetTabOrder();
    void PlaceTemplateImages();

    std::vector<QtControl>& controls_;
    const DialogTemplate& tpl_;
    const DialogBaseUnits& units_;
};

void Builder::Place(std::size_t index) {
    QtControl& control = controls_[index];
    const ControlTemplate& tpl = *control.tpl;
    Rect r = units_.ToPixels(tpl.rect);
    switch (tpl.kind) {
        case ControlKind::ComboBox:
        case ControlKind::ComboBoxEx:
            // The template's height includes the dropped-down list.
            r.height = control.widget->sizeHint().height();
            break;
        case ControlKind::Spin:
            if (const std::optional<std::size_t> edit = SpinPartner(tpl_, index)) {
                // The arrows take the right end of their partner box.
                QWidget& partner = *controls_[*edit].widget;
                const QRect box = partner.geometry();
                const int width = std::min(r.width, box.width());
                partner.resize(box.width() - width, box.height());
                r = Rect{box.x() + box.width() - width, box.y(), width, box.height()};
            }
            break;
        case ControlKind::RadioButton: {
            // Its white background covers only what it shows, so a font wider
            // than the template's does not push it past its backdrop; its
            // middle stays where the template has it.
            const QWidget& radio = *control.widget;
            r.width = std::min(r.width, radio.sizeHint().width());
            const int shown = std::max(radio.fontMetrics().height(),
                                       radio.style()->pixelMetric(
                                           QStyle::PM_ExclusiveIndicatorHeight, nullptr, &radio)) +
                              2;
            if (shown < r.height) {
                r.y += (r.height - shown) / 2;
                r.height = shown;
            }
            break;
        }
        default:
            break;
    }
    control.widget->setGeometry(r.x, r.y, r.width, r.height);
}

void Builder::BuildRadioGroups() {
    for (const std::vector<std::size_t>& members : RadioGroups(tpl_)) {
        QtControl& first = controls_[members.front()];
        first.radioGroup = std::make_unique<QButtonGroup>();
        first.radioGroup->setExclusive(true);
        for (std::size_t i : members) {
            first.radioGroup->addButton(static_cast<QAbstractButton*>(controls_[i].widget.get()));
        }
    }
}

void Builder::SetTabOrder() {
    QWidget* previous = nullptr;
    for (const QtControl& control : controls_) {
        if (control.widget->focusPolicy() != Qt::StrongFocus) {
            continue;
        }
        if (previous != nullptr) {
            QWidget::setTabOrder(previous, control.widget.get());
        }
        previous = control.widget.get();
    }
}

// Most template images are placeholders that the dialog replaces during its
// initialization, so they are drawn only if still wanted when the window first
// shows; until then a picture just takes the image's size.
void Builder::PlaceTemplateImages() {
    for (QtControl& control : controls_) {
        const ControlTemplate& tpl = *control.tpl;
        const bool button = tpl.kind == ControlKind::PushButton &&
                            (HasStyle(tpl, style::kBitmap) || HasStyle(tpl, style::kIcon));
        if (tpl.image == 0 || (tpl.kind != ControlKind::Picture && !button)) {
            continue;
        }
        control.templateImagePending = true;
        if (const ArtworkSize* size = tpl_.FindArtwork(tpl.image);
            size != nullptr && tpl.kind == ControlKind::Picture) {
            control.widget->resize(size->width, size->height);
            KeepOnPicture(control, tpl.image);
        }
    }
}

// The texts drawn over a picture (later in template order, their top-left
// corner on it) keep within the panel it shows, rounded corners and all.
void Builder::KeepOnPicture(const QtControl& picture, int resource) {
    const QRect area = picture.widget->geometry();
    const Rect panel{area.x(), area.y(), area.width(), area.height()};
    int radiusX = 0;
    int radiusY = 0;
    if (const ArtworkSize* art = tpl_.FindArtwork(resource);
        art != nullptr && art->cornerRadius > 0 && art->width > 0 && art->height > 0) {
        // The artwork stretches to the picture's size, its corners with it.
        radiusX = (2 * art->cornerRadius * panel.width + art->width) / (2 * art->width);
        radiusY = (2 * art->cornerRadius * panel.height + art->height) / (2 * art->height);
    }
    const auto first = static_cast<std::size_t>(&picture - controls_.data()) + 1;
    for (std::size_t i = first; i < controls_.size(); ++i) {
        const ControlKind kind = controls_[i].tpl->kind;
        if (kind != ControlKind::RadioButton && kind != ControlKind::Label) {
            continue;
        }
        Place(i);
        QWidget& widget = *controls_[i].widget;
        const QRect g = widget.geometry();
        if (!area.contains(g.topLeft())) {
            continue;
        }
        const Rect fit =
            FitOnPanel(Rect{g.x(), g.y(), g.width(), g.height()}, panel, radiusX, radiusY);
        widget.setGeometry(fit.x, fit.y, fit.width, fit.height);
    }
}

}  // namespace

std::vector<QtControl> BuildControls(QWidget& window, const DialogTemplate& tpl,
                                     const DialogBaseUnits& units, const CtlColors& colors) {
    std::vector<QtControl> controls;
    Builder(controls, tpl, units).Build(window, colors);
    return controls;
}

void KeepTextsOnPicture(std::vector<QtControl>& controls, const DialogTemplate& tpl,
                        const DialogBaseUnits& units, const QtControl& picture, int resource) {
    Builder(controls, tpl, units).KeepOnPicture(picture, resource);
}

}  // namespace qv::ui
