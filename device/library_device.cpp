#include "device/library_device.h"

#include <dlfcn.h>

namespace qv {

namespace {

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

}  // namespace

void LibraryDevice::Unloader::operator()(void* handle) const {
    ::dlclose(handle);
}

LibraryDevice::BindResult LibraryDevice::Bind(const std::string& name) {
    BindResult result;
    Handle handle(::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!handle) {
        const char* reason = ::dlerror();
        result.error = "The device library " + name +
                       " cannot be loaded: " + (reason != nullptr ? reason : "unknown reason");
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
