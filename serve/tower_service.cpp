/*
 * Runs commands on the tower and keeps what is known of its state. One mutex covers the device,
 * the record and the status, so runs happen one at a time and State waits for a run to finish. Run
 * binds the library if needed, sends the commands, updates the record, tells the listeners and
 * then turns the outcome into an HTTP status and a JSON body.
 */
#include "serve/tower_service.h"

#include "control/run_commands.h"
#include "serve/json_bodies.h"
#include "serve/state_json.h"

namespace qv::serve {

TowerService::TowerService(std::string libraryName,
                           std::function<void(const std::string&)> onChange)
    : libraryName_(std::move(libraryName)), onChange_(std::move(onChange)) {}

// The caller must hold mutex_, as State and Run do.
nlohmann::json TowerService::StateLocked() const {
    return StateJson(deviceStatus_, ConfiguredUnits(), record_);
}

nlohmann::json TowerService::State() const {
    const std::lock_guard lock(mutex_);
    return StateLocked();
}

void TowerService::ObserveRecord(std::function<void(const control::TowerRecord&)> listener) {
    const std::lock_guard lock(mutex_);
    recordListener_ = std::move(listener);
    if (recordListener_) {
        // The listener gets the current record at once, under the same lock, so no change falls
        // between registering and the first call. Here and in Run it is called with mutex_ held,
        // so it should return quickly.
        recordListener_(record_);
    }
}

TowerService::Answer TowerService::Run(const std::vector<control::Command>& commands,
                                       const control::ChangeOrigin& origin) {
    const std::lock_guard lock(mutex_);
    if (!device_) {
        // Bound when first needed and again after a failure, so installing the
        // library later needs no restart.
        auto bound = LibraryDevice::Bind(libraryName_);
        if (!bound.device) {
            return {503, {{"error", "no device library"}, {"message", bound.error}}};
        }
        device_ = std::move(bound.device);
    }
    const control::RunReport report = control::RunCommands(*device_, commands);
    // Copies taken before Apply show whether anything changed; a run that leaves record and status
    // as they were notifies nobody.
    const control::TowerRecord before = record_;
    const std::optional<int> statusBefore = deviceStatus_;
    // With no outcomes the status of the open is all there is; otherwise the last command's status
    // is the newest.
    deviceStatus_ = report.outcomes.empty() ? report.openStatus : report.outcomes.back().status;
    record_.Apply(commands, report, origin);
    // A changed status alone is announced here, while the record listener below is called only for
    // a changed record.
    if (record_ != before || deviceStatus_ != statusBefore) {
        onChange_(JsonText(StateLocked()));
    }
    if (recordListener_ && record_ != before) {
        recordListener_(record_);
    }
    if (report.AllDone(commands.size())) {
        return {200, StateLocked()};
    }
    const control::CommandOutcome& failed = report.outcomes.back();
    // The last outcome is the one that failed, so it is not counted: three outcomes mean two
    // commands done.
    const auto done = static_cast<int>(report.outcomes.size()) - 1;
    switch (failed.Reason()) {
        case device_status::kBusy:
            return {409,
                    {{"error", "busy"},
                     {"message", "the tower is in use by another program"},
                     {"done", done}}};
        case device_status::kUndetected:
            return {503, {{"error", "undetected"}, {"message", "no tower found"}, {"done", done}}};
        default:
            return {502,
                    {{"error", "device error"},
                     {"message", "the device answered " + std::to_string(failed.Reason())},
                     {"done", done}}};
    }
}

}  // namespace qv::serve
