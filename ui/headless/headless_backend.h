// The window layer in memory, for tests and benchmarks: message boxes are
// recorded and answered from a script, nested modal runs call a scripted
// callback, and timers run on a virtual clock.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/backend.h"
#include "ui/dialog.h"
#include "ui/dialog_units.h"
#include "ui/headless/headless_window.h"
#include "ui/headless/virtual_clock.h"
#include "ui/window.h"

namespace qv::ui {

struct MessageBoxRecord {
    std::string text;
    std::string caption;
    MessageIcon icon;
};

class HeadlessBackend final : public Backend {
  public:
    using ModalScript = std::function<void(HeadlessWindow&)>;

    // Pixel size of one dialog unit: x·baseX/4, y·baseY/8.
    explicit HeadlessBackend(int baseX = 6, int baseY = 13) : units_{baseX, baseY} {}

    // Creates the dialog's window and runs its initialization; the window
    // lives until Destroy.
    HeadlessWindow& Open(Dialog& dialog);
    // Runs the dialog's destruction and drops its window.
    void Destroy(HeadlessWindow& window);
    // A whole modal run: Open, the next queued script (a close box press when
    // the script leaves the dialog open), Destroy. Returns the result.
    int RunModal(Dialog& dialog, Window* owner = nullptr) override;
    // Recorded like a message box.
    void ShowStartupError(std::string_view text, std::string_view caption) override;

    // Scripts for the nested modal runs, taken in order.
    void QueueModal(ModalScript script) { modalScripts_.push_back(std::move(script)); }
    // Answers for message boxes, taken in order; OK when none is queued.
    void QueueMessageBoxAnswer(int answer) { boxAnswers_.push_back(answer); }
    const std::vector<MessageBoxRecord>& MessageBoxes() const { return boxes_; }

    VirtualClock& Clock() { return clock_; }
    void Advance(std::int64_t ms) { clock_.Advance(ms); }

  private:
    friend class HeadlessWindow;
    HeadlessWindow& Create(Dialog& dialog);
    void Drop(HeadlessWindow& window);

    DialogBaseUnits units_;
    VirtualClock clock_;
    std::vector<std::unique_ptr<HeadlessWindow>> windows_;
    std::deque<ModalScript> modalScripts_;
    std::deque<int> boxAnswers_;
    std::vector<MessageBoxRecord> boxes_;
};

}  // namespace qv::ui
