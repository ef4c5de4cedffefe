// The windowed virtual tower: a window that behaves as the USB signal tower
// would, sounding its buzzer, serving the device library over a local socket.
// qvusb-virtual-tower starts it unless --headless is given.
#include <QApplication>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_size_limit.h"
#include "common/qt_options.h"
#include "common/signal_pipe.h"
#include "tower/sound/buzzer_sound.h"
#include "tower/sound/device_sound_output.h"
#include "tower/sound/file_sound_output.h"
#include "tower/tower_options.h"
#include "tower/tower_service.h"
#include "tower/window/tower_settings.h"
#include "tower/window/tower_window.h"

namespace {

using namespace qv::tower;

// Remarks Qt makes on stderr in normal use that tell the user nothing: the
// platforms without a window system (offscreen, minimal) cannot pass a fixed
// size on to one and say so at every change of the window's size, and a
// missing sound server is told in the tower's own words. Everything else
// passes.
constexpr std::array<std::u16string_view, 2> kQuietRemarks{
    u"This plugin does not support propagateSizeHints()",
    u"PulseAudioService: pa_context_connect() failed",
};

QtMessageHandler qtDefaultHandler = nullptr;

void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const bool quiet =
        type == QtWarningMsg && std::find(kQuietRemarks.begin(), kQuietRemarks.end(),
                                          QStringView(message)) != kQuietRemarks.end();
    if (!quiet) {
        qtDefaultHandler(type, context, message);
    }
}

}  // namespace

int main(int argc, char** argv) {
    qv::IgnoreFileSizeLimitSignal();
    // The command line first: --help, --version and mistakes need no display.
    const TowerOptions options = ParseTowerOptions(std::vector<std::string>(argv, argv + argc));
    if (const std::optional<int> status = AnswerCommandLine(options)) {
        return *status;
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
    qtDefaultHandler = qInstallMessageHandler(QuietHandler);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qvusb-virtual-tower"));
    QApplication::setApplicationDisplayName(QStringLiteral("QV-USB Virtual Tower"));
    QApplication::setDesktopFileName(QStringLiteral("qvusb-virtual-tower"));

    TowerService service(options);
    if (!service.Start()) {
        return 1;
    }

    // The recording starts with the tower, so its time line is the tower's.
    std::unique_ptr<SoundOutput> output;
    if (!options.audioOut.empty()) {
        auto file = std::make_unique<FileSoundOutput>(QString::fromStdString(options.audioOut));
        if (!file->Error().isEmpty()) {
            Fail(QStringLiteral("cannot write %1: %2")
                     .arg(QString::fromStdString(options.audioOut), file->Error()));
            return 1;
        }
        output = std::move(file);
    } else {
        output = std::make_unique<DeviceSoundOutput>();
    }

    // A signal quits the normal way, so the socket file is removed and the
    // sound file closed.
    const qv::SignalPipe quitOnSignal([] { QCoreApplication::quit(); });
    TowerSettings settings;
    const bool soundOn = !options.mute && settings.SoundOn();
    BuzzerSound sound(service.Server(), std::move(output));
    sound.SetMuted(!soundOn);
    TowerWindow window(service.Server(), service.SocketPath(), sound, settings, soundOn);
    window.PlaceOnScreen();
    window.show();
    service.AnnounceReady();
    const int status = QApplication::exec();
    window.RememberPlace();
    // A recording that lost sound (a full disk, a file size limit) is a failure.
    return sound.Finish() ? status : 1;
}
