// The window layer on Qt Widgets: runs dialogs as modal QDialogs, nested ones
// inside their owner's run, and turns termination signals into the close box.
// Implements, of Backend: RunModal, ShowStartupError. Its windows (QtWindow,
// qt_window.h) implement Window and ModalWindow.
#pragma once

#include <QObject>

#include <memory>
#include <optional>
#include <vector>

#include "ui/backend.h"
#include "ui/dialog.h"
#include "ui/qt/startup/startup_warmup.h"
#include "ui/window.h"

namespace qv {
class SignalPipe;
}  // namespace qv

namespace qv::ui {

class QtWindow;

class QtBackend final : public Backend {
  public:
    // Needs a QApplication.
    QtBackend();
    ~QtBackend() override;
    QtBackend(const QtBackend&) = delete;
    QtBackend& operator=(const QtBackend&) = delete;

    // Builds the dialog's window, initializes the dialog and runs the window
    // until the dialog ends; then the dialog's destruction, and the window
    // goes. `owner` is null for the main window, else a window of this backend.
    // Returns the dialog's result.
    int RunModal(Dialog& dialog, Window* owner) override;
    // A message box of its own, before any window exists.
    void ShowStartupError(std::string_view text, std::string_view caption) override;

    // From now on SIGTERM, SIGINT and SIGHUP close the windows the way their
    // close boxes would: nested dialogs end with Cancel, innermost first, then
    // the main window closes, so the program shuts down in order.
    void CloseOnSignals();

    // The first main window this backend builds starts the session bus
    // connection on another core as it is built (see SessionBusWarmup). Only
    // for a program about to show its window: a copy that ends at once, or a
    // test, has no use for the bus.
    void ConnectSessionBusEarly() { connectBusEarly_ = true; }

    // Called when a nested event loop (a modal window or a message box) is over.
    void AfterNestedLoop();

  private:
    void ShutdownStep();

    std::vector<QtWindow*> open_;  // innermost last
    std::unique_ptr<qv::SignalPipe> signals_;
    std::unique_ptr<QObject> context_;  // for queued steps that must not outlive the backend
    bool closing_ = false;
    bool connectBusEarly_ = false;
    std::optional<SessionBusWarmup> busWarmup_;
};

}  // namespace qv::ui
