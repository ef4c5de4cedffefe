#include "ui/qt/qt_backend.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>

#include "common/signal_pipe.h"
#include "ui/qt/qt_window.h"
#include "ui/qt/startup/startup_trace.h"

// The artwork is compiled into this library; a static library's resources
// must be registered by hand.
static void RegisterArtwork() {
    Q_INIT_RESOURCE(art);
}

namespace qv::ui {

QtBackend::QtBackend() : context_(std::make_unique<QObject>()) {
    RegisterArtwork();
    // The program ends when its main window's run returns, not when Qt sees
    // its last window close.
    QApplication::setQuitOnLastWindowClosed(false);
    TraceStartup("window layer ready");
}

QtBackend::~QtBackend() = default;

int QtBackend::RunModal(Dialog& dialog, Window* owner) {
    QtWindow* ownerWindow = owner == nullptr ? nullptr : &dynamic_cast<QtWindow&>(*owner);
    if (connectBusEarly_ && owner == nullptr && !busWarmup_) {
        busWarmup_.emplace();
    }
    auto window = std::make_unique<QtWindow>(*this, dialog, ownerWindow);
    TraceStartup("window built");
    open_.push_back(window.get());
    // Whatever happens in the handlers, the window leaves the list with its life.
    struct Unlist {
        std::vector<QtWindow*>& open;
        QtWindow* window;
        ~Unlist() { std::erase(open, window); }
    } unlist{open_, window.get()};

    const int result = RunModalSteps(dialog, *window);
    std::erase(open_, window.get());
    window.reset();
    AfterNestedLoop();
    return result;
}

void QtBackend::ShowStartupError(std::string_view text, std::string_view caption) {
    QMessageBox box(QMessageBox::Critical,
                    QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                    QMessageBox::Ok);
    box.exec();
}

void QtBackend::CloseOnSignals() {
    if (signals_ == nullptr) {
        signals_ = std::make_unique<SignalPipe>([this] {
            closing_ = true;
            ShutdownStep();
        });
    }
}

void QtBackend::AfterNestedLoop() {
    if (closing_) {
        // Where the unwound loop's caller can finish first.
        QTimer::singleShot(0, context_.get(), [this] { ShutdownStep(); });
    }
}

void QtBackend::ShutdownStep() {
    if (open_.empty()) {
        // No dialog yet (the start-up error box, say): end whatever modal
        // loop runs, as its close box would.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
        }
        return;
    }
    QtWindow& innermost = *open_.back();
    if (innermost.CloseMessageBox() || innermost.Ended()) {
        return;  // the next step comes when that loop is over
    }
    innermost.close();  // as the close box does
    if (open_.size() > 1 && !innermost.Ended()) {
        innermost.EndDialog(kResultCancel);
    }
}

}  // namespace qv::ui
