// The virtual tower: a window that behaves as the USB signal tower would,
// serving the device library over a local socket.
#include <QApplication>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/file_size_limit.h"
#include "common/qt_options.h"
#include "common/signal_pipe.h"
#include "link/runtime_dir.h"
#include "link/unix_socket.h"
#include "tower/buzzer_sound.h"
#include "tower/sound_output.h"
#include "tower/tower_options.h"
#include "tower/tower_server.h"
#include "tower/tower_settings.h"
#include "tower/tower_window.h"

namespace {

using namespace qv::tower;
using namespace qv::link;

void fail(const QString& message) {
    std::fprintf(stderr, "qvusb-virtual-tower: %s\n", qPrintable(message));
}

// Where to listen, from --socket or the user's runtime directory; empty on error.
QString socketPathFrom(const TowerOptions& options) {
    if (!options.socketPath.empty()) {
        return QFileInfo(QString::fromStdString(options.socketPath)).absoluteFilePath();
    }
    const qv::link::RuntimeDir dir = qv::link::DefaultRuntimeDir(true);
    qv::link::ReportRefusedRuntimeDir(dir, "qvusb-virtual-tower");
    const qv::link::RuntimeDir where = qv::link::SocketPathIn(dir);
    switch (where.error) {
        case qv::link::RuntimeDirError::None:
            return QString::fromStdString(where.path);
        case qv::link::RuntimeDirError::TooLong:
            fail(QStringLiteral("the runtime directory's path is too long for a socket"));
            break;
        case qv::link::RuntimeDirError::Unsafe:
            fail(
                QStringLiteral("the private directory in /tmp is not safe to use "
                               "(a symlink, someone else's, or open to others)"));
            break;
        case qv::link::RuntimeDirError::Missing:
        case qv::link::RuntimeDirError::CannotCreate:
            fail(QStringLiteral("cannot create the private directory in /tmp"));
            break;
    }
    return {};
}

bool claim(const QString& path) {
    switch (claimSocketPath(path.toStdString())) {
        case ClaimOutcome::Free:
        case ClaimOutcome::StaleRemoved:
            return true;
        case ClaimOutcome::Live:
            fail(QStringLiteral("another virtual tower is already running on %1").arg(path));
            return false;
        case ClaimOutcome::NotASocket:
            fail(QStringLiteral("%1 exists and is not a socket; not touching it").arg(path));
            return false;
        case ClaimOutcome::Failed:
            break;
    }
    fail(QStringLiteral("cannot use %1").arg(path));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    qv::IgnoreFileSizeLimitSignal();
    // The command line first: --help, --version and mistakes need no display.
    const TowerOptions options = parseTowerOptions(std::vector<std::string>(argv, argv + argc));
    switch (options.action) {
        case TowerOptions::Action::Help:
            std::fputs(towerHelpText().c_str(), stdout);
            return 0;
        case TowerOptions::Action::Version:
            std::fputs(towerVersionText().c_str(), stdout);
            return 0;
        case TowerOptions::Action::Error:
            std::fprintf(stderr, "qvusb-virtual-tower: %s (see --help)\n", options.error.c_str());
            return 2;
        case TowerOptions::Action::PrintSocket: {
            // Launchers ask here, so that they and the tower follow one rule.
            const QString path = socketPathFrom(options);
            if (path.isEmpty()) {
                return 1;
            }
            if (std::printf("%s\n", qPrintable(path)) < 0 || std::fflush(stdout) != 0) {
                fail(QStringLiteral("cannot write to stdout: %1").arg(std::strerror(errno)));
                return 1;
            }
            return 0;
        }
        case TowerOptions::Action::Run:
            break;
    }
    if (qv::LacksDisplay(options.platform, qv::ProcessEnvironment)) {
        std::fprintf(stderr, "qvusb-virtual-tower: %s\n", qv::kNoDisplayMessage.data());
        return 1;
    }

    // The window is small and repaints a band or two at each edge of a
    // pattern. Over X, Qt's shared-memory transfer makes a repaint wait for
    // the server to release the previous one, a round trip that wakes two
    // threads; the few pixels go over the connection without it.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) {
        qputenv("QT_XCB_NO_MITSHM", "1");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qvusb-virtual-tower"));
    QApplication::setApplicationDisplayName(QStringLiteral("QV-USB Virtual Tower"));
    QApplication::setDesktopFileName(QStringLiteral("qvusb-virtual-tower"));

    const QString path = socketPathFrom(options);
    if (path.isEmpty() || !claim(path)) {
        return 1;
    }

    // The recording starts with the tower, so its time line is the tower's.
    std::unique_ptr<SoundOutput> output;
    if (!options.audioOut.empty()) {
        auto file = std::make_unique<FileSoundOutput>(QString::fromStdString(options.audioOut));
        if (!file->error().isEmpty()) {
            fail(QStringLiteral("cannot write %1: %2")
                     .arg(QString::fromStdString(options.audioOut), file->error()));
            return 1;
        }
        output = std::move(file);
    } else {
        output = std::make_unique<DeviceSoundOutput>();
    }

    // A signal quits the normal way, so the socket file is removed and the
    // sound file closed.
    const qv::SignalPipe quitOnSignal([] { QCoreApplication::quit(); });
    const TowerLog log(options.log);
    TowerServer server(log);
    QString error;
    if (!server.listen(path, error)) {
        fail(QStringLiteral("cannot listen on %1: %2").arg(path, error));
        return 1;
    }
    TowerSettings settings;
    const bool soundOn = !options.mute && settings.soundOn();
    BuzzerSound sound(server, std::move(output));
    sound.setMuted(!soundOn);
    TowerWindow window(server, path, sound, settings, soundOn);
    window.placeOnScreen();
    window.show();
    log.line("listening " + path.toStdString());
    const int status = QApplication::exec();
    window.rememberPlace();
    return status;
}
