// The device library bound by name at start-up.
#pragma once

#include <memory>
#include <string>

#include "device/tower_api.h"
#include "device/tower_device.h"

namespace qv {

class LibraryDevice final : public TowerDevice {
  public:
    struct BindResult {
        std::unique_ptr<LibraryDevice> device;  // null on failure
        std::string error;                      // says what is missing and why
    };

    // Loads `name` from the absolute folders of LD_LIBRARY_PATH, the program's
    // own library folder (its RUNPATH) or the system's folders, in that order,
    // never from the current folder (see library_search.h); a name with a
    // slash is loaded as it is. Then resolves the five functions.
    static BindResult Bind(const std::string& name = SLT_LIBRARY_NAME);

    int Open() override { return open_(); }
    int Close() override { return close_(); }
    int Reset() override { return reset_(); }
    int SetLight(std::uint8_t unit, std::uint8_t light) override { return setLight_(unit, light); }
    int SetBuzEx(std::uint8_t code, std::uint8_t count, std::uint8_t pitchA,
                 std::uint8_t pitchB) override {
        return setBuzEx_(code, count, pitchA, pitchB);
    }

    // Only Bind() makes one.
    class Token {
        friend class LibraryDevice;
        Token() = default;
    };
    explicit LibraryDevice(Token) {}

  private:
    struct Unloader {
        void operator()(void* handle) const;
    };
    using Handle = std::unique_ptr<void, Unloader>;

    Handle handle_;
    decltype(&SLT_Open) open_ = nullptr;
    decltype(&SLT_Close) close_ = nullptr;
    decltype(&SLT_Reset) reset_ = nullptr;
    decltype(&SLT_SetLight) setLight_ = nullptr;
    decltype(&SLT_SetBuzEx) setBuzEx_ = nullptr;
};

}  // namespace qv
