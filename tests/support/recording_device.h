// A fake device that logs every call and answers from a script.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "device/tower_device.h"

namespace qv::test {

class RecordingDevice final : public TowerDevice {
  public:
    // The next results of one function, by name ("Open", "Reset", ...); a call
    // with nothing queued answers 0.
    void Queue(const std::string& function, std::vector<int> results) {
        for (int r : results) {
            script_[function].push_back(r);
        }
    }
    // Answer every call of `function` with `result` once its queue is empty.
    void Always(const std::string& function, int result) { always_[function] = result; }

    const std::vector<std::string>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

    // Called with each call as it is made, to look at the world at that moment.
    std::function<void(const std::string&)> onCall;

    int Open() override { return Answer("SLT_Open()"); }
    int Close() override { return Answer("SLT_Close()"); }
    int Reset() override { return Answer("SLT_Reset()"); }
    int SetLight(std::uint8_t unit, std::uint8_t light) override {
        return Answer("SLT_SetLight(" + std::to_string(unit) + ", " + std::to_string(light) + ")");
    }
    int SetBuzEx(std::uint8_t code, std::uint8_t count, std::uint8_t pitchA,
                 std::uint8_t pitchB) override {
        return Answer("SLT_SetBuzEx(" + std::to_string(code) + ", " + std::to_string(count) + ", " +
                      std::to_string(pitchA) + ", " + std::to_string(pitchB) + ")");
    }

  private:
    int Answer(const std::string& call) {
        calls_.push_back(call);
        if (onCall) {
            onCall(call);
        }
        const std::string name = call.substr(4, call.find('(') - 4);
        auto& queue = script_[name];
        if (!queue.empty()) {
            const int r = queue.front();
            queue.pop_front();
            return r;
        }
        auto it = always_.find(name);
        return it == always_.end() ? 0 : it->second;
    }

    std::vector<std::string> calls_;
    std::map<std::string, std::deque<int>> script_;
    std::map<std::string, int> always_;
};

}  // namespace qv::test
