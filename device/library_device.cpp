/*
 * Turns a library name into a device whose calls go straight into the loaded library. Bind() has
 * Load() open the library, either directly by path or by walking the candidates from
 * PlanLibrarySearch(), then takes ownership of the handle and resolves the five functions. A
 * device comes back only when every step succeeds; otherwise the result holds an error text and a
 * null device. The handle moves into the device, so the library stays loaded as long as its
 * function pointers can be called.
 */
#include "device/library_device.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "device/library_search.h"

namespace qv {

namespace {

// The first dlerror() call clears any older message, so the one read after a null dlsym() belongs
// to this lookup. A symbol may exist with a null address; dlerror() then returns null and the
// fallback text is used.
template <typename Fn>
bool Resolve(void* handle, const char* symbol, Fn& out, const std::string& name,
             std::string& error) {
    ::dlerror();
    void* address = ::dlsym(handle, symbol);
    if (address == nullptr) {
        const char* reason = ::dlerror();
        error = "The device library " + name + " has no function " + symbol + ": " +
                (reason != nullptr ? reason : "the symbol is null");
        return false;
    }
    out = reinterpret_cast<Fn>(address);
    return true;
}

struct Loaded {
    void* handle = nullptr;
    std::string error;  // the loader's reason when nothing was loaded
};

// Loads `name` from the first place of the safe search that has it; a file the
// loader cannot take (another architecture, say) is passed over, as the loader
// itself would.
Loaded LoadFromSearch(const std::string& name) {
    // secure_getenv() returns null when the process runs with raised privileges, so
    // LD_LIBRARY_PATH adds no candidates there.
    const LibrarySearch plan =
        PlanLibrarySearch(name, ::secure_getenv("LD_LIBRARY_PATH"), ProgramDir(),
                          QV_BUNDLED_LIB_DIR, SystemLibraryPaths(name));
    if (!plan.skipped.empty()) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name,
                     SkippedElementsLine(name, plan.skipped).c_str());
    }
    Loaded loaded;
    for (const std::string& path : plan.candidates) {
        // Absent files are passed over before dlopen(), so their "no such file" messages don't
        // take the place of a real load failure in loaded.error.
        if (::access(path.c_str(), F_OK) != 0) {
            continue;
        }
        // RTLD_NOW makes unresolved symbols fail here, while the next candidate can still be
        // tried, rather than at the first call.
        loaded.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (loaded.handle != nullptr) {
            return loaded;
        }
        const char* reason = ::dlerror();
        // The first failure is kept, as it comes from the candidate highest in the search order.
        if (loaded.error.empty() && reason != nullptr) {
            loaded.error = reason;
        }
    }
    if (loaded.error.empty()) {
        loaded.error = name + ": No such file in LD_LIBRARY_PATH's absolute folders, the " +
                       "program's library folder or the system's library folders";
    }
    return loaded;
}

// A name with a slash is a path and is loaded as it is.
Loaded Load(const std::string& name) {
    if (name.find('/') == std::string::npos) {
        return LoadFromSearch(name);
    }
    Loaded loaded;
    loaded.handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (loaded.handle == nullptr) {
        const char* reason = ::dlerror();
        loaded.error = reason != nullptr ? reason : "unknown reason";
    }
    return loaded;
}

}  // namespace

void LibraryDevice::Unloader::operator()(void* handle) const {
    ::dlclose(handle);
}

LibraryDevice::BindResult LibraryDevice::Bind(const std::string& name) {
    BindResult result;
    Loaded loaded = Load(name);
    // Owned from here on, so the early returns below unload the library again.
    Handle handle(loaded.handle);
    if (!handle) {
        result.error = "The device library " + name + " cannot be loaded: " + loaded.error;
        return result;
    }
    auto device = std::make_unique<LibraryDevice>(Token{});
    void* h = handle.get();
    if (!Resolve(h, "SLT_Open", device->open_, name, result.error) ||
        !Resolve(h, "SLT_Close", device->close_, name, result.error) ||
        !Resolve(h, "SLT_Reset", device->reset_, name, result.error) ||
        !Resolve(h, "SLT_SetLight", device->setLight_, name, result.error) ||
        !Resolve(h, "SLT_SetBuzEx", device->setBuzEx_, name, result.error)) {
        return result;
    }
    device->handle_ = std::move(handle);
    result.device = std::move(device);
    return result;
}

}  // namespace qv
