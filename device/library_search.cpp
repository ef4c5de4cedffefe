/*
 * Works out which files may be loaded for a library name and in what order, without loading any of
 * them. SystemLibraryPaths() reads the loader's cache and appends the default folders; its result
 * goes to PlanLibrarySearch(), which puts the environment's folders and the program's bundled
 * folder ahead of it. Only paths starting with a slash become candidates, and refused
 * LD_LIBRARY_PATH elements are kept for SkippedElementsLine() to report. The cache is parsed as
 * plain bytes with its counts and offsets checked, and a malformed one yields no paths, leaving
 * the default folders.
 */
#include "device/library_search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/unique_fd.h"

namespace qv {

namespace {

// The loader's cache in the format ldconfig has written since glibc 2.32, on
// its own or after the old one.
constexpr std::string_view kOldMagic = "ld.so-1.7.0";
constexpr std::string_view kNewMagic = "glibc-ld.so.cache1.1";
constexpr std::size_t kOldHeaderSize = 16;  // magic, padding, entry count
constexpr std::size_t kOldEntrySize = 12;   // flags, key, value
constexpr std::size_t kNewHeaderSize = 48;
constexpr std::size_t kNewEntrySize = 24;  // flags, key, value, os version, hwcap
// The count follows the 20 characters of kNewMagic directly, with no padding between.
constexpr std::size_t kNewCountOffset = 20;
constexpr std::size_t kMaxCacheSize = std::size_t{64} << 20;

// Copies the bytes because `offset` need not be aligned for a 32-bit read. There is no bounds
// check: callers must first make sure that four bytes exist at `offset`.
std::uint32_t ReadU32(std::string_view data, std::size_t offset) {
    std::uint32_t value = 0;
    std::memcpy(&value, data.data() + offset, sizeof value);
    return value;
}

// The NUL-terminated string at `offset`, or empty when it runs off the end.
std::string_view StringAt(std::string_view data, std::size_t offset) {
    if (offset >= data.size()) {
        return {};
    }
    const std::string_view rest = data.substr(offset);
    const std::size_t end = rest.find('\0');
    return end == std::string_view::npos ? std::string_view{} : rest.substr(0, end);
}

// Returns the whole file or nothing. The size limit is checked before the buffer is allocated, and
// a read that fails or ends early gives an empty string, so the parser never sees a half-filled
// buffer.
std::string ReadCacheFile(const char* path) {
    const UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::size_t>(info.st_size) > kMaxCacheSize) {
        return {};
    }
    std::string data(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t got = 0;
    while (got < data.size()) {
        const ssize_t n = ::read(fd.Get(), data.data() + got, data.size() - got);
        if (n <= 0) {
            return {};
        }
        got += static_cast<std::size_t>(n);
    }
    return data;
}

}  // namespace

LibrarySearch PlanLibrarySearch(std::string_view name, const char* ldLibraryPath,
                                std::string_view programDir, std::string_view bundledDir,
                                const std::vector<std::string>& systemPaths) {
    LibrarySearch plan;
    const auto add = [&](std::string_view dir) {
        std::string path(dir);
        if (!path.ends_with('/')) {
            path += '/';
        }
        path += name;
        plan.candidates.push_back(std::move(path));
    };
    // The loader ignores a variable that is set but empty.
    if (ldLibraryPath != nullptr && *ldLibraryPath != '\0') {
        // The loader splits at colons and semicolons alike.
        std::string_view rest = ldLibraryPath;
        // Each pass takes one element, empty ones included: "/opt/a:;lib" gives "/opt/a" as a
        // folder to search, then "" and "lib" as skipped. A trailing separator yields one last
        // empty element.
        while (true) {
            const std::size_t end = rest.find_first_of(":;");
            const std::string_view element = rest.substr(0, end);
            if (element.starts_with('/')) {
                add(element);
            } else {
                plan.skipped.emplace_back(element);
            }
            if (end == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(end + 1);
        }
    }
    // An unknown program folder is empty and fails this test, so the bundled folder is never tried
    // relative to the current one.
    if (programDir.starts_with('/')) {
        std::string dir(programDir);
        dir += '/';
        dir += bundledDir;
        add(dir);
    }
    for (const std::string& path : systemPaths) {
        if (path.starts_with('/')) {
            plan.candidates.push_back(path);
        }
    }
    return plan;
}

std::vector<std::string> CachedLibraryPaths(std::string_view cache, std::string_view name) {
    std::size_t base = 0;
    if (cache.starts_with(kOldMagic) && cache.size() >= kOldHeaderSize) {
        const std::size_t entries = ReadU32(cache, kOldMagic.size() + 1);
        // Bounds the count before it is multiplied. The header is not counted here, so `base` can
        // still land past the end, which the check after this block catches.
        if (entries > cache.size() / kOldEntrySize) {
            return {};
        }
        // The new-format part starts at the next multiple of 8 after the old entries: with 3
        // entries, 16 + 36 = 52 becomes 56.
        base = (kOldHeaderSize + entries * kOldEntrySize + 7) & ~std::size_t{7};
    }
    if (base > cache.size()) {
        return {};
    }
    const std::string_view data = cache.substr(base);
    if (!data.starts_with(kNewMagic) || data.size() < kNewHeaderSize) {
        return {};
    }
    const std::size_t entries = ReadU32(data, kNewCountOffset);
    // Keeps every entry read in the loop inside the data. Dividing rather than multiplying avoids
    // overflow, and the subtraction cannot wrap because the header size was checked above.
    if (entries > (data.size() - kNewHeaderSize) / kNewEntrySize) {
        return {};
    }
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = kNewHeaderSize + i * kNewEntrySize;
        // The key and value are string offsets counted from the start of the new header, not of
        // the file, hence `data` rather than `cache`. An offset out of range reads as empty and so
        // gives no path.
        if (StringAt(data, ReadU32(data, entry + 4)) == name) {
            const std::string_view path = StringAt(data, ReadU32(data, entry + 8));
            if (path.starts_with('/')) {
                paths.emplace_back(path);
            }
        }
    }
    return paths;
}

std::vector<std::string> SystemLibraryPaths(std::string_view name) {
    // The temporary file contents live until this statement ends, and the returned paths are
    // copies, so no view outlives them.
    std::vector<std::string> paths = CachedLibraryPaths(ReadCacheFile("/etc/ld.so.cache"), name);
    // The loader's built-in folders, searched after its cache.
    constexpr std::array kDefaultDirs {
#ifdef QV_MULTIARCH
        "/lib/" QV_MULTIARCH, "/usr/lib/" QV_MULTIARCH,
#endif
#if UINTPTR_MAX > 0xffffffffu
            "/lib64", "/usr/lib64",
#endif
            "/lib", "/usr/lib",
    };
    for (const char* dir : kDefaultDirs) {
        paths.push_back(std::string(dir) + "/" + std::string(name));
    }
    return paths;
}

std::string ProgramDir() {
    std::array<char, 4096> buffer{};
    const ssize_t size = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink() cuts a long path short without an error, so a completely filled buffer counts as
    // unknown.
    if (size <= 0 || static_cast<std::size_t>(size) >= buffer.size()) {
        return {};
    }
    const std::string_view path(buffer.data(), static_cast<std::size_t>(size));
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string{} : std::string(path.substr(0, slash));
}

std::string SkippedElementsLine(std::string_view name, const std::vector<std::string>& skipped) {
    std::string line = "LD_LIBRARY_PATH: skipping";
    for (std::size_t i = 0; i < skipped.size(); ++i) {
        line += i == 0 ? " \"" : ", \"";
        for (const char c : skipped[i]) {
            // Without the unsigned cast, bytes from 0x80 up could be negative and be escaped as
            // control characters, breaking UTF-8 names. An escape byte, for one, comes out as
            // \x1b, which with its terminator fills the five-character buffer.
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7f || c == '"' || c == '\\') {
                std::array<char, 5> escaped{};
                std::snprintf(escaped.data(), escaped.size(), "\\x%02x", byte);
                line += escaped.data();
            } else {
                line += c;
            }
        }
        line += '"';
    }
    line += " (the current folder or relative to it): only absolute folders are searched for ";
    line += name;
    return line;
}

}  // namespace qv
