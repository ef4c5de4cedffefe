// The headless backend: the windows it owns, modal runs from scripts, message
// boxes recorded and answered in order.
#include "ui/headless/headless_backend.h"

#include <memory>
#include <vector>

namespace qv::ui {

HeadlessWindow& HeadlessBackend::Create(Dialog& dialog) {
    windows_.push_back(std::make_unique<HeadlessWindow>(*this, dialog));
    HeadlessWindow& window = *windows_.back();
    window.visible_ = true;
    window.focus_ = window.FirstTabStop();
    return window;
}

void HeadlessBackend::Drop(HeadlessWindow& window) {
    std::erase_if(windows_, [&window](const auto& w) { return w.get() == &window; });
}

HeadlessWindow& HeadlessBackend::Open(Dialog& dialog) {
    HeadlessWindow& window = Create(dialog);
    OpenDialog(dialog, window);
    return window;
}

void HeadlessBackend::Destroy(HeadlessWindow& window) {
    CloseDialog(window.dialog_);
    Drop(window);
}

void HeadlessBackend::ShowStartupError(std::string_view text, std::string_view caption) {
    boxes_.push_back(MessageBoxRecord{std::string(text), std::string(caption), MessageIcon::Error});
}

int HeadlessBackend::RunModal(Dialog& dialog, Window* ownerWindow) {
    // Every window of this backend is a HeadlessWindow.
    auto* owner = static_cast<HeadlessWindow*>(ownerWindow);
    if (owner != nullptr) {
        owner->SetEnabledByOwner(false);
    }
    HeadlessWindow& window = Create(dialog);
    const int result = RunModalSteps(dialog, window);
    Drop(window);
    if (owner != nullptr) {
        owner->SetEnabledByOwner(true);
    }
    return result;
}

}  // namespace qv::ui
