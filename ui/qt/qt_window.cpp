#include "ui/qt/qt_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMoveEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>

#include <algorithm>
#include <string>

#include "ui/dialog_rules.h"
#include "ui/fit_on_panel.h"
#include "ui/qt/artwork.h"
#include "ui/qt/artwork_prefetch.h"
#include "ui/qt/qt_backend.h"
#include "ui/qt/qt_pixels.h"
#include "ui/qt/spin_arrows.h"
#include "ui/qt/startup_trace.h"

namespace qv::ui {

namespace {

// The shortest timer period; shorter ones would spin the event loop.
constexpr int kMinimumTimerMs = 10;

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool Has(const ControlTemplate& tpl, unsigned flag) {
    return (tpl.flags & flag) != 0;
}

Qt::WindowFlags FlagsFor(const DialogTemplate& tpl, bool nested) {
    Qt::WindowFlags flags = (nested ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint |
                            Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint;
    if (tpl.minimizeBox) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    return flags;
}

Qt::FocusPolicy FocusFor(const ControlTemplate& tpl) {
    switch (tpl.kind) {
        case ControlKind::Picture:
        case ControlKind::Label:
        case ControlKind::GroupBox:
        case ControlKind::Spin:
            return Qt::NoFocus;
        default:
            return Has(tpl, style::kTabStop) ? Qt::StrongFocus : Qt::ClickFocus;
    }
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
    const auto& templates = dialog_.Template().controls;
    controls_.reserve(templates.size());
    for (const ControlTemplate& tpl : templates) {
        QLineEdit* partner = nullptr;
        if (const std::optional<std::size_t> edit =
                SpinPartner(dialog_.Template(), controls_.size())) {
            partner = static_cast<QLineEdit*>(controls_[*edit].widget.get());
        }
        controls_.push_back(MakeControl(tpl, *this, partner));
        QtControl& control = controls_.back();
        control.widget->setFocusPolicy(FocusFor(tpl));
        PaintControl(*control.widget, tpl, colors);
        Place(controls_.size() - 1);
        Connect(control);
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

void QtWindow::Place(std::size_t index) {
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
            if (const std::optional<std::size_t> edit = SpinPartner(dialog_.Template(), index)) {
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

void QtWindow::BuildRadioGroups() {
    for (const std::vector<std::size_t>& members : RadioGroups(dialog_.Template())) {
        QtControl& first = controls_[members.front()];
        first.radioGroup = std::make_unique<QButtonGroup>();
        first.radioGroup->setExclusive(true);
        for (std::size_t i : members) {
            first.radioGroup->addButton(static_cast<QAbstractButton*>(controls_[i].widget.get()));
        }
    }
}

void QtWindow::SetTabOrder() {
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
void QtWindow::PlaceTemplateImages() {
    for (QtControl& control : controls_) {
        const ControlTemplate& tpl = *control.tpl;
        const bool button = tpl.kind == ControlKind::PushButton &&
                            (Has(tpl, style::kBitmap) || Has(tpl, style::kIcon));
        if (tpl.image == 0 || (tpl.kind != ControlKind::Picture && !button)) {
            continue;
        }
        control.templateImagePending = true;
        if (const ArtworkSize* size = dialog_.Template().FindArtwork(tpl.image);
            size != nullptr && tpl.kind == ControlKind::Picture) {
            control.widget->resize(size->width, size->height);
            KeepOnPicture(control, tpl.image);
        }
    }
}

// The texts drawn over a picture (later in template order, their top-left
// corner on it) keep within the panel it shows, rounded corners and all.
void QtWindow::KeepOnPicture(const QtControl& picture, int resource) {
    const QRect area = picture.widget->geometry();
    const Rect panel{area.x(), area.y(), area.width(), area.height()};
    int radiusX = 0;
    int radiusY = 0;
    if (const ArtworkSize* art = dialog_.Template().FindArtwork(resource);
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

void QtWindow::DrawPendingTemplateImages() {
    for (const QtControl& control : controls_) {
        // A hidden control's picture waits until the control shows.
        if (control.templateImagePending && !control.widget->isHidden()) {
            DrawTemplateImage(control);
        }
    }
}

void QtWindow::DrawTemplateImage(const QtControl& control) {
    const ControlTemplate& tpl = *control.tpl;
    if (tpl.kind == ControlKind::Picture) {
        SetPicture(tpl.id, LoadBitmap(tpl.image));
    } else if (Has(tpl, style::kBitmap)) {
        SetButtonImage(tpl.id, LoadBitmap(tpl.image));
    } else {
        SetButtonIcon(tpl.id, LoadIcon(tpl.image));
    }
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

// A control the template lacks, or one of another kind, is a fault in the
// dialog's code; the operation is skipped with a warning rather than stopping
// the program from inside the event loop.
template <typename W>
bool QtWindow::Holds(ControlId id) const {
    const QtControl* control = Find(id);
    if (control != nullptr && dynamic_cast<W*>(control->widget.get()) != nullptr) {
        return true;
    }
    qWarning("qvusb-demo: dialog %d has no such control %d", dialog_.Template().id, id);
    return false;
}

// Only after Holds() has said yes.
const QtControl& QtWindow::Get(ControlId id) const {
    return *Find(id);
}

QtControl& QtWindow::Get(ControlId id) {
    return const_cast<QtControl&>(std::as_const(*this).Get(id));
}

template <typename W>
W& QtWindow::As(ControlId id) const {
    return static_cast<W&>(*Get(id).widget);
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

// --- the window ---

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
    if (!Holds<QWidget>(id)) {
        return;
    }
    const QtControl& control = Get(id);
    control.widget->setVisible(visible);
    if (visible && control.templateImagePending && isVisible()) {
        DrawTemplateImage(control);
    }
}

void QtWindow::EnableControl(ControlId id, bool enabled) {
    if (!Holds<QWidget>(id)) {
        return;
    }
    Get(id).widget->setEnabled(enabled);
}

void QtWindow::SetControlTip(ControlId id, std::string_view tip) {
    if (!Holds<QWidget>(id)) {
        return;
    }
    QWidget& widget = *Get(id).widget;
    const QString value = ToQString(tip);
    if (Get(id).tpl->kind == ControlKind::RadioButton) {
        widget.setAccessibleDescription(value);
    } else {
        widget.setAccessibleName(value);
    }
    widget.setToolTip(value);
}

void QtWindow::SetControlText(ControlId id, std::string_view text) {
    if (!Holds<QWidget>(id)) {
        return;
    }
    const QtControl& control = Get(id);
    const QString value = ToQString(text);
    switch (control.tpl->kind) {
        case ControlKind::PushButton:
            if (Has(*control.tpl, style::kBitmap) || Has(*control.tpl, style::kIcon)) {
                control.widget->setAccessibleName(value);  // the picture stands for it
            } else {
                As<QPushButton>(id).setText(value);
            }
            break;
        case ControlKind::RadioButton:
            As<QRadioButton>(id).setText(value);
            break;
        case ControlKind::Label:
            As<QLabel>(id).setText(value);
            break;
        case ControlKind::GroupBox:
            As<QGroupBox>(id).setTitle(value);
            break;
        case ControlKind::Edit:
            As<QLineEdit>(id).setText(value);
            break;
        default:
            break;  // lists, sliders, spins and pictures show no text of their own
    }
}

void QtWindow::SetPicture(ControlId id, const Image& image) {
    if (!Holds<QLabel>(id)) {
        return;
    }
    Get(id).templateImagePending = false;
    QLabel& label = As<QLabel>(id);
    if (image.IsNull()) {
        label.clear();
        return;
    }
    if (const auto* pixels = image.PixelsAs<QtPixels>()) {
        label.setPixmap(pixels->Pixmap());
    }
    if (label.size() != QSize(image.Width(), image.Height())) {
        label.resize(image.Width(), image.Height());
        KeepOnPicture(Get(id), image.Resource());
    }
}

void QtWindow::SetButtonImage(ControlId id, const Image& image) {
    if (!Holds<QPushButton>(id)) {
        return;
    }
    Get(id).templateImagePending = false;
    QPushButton& button = As<QPushButton>(id);
    const auto* pixels = image.PixelsAs<QtPixels>();
    button.setText(QString());
    button.setIcon(pixels == nullptr ? QIcon() : QIcon(pixels->Pixmap()));
    button.setIconSize(QSize(image.Width(), image.Height()));
}

void QtWindow::SetButtonIcon(ControlId id, const Image& icon) {
    if (!Holds<QPushButton>(id)) {
        return;
    }
    Get(id).templateImagePending = false;
    QPushButton& button = As<QPushButton>(id);
    const auto* pixels = icon.PixelsAs<QtPixels>();
    button.setText(QString());
    if (pixels == nullptr) {
        button.setIcon(QIcon());
    } else {
        button.setIcon(pixels->Icon());
    }
    button.setIconSize(QSize(icon.Width(), icon.Height()));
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
    if (!Holds<QComboBox>(id)) {
        return;
    }
    QtControl& control = Get(id);
    QComboBox& list = As<QComboBox>(id);
    const int selection = list.currentIndex();
    const bool hasImage =
        imageIndex >= 0 && static_cast<std::size_t>(imageIndex) < control.listImages.size();
    list.addItem(
        hasImage ? QIcon(control.listImages[static_cast<std::size_t>(imageIndex)]) : QIcon(),
        ToQString(text), imageIndex);
    // Adding to an empty list selects nothing.
    list.setCurrentIndex(selection);
}

void QtWindow::ListSetImages(ControlId id, const Image& strip, int cellWidth, int cellHeight) {
    if (!Holds<QComboBox>(id)) {
        return;
    }
    QtControl& control = Get(id);
    QComboBox& list = As<QComboBox>(id);
    const auto* pixels = strip.PixelsAs<QtPixels>();
    control.listImages = pixels == nullptr ? std::vector<QPixmap>{}
                                           : CutCells(pixels->Pixmap(), cellWidth, cellHeight);
    list.setIconSize(QSize(cellWidth, cellHeight));
    // Items added before keep their image numbers.
    for (int item = 0; item < list.count(); ++item) {
        const int image = list.itemData(item).toInt();
        const bool hasImage =
            image >= 0 && static_cast<std::size_t>(image) < control.listImages.size();
        list.setItemIcon(
            item, hasImage ? QIcon(control.listImages[static_cast<std::size_t>(image)]) : QIcon());
    }
}

int QtWindow::ListGetSelection(ControlId id) const {
    if (!Holds<QComboBox>(id)) {
        return -1;
    }
    return As<QComboBox>(id).currentIndex();
}

void QtWindow::ListSetSelection(ControlId id, int index) {
    if (!Holds<QComboBox>(id)) {
        return;
    }
    QComboBox& list = As<QComboBox>(id);
    list.setCurrentIndex(index >= 0 && index < list.count() ? index : -1);
}

void QtWindow::SliderSetTicFrequency(ControlId id, int frequency) {
    if (!Holds<QSlider>(id)) {
        return;
    }
    As<QSlider>(id).setTickInterval(frequency);
}

void QtWindow::SliderSetRange(ControlId id, int minimum, int maximum) {
    if (!Holds<QSlider>(id)) {
        return;
    }
    QSlider& slider = As<QSlider>(id);
    const QSignalBlocker quiet(slider);
    slider.setRange(minimum, std::max(minimum, maximum));
    // Arrows move one position; a page (a click on the groove) a fifth of the range.
    slider.setSingleStep(1);
    slider.setPageStep(SliderPageSize(minimum, maximum));
}

void QtWindow::SliderSetPosition(ControlId id, int position) {
    if (!Holds<QSlider>(id)) {
        return;
    }
    QSlider& slider = As<QSlider>(id);
    {
        const QSignalBlocker quiet(slider);
        slider.setValue(position);  // clamped to the range by the slider
    }
    // A slider that moves is drawn again, which the dialog hears of.
    dialog_.OnCommand(id, Notification::Drawn);
}

int QtWindow::SliderGetPosition(ControlId id) const {
    if (!Holds<QSlider>(id)) {
        return 0;
    }
    return As<QSlider>(id).value();
}

void QtWindow::SpinSetRange(ControlId id, int minimum, int maximum) {
    if (!Holds<SpinArrows>(id)) {
        return;
    }
    As<SpinArrows>(id).SetRange(minimum, maximum);
}

void QtWindow::SpinSetPosition(ControlId id, int position) {
    if (!Holds<SpinArrows>(id)) {
        return;
    }
    As<SpinArrows>(id).SetPosition(position);
}

int QtWindow::SpinGetPosition(ControlId id) {
    if (!Holds<SpinArrows>(id)) {
        return 0;
    }
    return As<SpinArrows>(id).Position();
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
