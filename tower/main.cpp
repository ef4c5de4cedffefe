// The virtual tower: a window that behaves as the USB signal tower would,
// serving the device library over a local socket.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

#include "common/file_size_limit.h"
#include "common/signal_pipe.h"
#include "link/runtime_dir.h"
#include "link/unix_socket.h"
#include "tower/tower_server.h"
#include "tower/tower_window.h"

namespace {

using namespace qv::tower;
using namespace qv::link;

void fail(const QString& message) {
    std::fprintf(stderr, "qvusb-virtual-tower: %s\n", qPrintable(message));
}

// Where to listen, from --socket or the user's runtime directory; empty on error.
QString socketPathFrom(const QCommandLineParser& parser, const QCommandLineOption& socketOption) {
    if (parser.isSet(socketOption)) {
        return QFileInfo(parser.value(socketOption)).absoluteFilePath();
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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qvusb-virtual-tower"));
    QApplication::setApplicationDisplayName(QStringLiteral("QV-USB Virtual Tower"));
    QApplication::setDesktopFileName(QStringLiteral("qvusb-virtual-tower"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Behaves as a USB signal tower for the QV-USB demo program."));
    parser.addHelpOption();
    const QCommandLineOption logOption(
        QStringLiteral("log"), QStringLiteral("Print one line per state change on stdout."));
    const QCommandLineOption socketOption(QStringLiteral("socket"),
                                          QStringLiteral("Listen on <path> instead."),
                                          QStringLiteral("path"));
    parser.addOption(logOption);
    parser.addOption(socketOption);
    parser.process(app);

    const QString path = socketPathFrom(parser, socketOption);
    if (path.isEmpty() || !claim(path)) {
        return 1;
    }

    // A signal quits the normal way, so the socket file is removed.
    const qv::SignalPipe quitOnSignal([] { QCoreApplication::quit(); });
    const TowerLog log(parser.isSet(logOption));
    TowerServer server(log);
    QString error;
    if (!server.listen(path, error)) {
        fail(QStringLiteral("cannot listen on %1: %2").arg(path, error));
        return 1;
    }
    TowerWindow window(server, path);
    window.show();
    log.line("listening " + path.toStdString());
    return QApplication::exec();
}
