// What the application object asks of a window backend.
#pragma once

#include <string_view>

namespace qv::ui {

class Dialog;
class Window;

class Backend {
  public:
    virtual ~Backend() = default;
    // Creates the dialog's window, runs it until it ends and destroys it;
    // returns the result it ended with. `owner` is null for a top-level window.
    virtual int RunModal(Dialog& dialog, Window* owner) = 0;
    // An error before any window exists.
    virtual void ShowStartupError(std::string_view text, std::string_view caption) = 0;
};

}  // namespace qv::ui
