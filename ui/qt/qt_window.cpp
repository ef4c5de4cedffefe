// A dialog's window on Qt: its life and its events. Implements:
//   - building from the template (template_builder.h) and the signals of the
//     controls, delivered to the dialog as commands;
//   - centring a main window on its screen, its frame included;
//   - the template images, drawn at the first show unless replaced by then;
//   - Enter, Escape and the close box, given to the dialog;
//   - the modal loop, and the one guard that an id names a control of a kind.
// The operations of the Window interface are in qt_window_operations.cpp.
#include "ui/qt/qt_window.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QScreen>
#include <QShowEvent>
#include <QSlider>

#include <algorithm>
#include <utility>

#include "ui/qt/startup/artwork_prefetch.h"
#include "ui/qt/startup/startup_trace.h"
#include "ui/qt/template_builder.h"

namespace qv::ui {

namespace {

Qt::WindowFlags FlagsFor(const DialogTemplate& tpl, bool nested) {
    Qt::WindowFlags flags = (nested ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint |
                            Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint;
    if (tpl.minimizeBox) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    return flags;
}

}  // namespace

QtWindow::QtWindow(QtBackend& backend, Dialog& dialog, QtWindow* owner)
    : QDialog(owner, FlagsFor(dialog.Template(), owner != nullptr)),
      backend_(backend),
      dialog_(dialog),
      timers_([this](int id) { dialog_.OnTimer(id); }) {
    const DialogTemplate& tpl = dialog.Template();
    setFont(QFont(ToQString(tpl.fontFamily), tpl.fontPointSize));
    units_ = BaseUnitsOf(font());
    setWindowTitle(ToQString(tpl.caption));
    setFixedSize(units_.ToPixelsX(tpl.width), units_.ToPixelsY(tpl.height));
    setWindowModality(Qt::ApplicationModal);
    setSizeGripEnabled(false);
    Build();
    if (owner == nullptr) {
        // Placed before Qt would (which sets it a fixed guess of a title bar higher).
        centreFramed_ = true;
        CentreOnScreen();
    }
}

void QtWindow::CentreOnScreen() {
    const QScreen* screen = this->screen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QSize frame = frameGeometry().size();
    // One larger than the screen keeps its title bar on it.
    move(area.x() + std::max(0, (area.width() - frame.width()) / 2),
         area.y() + std::max(0, (area.height() - frame.height()) / 2));
}

QtWindow::~QtWindow() = default;

void QtWindow::Build() {
    const CtlColors colors = dialog_.OnCtlColor();
    PaintDialog(*this, colors.dialog);
    controls_ = BuildControls(*this, dialog_.Template(), units_, colors);
    for (const QtControl& control : controls_) {
        Connect(control);
    }
}

void QtWindow::Connect(const QtControl& control) {
    const ControlId id = control.tpl->id;
    QWidget* widget = control.widget.get();
    switch (control.tpl->kind) {
        case ControlKind::PushButton:
        case ControlKind::RadioButton:
            connect(static_cast<QAbstractButton*>(widget), &QAbstractButton::clicked, this,
                    [this, id] { dialog_.OnCommand(id, Notification::Clicked); });
            break;
        case ControlKind::ComboBox:
        case ControlKind::ComboBoxEx:
            connect(static_cast<QComboBox*>(widget), &QComboBox::activated, this,
                    [this, id] { dialog_.OnCommand(id, Notification::SelectionChanged); });
            break;
        case ControlKind::Slider:
            // Moves by the program notify from SliderSetPosition, once.
            connect(static_cast<QSlider*>(widget), &QSlider::valueChanged, this,
                    [this, id] { dialog_.OnCommand(id, Notification::Drawn); });
            break;
        default:
            break;
    }
}

void QtWindow::DrawPendingTemplateImages() {
    // Kept until all are drawn, so controls showing the same picture (the
    // seven slot marks) share one set of pixels, read once.
    std::vector<Image> drawn;
    for (const QtControl& control : controls_) {
        // A hidden control's picture waits until the control shows.
        if (control.templateImagePending && !control.widget->isHidden()) {
            drawn.push_back(DrawTemplateImage(control));
        }
    }
}

Image QtWindow::DrawTemplateImage(const QtControl& control) {
    const ControlTemplate& tpl = *control.tpl;
    if (tpl.kind == ControlKind::Picture) {
        Image image = LoadBitmap(tpl.image);
        SetPicture(tpl.id, image);
        return image;
    }
    if (HasStyle(tpl, style::kBitmap)) {
        Image image = LoadBitmap(tpl.image);
        SetButtonImage(tpl.id, image);
        return image;
    }
    Image icon = LoadIcon(tpl.image);
    SetButtonIcon(tpl.id, icon);
    return icon;
}

void QtWindow::showEvent(QShowEvent* event) {
    DrawPendingTemplateImages();
    if (ArtworkPrefetch* prefetch = ArtworkPrefetch::Current();
        prefetch != nullptr && parentWidget() == nullptr) {
        prefetch->Finish();  // the main window has all its pictures
    }
    QDialog::showEvent(event);
    TraceStartup("window shown");
}

void QtWindow::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    if (!painted_) {
        painted_ = true;
        // The controls are painted after the window itself.
        QMetaObject::invokeMethod(
            this, [] { TraceStartup("first frame painted"); }, Qt::QueuedConnection);
    }
}

void QtWindow::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    if (centreFramed_ && isVisible() && frameGeometry().size() != size()) {
        centreFramed_ = false;  // once: afterwards the window is the user's to move
        CentreOnScreen();
    }
}

// --- lookups ---

const QtControl* QtWindow::Find(ControlId id) const {
    auto it = std::find_if(controls_.begin(), controls_.end(),
                           [id](const QtControl& c) { return c.tpl->id == id; });
    return it == controls_.end() ? nullptr : &*it;
}

QtControl* QtWindow::Find(ControlId id) {
    return const_cast<QtControl*>(std::as_const(*this).Find(id));
}

QWidget* QtWindow::Widget(ControlId id) const {
    const QtControl* control = Find(id);
    return control == nullptr ? nullptr : control->widget.get();
}

// --- for the backend ---

void QtWindow::RunLoop() {
    TraceStartup("dialog initialized");
    exec();
}

void QtWindow::KeepFocusOnWindow() {
    setFocus(Qt::OtherFocusReason);
}

bool QtWindow::CloseMessageBox() {
    if (messageBox_ == nullptr) {
        return false;
    }
    messageBox_->done(QMessageBox::Ok);
    return true;
}

// --- keys and the close box ---

void QtWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            event->accept();
            dialog_.OnDialogKey(Key::Escape, FocusedControl());
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            dialog_.OnDialogKey(Key::Enter, FocusedControl());
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

ControlId QtWindow::FocusedControl() const {
    const QWidget* focused = focusWidget();
    for (const QtControl& control : controls_) {
        if (focused != nullptr && control.widget.get() == focused) {
            return control.tpl->id;
        }
    }
    return kNoControl;
}

void QtWindow::closeEvent(QCloseEvent* event) {
    if (!Ended()) {
        dialog_.OnClose();
    }
    event->setAccepted(Ended());
}

void QtWindow::reject() {
    if (!Ended()) {
        dialog_.OnClose();
    }
}

}  // namespace qv::ui
