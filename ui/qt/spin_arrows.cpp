/*
 * Keeps a number within bounds and in step with an editable text box. Arrow clicks and the Up and
 * Down keys pressed in the box all lead to Step, which asks Position for the number, adds the
 * change and hands the sum to SetPosition. Typed text is not followed as it changes, so position_
 * can lag behind the box until Position is called.
 */
#include "ui/qt/spin_arrows.h"

#include "ui/dialog_rules.h"

#include <QKeyEvent>

#include <algorithm>

namespace qv::ui {

SpinArrows::SpinArrows(QWidget* parent, QLineEdit* partner) : QWidget(parent), partner_(partner) {
    up_.setArrowType(Qt::UpArrow);
    down_.setArrowType(Qt::DownArrow);
    for (QToolButton* arrow : {&up_, &down_}) {
        arrow->setAutoRepeat(true);
        arrow->setFocusPolicy(Qt::NoFocus);
    }
    up_.setAccessibleName(QStringLiteral("Up"));
    down_.setAccessibleName(QStringLiteral("Down"));
    connect(&up_, &QToolButton::clicked, this, [this] { Step(1); });
    connect(&down_, &QToolButton::clicked, this, [this] { Step(-1); });
    if (partner_ != nullptr) {
        partner_->installEventFilter(this);
    }
}

int SpinArrows::Clamped(int position) const {
    return ClampToRange(position, minimum_, maximum_);
}

// Leaves the number and the box as they are; the next SetPosition applies the new bounds.
void SpinArrows::SetRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
}

void SpinArrows::SetPosition(int position) {
    position_ = Clamped(position);
    if (partner_ != nullptr) {
        partner_->setText(QString::number(position_));
    }
}

int SpinArrows::Position() {
    if (partner_ != nullptr) {
        const QByteArray text = partner_->text().toUtf8();
        // Text that does not count keeps the last number: with range 0 to 100 and position 40,
        // "250" yields 40, and a step up then writes 41.
        position_ =
            ParseSpinText(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                          minimum_, maximum_)
                .value_or(position_);
    }
    return position_;
}

void SpinArrows::Step(int delta) {
    SetPosition(Position() + delta);
}

bool SpinArrows::eventFilter(QObject* watched, QEvent* event) {
    if (watched == partner_ && event->type() == QEvent::KeyPress && isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SpinArrows::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The lower arrow takes the odd pixel: height 21 splits into 10 and 11.
    const int upper = height() / 2;
    up_.setGeometry(0, 0, width(), upper);
    down_.setGeometry(0, upper, width(), height() - upper);
}

}  // namespace qv::ui
