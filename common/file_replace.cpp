#include "common/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>
#include <random>
#include <string_view>

#include "common/unique_fd.h"

namespace qv {

namespace {

// A signal may cut a flush short on some file systems (network, FUSE); it is
// done again rather than taken for a failed save.
bool SyncFd(int fd) {
    int result = 0;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// After a successful fsync the data is safe; Linux has released the
// descriptor even when close() reports EINTR, so that is no failure.
bool CloseWritten(UniqueFd& file) {
    return ::close(file.Release()) == 0 || errno == EINTR;
}

// Renames `from` (the file `written` describes) to `to`. A rename that reports
// an error but took place anyway (a signal or a lost reply on a network file
// system) is a success: what counts is whether `to` now names our file.
bool RenameInto(const std::string& from, const std::string& to, const struct stat& written) {
    for (;;) {
        if (::rename(from.c_str(), to.c_str()) == 0) {
            return true;
        }
        const int error = errno;
        struct stat now {};
        if (::lstat(to.c_str(), &now) == 0 && now.st_dev == written.st_dev &&
            now.st_ino == written.st_ino) {
            return true;
        }
        if (error != EINTR) {
            return false;
        }
    }
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// A file whose owner took away every write permission is read-only,
// even for a user (such as root) whom the permissions do not stop. A link in
// its place is replaced like a missing file.
bool IsReadOnlyFile(const std::string& path, const struct stat& st) {
    return S_ISREG(st.st_mode) &&
           ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0);
}

// A temporary file is the file's own name, a dot and eight hex digits.
constexpr std::size_t kTemporarySuffixSize = 9;

bool IsTemporaryOf(std::string_view entry, std::string_view name) {
    if (entry.size() != name.size() + kTemporarySuffixSize || !entry.starts_with(name) ||
        entry[name.size()] != '.') {
        return false;
    }
    const std::string_view digits = entry.substr(name.size() + 1);
    return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes what interrupted saves of `path` left in its folder: regular files
// named as our temporaries, never a link or anything else under such a name.
void RemoveTemporariesOf(const std::string& path) {
    const std::string name = NameOf(path);
    UniqueFd folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.Valid()) {
        return;
    }
    // The stream owns a descriptor of its own, so ours stays for the unlinks.
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(::dup(folder.Get())),
                                                      &::closedir);
    if (listing == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(listing.get())) {
        if (!IsTemporaryOf(entry->d_name, name)) {
            continue;
        }
        struct stat st {};
        if (::fstatat(folder.Get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode)) {
            ::unlinkat(folder.Get(), entry->d_name, 0);
        }
    }
}

// Where a save of `path` really goes: a link is followed to its final target,
// so the link stays and the file it names is replaced. Empty when the link
// leads nowhere.
std::string SaveTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return path;
    }
    // A link that leads nowhere fails the save rather than being replaced.
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) {
        return resolved;
    }
    return {};
}

// Makes a rename in `folder` survive a power cut. By then the new file is in
// place and readable, so a folder that cannot be flushed (some file systems
// refuse) does not turn the save into a reported failure.
void SyncFolder(const std::string& folder) {
    const UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Valid()) {
        SyncFd(dir.Get());
    }
}

// A new file beside `path` under a name nobody else uses; the kernel applies
// the umask to `mode`. Sets `temporary` to its name.
int CreateTemporaryBeside(const std::string& path, mode_t mode, std::string& temporary) {
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[kTemporarySuffixSize + 1];
        std::snprintf(suffix, sizeof(suffix), ".%08x", random());
        temporary = path + suffix;
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

}  // namespace

void RemoveStaleTemporaries(const std::string& path) {
    RemoveTemporariesOf(path);
    const std::string target = SaveTarget(path);
    if (!target.empty() && target != path) {
        RemoveTemporariesOf(target);
    }
}

bool ReplaceFile(const std::string& linkOrFile, std::span<const std::uint8_t> bytes) {
    const std::string path = SaveTarget(linkOrFile);
    if (path.empty()) {
        return false;
    }
    struct stat old {};
    const bool replacing = ::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (replacing && IsReadOnlyFile(path, old)) {
        return false;
    }
    std::string temporary;
    UniqueFd file(CreateTemporaryBeside(path, 0666, temporary));
    if (!file.Valid()) {
        return false;
    }
    struct stat identity {};
    // The new file keeps the permissions of the one it replaces.
    const bool written = WriteAll(file.Get(), bytes) &&
                         (!replacing || ::fchmod(file.Get(), old.st_mode & 07777) == 0) &&
                         SyncFd(file.Get()) && ::fstat(file.Get(), &identity) == 0 &&
                         CloseWritten(file) && RenameInto(temporary, path, identity);
    if (!written) {
        ::unlink(temporary.c_str());
        return false;
    }
    SyncFolder(FolderOf(path));
    return true;
}

}  // namespace qv
