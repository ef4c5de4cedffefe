#include "tower/tower_service.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/unique_fd.h"
#include "link/runtime_dir.h"
#include "link/unix_socket.h"

namespace qv::tower {

namespace {

constexpr std::size_t kMaxSocketPath = sizeof(sockaddr_un{}.sun_path) - 1;

QString Local(const std::string& text) {
    return QString::fromLocal8Bit(text.c_str());
}

// "is 120 bytes long; ...", for a path that does not fit a socket address.
QString TooLong(const QString& path) {
    return QStringLiteral("is %1 bytes long; a socket's path holds at most %2")
        .arg(path.toLocal8Bit().size())
        .arg(kMaxSocketPath);
}

// Where to listen, from --socket or the user's runtime folder; empty after
// saying why.
QString SocketPathFrom(const TowerOptions& options) {
    if (!options.socketPath.empty()) {
        return QFileInfo(Local(options.socketPath)).absoluteFilePath();
    }
    const link::RuntimeDir dir = link::DefaultRuntimeDir(true);
    link::ReportRefusedRuntimeDir(dir, "qvusb-virtual-tower");
    const link::RuntimeDir where = link::SocketPathIn(dir);
    const QString concerned = Local(where.failedPath);
    switch (where.error) {
        case link::RuntimeDirError::None:
            // Qt names sockets with text: a path that is not UTF-8 would be
            // bound somewhere else.
            if (QFile::encodeName(Local(where.path)).toStdString() != where.path) {
                Fail(
                    QStringLiteral("the socket path %1 is not valid UTF-8").arg(Local(where.path)));
                return {};
            }
            return Local(where.path);
        case link::RuntimeDirError::TooLong:
            Fail(QStringLiteral("the socket path %1 %2").arg(concerned, TooLong(concerned)));
            break;
        case link::RuntimeDirError::Unsafe:
            Fail(QStringLiteral("the private folder %1 is not safe to use "
                                "(a symlink, someone else's, or open to others)")
                     .arg(concerned));
            break;
        case link::RuntimeDirError::Missing:
        case link::RuntimeDirError::CannotCreate:
            Fail(QStringLiteral("cannot create the private folder %1").arg(concerned));
            break;
    }
    return {};
}

// Why a socket cannot be bound at `path`, in words, before Qt tries and
// says less; empty when nothing stands in the way that can be seen here.
QString CannotBindReason(const QString& path) {
    if (static_cast<std::size_t>(path.toLocal8Bit().size()) > kMaxSocketPath) {
        return QStringLiteral("the path ") + TooLong(path);
    }
    const QString folder = QFileInfo(path).absolutePath();
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0) {
        const int error = errno;
        return error == ENOENT ? QStringLiteral("the folder %1 does not exist").arg(folder)
                               : QStringLiteral("the folder %1: %2")
                                     .arg(folder, QString::fromLocal8Bit(std::strerror(error)));
    }
    if (!S_ISDIR(info.st_mode)) {
        return QStringLiteral("%1 is not a folder").arg(folder);
    }
    return {};
}

bool Claim(const QString& path) {
    if (const QString reason = CannotBindReason(path); !reason.isEmpty()) {
        Fail(QStringLiteral("cannot listen on %1: %2").arg(path, reason));
        return false;
    }
    switch (link::ClaimSocketPath(QFile::encodeName(path).toStdString())) {
        case link::ClaimOutcome::Free:
        case link::ClaimOutcome::StaleRemoved:
            return true;
        case link::ClaimOutcome::Live:
            Fail(QStringLiteral("another virtual tower is already running on %1").arg(path));
            return false;
        case link::ClaimOutcome::NotASocket:
            Fail(QStringLiteral("%1 exists and is not a socket; not touching it").arg(path));
            return false;
        case link::ClaimOutcome::Failed:
            break;
    }
    Fail(QStringLiteral("cannot use %1: %2")
             .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    return false;
}

// Writes all of `text`, or gives up.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// READY=1 to the service manager's socket, as sd_notify() sends it: a path,
// or an abstract name after '@'. Nothing waits for an answer.
void NotifyServiceManager() {
    const char* where = std::getenv("NOTIFY_SOCKET");
    if (where == nullptr || (where[0] != '/' && where[0] != '@')) {
        return;
    }
    const std::size_t length = std::strlen(where);
    sockaddr_un address{};
    if (length > kMaxSocketPath) {
        return;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, where, length);
    if (where[0] == '@') {
        address.sun_path[0] = '\0';
    }
    const UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    constexpr std::string_view kReady = "READY=1";
    if (fd.Valid()) {
        ::sendto(fd.Get(), kReady.data(), kReady.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                 reinterpret_cast<const sockaddr*>(&address),
                 static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length));
    }
}

}  // namespace

void Fail(const QString& message) {
    std::fprintf(stderr, "qvusb-virtual-tower: %s\n", qPrintable(message));
}

std::optional<int> AnswerCommandLine(const TowerOptions& options) {
    switch (options.action) {
        case TowerOptions::Action::Help:
            std::fputs(TowerHelpText().c_str(), stdout);
            return 0;
        case TowerOptions::Action::Version:
            std::fputs(TowerVersionText().c_str(), stdout);
            return 0;
        case TowerOptions::Action::Error:
            std::fprintf(stderr, "qvusb-virtual-tower: %s (see --help)\n", options.error.c_str());
            return 2;
        case TowerOptions::Action::PrintSocket: {
            // Launchers ask here, so that they and the tower follow one rule.
            const QString path = SocketPathFrom(options);
            if (path.isEmpty()) {
                return 1;
            }
            if (std::printf("%s\n", qPrintable(path)) < 0 || std::fflush(stdout) != 0) {
                Fail(QStringLiteral("cannot write to stdout: %1").arg(std::strerror(errno)));
                return 1;
            }
            return 0;
        }
        case TowerOptions::Action::Run:
            break;
    }
    if (options.readyFd >= 0 && ::fcntl(options.readyFd, F_GETFD) < 0) {
        std::fprintf(stderr, "qvusb-virtual-tower: --ready-fd %d: no such open descriptor\n",
                     options.readyFd);
        return 2;
    }
    return std::nullopt;
}

TowerService::TowerService(const TowerOptions& options)
    : options_(options), log_(options.log), server_(log_, &events_) {
    // A reader of the log, the record or the readiness line that goes away
    // must not end the tower: the write fails, the tower serves on.
    std::signal(SIGPIPE, SIG_IGN);
    idleExit_.setSingleShot(true);
    idleExit_.setTimerType(Qt::CoarseTimer);
    QObject::connect(&idleExit_, &QTimer::timeout, &idleExit_, [this] {
        if (server_.Idle()) {
            QCoreApplication::quit();
        }
    });
}

bool TowerService::Start() {
    path_ = SocketPathFrom(options_);
    if (path_.isEmpty() || !Claim(path_)) {
        return false;
    }
    if (!options_.events.empty()) {
        std::string error;
        if (!events_.Open(options_.events, error)) {
            Fail(QStringLiteral("cannot write the event record %1: %2")
                     .arg(Local(options_.events), Local(error)));
            return false;
        }
    }
    QString error;
    if (!server_.Listen(path_, error)) {
        Fail(QStringLiteral("cannot listen on %1: %2").arg(path_, error));
        return false;
    }
    return true;
}

void TowerService::AnnounceReady() {
    const std::string path = QFile::encodeName(path_).toStdString();
    log_.Line("listening " + path);
    events_.Listening(path);
    if (options_.readyFd >= 0) {
        if (!WriteAll(options_.readyFd, path + '\n')) {
            Fail(QStringLiteral("cannot write to --ready-fd %1: %2")
                     .arg(options_.readyFd)
                     .arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        // Closed, so a reader waiting for the end of it is woken too; the
        // standard streams stay, they may carry the log.
        if (options_.readyFd > STDERR_FILENO) {
            ::close(options_.readyFd);
        }
    }
    NotifyServiceManager();
    if (options_.exitAfterIdleSeconds > 0) {
        idleExit_.setInterval(options_.exitAfterIdleSeconds * 1000);
        QObject::connect(&server_, &TowerServer::ActivityChanged, &idleExit_,
                         [this] { OnActivityChanged(); });
        OnActivityChanged();
    }
}

// The idle time starts afresh whenever the last connection ends or a counted
// buzz runs out.
void TowerService::OnActivityChanged() {
    if (!server_.Idle()) {
        idleExit_.stop();
    } else if (!idleExit_.isActive()) {
        idleExit_.start();
    }
}

}  // namespace qv::tower
