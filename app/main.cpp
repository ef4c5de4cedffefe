// QV-USB Demo App: a panel that demonstrates and tests a USB signal tower.
#include <QApplication>
#include <cstdio>
#include <string>

#include "app/signal_tower_app.h"
#include "common/file_size_limit.h"
#include "device/library_device.h"
#include "ui/qt/qt_backend.h"

int main(int argc, char* argv[]) {
    qv::IgnoreFileSizeLimitSignal();
    // Qt reads only its own options (such as -platform); the program has none.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QV-USB Demo App"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    QGuiApplication::setDesktopFileName(QStringLiteral("qvusb-demo"));

    qv::ui::QtBackend backend;
    // A logout, Ctrl+C or kill closes the window the orderly way.
    backend.CloseOnSignals();

    qv::CSignalTowerUsbTestApp app(qv::CSignalTowerUsbTestApp::Environment::FromProcess(), [] {
        auto bound = qv::LibraryDevice::Bind();
        if (!bound.device) {
            std::fprintf(stderr, "qvusb-demo: %s\n", bound.error.c_str());
        }
        return qv::CSignalTowerUsbTestApp::BoundDevice{std::move(bound.device),
                                                       std::move(bound.error)};
    });
    app.InitInstance(backend);
    return app.ExitCode();
}
