// QV-USB Demo App: a panel that demonstrates and tests a USB signal tower.
#include <malloc.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/demo_app.h"
#include "common/file_size_limit.h"
#include "device/library_device.h"
#include "ui/qt/qt_backend.h"
#include "ui/qt/startup/artwork_prefetch.h"
#include "ui/qt/startup/startup_warmup.h"

namespace {

void PrintError(std::string_view message) {
    std::fprintf(stderr, "%s: %.*s\n", qv::kProgramName.data(), static_cast<int>(message.size()),
                 message.data());
}

// Qt ends a program whose window system cannot be reached with an abort; while
// the application object is made, that one fatal message becomes an ordinary
// exit with a word on what to do.
QtMessageHandler qtHandler = nullptr;
void FailWithoutDisplay(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        PrintError(qv::kNoDisplayMessage);
        std::_Exit(EXIT_FAILURE);
    }
    if (qtHandler != nullptr) {
        qtHandler(type, context, text);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    // The program's few threads allocate little: one heap for them all keeps
    // the resident memory down, as each further heap holds free pages of its own.
    mallopt(M_ARENA_MAX, 1);
    qv::IgnoreFileSizeLimitSignal();
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const qv::StartRequest request = qv::ReadCommandLine(args);
    switch (request.action) {
        case qv::StartAction::ShowHelp:
            std::fputs(qv::HelpText().c_str(), stdout);
            return EXIT_SUCCESS;
        case qv::StartAction::ShowVersion:
            std::fputs(qv::VersionLine().c_str(), stdout);
            return EXIT_SUCCESS;
        case qv::StartAction::Refuse:
            PrintError(request.error);
            return 2;
        case qv::StartAction::Run:
            break;
    }
    if (qv::LacksDisplay(request.platform, qv::ProcessEnvironment)) {
        PrintError(qv::kNoDisplayMessage);
        return EXIT_FAILURE;
    }

    const qv::ui::ArtworkPrefetch artwork;
    std::optional<qv::ui::FontConfigWarmup> fonts(std::in_place);
    qtHandler = qInstallMessageHandler(FailWithoutDisplay);
    // Qt takes its own options (such as -platform) out of the command line.
    QApplication application(argc, argv);
    qInstallMessageHandler(qtHandler);
    fonts.reset();
    QApplication::setApplicationName(QStringLiteral("QV-USB Demo App"));
    QApplication::setApplicationVersion(
        QString::fromUtf8(qv::kProgramVersion.data(), qv::kProgramVersion.size()));
    QGuiApplication::setDesktopFileName(QStringLiteral("qvusb-demo"));

    qv::ui::QtBackend backend;
    backend.ConnectSessionBusEarly();
    // A logout, Ctrl+C or kill closes the window the orderly way.
    backend.CloseOnSignals();

    qv::DemoApp app(qv::DemoApp::Environment::FromProcess(), [] {
        auto bound = qv::LibraryDevice::Bind();
        if (!bound.device) {
            PrintError(bound.error);
        }
        return qv::DemoApp::BoundDevice{std::move(bound.device), std::move(bound.error)};
    });
    return app.Run(backend);
}
