// The tower as the server drives it: one batch at a time (open, run, close),
// so the panel and qvusb-ctl get the tower between requests, and the record of
// what the server last told it.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "control/tower_record.h"
#include "device/library_device.h"

namespace qv::serve {

class TowerService {
  public:
    // `onChange` gets the new state (StateJson, dumped) after every batch that
    // changed it, in the order the batches ran.
    TowerService(std::string libraryName, std::function<void(const std::string&)> onChange);

    struct Answer {
        unsigned status;  // 200, or 409 busy, 503 no tower or no library, 502 device error
        nlohmann::json body;
    };
    Answer Run(const std::vector<control::Command>& commands, const control::ChangeOrigin& origin);

    nlohmann::json State() const;

    // `listener` gets the record now and after every batch that changed it,
    // in order, under the service's lock (so it must not call back in); an
    // empty one stops. The MQTT bridge follows the tower so.
    void ObserveRecord(std::function<void(const control::TowerRecord&)> listener);

  private:
    nlohmann::json StateLocked() const;

    const std::string libraryName_;
    const std::function<void(const std::string&)> onChange_;
    std::function<void(const control::TowerRecord&)> recordListener_;
    mutable std::mutex mutex_;
    std::unique_ptr<LibraryDevice> device_;  // bound on first use, kept once bound
    control::TowerRecord record_;
    std::optional<int> deviceStatus_;
};

}  // namespace qv::serve
