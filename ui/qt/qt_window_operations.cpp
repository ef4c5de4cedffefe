// A dialog's window on Qt: the operations of the Window interface. Implements:
//   - the window's title, icon, visibility and focus;
//   - each control's visibility, enabled state, text, tip and pictures;
//   - radio groups, lists with pictures, sliders and spin controls, changed
//     without the notifications a user's change gives (a slider that moves
//     is drawn again, which the dialog hears of);
//   - timers, artwork at the screen's pixel ratio, message boxes and nested
//     modal dialogs, and ending the dialog.
// Each operation on a control checks first, with ControlAs, that the template
// has the control and that it is of the kind the operation needs.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <string>

#include "ui/dialog_rules.h"
#include "ui/qt/artwork.h"
#include "ui/qt/list_cells.h"
#include "ui/qt/qt_backend.h"
#include "ui/qt/qt_pixels.h"
#include "ui/qt/qt_window.h"
#include "ui/qt/spin_arrows.h"
#include "ui/qt/template_builder.h"

namespace qv::ui {

namespace {

// The shortest timer period; shorter ones would spin the event loop.
constexpr int kMinimumTimerMs = 10;

}  // namespace

void QtWindow::ShowWindow(bool visible) {
    if (visible) {
        show();
    } else {
        // QDialog's own hide would end a running exec(); hiding is not ending.
        QWidget::setVisible(false);
    }
}

void QtWindow::SetIcon(const Image& icon) {
    const auto* pixels = icon.PixelsAs<QtPixels>();
    if (pixels == nullptr) {
        setWindowIcon(QIcon());
        return;
    }
    setWindowIcon(WindowIcon(icon.Resource()));
}

std::string QtWindow::GetWindowText() const {
    return windowTitle().toStdString();
}

void QtWindow::SetWindowText(std::string_view text) {
    setWindowTitle(ToQString(text));
}

void QtWindow::FocusWindow() {
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

void QtWindow::ShowControl(ControlId id, bool visible) {
    QWidget* const widget = ControlAs<QWidget>(id);
    if (widget == nullptr) {
        return;
    }
    widget->setVisible(visible);
    if (const QtControl& control = *Find(id);
        visible && control.templateImagePending && isVisible()) {
        DrawTemplateImage(control);
    }
}

void QtWindow::EnableControl(ControlId id, bool enabled) {
    if (QWidget* const widget = ControlAs<QWidget>(id)) {
        widget->setEnabled(enabled);
    }
}

void QtWindow::SetControlTip(ControlId id, std::string_view tip) {
    QWidget* const widget = ControlAs<QWidget>(id);
    if (widget == nullptr) {
        return;
    }
    const QString value = ToQString(tip);
    if (Find(id)->tpl->kind == ControlKind::RadioButton) {
        widget->setAccessibleDescription(value);
    } else {
        widget->setAccessibleName(value);
    }
    widget->setToolTip(value);
}

void QtWindow::SetControlText(ControlId id, std::string_view text) {
    QWidget* const widget = ControlAs<QWidget>(id);
    if (widget == nullptr) {
        return;
    }
    const ControlTemplate& tpl = *Find(id)->tpl;
    const QString value = ToQString(text);
    // The template's kind says which widget MakeControl made.
    switch (tpl.kind) {
        case ControlKind::PushButton:
            if (HasStyle(tpl, style::kBitmap) || HasStyle(tpl, style::kIcon)) {
                widget->setAccessibleName(value);  // the picture stands for it
            } else {
                static_cast<QPushButton*>(widget)->setText(value);
            }
            break;
        case ControlKind::RadioButton:
            static_cast<QRadioButton*>(widget)->setText(value);
            break;
        case ControlKind::Label:
            static_cast<QLabel*>(widget)->setText(value);
            break;
        case ControlKind::GroupBox:
            static_cast<QGroupBox*>(widget)->setTitle(value);
            break;
        case ControlKind::Edit:
            static_cast<QLineEdit*>(widget)->setText(value);
            break;
        default:
            break;  // lists, sliders, spins and pictures show no text of their own
    }
}

void QtWindow::SetPicture(ControlId id, const Image& image) {
    QLabel* const label = ControlAs<QLabel>(id);
    if (label == nullptr) {
        return;
    }
    Find(id)->templateImagePending = false;
    if (image.IsNull()) {
        label->clear();
        return;
    }
    if (const auto* pixels = image.PixelsAs<QtPixels>()) {
        label->setPixmap(pixels->Pixmap());
    }
    if (label->size() != QSize(image.Width(), image.Height())) {
        label->resize(image.Width(), image.Height());
        KeepTextsOnPicture(controls_, dialog_.Template(), units_, *Find(id), image.Resource());
    }
}

void QtWindow::SetButtonImage(ControlId id, const Image& image) {
    QPushButton* const button = ControlAs<QPushButton>(id);
    if (button == nullptr) {
        return;
    }
    Find(id)->templateImagePending = false;
    const auto* pixels = image.PixelsAs<QtPixels>();
    button->setText(QString());
    button->setIcon(pixels == nullptr ? QIcon() : QIcon(pixels->Pixmap()));
    button->setIconSize(QSize(image.Width(), image.Height()));
}

void QtWindow::SetButtonIcon(ControlId id, const Image& icon) {
    QPushButton* const button = ControlAs<QPushButton>(id);
    if (button == nullptr) {
        return;
    }
    Find(id)->templateImagePending = false;
    const auto* pixels = icon.PixelsAs<QtPixels>();
    button->setText(QString());
    if (pixels == nullptr) {
        button->setIcon(QIcon());
    } else {
        button->setIcon(pixels->Icon());
    }
    button->setIconSize(QSize(icon.Width(), icon.Height()));
}

int QtWindow::GetRadioGroup(ControlId first) const {
    int index = 0;
    for (std::size_t i : RadioGroupFrom(dialog_.Template(), first)) {
        if (static_cast<const QAbstractButton*>(controls_[i].widget.get())->isChecked()) {
            return index;
        }
        ++index;
    }
    return -1;
}

void QtWindow::SetRadioGroup(ControlId first, int index) {
    std::vector<const QtControl*> members;
    for (std::size_t i : RadioGroupFrom(dialog_.Template(), first)) {
        members.push_back(&controls_[i]);
    }
    // Exclusive groups refuse to uncheck their last checked button: lift that
    // while the new state is set, which may be "none checked".
    std::vector<QButtonGroup*> groups;
    for (const QtControl* member : members) {
        QButtonGroup* group = static_cast<QAbstractButton*>(member->widget.get())->group();
        if (group != nullptr && std::find(groups.begin(), groups.end(), group) == groups.end()) {
            groups.push_back(group);
            group->setExclusive(false);
        }
    }
    int i = 0;
    for (const QtControl* member : members) {
        static_cast<QAbstractButton*>(member->widget.get())->setChecked(i++ == index);
    }
    for (QButtonGroup* group : groups) {
        group->setExclusive(true);
    }
}

void QtWindow::ListAddItem(ControlId id, std::string_view text, int imageIndex) {
    QComboBox* const list = ControlAs<QComboBox>(id);
    if (list == nullptr) {
        return;
    }
    QtControl& control = *Find(id);
    const int selection = list->currentIndex();
    const bool hasImage =
        imageIndex >= 0 && static_cast<std::size_t>(imageIndex) < control.listImages.size();
    list->addItem(
        hasImage ? QIcon(control.listImages[static_cast<std::size_t>(imageIndex)]) : QIcon(),
        ToQString(text), imageIndex);
    // Adding to an empty list selects nothing.
    list->setCurrentIndex(selection);
}

void QtWindow::ListSetImages(ControlId id, const Image& strip, int cellWidth, int cellHeight) {
    QComboBox* const list = ControlAs<QComboBox>(id);
    if (list == nullptr) {
        return;
    }
    QtControl& control = *Find(id);
    const auto* pixels = strip.PixelsAs<QtPixels>();
    control.listImages = pixels == nullptr ? std::vector<QPixmap>{}
                                           : SharedCells(pixels->Pixmap(), cellWidth, cellHeight);
    list->setIconSize(QSize(cellWidth, cellHeight));
    // Items added before keep their image numbers.
    for (int item = 0; item < list->count(); ++item) {
        const int image = list->itemData(item).toInt();
        const bool hasImage =
            image >= 0 && static_cast<std::size_t>(image) < control.listImages.size();
        list->setItemIcon(
            item, hasImage ? QIcon(control.listImages[static_cast<std::size_t>(image)]) : QIcon());
    }
}

int QtWindow::ListGetSelection(ControlId id) const {
    QComboBox* const list = ControlAs<QComboBox>(id);
    if (list == nullptr) {
        return -1;
    }
    return list->currentIndex();
}

void QtWindow::ListSetSelection(ControlId id, int index) {
    QComboBox* const list = ControlAs<QComboBox>(id);
    if (list == nullptr) {
        return;
    }
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

void QtWindow::SliderSetTicFrequency(ControlId id, int frequency) {
    QSlider* const slider = ControlAs<QSlider>(id);
    if (slider == nullptr) {
        return;
    }
    slider->setTickInterval(frequency);
}

void QtWindow::SliderSetRange(ControlId id, int minimum, int maximum) {
    QSlider* const slider = ControlAs<QSlider>(id);
    if (slider == nullptr) {
        return;
    }
    const QSignalBlocker quiet(*slider);
    slider->setRange(minimum, std::max(minimum, maximum));
    // Arrows move one position; a page (a click on the groove) a fifth of the range.
    slider->setSingleStep(1);
    slider->setPageStep(SliderPageSize(minimum, maximum));
}

void QtWindow::SliderSetPosition(ControlId id, int position) {
    QSlider* const slider = ControlAs<QSlider>(id);
    if (slider == nullptr) {
        return;
    }
    {
        const QSignalBlocker quiet(*slider);
        slider->setValue(position);  // clamped to the range by the slider
    }
    // A slider that moves is drawn again, which the dialog hears of.
    dialog_.OnCommand(id, Notification::Drawn);
}

int QtWindow::SliderGetPosition(ControlId id) const {
    QSlider* const slider = ControlAs<QSlider>(id);
    if (slider == nullptr) {
        return 0;
    }
    return slider->value();
}

void QtWindow::SpinSetRange(ControlId id, int minimum, int maximum) {
    SpinArrows* const spin = ControlAs<SpinArrows>(id);
    if (spin == nullptr) {
        return;
    }
    spin->SetRange(minimum, maximum);
}

void QtWindow::SpinSetPosition(ControlId id, int position) {
    SpinArrows* const spin = ControlAs<SpinArrows>(id);
    if (spin == nullptr) {
        return;
    }
    spin->SetPosition(position);
}

int QtWindow::SpinGetPosition(ControlId id) {
    SpinArrows* const spin = ControlAs<SpinArrows>(id);
    if (spin == nullptr) {
        return 0;
    }
    return spin->Position();
}

int QtWindow::SetTimer(int id, int milliseconds) {
    timers_.Start(id, std::max(milliseconds, kMinimumTimerMs));  // restarts a running timer
    return id;
}

void QtWindow::KillTimer(int id) {
    timers_.Stop(id);
}

Image QtWindow::LoadBitmap(int resource, int width, int height) {
    return RenderBitmap(resource, width, height, devicePixelRatioF());
}

Image QtWindow::LoadBitmap(int resource) {
    const ArtworkSize* size = dialog_.Template().FindArtwork(resource);
    return size == nullptr ? Image{}
                           : RenderBitmap(resource, size->width, size->height, devicePixelRatioF());
}

Image QtWindow::LoadIcon(int resource) {
    return RenderIcon(resource, devicePixelRatioF());
}

int QtWindow::MessageBox(std::string_view text, std::string_view caption, MessageIcon /*icon*/) {
    QMessageBox box(QMessageBox::Critical, ToQString(caption), ToQString(text), QMessageBox::Ok,
                    this);
    messageBox_ = &box;
    box.exec();
    messageBox_ = nullptr;
    backend_.AfterNestedLoop();
    return kResultOk;
}

int QtWindow::RunModal(Dialog& child) {
    return backend_.RunModal(child, this);
}

void QtWindow::EndDialog(int result) {
    result_ = result;
    done(result);
}

}  // namespace qv::ui
