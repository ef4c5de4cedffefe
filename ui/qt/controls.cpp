#include "ui/qt/controls.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QStyle>
#include <QStyleOption>

#include "ui/qt/shared_palette.h"
#include "ui/qt/spin_arrows.h"

namespace qv::ui {

namespace {

// Controls hand the style the one palette object kept for their colors, so
// its cached pictures are found again by every dialog (shared_palette.h).
using Button = SharedPaletteWidget<QPushButton, QStyleOptionButton>;
using Radio = SharedPaletteWidget<QRadioButton, QStyleOptionButton>;
using Frame = SharedPaletteWidget<QGroupBox, QStyleOptionGroupBox>;
using List = SharedPaletteWidget<QComboBox, QStyleOptionComboBox>;
using Slider = SharedPaletteWidget<QSlider, QStyleOptionSlider>;
using Edit = SharedPaletteWidget<QLineEdit, QStyleOptionFrame>;

QString Text(const ControlTemplate& tpl) {
    return QString::fromUtf8(tpl.text.data(), static_cast<qsizetype>(tpl.text.size()));
}

QColor ColorOf(Brush brush) {
    return brush == Brush::Black ? QColor(Qt::black) : QColor(Qt::white);
}
QColor TextOn(Brush brush) {
    return brush == Brush::Black ? QColor(Qt::white) : QColor(Qt::black);
}

// Controls that take the statics brush, as their kind or style makes them.
bool IsStatic(const ControlTemplate& tpl) {
    switch (tpl.kind) {
        case ControlKind::Picture:
        case ControlKind::Label:
        case ControlKind::RadioButton:
        case ControlKind::GroupBox:
        case ControlKind::Slider:
            return true;
        case ControlKind::Edit:
            return HasStyle(tpl, style::kReadOnly);
        default:
            return false;
    }
}

std::unique_ptr<QWidget> MakePicture(QWidget& parent) {
    auto label = std::make_unique<QLabel>(&parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setContentsMargins(0, 0, 0, 0);
    return label;
}

std::unique_ptr<QWidget> MakeButton(const ControlTemplate& tpl, QWidget& parent) {
    // A button showing a picture has no visible text until it gets one.
    const bool showsImage = HasStyle(tpl, style::kBitmap) || HasStyle(tpl, style::kIcon);
    auto button = std::make_unique<Button>(showsImage ? QString() : Text(tpl), &parent);
    button->setAutoDefault(false);
    button->setDefault(HasStyle(tpl, style::kDefault));
    return button;
}

std::unique_ptr<QWidget> MakeLabel(const ControlTemplate& tpl, QWidget& parent) {
    auto label = std::make_unique<QLabel>(Text(tpl), &parent);
    label->setWordWrap(true);
    label->setAlignment((HasStyle(tpl, style::kRightAlign) ? Qt::AlignRight : Qt::AlignLeft) |
                        Qt::AlignTop);
    return label;
}

std::unique_ptr<QWidget> MakeFrame(const ControlTemplate& tpl, QWidget& parent) {
    auto frame = std::make_unique<Frame>(Text(tpl), &parent);
    // A plain frame open inside, its title on the top edge: the controls it
    // surrounds lie on the dialog's own background.
    frame->setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 0.6em; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 0.5em; padding: 0 0.2em; }"));
    return frame;
}

std::unique_ptr<QWidget> MakeList(const ControlTemplate& tpl, QWidget& parent) {
    auto list = std::make_unique<List>(&parent);
    for (std::string_view item : tpl.items) {
        list->addItem(QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size())));
    }
    list->setCurrentIndex(-1);  // a new list has no selection
    return list;
}

std::unique_ptr<QWidget> MakeSlider(const ControlTemplate& tpl, QWidget& parent) {
    auto slider = std::make_unique<Slider>(Qt::Horizontal, &parent);
    slider->setTickPosition(HasStyle(tpl, style::kTicksBoth) ? QSlider::TicksBothSides
                                                             : QSlider::TicksBelow);
    slider->setRange(0, 100);
    return slider;
}

}  // namespace

QtControl MakeControl(const ControlTemplate& tpl, QWidget& parent, QLineEdit* spinPartner) {
    QtControl control;
    control.tpl = &tpl;
    switch (tpl.kind) {
        case ControlKind::Picture:
            control.widget = MakePicture(parent);
            break;
        case ControlKind::PushButton:
            control.widget = MakeButton(tpl, parent);
            break;
        case ControlKind::RadioButton: {
            auto radio = std::make_unique<Radio>(Text(tpl), &parent);
            radio->setAutoExclusive(false);  // its radio group does that
            control.widget = std::move(radio);
            break;
        }
        case ControlKind::Label:
            control.widget = MakeLabel(tpl, parent);
            break;
        case ControlKind::GroupBox:
            control.widget = MakeFrame(tpl, parent);
            break;
        case ControlKind::ComboBox:
        case ControlKind::ComboBoxEx:
            control.widget = MakeList(tpl, parent);
            break;
        case ControlKind::Slider:
            control.widget = MakeSlider(tpl, parent);
            break;
        case ControlKind::Edit: {
            auto edit = std::make_unique<Edit>(Text(tpl), &parent);
            edit->setFrame(HasStyle(tpl, style::kBorder));
            edit->setReadOnly(HasStyle(tpl, style::kReadOnly));
            if (HasStyle(tpl, style::kDigitsOnly)) {
                control.validator = std::make_unique<QRegularExpressionValidator>(
                    QRegularExpression(QStringLiteral("[0-9]*")));
                edit->setValidator(control.validator.get());
            }
            control.widget = std::move(edit);
            break;
        }
        case ControlKind::Spin:
            control.widget = std::make_unique<SpinArrows>(&parent, spinPartner);
            break;
    }
    if (!tpl.text.empty()) {
        control.widget->setAccessibleName(Text(tpl));
    }
    return control;
}

namespace {

bool IsLight(const QPalette& palette) {
    constexpr int kMiddle = 128;
    return palette.color(QPalette::Window).lightness() >= kMiddle &&
           palette.color(QPalette::Base).lightness() >= kMiddle &&
           palette.color(QPalette::WindowText).lightness() < kMiddle &&
           palette.color(QPalette::Text).lightness() < kMiddle &&
           palette.color(QPalette::ButtonText).lightness() < kMiddle;
}

// A complete palette for controls that stand on `brush`: the desktop's own
// when it already suits the brush, else a whole one that does, so no role
// (indicator fills, button faces, list text) is left dark on white or light on
// black.
QPalette FullPaletteFor(Brush brush, const QPalette& desktop) {
    const bool wantLight = brush != Brush::Black;
    if (IsLight(desktop) == wantLight) {
        return desktop;
    }
    if (wantLight) {
        const QPalette standard = QApplication::style()->standardPalette();
        return IsLight(standard) ? standard : QPalette(QColor(0xef, 0xef, 0xef));
    }
    QPalette dark(QColor(0x35, 0x35, 0x35), QColor(Qt::black));
    dark.setColor(QPalette::Base, QColor(0x19, 0x19, 0x19));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::WindowText, Qt::white);
    return dark;
}

}  // namespace

void PaintDialog(QWidget& dialog, Brush brush) {
    if (brush == Brush::Default) {
        return;
    }
    QPalette palette = dialog.palette();
    palette.setColor(QPalette::Window, ColorOf(brush));
    dialog.setPalette(palette);
    dialog.setAutoFillBackground(true);
}

void PaintControl(QWidget& control, const ControlTemplate& tpl, const CtlColors& colors) {
    if (!IsStatic(tpl)) {
        if (colors.dialog != Brush::Default) {
            // Not inherited from a painted dialog: buttons and boxes keep the
            // light look they have on the default desktop, in the desktop's
            // own colors where those are light.
            QPalette palette = FullPaletteFor(Brush::White, QApplication::palette(&control));
            palette.setResolveMask(~QPalette::ResolveMask{0});
            control.setPalette(palette);
        }
        return;
    }
    if (colors.statics == Brush::Default) {
        return;
    }
    QPalette palette = FullPaletteFor(colors.statics, QApplication::palette(&control));
    // Buttons fill with their own background role, boxes with Base.
    for (QPalette::ColorRole role : {QPalette::Window, control.backgroundRole()}) {
        palette.setColor(role, ColorOf(colors.statics));
    }
    for (QPalette::ColorRole role : {QPalette::WindowText, control.foregroundRole()}) {
        palette.setColor(role, TextOn(colors.statics));
    }
    if (tpl.kind == ControlKind::Edit) {
        palette.setColor(QPalette::Base, ColorOf(colors.statics));
        palette.setColor(QPalette::Text, TextOn(colors.statics));
    }
    palette.setResolveMask(~QPalette::ResolveMask{0});
    control.setPalette(palette);
    // A frame takes the brush behind its title only.
    control.setAutoFillBackground(tpl.kind != ControlKind::GroupBox);
}

}  // namespace qv::ui
