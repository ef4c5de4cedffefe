// qvusb-virtual-tower: the headless tower itself, and the way to the windowed
// one. This program links Qt Core and Network only, so with --headless nothing
// of Qt's GUI (nor a display connection, nor a sound device) is ever loaded;
// without it, the windowed tower takes over this process with the same
// command line.
#include <unistd.h>

#include <QCoreApplication>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/file_size_limit.h"
#include "common/signal_pipe.h"
#include "tower/tower_options.h"
#include "tower/tower_service.h"

namespace {

using namespace qv::tower;

// The windowed tower, at QV_WINDOW_PROGRAM from this program's folder, the
// same way in the build tree and installed.
int RunWindowed(char** argv) {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        std::fprintf(stderr, "qvusb-virtual-tower: cannot find its own program: %s\n",
                     std::strerror(errno));
        return 1;
    }
    std::string program(self, static_cast<std::size_t>(length));
    program.erase(program.rfind('/') + 1);
    program += QV_WINDOW_PROGRAM;
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "qvusb-virtual-tower: cannot start the windowed tower %s: %s\n",
                 program.c_str(), std::strerror(errno));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    qv::IgnoreFileSizeLimitSignal();
    const TowerOptions options = ParseTowerOptions(std::vector<std::string>(argv, argv + argc));
    if (const std::optional<int> status = AnswerCommandLine(options)) {
        return *status;
    }
    if (!options.headless) {
        return RunWindowed(argv);
    }

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qvusb-virtual-tower"));
    TowerService service(options);
    if (!service.Start()) {
        return 1;
    }
    // A signal quits the normal way, so the socket file is removed.
    const qv::SignalPipe quitOnSignal([] { QCoreApplication::quit(); });
    service.AnnounceReady();
    return QCoreApplication::exec();
}
