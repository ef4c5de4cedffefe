/*
 * Prints log lines to stdout when enabled.
 */
#include "tower/server/tower_log.h"

#include <cstdio>

namespace qv::tower {

void TowerLog::Line(std::string_view text) const {
    if (!enabled_) {
        return;
    }
    // Written by length: a string_view need not be null-terminated.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace qv::tower
