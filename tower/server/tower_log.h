// The --log output: one line per state change on stdout, flushed at once so
// a test or script reading the pipe sees it immediately.
#pragma once

#include <string_view>

namespace qv::tower {

class TowerLog {
  public:
    explicit TowerLog(bool enabled) : enabled_(enabled) {}
    void Line(std::string_view text) const;

  private:
    bool enabled_;
};

}  // namespace qv::tower
