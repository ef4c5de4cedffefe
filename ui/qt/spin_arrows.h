// An up/down arrow pair that keeps a number within a range and shows it in its
// partner text box, stepping without wrapping. The box may be edited freely;
// its text counts only once it reads as a number within the range.
#pragma once

#include <QLineEdit>
#include <QStyleOption>
#include <QToolButton>
#include <QWidget>

#include "ui/qt/shared_palette.h"

namespace qv::ui {

class SpinArrows final : public QWidget {
  public:
    // The partner may be null: the position is then kept but shown nowhere.
    SpinArrows(QWidget* parent, QLineEdit* partner);

    void SetRange(int minimum, int maximum);
    // Clamps to the range and writes the number into the partner box.
    void SetPosition(int position);
    // Takes over the partner's text first when it is a number within the range.
    int Position();
    // One step up (+1) or down (-1), within the range.
    void Step(int delta);

    QToolButton& UpArrow() { return up_; }
    QToolButton& DownArrow() { return down_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    int Clamped(int position) const;

    QLineEdit* partner_;  // a sibling, owned by the window
    using Arrow = SharedPaletteWidget<QToolButton, QStyleOptionToolButton>;
    Arrow up_{this};
    Arrow down_{this};
    int minimum_ = 0;
    int maximum_ = 100;
    int position_ = 0;
};

}  // namespace qv::ui
